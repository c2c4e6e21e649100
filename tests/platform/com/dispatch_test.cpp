// IDispatch over the sample server's member table: names, argument conversion, results,
// references and the errors a host sees.
#include <gtest/gtest.h>

#include <string>

#include "com_fixture.h"
#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/win/modules.h"
#include "sample_server.h"

namespace {

using winplat::ComPtr;

// Checks late-bound calls on the sample object, from looking a name up to the value or error a
// host gets back. SetUp loads the server module anew for each test, takes the class factory from
// its exported entry point and keeps one object as IDispatch. Put and Get wrap Invoke for a single
// property, while the method and type information tests build their argument records by hand.
// State such as the count lives in that one object, so steps within a test depend on the ones
// before them.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(ORV_SAMPLE_SERVER);
    ASSERT_NE(module_, nullptr);
    const auto get = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(get(CLSID_SampleThing, IID_IClassFactory, factory.PutVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, thing_.PutVoid()), S_OK);
  }
  void TearDown() override {
    // The object's code lives in the module, so the last reference must go before FreeLibrary.
    // Left to the member's destructor, Release would run after the unload.
    thing_.Reset();
    FreeLibrary(module_);
  }

  // Takes over value: a BSTR made by TextVariant is freed here whether the call succeeds or fails,
  // so callers pass temporaries and must not clear them again.
  HRESULT Put(DISPID id, VARIANT value, UINT* arg_error = nullptr) {
    // A property put marks its new value as a named argument with this id, hence one argument and
    // one name in the record.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    const HRESULT hr = thing_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, arg_error);
    VariantClear(&value);
    return hr;
  }
  HRESULT Get(DISPID id, VARIANT* out) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Initialises without clearing, so a BSTR still held in out would leak. Callers clear a text
    // result before they use the same VARIANT again.
    VariantInit(out);
    return thing_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  }

  HMODULE module_ = nullptr;
  ComPtr<IDispatch> thing_;
};

TEST_F(Dispatch, NamesWithoutCase) {
  OLECHAR count[] = u"COUNT";
  OLECHAR scale[] = u"scale";
  OLECHAR missing[] = u"Counts";
  OLECHAR param[] = u"factor";
  DISPID ids[2] = {0, 0};
  LPOLESTR names[] = {count};
  ASSERT_EQ(thing_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_SampleCount);
  names[0] = scale;
  ASSERT_EQ(thing_->GetIDsOfNames(IID_NULL, names, 1, 0, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_SampleScale);
  names[0] = missing;
  EXPECT_EQ(thing_->GetIDsOfNames(IID_NULL, names, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  LPOLESTR with_param[] = {scale, param};
  // The first name is the member and any later ones are its parameters. The call fails as a whole,
  // yet the ids that were found are still filled in.
  EXPECT_EQ(thing_->GetIDsOfNames(IID_NULL, with_param, 2, 0, ids), DISP_E_UNKNOWNNAME)
      << "parameters have no names in the tables";
  EXPECT_EQ(ids[0], DISPID_SampleScale);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  const IID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // names still holds the unknown "Counts", so this error also shows that the interface id is
  // checked before the names are looked up.
  EXPECT_EQ(thing_->GetIDsOfNames(other, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, ArgumentsAreConvertedToTheMembersTypes) {
  VARIANT got;
  ASSERT_EQ(Put(DISPID_SampleCount, TextVariant(u" 12 ")), S_OK);
  ASSERT_EQ(Get(DISPID_SampleCount, &got), S_OK);
  EXPECT_EQ(got.vt, VT_I4);
  EXPECT_EQ(got.lVal, 12);

  ASSERT_EQ(Put(DISPID_SampleName, R8Variant(2.5)), S_OK);
  ASSERT_EQ(Get(DISPID_SampleName, &got), S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(winplat::BstrView(got.bstrVal), u"2.5");
  VariantClear(&got);

  UINT arg_error = 99;
  // The index counts within the argument array, where the single value is at 0. Starting from 99
  // proves that the call wrote it.
  EXPECT_EQ(Put(DISPID_SampleCount, TextVariant(u"twelve"), &arg_error), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_error, 0u);
  // 3e10 is a number but exceeds 2147483647, the largest LONG, so it overflows instead of
  // mismatching. The -1 below converts well and is refused only by the member.
  EXPECT_EQ(Put(DISPID_SampleCount, R8Variant(3e10), &arg_error), DISP_E_OVERFLOW);
  EXPECT_EQ(Put(DISPID_SampleCount, R8Variant(-1)), E_INVALIDARG) << "the member's own failure";
  ASSERT_EQ(Get(DISPID_SampleCount, &got), S_OK);
  EXPECT_EQ(got.lVal, 12) << "nothing failed changed the count";
}

TEST_F(Dispatch, MethodsWithReferencesAndResults) {
  ASSERT_EQ(Put(DISPID_SampleCount, R8Variant(10)), S_OK);
  LONG carry = 3;
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_I4;  // the last argument comes first
  args[0].plVal = &carry;
  // With the array reversed, slot 1 holds the first argument, 1.5. The expected result 18 equals
  // 10 * 1.5 + 3, from the count, this factor and the incoming carry; carry ends as the count of
  // 10.
  args[1] = R8Variant(1.5);
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  // Hosts that want a call's result may set both flags because they can't tell a method from a
  // property. The pair finds the method here, while the property flag alone fails in the table
  // below.
  ASSERT_EQ(thing_->Invoke(DISPID_SampleScale, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result,
                           nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 18);
  EXPECT_EQ(carry, 10) << "the in/out argument was written through";

  VARIANT by_value = R8Variant(3);
  args[0] = by_value;
  UINT arg_error = 99;
  EXPECT_EQ(thing_->Invoke(DISPID_SampleScale, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &arg_error),
            DISP_E_TYPEMISMATCH)
      << "an in/out argument must be a reference of its type";
  EXPECT_EQ(arg_error, 0u);

  // Each row breaks one thing only. The last has the right count of two arguments but names one of
  // them, which is refused although Put's own named value is accepted.
  struct Case {
    DISPID id;
    WORD flags;
    UINT args;
    UINT named;
    HRESULT hr;
  } cases[] = {
      {DISPID_SampleScale, DISPATCH_PROPERTYGET, 2, 0, DISP_E_MEMBERNOTFOUND},  // a method, not a property
      {DISPID_SampleCount, DISPATCH_METHOD, 0, 0, DISP_E_MEMBERNOTFOUND},
      {77, DISPATCH_PROPERTYGET, 0, 0, DISP_E_MEMBERNOTFOUND},
      {DISPID_SampleCount, DISPATCH_PROPERTYGET, 1, 0, DISP_E_BADPARAMCOUNT},
      {DISPID_SampleScale, DISPATCH_METHOD, 1, 0, DISP_E_BADPARAMCOUNT},
      {DISPID_SampleScale, DISPATCH_METHOD, 2, 1, DISP_E_NONAMEDARGS},
  };
  DISPID named[] = {1};
  for (const Case& c : cases) {
    args[0] = R8Variant(1);
    DISPPARAMS p{args, named, c.args, c.named};
    EXPECT_EQ(thing_->Invoke(c.id, IID_NULL, 0, c.flags, &p, &result, nullptr, nullptr), c.hr) << c.id;
  }
}

TEST_F(Dispatch, TypeInformation) {
  UINT count = 0;
  ASSERT_EQ(thing_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(thing_->GetTypeInfoCount(nullptr), E_POINTER);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(thing_->GetTypeInfo(1, 0, info.Put()), DISP_E_BADINDEX);
  ASSERT_EQ(thing_->GetTypeInfo(0, 0, info.Put()), S_OK);

  BSTR name = nullptr;
  BSTR doc = nullptr;
  // DISPID_UNKNOWN as the member id asks about the interface itself and not one of its members.
  // The strings belong to the caller.
  ASSERT_EQ(info->GetDocumentation(DISPID_UNKNOWN, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(winplat::BstrView(name), u"ISampleThing");
  EXPECT_EQ(winplat::BstrView(doc), u"ISampleThing Interface");
  SysFreeString(name);
  SysFreeString(doc);
  UINT got = 0;
  ASSERT_EQ(info->GetNames(DISPID_SampleCount, &name, 1, &got), S_OK);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(winplat::BstrView(name), u"Count");
  SysFreeString(name);
  EXPECT_EQ(info->GetNames(77, &name, 1, &got), TYPE_E_ELEMENTNOTFOUND);

  ComPtr<ISampleThing> instance;
  ASSERT_EQ(thing_.As(&instance), S_OK);
  VARIANT value = R8Variant(4);
  // Unlike Put, this names no argument, and the type information still accepts the property put.
  DISPPARAMS params{&value, nullptr, 1, 0};
  ASSERT_EQ(info->Invoke(instance.Get(), DISPID_SampleCount, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            S_OK);
  LONG count_now = 0;
  ASSERT_EQ(instance->get_Count(&count_now), S_OK);
  EXPECT_EQ(count_now, 4);

  // Drops both object pointers so that only info is left to keep things alive. It is a local, so
  // it goes before TearDown unloads the module.
  thing_.Reset();
  instance.Reset();
  EXPECT_EQ(info->GetNames(DISPID_SampleName, &name, 1, &got), S_OK) << "the type information keeps its object";
  SysFreeString(name);
}

}  // namespace
