// The sample server module of the component layer's tests.
#include "sample_server.h"

#include <string>

#include "platform/com/server.h"

namespace {

// Builds a small in-process COM server out of tables. The object map ties the class ID to a
// creation function, a registry function and a category list; g_server takes that map with the
// type library description, and the macro at the end exports the module's entry points for it.
// Both functions are declared first because the map names them before Thing is defined. Calls by
// name and direct calls end in the same methods of Thing, so they share one name and one count.
HRESULT CreateThing(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);
HRESULT UpdateThingRegistry(winplat::ComServer& server, BOOL register_class);

// A property takes two rows with the same name and DISPID, told apart by the get or put flag.
const winplat::DispatchMember kThingMembers[] = {
    winplat::Member<&ISampleThing::get_Name, DISPATCH_PROPERTYGET>("Name", DISPID_SampleName, "The thing's name"),
    winplat::Member<&ISampleThing::put_Name, DISPATCH_PROPERTYPUT>("Name", DISPID_SampleName, "The thing's name"),
    winplat::Member<&ISampleThing::get_Count, DISPATCH_PROPERTYGET>("Count", DISPID_SampleCount, "How many"),
    winplat::Member<&ISampleThing::put_Count, DISPATCH_PROPERTYPUT>("Count", DISPID_SampleCount, "How many"),
    winplat::Member<&ISampleThing::Scale, DISPATCH_METHOD, true>("Scale", DISPID_SampleScale, "Scales the count"),
};
// This one description feeds both the type library and Thing's DispatchImpl, so a change to the
// members reaches both.
constexpr winplat::InterfaceInfo kThingInfo{&IID_ISampleThing, "ISampleThing", "ISampleThing Interface", true,
                                            nullptr,           kThingMembers};
const winplat::InterfaceInfo* const kInterfaces[] = {&kThingInfo};
const winplat::CoclassInfo kCoclasses[] = {{&CLSID_SampleThing, "SampleThing", "SampleThing class", &kThingInfo}};
const winplat::TypeLibrary kLibrary{LIBID_SampleLib,           1,           0,         0x409, "SampleLib",
                                    "Sample 1.0 Type Library", kInterfaces, kCoclasses};

const CATID kThingCategories[] = {CATID_SampleThings};
const winplat::ClassEntry kObjectMap[] = {
    {&CLSID_SampleThing, CreateThing, UpdateThingRegistry, kThingCategories},
};

// Defined after the tables it is given, since objects in one source file that need run-time
// initialisation get it in order of definition.
winplat::ComServer g_server(kObjectMap, &kLibrary);

// The GUIDs are spelled out as text and must be kept equal to CLSID_SampleThing and
// LIBID_SampleLib. NoRemove keeps the shared CLSID key when the class is unregistered.
constexpr char kThingScript[] = R"(HKCR
{
	Sample.Thing.1 = s 'Sample Thing'
	{
		CLSID = s '{5A3E1D20-7C41-4B8E-9A61-0D52E4173C90}'
	}
	Sample.Thing = s 'Sample Thing'
	{
		CLSID = s '{5A3E1D20-7C41-4B8E-9A61-0D52E4173C90}'
		CurVer = s 'Sample.Thing.1'
	}
	NoRemove CLSID
	{
		ForceRemove {5A3E1D20-7C41-4B8E-9A61-0D52E4173C90} = s 'Sample Thing'
		{
			ProgID = s 'Sample.Thing.1'
			VersionIndependentProgID = s 'Sample.Thing'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
			'TypeLib' = s '{5A3E1D22-7C41-4B8E-9A61-0D52E4173C90}'
		}
	}
}
)";

HRESULT UpdateThingRegistry(winplat::ComServer& server, BOOL register_class) {
  return server.UpdateRegistryFromScript(kThingScript, register_class);
}

class Thing final : public winplat::DispatchImpl<ISampleThing, kThingInfo>, public winplat::ObjectRoot {
 public:
  explicit Thing(winplat::ComServer& server) : ObjectRoot(server) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_ISampleThing, this}, {&IID_IDispatch, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = winplat::BstrFromText(name_);
    // A null BSTR is read as a failed allocation, so an empty name has to come back as an empty,
    // non-null string. The caller frees it.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT put_Name(BSTR name) override {
    // Copies the text into name_, so the caller may free its BSTR at once.
    name_ = winplat::BstrView(name);
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = count_;
    return S_OK;
  }
  HRESULT put_Count(LONG count) override {
    if (count < 0) return E_INVALIDARG;
    count_ = count;
    return S_OK;
  }
  HRESULT Scale(double factor, LONG* carry, LONG* result) override {
    if (!carry || !result) return E_POINTER;
    const LONG before = count_;
    // Reads *carry before it is overwritten below. The cast drops the fraction: count 5, factor
    // 1.5 and carry 2 give 7 + 2 = 9, and *carry becomes 5.
    count_ = static_cast<LONG>(count_ * factor) + *carry;
    *carry = before;
    *result = count_;
    return S_OK;
  }

 private:
  std::u16string name_;
  LONG count_ = 0;
};

HRESULT CreateThing(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return winplat::CreateObject<Thing>(iid, out, server);
}

}  // namespace

WINPLAT_COM_SERVER_EXPORTS(g_server)
