// The property setter: properties in the order added with their values as given, copies of
// texts, replacement by name, and the records it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "des_fixture.h"
#include "platform/com/bstr.h"

namespace {

using winplat::ComPtr;

// Checks what the property setter stores, hands back and refuses. Value and Double build timed
// values, Add passes them on under a name, and Props reads the whole setter back as one line of
// text per property, so that order, types, values, times and kinds of change are compared at once.
// Every test starts with a new setter_. A text put into a value stays the caller's to clear, while
// the arrays from GetProps go back through FreeProps.
DEXTER_VALUE Value(VARTYPE vt, REFERENCE_TIME rt, DWORD interp) {
  DEXTER_VALUE v{};
  VariantInit(&v.v);
  v.v.vt = vt;
  v.rt = rt;
  v.dwInterp = interp;
  return v;
}

DEXTER_VALUE Double(double x, REFERENCE_TIME rt, DWORD interp = DEXTERF_JUMP) {
  DEXTER_VALUE v = Value(VT_R8, rt, interp);
  v.v.dblVal = x;
  return v;
}

class PropertySetterTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    ASSERT_EQ(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                               setter_.PutVoid()),
              S_OK);
  }
  void TearDown() override {
    // Released before the base class tears down, in the reverse order of the set-up.
    setter_.Reset();
    DesTest::TearDown();
  }

  HRESULT Add(const char16_t* name, std::vector<DEXTER_VALUE> values) {
    BSTR text = winplat::BstrFromText(name);
    // The count comes from the vector, so an empty one sends a record that announces no values.
    const HRESULT hr = setter_->AddProp({text, 0, static_cast<LONG>(values.size())}, values.data());
    SysFreeString(text);
    return hr;
  }

  // "name: type value @rt jump|interpolate; ..." for every property.
  std::vector<std::string> Props() {
    LONG count = 0;
    DEXTER_PARAM* params = nullptr;
    DEXTER_VALUE* values = nullptr;
    EXPECT_EQ(setter_->GetProps(&count, &params, &values), S_OK);
    std::vector<std::string> out;
    // The values of all properties lie in one array, in the order of the properties, and v runs on
    // across them without going back. With three values for Vol, ResizeMode starts at values[3].
    const DEXTER_VALUE* v = values;
    for (LONG i = 0; i < count; ++i) {
      std::string text(winplat::BstrView(params[i].Name).begin(), winplat::BstrView(params[i].Name).end());
      text += ':';
      for (LONG j = 0; j < params[i].nValues; ++j, ++v) {
        // The text goes into a variant of its own, so that the array stays as it was handed out
        // until FreeProps.
        VARIANT as_text;
        VariantInit(&as_text);
        EXPECT_EQ(VariantChangeType(&as_text, &v->v, 0, VT_BSTR), S_OK);
        const std::u16string_view value = winplat::BstrView(as_text.bstrVal);
        // The number before the equals sign is the VARTYPE, and the mark at the end is ~ for
        // interpolate and | for jump: a double of 1 reached by interpolation at one second reads
        // 5=1@10000000~.
        text += ' ' + std::to_string(v->v.vt) + '=' + std::string(value.begin(), value.end()) + '@' +
                std::to_string(v->rt) + (v->dwInterp ? "~" : "|");
        VariantClear(&as_text);
      }
      out.push_back(text);
    }
    // Only now, when names and values have been copied into out.
    EXPECT_EQ(setter_->FreeProps(count, params, values), S_OK);
    return out;
  }

  ComPtr<IPropertySetter> setter_;
};

TEST_F(PropertySetterTest, PropertiesKeepTheirOrderAndValues) {
  // An empty setter is no error: GetProps succeeds with a count of 0.
  EXPECT_EQ(Props(), std::vector<std::string>{});
  ASSERT_EQ(Add(u"Vol", {Double(0, 0), Double(1, 10'000'000, DEXTERF_INTERPOLATE), Double(0.5, 90'000'000)}), S_OK);
  DEXTER_VALUE text = Value(VT_BSTR, 0, DEXTERF_JUMP);
  text.v.bstrVal = winplat::BstrFromText(u"zoomfill");
  ASSERT_EQ(Add(u"ResizeMode", {text}), S_OK);
  // The setter holds a copy: the caller's text may go at once.
  VariantClear(&text.v);
  DEXTER_VALUE colour = Value(VT_I4, 0, DEXTERF_JUMP);
  colour.v.lVal = 0x00FF0000;
  DEXTER_VALUE flag = Value(VT_BOOL, 0, DEXTERF_JUMP);
  flag.v.boolVal = VARIANT_TRUE;
  DEXTER_VALUE ratio = Value(VT_R4, 0, DEXTERF_JUMP);
  ratio.v.fltVal = 16.0f / 9.0f;
  DEXTER_VALUE count = Value(VT_UI4, 0, DEXTERF_JUMP);
  // Too large for a signed 32-bit number, so a value handled as signed would come back negative.
  count.v.ulVal = 4000000000u;
  ASSERT_EQ(Add(u"Color", {colour}), S_OK);
  ASSERT_EQ(Add(u"On", {flag}), S_OK);
  ASSERT_EQ(Add(u"AspectRatio", {ratio}), S_OK);
  ASSERT_EQ(Add(u"Count", {count}), S_OK);
  // The colour 0x00FF0000 is 16711680 in decimal, and a true VARIANT_BOOL is -1.
  EXPECT_EQ(Props(), (std::vector<std::string>{"Vol: 5=0@0| 5=1@10000000~ 5=0.5@90000000|", "ResizeMode: 8=zoomfill@0|",
                                               "Color: 3=16711680@0|", "On: 11=-1@0|", "AspectRatio: 4=1.777778@0|",
                                               "Count: 19=4000000000@0|"}));

  // A property of the same name is replaced where it stands.
  ASSERT_EQ(Add(u"Vol", {Double(0.25, 0)}), S_OK);
  // All three old values are gone, not just the first, and the property still stands ahead of the
  // later ones.
  EXPECT_EQ(Props().front(), "Vol: 5=0.25@0|");
  EXPECT_EQ(setter_->ClearProps(), S_OK);
  EXPECT_EQ(Props(), std::vector<std::string>{});
}

TEST_F(PropertySetterTest, RecordsItCannotHoldChangeNothing) {
  ASSERT_EQ(Add(u"Vol", {Double(0, 0)}), S_OK);
  // What a second hand-over of cleared values gives: empty variants.
  EXPECT_EQ(Add(u"Vol", {Value(VT_EMPTY, 0, DEXTERF_JUMP)}), DISP_E_BADVARTYPE);
  EXPECT_EQ(Add(u"Obj", {Value(VT_UNKNOWN, 0, DEXTERF_JUMP)}), DISP_E_BADVARTYPE);
  // The first value alone would be fine. The bad second one has to stop the whole record, or Vol
  // would now be 1.
  EXPECT_EQ(Add(u"Vol", {Double(1, 0), Double(2, 5, 2)}), E_INVALIDARG) << "an interpolation code of neither kind";
  EXPECT_EQ(Add(u"", {Double(1, 0)}), E_INVALIDARG);
  EXPECT_EQ(Add(u"Vol", {}), E_INVALIDARG);
  BSTR name = winplat::BstrFromText(u"Vol");
  // The record announces one value but there is no array to read it from.
  EXPECT_EQ(setter_->AddProp({name, 0, 1}, nullptr), E_POINTER);
  SysFreeString(name);
  // One look covers every refusal above: a record taken under Vol would have replaced the 0, and
  // one under another name would have added a line.
  EXPECT_EQ(Props(), std::vector<std::string>{"Vol: 5=0@0|"});
}

TEST_F(PropertySetterTest, NodesKeepTheSetterTheyAreGiven) {
  ComPtr<IAMTimelineObj> effect = Node(TIMELINE_MAJOR_TYPE_EFFECT);
  ComPtr<IPropertySetter> got;
  // A node without a setter answers S_FALSE, which still counts as success for SUCCEEDED, so a
  // caller has to look at the pointer.
  EXPECT_EQ(effect->GetPropertySetter(got.Put()), S_FALSE);
  EXPECT_FALSE(got);
  ASSERT_EQ(effect->SetPropertySetter(setter_.Get()), S_OK);
  ASSERT_EQ(effect->GetPropertySetter(got.Put()), S_OK);
  // The very same object comes back, not a copy of its properties.
  EXPECT_EQ(got.Get(), setter_.Get());
  // Null is allowed and takes the setter away.
  ASSERT_EQ(effect->SetPropertySetter(nullptr), S_OK);
  EXPECT_EQ(effect->GetPropertySetter(got.Put()), S_FALSE);
}

}  // namespace
