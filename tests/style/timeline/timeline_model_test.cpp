// The timeline model as a value model, and its preparation: clips spread over alternating
// tracks, free clip edges marked, transitions told to swap, sound clips placed first-fit.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "style/timeline/timeline_model.h"
#include "style/timeline/trans_param.h"

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::Track;
using destl::VideoEffect;

// The media range always runs from 0 to the timeline length, so a clip plays at its own speed:
// Clip(9, 20) takes media 0 to 11. A stop at or before the start passes straight through, which
// the refusal cases use. Without an order the clip gets -1.
SrcClip Clip(float start, float stop, std::int32_t order = -1, const char* name = "C:\\Media\\a.wav") {
  SrcClip clip(name, 0.0f, stop - start, start, stop);
  clip.SetOrderIndex(order);
  return clip;
}

// The parameter handed over is a temporary, so the effect must keep a copy of its own for GetParam
// to work after this returns.
VideoEffect Transition(float start, float end, bool swap = false) {
  VideoEffect effect;
  effect.SetStart(start);
  effect.SetEnd(end);
  effect.SetSwapInputs(swap);
  effect.SetParam(destl::TransParam(destl::TransParam::kFade));
  return effect;
}

// Each track's clips as (timeline start, timeline stop) pairs, tracks in order.
std::vector<std::vector<std::pair<float, float>>> Layout(const Composition& composition) {
  std::vector<std::vector<std::pair<float, float>>> out;
  for (const Track& track : composition.tracks) {
    // A track without clips still adds an empty row, so the expected layouts can tell an added but
    // unused track from no track at all.
    auto& row = out.emplace_back();
    for (const SrcClip& clip : track.clips) row.emplace_back(clip.timelineStart, clip.timelineStop);
  }
  return out;
}

// A refused clip is reported here, at the call that lost it, rather than only as a puzzling
// difference in the layout later.
Composition OneTrack(std::int32_t kind, const std::vector<SrcClip>& clips) {
  Composition composition;
  Track& track = composition.AddNewTrack(kind);
  for (const SrcClip& clip : clips) EXPECT_TRUE(track.AddClip(clip));
  return composition;
}

TEST(TimelineModelTest, ListsHoldCopies) {
  Track track;
  SrcClip clip = Clip(0, 4);
  clip.AddEffect(Transition(0, 1));
  ASSERT_TRUE(track.AddClip(clip));
  SrcClip out;
  ASSERT_TRUE(track.GetClip(out, 1));
  // Both the name and the effect list of the fetched clip are changed; reading the same index
  // again must show neither change in the track.
  out.SetMediaName(SysAllocString(u"C:\\Media\\b.wav"));
  out.effects.clear();
  SrcClip again;
  ASSERT_TRUE(track.GetClip(again, 1));
  EXPECT_EQ(again.MediaName(), u"C:\\Media\\a.wav");
  EXPECT_EQ(again.GetEffectCount(), 1u);

  // A copy of a track owns its clips and effect parameters, and starts without spill or
  // volume collector.
  track.spill.push_back(clip);
  Track copy(track);
  EXPECT_TRUE(copy.spill.empty());
  EXPECT_FALSE(copy.volumeProperties);
  VideoEffect effect;
  ASSERT_TRUE(copy.GetClip(out, 1));
  ASSERT_TRUE(out.GetEffect(effect, 1));
  const destl::EffectParam* original = track.clips.front().effects.front().GetParam();
  // This compares addresses, not contents: the copied effect must hold a parameter object of its
  // own. The original pointer belongs to the track's effect, so it is compared before Clear and
  // not used afterwards.
  EXPECT_NE(effect.GetParam(), original);
  track.Clear();
  EXPECT_EQ(copy.GetClipCount(), 1u);
  ASSERT_TRUE(copy.GetClip(out, 1));
  ASSERT_TRUE(out.GetEffect(effect, 1));
  EXPECT_EQ(effect.GetParam()->GetName(), "FADE");

  // Indexes count from 1; outside 1..count the out argument is left alone.
  EXPECT_FALSE(copy.GetClip(out, 2));
  EXPECT_FALSE(copy.GetClip(out, 0));
  EXPECT_FALSE(Track().GetClip(out, 1));
  EXPECT_EQ(out.MediaName(), u"C:\\Media\\a.wav");
}

TEST(TimelineModelTest, TracksRefuseClipsWithoutNameOrLength) {
  Track track;
  // The cast picks the wide-character constructor; names are taken as narrow text too, so a bare
  // nullptr would not say which is meant.
  EXPECT_FALSE(track.AddClip(SrcClip(static_cast<const OLECHAR*>(nullptr), 0, 1, 0, 1)));
  EXPECT_FALSE(track.AddClip(SrcClip("", 0, 1, 0, 1)));
  EXPECT_FALSE(track.AddClip(Clip(3, 3)));
  EXPECT_FALSE(track.AddClip(Clip(3, 2)));
  // Times that are no number, or no finite one, on the timeline or in the media.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(track.AddClip(SrcClip("a.avi", 0, 1, 0, nan)));
  EXPECT_FALSE(track.AddClip(SrcClip("a.avi", 0, 1, 0, inf)));
  EXPECT_FALSE(track.AddClip(SrcClip("a.avi", 0, 1, -inf, 1)));
  EXPECT_FALSE(track.AddClip(SrcClip("a.avi", 0, inf, 0, 1)));
  EXPECT_FALSE(track.AddClip(SrcClip("a.avi", nan, 1, 0, 1)));
  // Only the timeline length has to be positive: a media range of 0 to 0 is accepted because the
  // clip lasts two seconds on the timeline.
  EXPECT_TRUE(track.AddClip(SrcClip("Color", 0, 0, 0, 2)));
  // The one clip counted is the accepted one, so a refused clip leaves nothing behind in the list.
  EXPECT_EQ(track.GetClipCount(), 1u);
}

TEST(TimelineModelTest, ClipsSortByOrderThenStart) {
  Track track;
  track.AddClip(Clip(0, 1, 2));
  track.AddClip(Clip(5, 6, 1));
  track.AddClip(Clip(3, 4, 1));
  // The order index outranks the time: the clip starting at 0 ends up last because its order is 2,
  // while the two of order 1 are settled by their starts, 3 before 5.
  track.SortClips();
  std::vector<std::pair<int, float>> order;
  for (const SrcClip& clip : track.clips) order.emplace_back(clip.orderIndex, clip.timelineStart);
  EXPECT_EQ(order, (std::vector<std::pair<int, float>>{{1, 3.0f}, {1, 5.0f}, {2, 0.0f}}));
}

TEST(TimelineModelTest, EmptinessAndGroupDefaults) {
  Composition composition;
  EXPECT_TRUE(composition.IsEmpty());
  // This track has an effect but no clip, and that is enough to count as content: the composition
  // is not empty, and of the two tracks only the bare one is removed.
  composition.AddNewTrack(destl::kTrackVideo).AddEffect(Transition(0, 1));
  composition.AddNewTrack(destl::kTrackVideo);
  EXPECT_FALSE(composition.IsEmpty());
  composition.RemoveEmptyTracks();
  EXPECT_EQ(composition.GetTrackCount(), 1u);

  destl::TimeLine timeline;
  EXPECT_TRUE(timeline.IsVideoSideEmpty());
  // An empty composition in the list does not make the video side count as filled, so emptiness
  // depends on what the compositions hold and not on how many there are.
  timeline.AddVideoComposition(Composition());
  EXPECT_TRUE(timeline.IsVideoSideEmpty());
  EXPECT_EQ(timeline.videoGroup->bitRate, 46080000);
  // The width asked for comes back as 1000, so it is capped, while a height of 640 is kept as
  // given.
  timeline.videoGroup->SetWidth(1920);
  timeline.videoGroup->SetHeight(640);
  EXPECT_EQ(timeline.videoGroup->width, 1000);
  EXPECT_EQ(timeline.videoGroup->height, 640);
}

TEST(TrackPrepareTest, OverlappingClipsSpreadOverTracks) {
  struct Case {
    const char* what;
    std::int32_t kind;
    std::vector<SrcClip> clips;
    std::vector<std::vector<std::pair<float, float>>> layout;
  };
  // In the tolerance case the overlaps are 10 - 9.96 = 0.04 s and 20 - 19.99 = 0.01 s, so nothing
  // moves, yet a second, empty track is expected. In the three-track case the clip at 9 overlaps
  // both the first clip and the one at 8, so it needs a third track, and the clip at 25 fits on
  // the second again, which is free from 20.
  const std::vector<Case> cases = {
      {"Q overlaps P; R only touches Q", destl::kTrackMusic,
       {Clip(0, 10, 1), Clip(9, 20, 2), Clip(20, 30, 3)},
       {{{0, 10}}, {{9, 20}, {20, 30}}}},
      {"an overlap of 40 ms or less stays", destl::kTrackSync,
       {Clip(0, 10, 1), Clip(9.96f, 20, 2), Clip(19.99f, 30, 3)},
       {{{0, 10}, {9.96f, 20}, {19.99f, 30}}, {}}},
      {"a clip of an order index already passed stays on the first track", destl::kTrackMusic,
       {Clip(0, 10, 1), Clip(5, 15, 1)},
       {{{0, 10}, {5, 15}}, {}}},
      {"a run that still overlaps its new neighbour goes to a third track", destl::kTrackMusic,
       {Clip(0, 10, 1), Clip(8, 20, 2), Clip(9, 30, 3), Clip(25, 40, 4)},
       {{{0, 10}}, {{8, 20}, {25, 40}}, {{9, 30}}}},
      {"a video track alone is left as it is", destl::kTrackVideo,
       {Clip(0, 10, 1), Clip(5, 15, 2)},
       {{{0, 10}, {5, 15}}}},
      {"sound effects are left as they are", destl::kTrackSound,
       {Clip(0, 10, 1), Clip(5, 15, 2)},
       {{{0, 10}, {5, 15}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Composition composition = OneTrack(c.kind, c.clips);
    composition.SpreadClips();
    // Exact float comparison is sound here because spreading moves clips between tracks without
    // altering their times.
    EXPECT_EQ(Layout(composition), c.layout);
    for (const Track& track : composition.tracks) EXPECT_EQ(track.kind, c.kind);
  }
  // The scan is idle again after every pass: a second composition spreads the same way.
  Composition again = OneTrack(destl::kTrackMusic, cases[0].clips);
  again.SpreadClips();
  EXPECT_EQ(Layout(again), cases[0].layout);
}

// Edges that meet cancel in pairs: 0, 5, 5, 8 leaves 0 and 8. The transition starting at free edge
// 0 loses its swap, the one ending at free edge 8 gains it, and the one from 4 to 6 touches
// neither and keeps what it had. Prepare also puts the effects in order of start.
TEST(TrackPrepareTest, FreeEdgesDecideWhichTransitionsSwap) {
  Track track;
  track.AddClip(Clip(0, 5));
  track.AddClip(Clip(5, 8));
  track.AddEffect(Transition(7, 8));
  track.AddEffect(Transition(4, 6, true));
  track.AddEffect(Transition(0, 1, true));
  track.Prepare();
  std::vector<float> marks;
  for (const destl::BoundaryMark& mark : track.marks) marks.push_back(mark.time);
  EXPECT_EQ(marks, (std::vector<float>{0, 8}));
  std::vector<std::pair<float, bool>> swaps;
  for (const VideoEffect& effect : track.effects) swaps.emplace_back(effect.start, effect.swapInputs);
  EXPECT_EQ(swaps, (std::vector<std::pair<float, bool>>{{0, false}, {4, true}, {7, true}}));

  // Of three edges at one instant, one stays.
  Track three;
  three.AddClip(Clip(0, 5));
  three.AddClip(Clip(5, 7));
  three.AddClip(Clip(2, 5));
  three.Prepare();
  marks.clear();
  for (const destl::BoundaryMark& mark : three.marks) marks.push_back(mark.time);
  EXPECT_EQ(marks, (std::vector<float>{0, 2, 5, 7}));
}

// The clip at 1 overlaps the first and opens a second track. The clip at 2 only touches the first
// clip's end, but touching is not a fit here, so it opens a third. The clip at 5 returns to the
// first track with room. The track that was there before stays empty in front.
TEST(TrackPrepareTest, SoundClipsGoFirstFit) {
  Composition composition;
  composition.AddNewTrack(destl::kTrackSound);  // held before: not used
  const std::vector<SrcClip> clips = {Clip(0, 2), Clip(1, 3), Clip(2, 4), Clip(5, 6)};
  std::vector<const SrcClip*> refs;
  // The pointers refer into the clips vector, which is const and complete by now, so no growth can
  // move the clips under them.
  for (const SrcClip& clip : clips) refs.push_back(&clip);
  composition.DistributeClips(refs, destl::kTrackSound);
  EXPECT_EQ(Layout(composition),
            (std::vector<std::vector<std::pair<float, float>>>{{}, {{0, 2}, {5, 6}}, {{1, 3}}, {{2, 4}}}));
}

}  // namespace
