// The module's registration: every class created by class id, the stand-ins asked for their
// members the way callers probe them, one taken away and given back, and unregistration that
// leaves the registry as it found it.
#include <gtest/gtest.h>

#include <string>

#include "des_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/dispatch.h"
#include "platform/des/des_server.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

constexpr CLSID kTextEffect{0xAA478771, 0x468A, 0x41AB, {0x9D, 0x97, 0x26, 0x3B, 0x65, 0x80, 0xFE, 0x8C}};
constexpr CLSID kCharcoalEffect{0xA7A9F00D, 0x472C, 0x49B3, {0xA8, 0x08, 0x55, 0x2E, 0x9A, 0x2B, 0x11, 0xAE}};

// Whether an object of the class can be created and gives its IDispatch, and then whether it
// knows the member: the probes of the timeline's makers.
bool CanCreate(REFCLSID clsid) {
  ComPtr<IDispatch> object;
  return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.PutVoid()));
}

bool HasMember(REFCLSID clsid, const char16_t* member) {
  ComPtr<IDispatch> object;
  // A class that cannot be created gives false as well, so false alone does not show that the
  // object lacks the member.
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.PutVoid()))) return false;
  BSTR name = winplat::BstrFromText(member);
  DISPID id = 0;
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id);
  SysFreeString(name);
  return SUCCEEDED(hr);
}

class RegistrationTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    ASSERT_EQ(DllRegisterServer(), S_OK);
  }
};

TEST_F(RegistrationTest, EveryClassIsCreatedByItsId) {
  // Runs over the module's own table, so a class added there is covered without a change here.
  for (const des::DesClass& c : des::DesClasses()) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()), S_OK);
    EXPECT_EQ(CanCreate(*c.clsid), c.stand_in) << "only the stand-ins answer IDispatch";
  }
  EXPECT_TRUE(HasMember(kTextEffect, u"AutoResize"));
  EXPECT_TRUE(HasMember(kTextEffect, u"autoresize")) << "names are found without regard to case";
  EXPECT_FALSE(HasMember(kTextEffect, u"Resize"));
  EXPECT_FALSE(HasMember(kCharcoalEffect, u"AutoResize"));
}

TEST_F(RegistrationTest, TheTextEffectKeepsWhatIsPutIntoItsMember) {
  ComPtr<IDispatch> effect;
  ASSERT_EQ(CoCreateInstance(kTextEffect, nullptr, CLSCTX_ALL, IID_IDispatch, effect.PutVoid()), S_OK);
  BSTR name = winplat::BstrFromText(u"AutoResize");
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(effect->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
  SysFreeString(name);

  VARIANT value = I4Variant(0);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(effect->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 0);

  VARIANT put = TextVariant(u"1");  // converted to the member's type
  // Automation wants the new value of a property put as one argument named DISPID_PROPERTYPUT;
  // hence one argument and one name in the record below.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS one{&put, &named, 1, 1};
  ASSERT_EQ(effect->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr), S_OK);
  // The caller's text is gone before the member is read back, so the 1 below is the effect's own.
  VariantClear(&put);
  ASSERT_EQ(effect->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 1);
  // An id next to the one looked up belongs to no member.
  EXPECT_EQ(effect->Invoke(id + 1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(RegistrationTest, AStandInTakenAwayIsMissingUntilItComesBack) {
  ASSERT_EQ(des::UpdateClassRegistry(kCharcoalEffect, FALSE), S_OK);
  EXPECT_FALSE(CanCreate(kCharcoalEffect));
  ComPtr<IDispatch> object;
  // Asked again directly for the exact code, since CanCreate tells only yes or no.
  EXPECT_EQ(CoCreateInstance(kCharcoalEffect, nullptr, CLSCTX_ALL, IID_IDispatch, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(CanCreate(kTextEffect)) << "the others stay";
  ASSERT_EQ(des::UpdateClassRegistry(kTextEffect, FALSE), S_OK);
  // False here because the object cannot be created any more, although the class does have the
  // member.
  EXPECT_FALSE(HasMember(kTextEffect, u"AutoResize"));
  // Gives back just the one class; the text effect stays away.
  ASSERT_EQ(des::UpdateClassRegistry(kCharcoalEffect, TRUE), S_OK);
  EXPECT_TRUE(CanCreate(kCharcoalEffect));
  // An id that is not among the module's classes is refused instead of being entered.
  EXPECT_EQ(des::UpdateClassRegistry(CLSID_NULL, TRUE), E_INVALIDARG);
}

TEST(DesRegistrationTest, UnregistrationLeavesTheRegistryAsItWas) {
  ScratchRegistry registry;
  // A class of someone else's, so that the comparison at the end also shows that unregistering
  // leaves foreign keys alone.
  ScratchRegistry::Import("[HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}]\n@=\"other\"\n");
  const std::string before = ScratchRegistry::Dump(HKEY_CLASSES_ROOT);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string registered = ScratchRegistry::Dump(HKEY_CLASSES_ROOT);
  for (const des::DesClass& c : des::DesClasses()) {
    // The searched text runs from the class id over the end of the key's line into the next, so
    // the name must be the default value of that very key and not merely occur somewhere in the
    // dump.
    EXPECT_NE(registered.find(winplat::GuidText(*c.clsid) + "]\n@=\"" + c.name + "\""), std::string::npos) << c.name;
  }
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(ScratchRegistry::Dump(HKEY_CLASSES_ROOT), before);
}

}  // namespace
