// The journal of calls and the fault plan: what a call records, and that a planned failure
// changes nothing, so that a caller that skips what failed loses only that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "des_fixture.h"
#include "platform/com/bstr.h"
#include "platform/des/journal.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

// Checks what the journal writes down for a call and what a planned fault does to one. Each test
// makes nodes through the fixture, starts the journal or plans a fault by method name, call number
// and result code, and then compares the results, the entries and the state left behind. Both
// journal and plan are reached through free functions rather than an object, so they outlive a
// test body and the fixture clears them afterwards. The order matters: only calls made after the
// start are recorded, and a fault counts calls from the moment it is planned.
constexpr REFERENCE_TIME kSecond = 10'000'000;

class JournalTest : public DesTest {
 protected:
  // Both are switched off before the base class tears down, so that no call made there is recorded
  // or made to fail.
  void TearDown() override {
    des::StopJournal();
    des::ClearFaults();
    DesTest::TearDown();
  }

  // Clips laid on a track the way a timeline writer lays them: each clip's node is made, timed,
  // named and added; a failure drops that clip and the writer goes on with the next.
  LONG LayClips(const ComPtr<IAMTimelineObj>& track, int clips) {
    const ComPtr<IAMTimelineTrack> as_track = As<IAMTimelineTrack>(track);
    for (int i = 0; i < clips; ++i) {
      ComPtr<IAMTimelineObj> node;
      if (FAILED(timeline_->CreateEmptyNode(node.Put(), TIMELINE_MAJOR_TYPE_SOURCE))) continue;
      // The times come from the index, not from the clips laid so far: a dropped clip leaves a
      // gap. If the clip with i = 1 fails, the others stand at 0-1, 2-3 and 3-4 s.
      if (FAILED(node->SetStartStop(i * kSecond, (i + 1) * kSecond))) continue;
      ComPtr<IAMTimelineSrc> source;
      if (FAILED(node.As(&source))) continue;
      node->SetUserID(i + 1);
      BSTR name = winplat::BstrFromText(u"C:\\clip.avi");
      const HRESULT named = source->SetMediaName(name);
      // Freed before the result is looked at, so that the path that drops the clip frees the name
      // too.
      SysFreeString(name);
      if (FAILED(named)) continue;
      // The result needs no check because nothing follows in the pass: a refused source shows only
      // in the count below.
      as_track->SrcAdd(node.Get());
    }
    LONG count = 0;
    // Asked of the track instead of tallied in the loop, so a clip counts only if the track really
    // holds it.
    as_track->GetSourcesCount(&count);
    return count;
  }
};

TEST_F(JournalTest, CallsAreRecordedWithTheirArgumentsAndResults) {
  ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
  ComPtr<IAMTimelineObj> effect = Node(TIMELINE_MAJOR_TYPE_EFFECT);
  // Started after the nodes are made, so that their creation takes up no entries and the first
  // call below is entry 0.
  des::StartJournal();
  effect->SetStartStop(kSecond, 2 * kSecond);
  // Stop lies before start: a call refused by the method itself is recorded as well, with its
  // error.
  effect->SetStartStop(2, 1);
  As<IAMTimelineEffectable>(track)->EffectInsBefore(effect.Get(), 10000);
  BSTR clsid = winplat::BstrFromText(u"{036A9790-C153-11D2-9EF7-006008039E37}");
  effect->SetSubObjectGUIDB(clsid);
  SysFreeString(clsid);
  des::StopJournal();
  effect->SetUserID(4);

  // Ids are read from the nodes because the journal names an object by its kind and generated id.
  // The journal has stopped, so these reads add nothing to it.
  LONG track_id = 0, effect_id = 0;
  track->GetGenID(&track_id);
  effect->GetGenID(&effect_id);
  const std::string e = "effect#" + std::to_string(effect_id);
  const std::string t = "track#" + std::to_string(track_id);
  const std::vector<des::JournalEntry> entries = des::JournalEntries();
  // Fatal, because the checks below index the entries up to 3.
  ASSERT_EQ(entries.size(), 4u) << "nothing after the journal stopped";
  auto expect = [&](size_t i, const std::string& object, const char* method, const std::string& args, HRESULT hr) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].object, object);
    EXPECT_EQ(entries[i].method, method);
    EXPECT_EQ(entries[i].arguments, args);
    EXPECT_EQ(entries[i].result, hr);
  };
  expect(0, e, "IAMTimelineObj::SetStartStop", "10000000, 20000000", S_OK);
  expect(1, e, "IAMTimelineObj::SetStartStop", "2, 1", E_INVALIDARG);
  // A node passed as an argument is written under its journal name: with id 7 the text would be
  // "effect#7, 10000". The interface query on the track left no entry of its own.
  expect(2, t, "IAMTimelineEffectable::EffectInsBefore", e + ", 10000", S_OK);
  expect(3, e, "IAMTimelineObj::SetSubObjectGUIDB", "\"{036A9790-C153-11D2-9EF7-006008039E37}\"", S_OK);
}

TEST_F(JournalTest, PlannedFailuresDropOnlyWhatFailed) {
  struct Case {
    const char* method;
    int nth;
    // Four clips call each method once apiece, so the nth call belongs to clip n: SetStartStop #2
    // fails for the clip with i = 1 and three remain.
    LONG clips_left;
  };
  const Case cases[] = {
      {"IAMTimeline::CreateEmptyNode", 1, 3},
      {"IAMTimelineObj::SetStartStop", 2, 3},
      {"IAMTimelineSrc::SetMediaName", 3, 3},
      {"IAMTimelineTrack::SrcAdd", 4, 3},
      {"IAMTimelineTrack::SrcAdd", 5, 4},  // there are only four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " #" + std::to_string(c.nth));
    // Made before the fault is planned: otherwise the track's own CreateEmptyNode would be call 1
    // and take the failure meant for the first clip.
    ComPtr<IAMTimelineObj> track = Node(TIMELINE_MAJOR_TYPE_TRACK);
    des::ClearFaults();
    des::PlanFault(c.method, c.nth, E_OUTOFMEMORY);
    // Started anew for each case. The tally below relies on the entries of the earlier cases being
    // gone, since they hold the same error code.
    des::StartJournal();
    EXPECT_EQ(LayClips(track, 4), c.clips_left);
    int failed = 0;
    for (const des::JournalEntry& entry : des::JournalEntries()) {
      if (entry.result == E_OUTOFMEMORY) {
        EXPECT_EQ(entry.method, c.method);
        ++failed;
      }
    }
    // Four clips left marks the case whose fault waits for a fifth call that never comes, so no
    // entry may carry the error.
    EXPECT_EQ(failed, c.clips_left == 4 ? 0 : 1);
  }
}

TEST_F(JournalTest, FaultsCountFromWhenTheyArePlanned) {
  ComPtr<IAMTimelineObj> effect = Node(TIMELINE_MAJOR_TYPE_EFFECT);
  des::PlanFault("IAMTimelineObj::SetUserID", 1, E_FAIL);
  EXPECT_EQ(effect->SetUserID(1), E_FAIL);
  // Starts at a value the node would not give, so that the 0 below must have been written by
  // GetUserID.
  LONG id = -1;
  effect->GetUserID(&id);
  EXPECT_EQ(id, 0) << "the failed call did nothing";
  // A fault strikes one call and is then spent.
  EXPECT_EQ(effect->SetUserID(2), S_OK);
  // Planned now: the second call from here, whatever came before.
  des::PlanFault("IAMTimelineObj::SetUserID", 2, E_ACCESSDENIED);
  // Both plans are made before the next call and count from the same point, so the calls with 3,
  // 4, 5 and 6 succeed, fail by the first plan, fail by the second, and succeed.
  des::PlanFault("IAMTimelineObj::SetUserID", 3, E_ABORT);
  EXPECT_EQ(effect->SetUserID(3), S_OK);
  EXPECT_EQ(effect->SetUserID(4), E_ACCESSDENIED);
  EXPECT_EQ(effect->SetUserID(5), E_ABORT);
  EXPECT_EQ(effect->SetUserID(6), S_OK);
  des::PlanFault("IAMTimeline::CreateEmptyNode", 1, E_OUTOFMEMORY);
  ComPtr<IAMTimelineObj> node;
  EXPECT_EQ(timeline_->CreateEmptyNode(node.Put(), TIMELINE_MAJOR_TYPE_TRACK), E_OUTOFMEMORY);
  EXPECT_FALSE(node) << "a failed call hands out nothing";
  des::PlanFault("IAMTimelineObj::SetUserID", 1, E_FAIL);
  des::ClearFaults();
  EXPECT_EQ(effect->SetUserID(7), S_OK);
}

TEST_F(JournalTest, AFailedPropertyLeavesTheOthers) {
  ComPtr<IPropertySetter> setter;
  ASSERT_EQ(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                             setter.PutVoid()),
            S_OK);
  // The second AddProp is the one for SloMoFactor. The loop ignores results, as a caller that
  // carries on would.
  des::PlanFault("IPropertySetter::AddProp", 2, E_FAIL);
  des::StartJournal();
  for (const char16_t* name : {u"EffectType", u"SloMoFactor", u"Quality"}) {
    DEXTER_VALUE value{};
    value.v.vt = VT_I4;
    value.v.lVal = 17;
    BSTR text = winplat::BstrFromText(name);
    setter->AddProp({text, 0, 1}, &value);
    SysFreeString(text);
  }
  LONG count = 0;
  DEXTER_PARAM* params = nullptr;
  DEXTER_VALUE* values = nullptr;
  ASSERT_EQ(setter->GetProps(&count, &params, &values), S_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(winplat::BstrView(params[0].Name), u"EffectType");
  EXPECT_EQ(winplat::BstrView(params[1].Name), u"Quality");
  setter->FreeProps(count, params, values);
  const std::vector<des::JournalEntry> entries = des::JournalEntries();
  // Only a lower bound: the journal is still running while the properties are read back and freed.
  ASSERT_GE(entries.size(), 2u);
  // A property is written as its quoted name and its values in brackets, each with type, value,
  // time and kind of change. The zeroed record gives time 0 and a jump.
  EXPECT_EQ(entries[1].arguments, "\"SloMoFactor\" [long 17 @0 jump]");
  EXPECT_EQ(entries[1].result, E_FAIL);
}

}  // namespace
