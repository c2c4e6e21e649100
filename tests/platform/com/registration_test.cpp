// The sample server registered and unregistered into a scratch registry as a host's setup
// would, created by class and by ProgID, and driven through IDispatch by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "baseline.h"
#include "com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/win/modules.h"
#include "sample_server.h"

namespace {

using winplat::ComPtr;

// Exercises the sample server's whole registration cycle against a scratch registry seeded with
// foreign entries. Dumps taken at each stage are compared with golden files and with one another,
// so an entry wrongly added or removed shows as a text difference. The fixture imports the foreign
// entries, loads the module and enters COM before each test. The second test needs a successful
// Register first: it resolves the ProgID, creates two objects and checks that a name set through
// IDispatch is seen through the direct interface.
void ExpectGolden(const std::string& text, const std::string& name) {
  ExpectBaselineIn("tests/platform/com/golden", name, text);
}

// Entries of others that registration must leave as they are: a class key beside ours, a
// category, a NoRemove key's own value, and a value someone added inside our ProgID.
const char kOthers[] =
    "[HKEY_CLASSES_ROOT\\CLSID]\n@=\"classes\"\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n@=\"C:\\\\other.so\"\n"
    "[HKEY_CLASSES_ROOT\\Component Categories\\{11111111-2222-3333-4444-666666666666}]\n\"409\"=\"Others\"\n"
    "[HKEY_CLASSES_ROOT\\Sample.Thing]\n\"Note\"=\"kept\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"Value\"=dword:00000001\n";

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchRegistry::Import(kOthers);
    // A fatal assertion inside Load returns only from Load; the wrapper makes it end SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(server_.Load(ORV_SAMPLE_SERVER));
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // Declared before server_, so it is built first and destroyed last, and the module's holder
  // never outlives the scratch registry.
  ScratchRegistry registry_;
  ServerModule server_;
};

TEST_F(Registration, WritesTheGoldenEntriesAndTakesThemBack) {
  const std::string before = server_.DumpRegistry();
  ExpectGolden(before, "sample_before.reg");

  ASSERT_EQ(server_.Register(), S_OK);
  const std::string registered = server_.DumpRegistry();
  ExpectGolden(registered, "sample_registered.reg");
  ASSERT_EQ(server_.Register(), S_OK);
  EXPECT_EQ(server_.DumpRegistry(), registered) << "registering twice leaves one set of entries";

  ASSERT_EQ(server_.Unregister(), S_OK);
  EXPECT_EQ(server_.DumpRegistry(), before) << "unregistration takes back exactly what registration wrote";
  ASSERT_EQ(server_.Unregister(), S_OK) << "what is missing is passed over";
  EXPECT_EQ(server_.DumpRegistry(), before);
}

TEST_F(Registration, CreatedByClassAndByProgIdAndDrivenByName) {
  ASSERT_EQ(server_.Register(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Sample.Thing", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_SampleThing);
  ComPtr<IDispatch> by_progid;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, by_progid.PutVoid()), S_OK);
  ComPtr<ISampleThing> by_class;
  ASSERT_EQ(CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleThing, by_class.PutVoid()),
            S_OK);

  // A host setting a text property by name, as an editing service's property setter does.
  OLECHAR name[] = u"nAmE";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  ASSERT_EQ(by_progid->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, DISPID_SampleName);
  VARIANT value = TextVariant(u"set by name");
  // A property put passes the new value as a named argument whose DISPID is DISPID_PROPERTYPUT,
  // which is why both counts in params are 1.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  ASSERT_EQ(
      by_progid->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
      S_OK);
  // Invoke only borrows its arguments, so the text still belongs to this test.
  VariantClear(&value);

  VARIANT got;
  VariantInit(&got);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(by_progid->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(winplat::BstrView(got.bstrVal), u"set by name");
  VariantClear(&got);
  BSTR direct = nullptr;
  ComPtr<ISampleThing> same;
  // Asks the same object for its other interface, so the direct read below proves that both routes
  // reach one stored name.
  ASSERT_EQ(by_progid.As(&same), S_OK);
  ASSERT_EQ(same->get_Name(&direct), S_OK);
  EXPECT_EQ(winplat::BstrView(direct), u"set by name");
  SysFreeString(direct);
  EXPECT_EQ(by_class->get_Name(&direct), S_OK);
  EXPECT_EQ(winplat::BstrView(direct), u"") << "the other object is its own";
  SysFreeString(direct);

  by_progid.Reset();
  same.Reset();
  by_class.Reset();
  ASSERT_EQ(server_.Unregister(), S_OK);
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_SampleThing, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  // The versioned ProgID is asked for because kOthers seeds nothing under it. Sample.Thing itself
  // is expected to survive for its Note value.
  EXPECT_EQ(CLSIDFromProgID(u"Sample.Thing.1", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
