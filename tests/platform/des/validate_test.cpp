// The validator: one fault per case on a small sound timeline, each found and placed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "des_fixture.h"
#include "platform/com/bstr.h"
#include "platform/des/timeline_node.h"
#include "platform/des/timeline_validate.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

// Builds one small timeline that the validator accepts, then checks des::ValidateTimeline against
// changes to it: added transitions that must stay accepted, and faults that must each give exactly
// the expected findings. The fixture keeps pointers to the nodes, so a case reaches the one it
// alters directly. Each table case first drops those pointers, creates a new timeline, builds the
// nodes again and then applies its change. Findings are compared as ordered lists of text, so an
// extra finding fails a case just as a missing one does. Times are in units of 100 ns.
constexpr REFERENCE_TIME kSecond = 10'000'000;

// A group with a composition of two tracks: the lower one holds clips 0-2 s and 2-4 s, the
// upper one a transition from 1 to 2 s; the first clip has an effect over its first second.
class ValidateTest : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    Build();
  }
  void TearDown() override {
    // The node pointers go first, so that none held here is still alive while DesTest tears down.
    Drop();
    DesTest::TearDown();
  }

 public:
  // Build and the members below are public because the table cases are lambdas that reach them
  // through a ValidateTest&. Their code belongs to the class that TEST_F derives from this
  // fixture, and a derived class may not use protected members through a reference to its base.
  void Build() {
    group_ = Node(TIMELINE_MAJOR_TYPE_GROUP);
    ASSERT_EQ(timeline_->AddGroup(group_.Get()), S_OK);
    comp_ = Node(TIMELINE_MAJOR_TYPE_COMPOSITE);
    ASSERT_EQ(As<IAMTimelineComp>(group_)->VTrackInsBefore(comp_.Get(), -1), S_OK);
    lower_ = Node(TIMELINE_MAJOR_TYPE_TRACK);
    upper_ = Node(TIMELINE_MAJOR_TYPE_TRACK);
    // The order of insertion sets the layers: -1 appends, so lower_ becomes track 0 and upper_
    // track 1, the numbers the expected findings rely on.
    ASSERT_EQ(As<IAMTimelineComp>(comp_)->VTrackInsBefore(lower_.Get(), -1), S_OK);
    ASSERT_EQ(As<IAMTimelineComp>(comp_)->VTrackInsBefore(upper_.Get(), -1), S_OK);
    for (int i = 0; i < 2; ++i) {
      // i = 0 gives 0 to 2 s and i = 1 gives 2 to 4 s: the clips touch at 2 s, which does not
      // count as an overlap.
      clips_.push_back(Timed(TIMELINE_MAJOR_TYPE_SOURCE, 2 * i * kSecond, 2 * (i + 1) * kSecond));
      ASSERT_EQ(As<IAMTimelineTrack>(lower_)->SrcAdd(clips_.back().Get()), S_OK);
    }
    clip_effect_ = Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, kSecond);
    ASSERT_EQ(As<IAMTimelineEffectable>(clips_[0])->EffectInsBefore(clip_effect_.Get(), -1), S_OK);
    transition_ = Node(TIMELINE_MAJOR_TYPE_TRANSITION);
    ASSERT_EQ(As<IAMTimelineTransable>(upper_)->TransAdd(transition_.Get()), S_OK);
    transition_->SetStartStop(kSecond, 2 * kSecond);
  }

  // Has to run before Build is called again: Build appends to clips_, so without the clear
  // clips_[0] and clips_[1] would still be the clips of the previous timeline, and a case would
  // alter nodes that are no longer checked.
  void Drop() {
    group_.Reset();
    comp_.Reset();
    lower_.Reset();
    upper_.Reset();
    clip_effect_.Reset();
    transition_.Reset();
    clips_.clear();
  }

  std::vector<std::string> Problems() {
    std::vector<std::string> out;
    for (const des::Problem& p : des::ValidateTimeline(timeline_.Get())) out.push_back(p.where + ": " + p.what);
    return out;
  }

  ComPtr<IAMTimelineObj> group_, comp_, lower_, upper_, clip_effect_, transition_;
  std::vector<ComPtr<IAMTimelineObj>> clips_;
};

// The control for the fault cases: a finding on the unchanged timeline would turn up in their
// exact lists too.
TEST_F(ValidateTest, ASoundTimelineHasNoProblems) { EXPECT_EQ(Problems(), std::vector<std::string>{}); }

// A transition on a layer with nothing below it blends its layer with nothing: it fades the
// layer in from nothing, or, with its inputs swapped, out into nothing. The editing services
// play that, on the lowest track of a composition as on a composition that is its group's only
// layer.
TEST_F(ValidateTest, TransitionsFromAndIntoNothingAreSound) {
  const struct {
    const char* name;
    std::function<void(ValidateTest&)> add;
  } cases[] = {
      {"a fade in on the lowest track",
       [](ValidateTest& t) {
         ComPtr<IAMTimelineObj> in = t.Timed(TIMELINE_MAJOR_TYPE_TRANSITION, 0, kSecond);
         ASSERT_EQ(As<IAMTimelineTransable>(t.lower_)->TransAdd(in.Get()), S_OK);
       }},
      {"a fade out on the lowest track",
       [](ValidateTest& t) {
         // The last clip of the lower track ends at 4 s, so this covers its final second.
         ComPtr<IAMTimelineObj> out = t.Timed(TIMELINE_MAJOR_TYPE_TRANSITION, 3 * kSecond, 4 * kSecond);
         ASSERT_EQ(As<IAMTimelineTransable>(t.lower_)->TransAdd(out.Get()), S_OK);
         ASSERT_EQ(As<IAMTimelineTrans>(out)->SetSwapInputs(TRUE), S_OK);
       }},
      {"a transition on the group's only composition",
       [](ValidateTest& t) {
         ComPtr<IAMTimelineObj> whole = t.Timed(TIMELINE_MAJOR_TYPE_TRANSITION, 0, kSecond);
         ASSERT_EQ(As<IAMTimelineTransable>(t.comp_)->TransAdd(whole.Get()), S_OK);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp or the case before has left a timeline behind; starting from a new one keeps the
    // transition of one case out of the next.
    Drop();
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, timeline_.PutVoid()),
              S_OK);
    Build();
    c.add(*this);
    EXPECT_EQ(Problems(), std::vector<std::string>{});
  }
}

TEST_F(ValidateTest, EachFaultIsFoundWhereItIs) {
  const std::string comp = "group 0 / composition 0";
  const std::string lower = comp + " / track 0";
  const std::string upper = comp + " / track 1";
  struct Case {
    const char* name;
    std::function<void(ValidateTest&)> fault;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"a start before 0",
       [](ValidateTest& t) { t.transition_->SetStartStop(-1, 2 * kSecond); },
       {upper + " / transition 0: starts before 0"}},
      {"a stop before the start",
       [](ValidateTest& t) {
         // Writes the node's field directly, so the case does not depend on what SetStartStop
         // accepts. The effect starts at 0, so its stop becomes -1; the single expected finding
         // means this may not also be reported as lying outside the clip.
         des::Node* n = des::NodeOf(t.clip_effect_.Get());
         n->stop = n->start - 1;
       },
       {lower + " / clip 0 / effect 0: stops before it starts"}},
      {"a media window before 0",
       [](ValidateTest& t) { As<IAMTimelineSrc>(t.clips_[1])->SetMediaTimes(-1, kSecond); },
       {lower + " / clip 1: its media window starts before 0"}},
      {"a media window that stops before it starts",
       [](ValidateTest& t) { des::NodeOf(t.clips_[1].Get())->media_stop = -5; },
       {lower + " / clip 1: its media window stops before it starts"}},
      {"an effect beyond its clip",
       [](ValidateTest& t) { t.clip_effect_->SetStartStop(kSecond, 3 * kSecond); },
       {lower + " / clip 0 / effect 0: lies outside its clip"}},
      {"clips that overlap",
       [](ValidateTest& t) { t.clips_[1]->SetStartStop(kSecond, 3 * kSecond); },
       {lower + ": clips 0 and 1 overlap"}},
      {"transitions that overlap",
       [](ValidateTest& t) {
         ComPtr<IAMTimelineObj> second = t.Node(TIMELINE_MAJOR_TYPE_TRANSITION);
         ASSERT_EQ(As<IAMTimelineTransable>(t.upper_)->TransAdd(second.Get()), S_OK);
         // Set after the add, so the overlap comes from moving a transition that is already on the
         // track: 1 to 2 s and 1.5 to 3 s share the half second from 1.5 s.
         second->SetStartStop(kSecond + kSecond / 2, 3 * kSecond);
       },
       {upper + ": transitions 0 and 1 overlap"}},
      {"a transition on a group",
       [](ValidateTest& t) {
         ComPtr<IAMTimelineObj> top = t.Timed(TIMELINE_MAJOR_TYPE_TRANSITION, 0, kSecond);
         // The add itself must succeed; it is left to the validator to object to the place.
         ASSERT_EQ(As<IAMTimelineTransable>(t.group_)->TransAdd(top.Get()), S_OK);
       },
       {"group 0: holds transitions, but a group is no layer for them to blend"}},
      {"layers sharing a priority",
       [](ValidateTest& t) { des::NodeOf(t.upper_.Get())->priority = 0; },
       {comp + ": layers share priority 0"}},
      {"effects sharing a priority",
       [](ValidateTest& t) {
         ComPtr<IAMTimelineObj> second = t.Timed(TIMELINE_MAJOR_TYPE_EFFECT, 0, kSecond);
         ASSERT_EQ(As<IAMTimelineEffectable>(t.clips_[0])->EffectInsBefore(second.Get(), -1), S_OK);
         // Takes the priority of clip_effect_, the first effect on this clip, to make the clash.
         des::NodeOf(second.Get())->priority = 0;
       },
       {lower + " / clip 0: effects share priority 0"}},
      {"property values out of order",
       [](ValidateTest& t) {
         ComPtr<IPropertySetter> setter;
         ASSERT_EQ(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                                    setter.PutVoid()),
                   S_OK);
         DEXTER_VALUE values[2] = {};
         values[0].v.vt = values[1].v.vt = VT_R8;
         // The second value keeps time 0 from the zeroed array, so the times run 1 s, 0 s. Each is
         // valid alone; the order is the fault.
         values[0].rt = kSecond;
         BSTR name = winplat::BstrFromText(u"Vol");
         ASSERT_EQ(setter->AddProp({name, 0, 2}, values), S_OK);
         // As an input argument the BSTR stays the caller's to free.
         SysFreeString(name);
         t.clip_effect_->SetPropertySetter(setter.Get());
       },
       {lower + " / clip 0 / effect 0: property \"Vol\" has values out of time order or before 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drop();
    ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                               timeline_.PutVoid()),
              S_OK);
    Build();
    c.fault(*this);
    EXPECT_EQ(Problems(), c.problems);
  }
}

}  // namespace
