// The transition module: an in-process server of the transition and of its property page,
// with their registry scripts, the transform categories and the type library. The module
// loads the engine library at run time (engine_binding.h); it does not link it. Its server,
// the render lock and the binding's lock are made with the module's statics when it is
// loaded.
#include <iterator>

#include "platform/com/server.h"
#include "platform/ui/resources.h"
#include "transition/dxt_orvalis.h"
#include "transition/dxt_orvalis_prop_page.h"
#include "transition/orvalis_ids.h"
#include "transition/orvalis_typelib.h"

namespace {

HRESULT UpdateOrvalisRegistry(winplat::ComServer& server, BOOL register_class);
HRESULT UpdatePageRegistry(winplat::ComServer& server, BOOL register_class);

const CATID kTransformCategories[] = {CATID_DXImageTransform, CATID_DX2DTransform};

const winplat::ClassEntry kObjectMap[] = {
    {&CLSID_DXTOrvalis, CreateDXTOrvalis, UpdateOrvalisRegistry, kTransformCategories},
    {&CLSID_DXTOrvalisPropPage, CreateDXTOrvalisPropPage, UpdatePageRegistry, {}},
};

winplat::ComServer g_server(kObjectMap, &kOrvalisLibrary);

// The module's strings: its name, the property page's title, help file entry and document
// string, and the base of the preset names (which the engine gives instead).
constexpr char kName[] = "Orvalis";
constexpr char kPageTitle[] = "Kelvane Orvalis";
const winplat::ResourceEntry kResources[] = {
    {RT_STRING, MAKEINTRESOURCEA(100), kName, sizeof kName},
    {RT_STRING, MAKEINTRESOURCEA(102), kPageTitle, sizeof kPageTitle},
    {RT_STRING, MAKEINTRESOURCEA(103), kName, sizeof kName},
    {RT_STRING, MAKEINTRESOURCEA(104), kName, sizeof kName},
    {RT_STRING, MAKEINTRESOURCEA(10000), kName, sizeof kName},
};
winplat::ModuleResources g_resources(kResources, std::size(kResources));

constexpr char kOrvalisScript[] = R"(HKCR
{
	DXImageTransform.kelvane.Orvalis.1 = s 'Kelvane Orvalis'
	{
		CLSID = s '{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}'
	}
	DXImageTransform.kelvane.Orvalis = s 'Kelvane Orvalis'
	{
		CLSID = s '{9E3AF716-40AE-4537-9F4F-2809ED6CABFD}'
		CurVer = s 'DXImageTransform.kelvane.Orvalis.1'
	}
	NoRemove CLSID
	{
		ForceRemove {9E3AF716-40AE-4537-9F4F-2809ED6CABFD} = s 'Kelvane Orvalis'
		{
			ProgID = s 'DXImageTransform.kelvane.Orvalis.1'
			VersionIndependentProgID = s 'DXImageTransform.kelvane.Orvalis'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
			'TypeLib' = s '{94161297-8FF4-450c-9BAD-AE986980B4B8}'
		}
	}
}
)";

constexpr char kPageScript[] = R"(HKCR
{
	DXImageTransform.kelvane.OrvalisPropPage.1 = s 'Kelvane Orvalis'
	{
		CLSID = s '{6B1DD6AB-7C52-468c-A28B-E31267812506}'
	}
	DXImageTransform.kelvane.OrvalisPropPage = s 'Kelvane Orvalis'
	{
		CLSID = s '{6B1DD6AB-7C52-468c-A28B-E31267812506}'
		CurVer = s 'DXImageTransform.kelvane.OrvalisPropPage.1'
	}
	NoRemove CLSID
	{
		ForceRemove {6B1DD6AB-7C52-468c-A28B-E31267812506} = s 'Kelvane Orvalis'
		{
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
		}
	}
}
)";

HRESULT UpdateOrvalisRegistry(winplat::ComServer& server, BOOL register_class) {
  return server.UpdateRegistryFromScript(kOrvalisScript, register_class);
}

HRESULT UpdatePageRegistry(winplat::ComServer& server, BOOL register_class) {
  return server.UpdateRegistryFromScript(kPageScript, register_class);
}

}  // namespace

WINPLAT_COM_SERVER_EXPORTS(g_server)
