/*
 * Exercises a collector that gathers named, typed parameters and their timed keys and writes them
 * to a timeline effect node in one step. Each test takes a node from Effect, feeds a
 * ParamProperties through Begin and Add calls, calls Commit and reads the node back, as text with
 * ParamsOf or as raw arrays with GetProps. Keys belong to the parameter begun last, so the order
 * of calls decides the result. Nothing is visible on the node until Commit.
 */
#include "style/timeline/param_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "des_params.h"
#include "platform/com/guid.h"
#include "platform/des/des_fixture.h"

namespace {

using winplat::ComPtr;

class ParamPropertiesTest : public DesTest {
 protected:
  // Times are in units of 100 ns, so 40'000'000 is four seconds and the last key used below, at
  // 25'000'000, is at 2.5 seconds.
  ComPtr<IAMTimelineObj> Effect() { return Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, 40'000'000); }
};

TEST_F(ParamPropertiesTest, ParametersInTheOrderBegunWithTheirValuesInOrder) {
  ComPtr<IAMTimelineObj> node = Effect();
  {
    destl::ParamProperties properties(node.Get());
    // The value given to Begin becomes the parameter's static value. A key with flag 0 is read
    // back as an "at" element, one with another flag as "linear".
    properties.BeginLong(u"Bands", 2);
    properties.AddLongKey(10'000'000, 3, 1);
    properties.AddLongKey(20'000'000, 4, 7);  // any non-zero flag interpolates
    properties.AddLongKey(25'000'000, 5, 0);
    BSTR style = winplat::BstrFromText(u"CLOCK");
    properties.BeginText(u"wipeStyle", style);
    SysFreeString(style);  // the collector has its own copy
    // The text is taken up to its first zero character, so the node receives "HEART" and not the
    // rest of the literal.
    properties.AddTextKey(5'000'000, u"HEART\0ignored", 1);
    properties.BeginFloat(u"Overlap", 0.5f);
    properties.BeginDouble(u"Duration", 2.25);
    properties.AddDoubleKey(1, 0.125, 0);
    EXPECT_EQ(ParamsOf(node.Get()), "none") << "nothing reaches the node before the commit";
    properties.Commit();
  }
  // The collector has been destroyed by now, so what is read here is held by the node alone.
  EXPECT_EQ(ParamsOf(node.Get()),
            "<param name=\"Bands\" type=\"long\" value=\"2\">\n"
            "  <linear time=\"1.0000000\" value=\"3\"/>\n"
            "  <linear time=\"2.0000000\" value=\"4\"/>\n"
            "  <at time=\"2.5000000\" value=\"5\"/>\n"
            "</param>\n"
            "<param name=\"wipeStyle\" type=\"text\" value=\"CLOCK\">\n"
            "  <linear time=\"0.5000000\" value=\"HEART\"/>\n"
            "</param>\n"
            "<param name=\"Overlap\" type=\"float\" value=\"0.5\"/>\n"
            "<param name=\"Duration\" type=\"double\" value=\"2.25\">\n"
            "  <at time=\"0.0000001\" value=\"0.125\"/>\n"
            "</param>\n");
}

TEST_F(ParamPropertiesTest, StaticValuesAndLongParameters) {
  ComPtr<IAMTimelineObj> node = Effect();
  destl::ParamProperties properties(node.Get());
  properties.BeginLong(u"Static", 9);
  properties.BeginLong(u"Long", 0);
  // Value and time both follow from i, so a record lost, repeated or moved while the array grows
  // shows up in the loop below.
  for (LONG i = 1; i <= 300; ++i) properties.AddLongKey(i * 1000, i, 0);
  properties.Commit();

  ComPtr<IPropertySetter> setter;
  ASSERT_EQ(node->GetPropertySetter(setter.Put()), S_OK);
  LONG count = 0;
  DEXTER_PARAM* params = nullptr;
  DEXTER_VALUE* values = nullptr;
  ASSERT_EQ(setter->GetProps(&count, &params, &values), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(params[0].nValues, 1);
  // A static value is stored as an ordinary record at time 0 that jumps, which is why a parameter
  // without keys still counts one value.
  EXPECT_EQ(values[0].rt, 0);
  EXPECT_EQ(values[0].dwInterp, DEXTERF_JUMP);
  EXPECT_EQ(values[0].v.lVal, 9);
  ASSERT_EQ(params[1].nValues, 301) << "the value array grows past its first 260 records";
  for (LONG i = 0; i <= 300; ++i) {
    // Values of all parameters lie in one array in parameter order. The offset 1 steps over the
    // single record of "Static", so values[1] is the start value of "Long" and values[301] its
    // last key.
    EXPECT_EQ(values[1 + i].v.lVal, i);
    EXPECT_EQ(values[1 + i].rt, i * 1000);
  }
  setter->FreeProps(count, params, values);
}

TEST_F(ParamPropertiesTest, CommitsWithoutParametersAndSecondCommitsChangeNothing) {
  ComPtr<IAMTimelineObj> empty = Effect();
  destl::ParamProperties nothing(empty.Get());
  nothing.Commit();
  EXPECT_EQ(ParamsOf(empty.Get()), "none");

  ComPtr<IAMTimelineObj> node = Effect();
  destl::ParamProperties properties(node.Get());
  properties.BeginFloat(u"Progress", 0.0f);
  properties.AddFloatKey(10'000'000, 1.0f, 1);
  properties.Commit();
  const std::string once = ParamsOf(node.Get());
  ComPtr<IPropertySetter> first;
  node->GetPropertySetter(first.Put());
  properties.Commit();
  EXPECT_EQ(ParamsOf(node.Get()), once) << "the values were handed over once, not again as empty values";
  ComPtr<IPropertySetter> second;
  node->GetPropertySetter(second.Put());
  // Equal text could also come from a new setter with the same content. Equal pointers show that
  // the second commit left the node's setter in place.
  EXPECT_EQ(first.Get(), second.Get());

  // A parameter begun after a commit reaches the setter with the next commit.
  properties.BeginLong(u"Late", 1);
  properties.Commit();
  EXPECT_NE(ParamsOf(node.Get()).find("Late"), std::string::npos);
}

TEST_F(ParamPropertiesTest, WithoutAPropertySetterClassEveryCallDoesNothing) {
  // Without its server entry the property setter cannot be created by class id. The entry has to
  // go before the collector is constructed, whichever call creates the setter.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT,
                          ("CLSID\\" + winplat::GuidText(CLSID_PropertySetter) + "\\InprocServer32").c_str()),
            0);
  ComPtr<IAMTimelineObj> node = Effect();
  destl::ParamProperties properties(node.Get());
  properties.BeginText(u"Name", u"text");
  properties.AddTextKey(1, u"more", 1);
  properties.BeginLong(u"Other", 1);
  properties.Commit();
  EXPECT_EQ(ParamsOf(node.Get()), "none");
}

}  // namespace
