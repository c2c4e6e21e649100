/*
 * Serves a style module's two classes, the style and its text, to COM and registers them.
 * StyleServer turns the module's identity into a class map, coclass records and a type library,
 * and hands them to one winplat::ComServer. Register enters both component categories and then has
 * that server register the classes. The map's update functions reach UpdateRegistry through
 * g_module_server, so a StyleServer must be constructed before either of them runs.
 */
#include "style/construction/style_server.h"

#include <algorithm>
#include <iterator>

#include "platform/com/categories.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "style/construction/text_object.h"

namespace {

// The server of the module this code is linked into: a module holds exactly one.
StyleServer* g_module_server = nullptr;

// The registration of one class: its ProgIDs, its class key with the module, its type
// library and its category. The style class names no type library ("{}").
constexpr char kClassScript[] = R"(HKCR
{
	%PROGID%.1 = s '%DESCRIPTION%'
	{
		CLSID = s '%CLSID%'
	}
	%PROGID% = s '%DESCRIPTION%'
	{
		CLSID = s '%CLSID%'
		CurVer = s '%PROGID%.1'
	}
	NoRemove CLSID
	{
		ForceRemove %CLSID% = s '%DESCRIPTION%'
		{
			ProgID = s '%PROGID%.1'
			VersionIndependentProgID = s '%PROGID%'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			'TypeLib' = s '%TYPELIB%'
			'Implemented Categories' = s '%MODULE%'
			{
				%CATEGORY%
			}
		}
	}
}
)";

// The type library and the coclass records refer to these descriptions by address, so they need
// static storage. kStyleInfo and kTextInfo also serve as the interfaces of the two coclasses.
const winplat::InterfaceInfo kStyleInfo{&IID_IPLStyle, "IPLStyle", "IPLStyle Interface", false, nullptr, {}};
const winplat::InterfaceInfo kAppInfoInfo{&IID_IPLAppInfo, "IPLAppInfo", "IPLAppInfo Interface", false, nullptr, {}};
const winplat::InterfaceInfo kMediaDataInfo{&IID_IPLMediaData, "IPLMediaData", "IPLMediaData Interface", false,
                                            nullptr, {}};
const winplat::InterfaceInfo kStyleEventInfo{&IID_IPLStyleEvent, "IPLStyleEvent", "IStyleEvent Interface", false,
                                             nullptr, {}};
const winplat::InterfaceInfo kTextInfo{&IID_IPLText, "IPLText", "IPLText Interface", false, nullptr, {}};
const winplat::InterfaceInfo* const kInterfaces[] = {&kStyleInfo,       &kAppInfoInfo,    &kMediaDataInfo,
                                                     &kMediaSourceInfo, &kStyleEventInfo, &kTextInfo};

// A plain function in the class map cannot carry a StyleServer, so it takes the module's one from
// g_module_server and ignores its ComServer argument.
HRESULT UpdateStyleRegistry(winplat::ComServer&, BOOL register_class) {
  return g_module_server->UpdateRegistry(false, register_class);
}

HRESULT UpdateTextRegistry(winplat::ComServer&, BOOL register_class) {
  return g_module_server->UpdateRegistry(true, register_class);
}

}  // namespace

HRESULT RegisterStyleCategories(REFCLSID clsid, REFCATID category, const char16_t* description) {
  // CoCreateInstance needs COM initialised on the calling thread; otherwise its error is returned
  // here and nothing is registered.
  winplat::ComPtr<ICatRegister> categories;
  if (const HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_ICatRegister, categories.PutVoid());
      FAILED(hr))
    return hr;
  CATEGORYINFO info{};
  info.catid = category;
  info.lcid = 1033;
  const std::u16string text(description);
  // One element is held back from the copy, and info starts zeroed, so a description that is too
  // long is cut and still ends in a NUL.
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), std::size(info.szDescription) - 1),
              info.szDescription);
  categories->RegisterCategories(1, &info);
  CATID implemented = category;
  return categories->RegisterClassImplCategories(clsid, 1, &implemented);
}

// The coclass records and the library keep c_str() pointers into the strings initialised before
// them, so the strings must stay declared first and never change. The identity is held by
// reference and must outlive the server. A styleClass of "Abc" gives "AbcText", "Abc Class" and
// "AbcText Class".
StyleServer::StyleServer(const StyleModuleIdentity& identity)
    : identity_(identity),
      textClass_(std::string(identity.styleClass) + "Text"),
      styleDescription_(std::string(identity.styleClass) + " Class"),
      textDescription_(textClass_ + " Class"),
      libraryDescription_(std::string(identity.baseName) + " 1.0 Type Library"),
      map_{{&identity.styleClsid, identity.createStyle, UpdateStyleRegistry, {}},
           {&identity.textClsid, identity.createText, UpdateTextRegistry, {}}},
      coclasses_{{&identity.styleClsid, identity.styleClass, styleDescription_.c_str(), &kStyleInfo},
                 {&identity.textClsid, textClass_.c_str(), textDescription_.c_str(), &kTextInfo}},
      library_{identity.libid, 1, 0, 0x409, identity.libraryName, libraryDescription_.c_str(), kInterfaces,
               coclasses_},
      server_(map_, &library_) {
  g_module_server = this;
}

HRESULT StyleServer::Register() {
  // The answers of these two calls are dropped: the caller gets RegisterServer's result alone.
  RegisterStyleCategories(identity_.styleClsid, CATID_PelaroStyles, u"pelaro Styles");
  RegisterStyleCategories(identity_.textClsid, CATID_PelaroTexts, u"pelaro Texts");
  return server_.RegisterServer();
}

HRESULT StyleServer::Unregister() { return server_.UnregisterServer(); }

HRESULT StyleServer::UpdateRegistry(bool text_class, BOOL register_class) {
  // With baseName "S1" and styleClass "Abc", the style's ProgID is "S1.Abc" and the text's
  // "S1.AbcText"; the script adds ".1" for the versioned one.
  const std::string progid = std::string(identity_.baseName) + "." + (text_class ? textClass_ : identity_.styleClass);
  // The category texts repeat CATID_PelaroStyles and CATID_PelaroTexts from the header, so each
  // pair must be changed together.
  return server_.UpdateRegistryFromScript(
      kClassScript, register_class,
      {{"PROGID", progid},
       {"DESCRIPTION", text_class ? textDescription_ : styleDescription_},
       {"CLSID", text_class ? identity_.textClsidText : identity_.styleClsidText},
       {"TYPELIB", text_class ? identity_.libidText : "{}"},
       {"CATEGORY", text_class ? "{FD8ABB6D-B549-4A66-94A9-3C360CD70490}" : "{390f9e99-171d-4a3b-a185-a0e495ba86d0}"}});
}

// The outer object is ignored. The text object derives its names and its data folder from the
// module path passed here.
HRESULT CreateTextObject(winplat::ComServer& server, IUnknown*, REFIID iid, void** out) {
  return winplat::CreateObject<Kelvane_AText>(iid, out, server, server.ModulePath());
}
