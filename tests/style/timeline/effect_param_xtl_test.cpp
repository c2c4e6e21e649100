// Every transition and decay kind written into a timeline with keys in every list, pinned by
// baselines that the validator and xmllint accept: each kind writes its own properties, by
// the names, types, defaults and frame scaling of its table.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "platform/des/des_fixture.h"
#include "platform/des/timeline_validate.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/trans_param.h"

namespace {

using winplat::ComPtr;

// Reference times count units of 100 nanoseconds, so ten million of them make one second.
constexpr REFERENCE_TIME kSecond = 10'000'000;

// A test calls BuildTracks first, since Place needs the tracks it stores in below_ and above_.
// Place is then called once for each kind, and ExpectSound looks at the finished timeline as a
// whole.
class EffectParamXtlTest : public DesTest {
 protected:
  // A 720 x 576 video group at 25 frames a second with two tracks, each holding one clip of
  // 40 seconds; the second track is the one whose transitions blend it with the first.
  void BuildTracks() {
    timeline_->SetDefaultFPS(25.0);
    ComPtr<IAMTimelineObj> group = Node(TIMELINE_MAJOR_TYPE_GROUP);
    VIDEOINFOHEADER info{};
    info.rcSource = {0, 0, 720, 576};
    info.rcTarget = {0, 0, 720, 576};
    // One frame at 25 frames a second lasts 10,000,000 / 25 = 400,000 units, which keeps the
    // format in step with the rate set on the timeline and the group.
    info.AvgTimePerFrame = 400'000;
    info.bmiHeader = {40, 720, 576, 1, 32, 0, 720 * 576 * 4, 0, 0, 0, 0};
    // The format block is the local info itself, not a copy, so info has to stay alive until
    // SetMediaType has returned.
    AM_MEDIA_TYPE type{MEDIATYPE_Video, MEDIASUBTYPE_RGB32, TRUE, FALSE, 720 * 576 * 4, FORMAT_VideoInfo, nullptr,
                       sizeof info, reinterpret_cast<BYTE*>(&info)};
    ASSERT_EQ(As<IAMTimelineGroup>(group)->SetMediaType(&type), S_OK);
    As<IAMTimelineGroup>(group)->SetOutputFPS(25.0);
    As<IAMTimelineGroup>(group)->SetPreviewMode(FALSE);
    ASSERT_EQ(timeline_->AddGroup(group.Get()), S_OK);
    for (ComPtr<IAMTimelineObj>* track : {&below_, &above_}) {
      *track = Node(TIMELINE_MAJOR_TYPE_TRACK);
      // Priority -1 appends the track, so below_ is inserted first and above_ ends up over it.
      // Swapping the loop order would swap which track the transitions blend onto.
      ASSERT_EQ(As<IAMTimelineComp>(group)->VTrackInsBefore(track->Get(), -1), S_OK);
      ComPtr<IAMTimelineObj> clip = Timed(TIMELINE_MAJOR_TYPE_SOURCE, 0, 40 * kSecond);
      BSTR name = winplat::BstrFromText(track == &below_ ? u"C:\\Clips\\below.avi" : u"C:\\Clips\\above.avi");
      As<IAMTimelineSrc>(clip)->SetMediaName(name);
      SysFreeString(name);
      As<IAMTimelineSrc>(clip)->SetMediaTimes(0, 40 * kSecond);
      ASSERT_EQ(As<IAMTimelineTrack>(*track)->SrcAdd(clip.Get()), S_OK);
    }
  }

  // A node for the parameter on the track, named by its class, filled by the parameter, as
  // the timeline writer makes them.
  void Place(destl::EffectParam& param, const ComPtr<IAMTimelineObj>& track, REFERENCE_TIME start,
             REFERENCE_TIME stop) {
    // The parameter itself decides which node type is made and, further down, which interface of
    // the track takes it.
    const bool transition = param.IsTransition() != 0;
    ComPtr<IAMTimelineObj> node =
        Timed(transition ? TIMELINE_MAJOR_TYPE_TRANSITION : TIMELINE_MAJOR_TYPE_EFFECT, start, stop);
    const std::u16string clsid = param.GetClsidString();
    // Some transition kinds, such as 0, 1 and 17, have no class and return an empty text. Their
    // node is placed without a class id.
    if (!clsid.empty()) {
      BSTR text = winplat::BstrFromText(clsid);
      EXPECT_EQ(node->SetSubObjectGUIDB(text), S_OK) << param.GetName();
      SysFreeString(text);
    }
    if (transition) {
      ASSERT_EQ(As<IAMTimelineTransable>(track)->TransAdd(node.Get()), S_OK);
    } else {
      ASSERT_EQ(As<IAMTimelineEffectable>(track)->EffectInsBefore(node.Get(), -1), S_OK);
    }
    // Apply comes last, when the node already has its class and its place on the track. The false
    // in the options is the preview flag, so the properties are those of a full build.
    EXPECT_EQ(param.Apply(timeline_.Get(), track.Get(), node.Get(), BuildOptions{false, 1}), S_OK);
  }

  // Problems are reported with ADD_FAILURE, which does not stop the test, so one run shows the
  // validator's findings, the baseline difference and the xmllint result together.
  void ExpectSound(const std::string& baseline) {
    const std::vector<winplat::des::Problem> problems = winplat::des::ValidateTimeline(timeline_.Get());
    for (const winplat::des::Problem& p : problems) ADD_FAILURE() << p.where << ": " << p.what;
    const std::string text = Xtl();
    ExpectBaseline(baseline, text);
    std::string lint;
    EXPECT_TRUE(XmllintAccepts(text, &lint)) << lint;
  }

  ComPtr<IAMTimelineObj> below_;
  ComPtr<IAMTimelineObj> above_;
};

TEST_F(EffectParamXtlTest, EveryTransitionKind) {
  BuildTracks();
  for (LONG kind = 0; kind <= 17; ++kind) {
    destl::TransParam param(kind);
    // Each kind gets the same full set of keys, including lists it has no use for. A property that
    // turns up under the wrong kind therefore shows as a difference in the baseline.
    param.style_keys = {{0, 0, u"STAR"}, {0, kSecond / 2, u"HEART"}};
    AddLongKeyframe(param.bands_keys, 5, 0.0f, 0);
    AddLongKeyframe(param.bands_keys, 8, 0.5f, 1);
    AddLongKeyframe(param.width_keys, 160, 0.0f, 0);
    AddLongKeyframe(param.height_keys, 120, 0.0f, 0);
    AddLongKeyframe(param.height_keys, 240, 1.0f, 1);
    AddLongKeyframe(param.offset_x_keys, 1, 0.0f, 0);
    AddLongKeyframe(param.offset_y_keys, 60, 0.0f, 0);
    AddFloatKeyframe(param.overlap_keys, 0.5f, 0.0f, 0);
    AddLongKeyframe(param.max_square_keys, 20, 0.0f, 0);
    AddLongKeyframe(param.max_square_keys, 40, 0.5f, 1);
    AddLongKeyframe(param.spokes_keys, 8, 0.0f, 0);
    AddLongKeyframe(param.grid_size_x_keys, 8, 0.0f, 0);
    AddLongKeyframe(param.grid_size_y_keys, 4, 0.0f, 0);
    AddFloatKeyframe(param.progress_keys, 0.0f, 0.0f, 0);
    AddFloatKeyframe(param.progress_keys, 1.0f, 1.0f, 1);
    // Each transition lasts one second with a gap of one second after it: kind 3 runs from 6 to 7.
    // The last, kind 17, ends at 35, inside the 40-second clip.
    Place(param, above_, 2 * kind * kSecond, (2 * kind + 1) * kSecond);
  }
  ExpectSound("style_transition_kinds.xtl");
}

TEST_F(EffectParamXtlTest, EveryDecayKind) {
  BuildTracks();
  for (LONG kind = 0; kind <= 9; ++kind) {
    destl::DecayParam param(kind);
    param.AddValueKey(0.0f, 0.0f, 0);
    // The arguments are value, time in seconds and interpolate flag, so the value climbs to 0.8 at
    // a quarter of a second and falls back to 0 at one second.
    param.AddValueKey(0.8f, 0.25f, 1);
    param.AddValueKey(0.0f, 1.0f, 1);
    param.AddMaxValueKey(0.9f, 0.0f, 0);
    param.AddExpLinearKey(true, 0.0f);
    AddFloatKeyframe(param.centre_shift_x_keys, 0.125f, 0.0f, 0);
    AddFloatKeyframe(param.centre_shift_y_keys, -0.25f, 0.0f, 0);
    // A seed of -1, the default, is not written, so a fixed number is needed to get the property
    // into the baseline. It also keeps the text the same from run to run.
    param.seed = 7;
    // Decays go on the lower track, three seconds long in slots of four: kind 9 runs from 36 to
    // 39, still within the clip.
    Place(param, below_, 4 * kind * kSecond, (4 * kind + 3) * kSecond);
  }
  ExpectSound("style_decay_kinds.xtl");
}

}  // namespace
