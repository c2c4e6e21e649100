/*
 * Checks what decay and transition parameters hold and which properties they write on a timeline
 * node. Keys are gathered in lists on the parameter, SetProperties turns them into properties of
 * the node, and ParamsOf reads those back as XML text to compare. Some values depend on the
 * timeline as well: its default frame rate, and the frame size of its first group. The tests
 * therefore set up the timeline before they write. Smaller tests cover cloning, the class probes
 * and the way Apply passes the preview flag on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "des_params.h"
#include "platform/com/guid.h"
#include "platform/des/des_fixture.h"
#include "platform/des/des_server.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/object_probe.h"
#include "style/timeline/trans_param.h"

namespace {

using winplat::ComPtr;

constexpr REFERENCE_TIME kSecond = 10'000'000;

// A timeline whose first group has a video format of the given size, or an audio format.
class EffectParamsTest : public DesTest {
 protected:
  // Only the header's size, width and height are filled in, as the frame size is what these tests
  // depend on. The format block is a local, so it must outlive the SetMediaType call.
  void AddVideoGroup(LONG width, LONG height) {
    ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
    VIDEOINFOHEADER info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    AM_MEDIA_TYPE type{MEDIATYPE_Video, MEDIASUBTYPE_RGB32, TRUE, FALSE, 0, FORMAT_VideoInfo, nullptr,
                       sizeof info, reinterpret_cast<BYTE*>(&info)};
    ASSERT_EQ(As<IAMTimelineGroup>(group)->SetMediaType(&type), S_OK);
    ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
  }
  void AddAudioGroup() {
    ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
    // The numbers have to agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and
    // 44100 blocks a second make 176400 bytes.
    WAVEFORMATEX wave{1, 2, 44100, 176400, 4, 16, 0};
    AM_MEDIA_TYPE type{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, TRUE, FALSE, 4, FORMAT_WaveFormatEx, nullptr,
                       sizeof wave, reinterpret_cast<BYTE*>(&wave)};
    ASSERT_EQ(As<IAMTimelineGroup>(group)->SetMediaType(&type), S_OK);
    ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
  }
  // Starts again with an empty timeline.
  void NewTimeline() {
    // The old timeline is released before its pointer is filled again. Its groups go with it, so
    // the next group added is again the first one.
    timeline_.Reset();
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                               timeline_.PutVoid()),
              S_OK);
  }
  // The properties the parameter writes on a fresh node.
  std::string Written(destl::EffectParam& param) {
    // The node is never inserted into the timeline. SetProperties gets the timeline as a separate
    // argument, so the frame rate and frame size can still be found. A new node for each call
    // keeps properties of an earlier call out of the text.
    ComPtr<IAMTimelineObj> node = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, 4 * kSecond);
    EXPECT_EQ(param.SetProperties(timeline_.Get(), node.Get(), 0), S_OK);
    return ParamsOf(node.Get());
  }
};

TEST(Keyframes, ListsInTheOrderAddedAndZeroStartsAfresh) {
  KeyframeList list;
  AddLongKeyframe(list, 5, 1.0f, 1);
  AddLongKeyframe(list, 6, 2.0f, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].time, kSecond);
  EXPECT_EQ(list[0].interpolate, 1);
  // Time 0 empties the list before the key is added, so the two earlier keys are gone. The key
  // asks for interpolation but is stored with 0, as there is no earlier key to move from.
  AddLongKeyframe(list, 7, 0.0f, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].time, 0);
  EXPECT_EQ(list[0].interpolate, 0) << "a key at 0 jumps whatever it asks";
  EXPECT_EQ(list[0].long_value, 7);
  AddFloatKeyframe(list, 0.5f, 0.1f, 1);
  // The float 0.1 is not exact in binary, yet the stored time must come out as exactly 1,000,000
  // units.
  EXPECT_EQ(list[1].time, 1'000'000);
  EXPECT_EQ(list[1].float_value, 0.5f);
}

TEST(DecayParams, KindsNamesAndTypes) {
  struct Case {
    LONG kind;
    const char* name;
    LONG effect_type;
    bool follows_strength;
  };
  // Kinds 3 to 8 share effect type 6 with ZOOM, so the type alone does not tell them apart, and
  // only ZOOM follows the strength. The last row shows that an unknown kind, -1, behaves like
  // NONE.
  const Case cases[] = {
      {0, "ZOOM", 6, true},      {1, "XOR", 7, false},     {2, "FRAGMENT", 14, false}, {3, "PAN_LR", 6, false},
      {4, "PAN_RL", 6, false},   {5, "PAN_UD", 6, false},  {6, "PAN_DU", 6, false},    {7, "ZOOM_IN", 6, false},
      {8, "ZOOM_OUT", 6, false}, {9, "NONE", 1, false},    {-1, "NONE", 1, false},
  };
  for (const Case& c : cases) {
    destl::DecayParam param(c.kind);
    EXPECT_EQ(param.GetName(), c.name);
    EXPECT_EQ(param.effect_type, c.effect_type) << c.kind;
    EXPECT_EQ(param.FollowsStrength(), c.follows_strength) << c.kind;
    EXPECT_EQ(param.GetClsidString(), u"{AA478751-468A-41ab-9D97-263B6580FE8C}");
    EXPECT_EQ(param.IsTransition(), 0);
    // These are the values of a parameter on which nothing has been set. A length or seed of -1 is
    // outside the useful range and so can stand for "not given".
    EXPECT_EQ(param.GetDecayLength(), -1.0f);
    EXPECT_EQ(param.GetRiseFraction(), 0.0f);
    EXPECT_EQ(param.GetInterpolate(), 0);
    EXPECT_EQ(param.seed, -1);
  }
}

TEST(DecayParams, ValueKeysOutsideZeroToOneAreDropped) {
  destl::DecayParam param(destl::DecayParam::kXor);
  // Both ends of the range are accepted, so 1, 0 and 0.5 stay in that order. NaN compares false
  // with everything, so a check written as "below 0 or above 1" would let it through. The keys are
  // at one second because a key at 0 would start the list afresh and spoil the count.
  for (float v : {1.0f, 1.0001f, -0.1f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.5f})
    param.AddValueKey(v, 1.0f, 1);
  ASSERT_EQ(param.value_keys.size(), 3u);
  EXPECT_EQ(param.value_keys[0].float_value, 1.0f);
  EXPECT_EQ(param.value_keys[2].float_value, 0.5f);
  param.AddMaxValueKey(2.0f, 1.0f, 0);
  param.AddMaxValueKey(std::numeric_limits<float>::infinity(), 1.0f, 0);
  EXPECT_TRUE(param.max_value_keys.empty());
  // The flag is kept as a long, 1 for true and 0 for false, and there is no interpolate argument
  // because nothing lies between the two.
  param.AddExpLinearKey(true, 1.0f);
  param.AddExpLinearKey(false, 2.0f);
  ASSERT_EQ(param.exp_linear_keys.size(), 2u);
  EXPECT_EQ(param.exp_linear_keys[0].long_value, 1);
  EXPECT_EQ(param.exp_linear_keys[1].long_value, 0);
  EXPECT_EQ(param.exp_linear_keys[1].interpolate, 0) << "always a jump";
}

TEST_F(EffectParamsTest, DecayPropertiesByKind) {
  destl::DecayParam bare(destl::DecayParam::kXor);
  EXPECT_EQ(Written(bare), "<param name=\"EffectType\" type=\"long\" value=\"7\"/>\n");

  timeline_->SetDefaultFPS(25.0);
  // The frame rate comes from the timeline's default and is written for this kind. The ZOOM
  // parameter further down is written to the same timeline and gets no FrameRate.
  destl::DecayParam fragment(destl::DecayParam::kFragment);
  EXPECT_EQ(Written(fragment),
            "<param name=\"FrameRate\" type=\"double\" value=\"25\"/>\n"
            "<param name=\"EffectType\" type=\"long\" value=\"14\"/>\n");
  // Setting the seed adds exactly one property, placed between the frame rate and the effect type.
  // With the default of -1 it was left out.
  fragment.seed = 5;
  EXPECT_EQ(Written(fragment),
            "<param name=\"FrameRate\" type=\"double\" value=\"25\"/>\n"
            "<param name=\"Seed\" type=\"long\" value=\"5\"/>\n"
            "<param name=\"EffectType\" type=\"long\" value=\"14\"/>\n");

  destl::DecayParam zoom(destl::DecayParam::kZoom);
  zoom.AddValueKey(0.0f, 0.0f, 0);
  EXPECT_EQ(Written(zoom), "<param name=\"EffectType\" type=\"long\" value=\"6\"/>\n")
      << "one key holding the default writes nothing";
  // With a second key the list no longer holds just the default, so both keys are written: 0 as
  // the starting value and 0.8 as a linear step at half a second.
  zoom.AddValueKey(0.8f, 0.5f, 1);
  AddFloatKeyframe(zoom.centre_shift_x_keys, 0.25f, 0.0f, 0);
  // A filled effect type list takes the place of the kind's own number. The text shows 3 and then
  // a jump to 4 at one second, and the 6 of ZOOM is gone.
  AddLongKeyframe(zoom.effect_type_keys, 3, 0.0f, 0);
  AddLongKeyframe(zoom.effect_type_keys, 4, 1.0f, 0);
  zoom.AddExpLinearKey(false, 0.0f);
  EXPECT_EQ(Written(zoom),
            "<param name=\"CentreShiftX\" type=\"float\" value=\"0.25\"/>\n"
            "<param name=\"PercentageZoom\" type=\"float\" value=\"0\">\n"
            "  <linear time=\"0.5000000\" value=\"0.8\"/>\n"
            "</param>\n"
            "<param name=\"EffectType\" type=\"long\" value=\"3\">\n"
            "  <at time=\"1.0000000\" value=\"4\"/>\n"
            "</param>\n")
      << "the exponential/linear list holds only its default";
}

TEST(TransParams, KindsNamesAndClasses) {
  destl::TransParam blinds(destl::TransParam::kBlinds);
  EXPECT_EQ(blinds.GetName(), "BLINDS");
  EXPECT_EQ(blinds.GetClsidString(), u"{00C429C0-0BA9-11d2-A484-00C04F8EFB69}");
  EXPECT_EQ(blinds.IsTransition(), 1);
  EXPECT_EQ(blinds.key_colour, 0xFFFFFF);
  // Three of these are valid or boundary kinds and -3 is unknown. All have an empty class text,
  // yet IsTransition still answers 1, so a caller must check the text before setting a class on a
  // node.
  for (LONG kind : {0, 1, 17, -3}) {
    destl::TransParam param(kind);
    EXPECT_EQ(param.GetClsidString(), u"") << kind;
    EXPECT_EQ(param.IsTransition(), 1);
  }
  EXPECT_EQ(destl::TransParam(0).GetName(), "CUT");
  EXPECT_EQ(destl::TransParam(17).GetName(), "NONE");
  EXPECT_EQ(destl::TransParam(16).GetName(), "INSET");
}

TEST_F(EffectParamsTest, CompositorGeometryScaledToTheOutputFrame) {
  AddVideoGroup(720, 576);
  destl::TransParam param(destl::TransParam::kCompositor);
  AddLongKeyframe(param.width_keys, 160, 0.0f, 0);
  AddLongKeyframe(param.height_keys, 120, 0.0f, 0);
  AddLongKeyframe(param.offset_x_keys, 1, 0.0f, 0);
  AddLongKeyframe(param.offset_x_keys, 3, 1.0f, 1);
  AddLongKeyframe(param.offset_y_keys, 0, 0.0f, 0);
  // Widths and x offsets grow by 2.25 and heights by 2.4, as from a frame of 320 x 240: 160
  // becomes 360 and 120 becomes 288. Fractions are cut off, so offset 1 gives 2 from 2.25 and
  // offset 3 gives 6 from 6.75. The y offset of 0 remains 0 and is not written.
  EXPECT_EQ(Written(param),
            "<param name=\"Height\" type=\"long\" value=\"288\"/>\n"
            "<param name=\"Width\" type=\"long\" value=\"360\"/>\n"
            "<param name=\"OffsetX\" type=\"long\" value=\"2\">\n"
            "  <linear time=\"1.0000000\" value=\"6\"/>\n"
            "</param>\n");
  // Scaling works on a copy. If it changed the lists, writing the same parameter twice would scale
  // it twice.
  EXPECT_EQ(param.width_keys[0].long_value, 160) << "the object's own lists stay as authored";
}

TEST_F(EffectParamsTest, CompositorGeometryUnscaledWithoutAVideoFormat) {
  AddAudioGroup();
  destl::TransParam param(destl::TransParam::kCompositor);
  AddLongKeyframe(param.width_keys, 160, 0.0f, 0);
  // With no frame size to be had, the width goes out as authored and SetProperties still succeeds,
  // as Written checks.
  EXPECT_EQ(Written(param), "<param name=\"Width\" type=\"long\" value=\"160\"/>\n");
}

TEST_F(EffectParamsTest, TransitionPropertiesByKind) {
  destl::TransParam fade(destl::TransParam::kFade);
  EXPECT_EQ(Written(fade), "none") << "empty lists write nothing, and the node keeps no setter";
  AddFloatKeyframe(fade.overlap_keys, 1.0f, 0.0f, 0);
  EXPECT_EQ(Written(fade), "none");

  destl::TransParam key(destl::TransParam::kKey);
  // A key transition writes static values even when its lists are empty. 16777215 is the default
  // colour 0xFFFFFF in decimal.
  EXPECT_EQ(Written(key),
            "<param name=\"KeyType\" type=\"long\" value=\"0\"/>\n"
            "<param name=\"RGB\" type=\"long\" value=\"16777215\"/>\n"
            "<param name=\"Progress\" type=\"float\" value=\"1\"/>\n");
  // With key type 2 the colour is no longer written, so RGB disappears from the text although
  // key_colour is unchanged.
  key.key_type = 2;
  AddFloatKeyframe(key.progress_keys, 0.0f, 0.0f, 0);
  AddFloatKeyframe(key.progress_keys, 1.0f, 2.0f, 1);
  EXPECT_EQ(Written(key),
            "<param name=\"KeyType\" type=\"long\" value=\"2\"/>\n"
            "<param name=\"Progress\" type=\"float\" value=\"0\">\n"
            "  <linear time=\"2.0000000\" value=\"1\"/>\n"
            "</param>\n")
      << "the progress list replaces the static progress of the key";

  destl::TransParam slide(destl::TransParam::kSlide);
  slide.style_keys.push_back({0, 0, u"PUSH"});
  AddLongKeyframe(slide.bands_keys, 1, 0.0f, 0);
  // Only the style is written. The single bands key of 1 adds no parameter.
  EXPECT_EQ(Written(slide), "<param name=\"slideStyle\" type=\"text\" value=\"PUSH\"/>\n");
}

TEST(TransParams, ClonesAreWholeAndIndependent) {
  destl::TransParam param(destl::TransParam::kIris);
  param.style_keys.push_back({0, 0, u"STAR"});
  AddFloatKeyframe(param.progress_keys, 0.5f, 0.0f, 0);
  // Clone returns a raw pointer that the caller owns, hence the unique_ptr. The dynamic_cast
  // proves that the copy has the derived type and was not cut down to the base class.
  std::unique_ptr<destl::EffectParam> clone(param.Clone());
  auto* copy = dynamic_cast<destl::TransParam*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "IRIS");
  EXPECT_EQ(copy->style_keys.at(0).text, u"STAR");
  // Both ways of sharing are tried after cloning: changing a key that the copy also has, and
  // adding a key to the list. Neither may show in the copy.
  param.style_keys[0].text = u"DIAMOND";
  AddFloatKeyframe(param.progress_keys, 0.7f, 1.0f, 0);
  EXPECT_EQ(copy->style_keys[0].text, u"STAR");
  EXPECT_EQ(copy->progress_keys.size(), 1u);

  destl::DecayParam decay(destl::DecayParam::kZoom);
  decay.decay_length = 0.4f;
  decay.AddMaxValueKey(0.5f, 0.0f, 0);
  std::unique_ptr<destl::EffectParam> decay_clone(decay.Clone());
  auto* decay_copy = dynamic_cast<destl::DecayParam*>(decay_clone.get());
  ASSERT_NE(decay_copy, nullptr);
  EXPECT_EQ(decay_copy->GetDecayLength(), 0.4f);
  EXPECT_EQ(decay_copy->max_value_keys.size(), 1u);
  EXPECT_TRUE(decay_copy->FollowsStrength());
}

TEST_F(EffectParamsTest, FrameSizeOfTheFirstGroup) {
  // The size starts at -1, which no format gives, so a failed call that wrote to its outputs would
  // be noticed.
  LONG width = -1, height = -1;
  EXPECT_EQ(GetGroupFrameSize(nullptr, &width, &height), E_POINTER);
  EXPECT_TRUE(FAILED(GetGroupFrameSize(timeline_.Get(), &width, &height))) << "no group";
  AddAudioGroup();
  EXPECT_EQ(GetGroupFrameSize(timeline_.Get(), &width, &height), E_POINTER) << "an audio format is no video format";
  EXPECT_EQ(width, -1);
  NewTimeline();
  ComPtr<IAMTimelineObj> unset = Node(TIMELINE_MAJOR_TYPE_GROUP);
  ASSERT_EQ(timeline_->AddGroup(unset.Get()), S_OK);
  EXPECT_EQ(GetGroupFrameSize(timeline_.Get(), &width, &height), E_POINTER) << "no format block";
  NewTimeline();
  AddVideoGroup(640, 480);
  // The second group has another size, which shows that the first group added decides and not the
  // last or the largest.
  AddVideoGroup(720, 576);
  EXPECT_EQ(GetGroupFrameSize(timeline_.Get(), &width, &height), S_OK);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

TEST_F(EffectParamsTest, ProbesFindTheStandInsOfOutsideClassesByTheirConstants) {
  for (const CLSID* clsid : {&CLSID_TextEffect, &CLSID_CharcoalEffect, &CLSID_PictureEffect, &CLSID_TypedEffect})
    ASSERT_EQ(winplat::des::UpdateClassRegistry(*clsid, TRUE), S_OK) << winplat::GuidText(*clsid);
  EXPECT_TRUE(HasDispatchMember(CLSID_TextEffect, SysAllocString(u"AutoResize")));
  EXPECT_FALSE(HasDispatchMember(CLSID_PictureEffect, SysAllocString(u"AutoResize")));
  EXPECT_TRUE(CanCreateObject(CLSID_CharcoalEffect));
  // Only one class is removed. The probe must see the change at once, so an answer remembered from
  // the earlier call would fail here, while the typed effect must stay available.
  ASSERT_EQ(winplat::des::UpdateClassRegistry(CLSID_TextEffect, FALSE), S_OK);
  EXPECT_FALSE(HasDispatchMember(CLSID_TextEffect, SysAllocString(u"AutoResize"))) << "taken away";
  EXPECT_TRUE(CanCreateObject(CLSID_TypedEffect));
}

// The base class: no properties of its own; Apply hands the build's preview flag on.
class PreviewProbe : public destl::EffectParam {
 public:
  HRESULT SetProperties(IAMTimeline*, IAMTimelineObj*, BYTE preview) override {
    seen = preview;
    // S_FALSE is a success code other than the usual S_OK, so seeing it come out of Apply shows
    // that the override's result is passed on unchanged.
    return S_FALSE;
  }
  // -1 means SetProperties has not been called, which keeps "never called" apart from a preview
  // flag of 0.
  int seen = -1;
};

TEST(EffectParamBase, ApplyPassesThePreviewFlag) {
  destl::EffectParam base;
  EXPECT_EQ(base.SetProperties(nullptr, nullptr, 0), E_NOTIMPL);
  // The base class reports E_NOTIMPL from SetProperties, and Apply returns that to its caller and
  // does not hide it.
  EXPECT_EQ(base.Apply(nullptr, nullptr, nullptr, BuildOptions{true, -1}), E_NOTIMPL);
  EXPECT_EQ(base.GetName(), "NONE");
  EXPECT_EQ(base.GetClsidString(), u"");
  EXPECT_EQ(base.IsTransition(), 0);
  PreviewProbe probe;
  EXPECT_EQ(probe.Apply(nullptr, nullptr, nullptr, BuildOptions{true, 1}), S_FALSE);
  EXPECT_EQ(probe.seen, 1);
  probe.Apply(nullptr, nullptr, nullptr, BuildOptions{false, 1});
  EXPECT_EQ(probe.seen, 0);
}

}  // namespace
