// Compositors on the test host: music hits and their thinning, the decaying, one-off, loudness,
// flat and global compositors, and the exclusion test.
#include <cmath>

#include "compose_fixture.h"
#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/construction/compositor.h"
#include "style/construction/music_hits.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/trans_param.h"

namespace {

using destl::DecayParam;
using effects::MusicHit;
using testhost::Fixture;
using testhost::Pair;
using testhost::TestHost;

// One song of 300 s whose loudness series is `loudness` and whose beats come every 60 / bpm s.
Fixture Music(std::vector<Pair> loudness, float bpm = 60.0f) {
  Fixture fixture;
  fixture.songs.push_back(testhost::MakeSong("song.wav", 300.0f, bpm));
  fixture.songs[0].loudness.points = std::move(loudness);
  return fixture;
}

// Each entry is an object of its own, because Chosen tells prototypes apart by pointer and not by
// content.
std::vector<EffectParamPtr> Prototypes(std::size_t n) {
  std::vector<EffectParamPtr> made;
  for (std::size_t k = 0; k < n; ++k) made.push_back(std::make_shared<destl::TransParam>(destl::TransParam::kWipe));
  return made;
}

class CompositorTest : public LiveObjectsTest {
 protected:
  // A fixed seed makes the draws behind hit picking and prototype choice the same on each run.
  CompositorTest() { winplat::CrtSrand(1); }

  // The list goes in with a hit at -5 s. The expected times in the tests leave it out, so they
  // also check that PickMusicHits replaces the contents and does not append to them.
  static std::vector<MusicHit> Hits(const Fixture& fixture, int code, float per_minute, float window) {
    TestHost host(fixture);
    std::vector<MusicHit> hits{{-5.0f, -5.0f}};
    effects::PickMusicHits(host.AppInfo(), code, per_minute, window, &hits);
    return hits;
  }

  // Runs one compositor against a host that lives just for this call. The factory is installed
  // before Compose and set back to 0 before the host is destroyed, so no later code reaches a dead
  // host. The same cuts serve as both cut arguments.
  static Placed Compose(effects::Compositor& compositor, const Fixture& fixture, const std::vector<CutRecord>& cuts) {
    TestHost host(fixture);
    SetHostFactory(host.FactoryHandle());
    Placed placed;
    compositor.Compose(host.AppInfo(), cuts, cuts, placed.Lists());
    // LoudnessComp still holds its loudness series after Compose, and the compositor outlives the
    // host; the reference is dropped here while the host still exists.
    if (auto* loudness = dynamic_cast<effects::LoudnessComp*>(&compositor)) loudness->loudness = TimedDataRef();
    SetHostFactory(0);
    return placed;
  }

  static std::vector<float> Times(const std::vector<MusicHit>& hits) {
    std::vector<float> times;
    for (const MusicHit& hit : hits) times.push_back(hit.time);
    return times;
  }

  // Indices of the placed effects in the prototype list (its size for others).
  static std::vector<int> Chosen(const std::vector<EffectParamPtr>& placed, const std::vector<EffectParamPtr>& list) {
    // An effect that is not in the list gives list.size(), because std::find then returns end().
    // The flat compositor test uses this to tell middle effects from tail and head ones.
    std::vector<int> chosen;
    for (const EffectParamPtr& effect : placed)
      chosen.push_back(static_cast<int>(std::find(list.begin(), list.end(), effect) - list.begin()));
    return chosen;
  }
};

TEST_F(CompositorTest, MusicHitsAreLocalMaximaWithinTheWindow) {
  const Fixture fixture = Music({{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 2.0f}});
  // 90 a minute over 2 s keeps 3.
  std::vector<MusicHit> hits = Hits(fixture, effects::kHitsFromLoudness, 90.0f, 0.2f);
  // The events are 1 s apart, so a window of 0.2 s holds no neighbour and each event is its own
  // maximum.
  EXPECT_EQ(Times(hits), (std::vector<float>{0.0f, 1.0f, 2.0f}));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_NEAR(hits[1].strength, 3.0f, 0.001f) << "the tie-breaking addition stays below 0.001";
  EXPECT_GE(hits[1].strength, 3.0f);
  hits = Hits(fixture, effects::kHitsFromLoudness, 90.0f, 1.5f);
  // A window of 1.5 s reaches the neighbours at 0 and 2 s, and both are weaker than the 3.0 at 1
  // s.
  EXPECT_EQ(Times(hits), (std::vector<float>{1.0f}));
}

TEST_F(CompositorTest, MusicHitsAreThinnedToTheStrongestPerMinute) {
  // Peaks every second from 10 s to 130 s, each stronger than the one before, with troughs
  // between them: 121 local maxima over 120 s in a window that reaches the troughs.
  std::vector<Pair> series;
  // The window of 0.6 s used below reaches the troughs 0.5 s away but not the next peak 1 s away,
  // so the peaks survive and the troughs do not.
  for (int k = 0; k <= 120; ++k) {
    series.emplace_back(10.0f + static_cast<float>(k), 1.0f + 0.01f * static_cast<float>(k));
    series.emplace_back(10.5f + static_cast<float>(k), 0.0f);
  }
  const Fixture fixture = Music(series);
  // At 45 a minute, 120 s allow 90 hits. The strongest are the latest, k = 31 to 120, so the first
  // one kept is at 41 s. At 90 a minute 180 would be allowed, and all 121 stay. Rates of 0 and 0.4
  // come to less than one hit, yet the strongest, at 130 s, is still kept.
  const struct {
    float per_minute;
    std::size_t kept;
    float first;
  } cases[] = {{45.0f, 90, 41.0f}, {90.0f, 121, 10.0f}, {0.0f, 1, 130.0f}, {0.4f, 1, 130.0f}};
  for (const auto& c : cases) {
    const std::vector<MusicHit> hits = Hits(fixture, effects::kHitsFromLoudness, c.per_minute, 0.6f);
    ASSERT_EQ(hits.size(), c.kept) << c.per_minute;
    EXPECT_EQ(hits.front().time, c.first) << c.per_minute;
    EXPECT_EQ(hits.back().time, 130.0f) << c.per_minute;
    // Thinning goes by strength, but the result must be back in time order.
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.time < b.time; }));
  }
}

TEST_F(CompositorTest, MusicHitsDrawOncePerEventAndNeedMusic) {
  const Fixture fixture = Music({{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 2.0f}, {3.0f, 2.0f}});
  winplat::CrtSrand(9);
  // The series has four events, so picking must use up exactly four draws and leave the fifth as
  // the next one. At 45 a minute over 3 s some events are thinned out, and they still count as
  // draws.
  for (int k = 0; k < 4; ++k) winplat::CrtRand();
  const int fifth = winplat::CrtRand();
  winplat::CrtSrand(9);
  Hits(fixture, effects::kHitsFromLoudness, 45.0f, 0.2f);
  EXPECT_EQ(winplat::CrtRand(), fifth);

  TestHost host(fixture);
  host.Log().FailCall("IPLAppInfo::GetMediaData", E_FAIL);
  // Starting from a filled list shows that a failed call empties it instead of leaving old hits
  // behind.
  std::vector<MusicHit> hits{{1.0f, 1.0f}};
  effects::PickMusicHits(host.AppInfo(), effects::kHitsFromLoudness, 45.0f, 0.2f, &hits);
  EXPECT_TRUE(hits.empty());
  effects::PickMusicHits(nullptr, effects::kHitsFromLoudness, 45.0f, 0.2f, &hits);
  EXPECT_TRUE(hits.empty());
}

TEST_F(CompositorTest, MusicHitsComeFromTheSeriesTheCodeNames) {
  const Fixture fixture = Music({{0.0f, 1.0f}});
  // The code is a set of bits: 4 asks for events, 8 for hits, 16 for loudness. With 4 and 8 both
  // set, as in 12, the hits series is read.
  const struct {
    int code;
    const char* call;
  } cases[] = {{4, "IMusicData::GetEvents"}, {8, "IMusicData::GetHits"}, {16, "IMusicData::GetLoudness"},
               {12, "IMusicData::GetHits"}};
  for (const auto& c : cases) {
    TestHost host(fixture);
    std::vector<MusicHit> hits;
    effects::PickMusicHits(host.AppInfo(), c.code, 45.0f, 0.2f, &hits);
    // The log holds the arguments of the call: the series is asked for over the whole song, 0 to
    // 300 s. A new host on each pass keeps the logs apart.
    EXPECT_EQ(host.Log().Details(c.call), (std::vector<std::string>{"0,300"})) << c.code;
    EXPECT_FALSE(hits.empty()) << c.code;
  }
}

TEST_F(CompositorTest, FirstHitAfterAndExclusions) {
  const std::vector<MusicHit> hits = {{2.0f, 1.0f}, {5.0f, 1.0f}};
  // Between the first and the last hit the result is the first hit at or after t, so 3 gives 5 and
  // 5 gives 5. A time before the first hit gives -1, as does one past the last hit or an empty
  // list.
  const std::pair<float, float> first[] = {{1.0f, -1.0f}, {2.0f, 2.0f}, {3.0f, 5.0f}, {5.0f, 5.0f}, {6.0f, -1.0f}};
  for (const auto& [t, expected] : first) EXPECT_EQ(effects::FirstHitAfter(hits, t), expected) << t;
  EXPECT_EQ(effects::FirstHitAfter({}, 3.0f), -1.0f);

  effects::GlobalComp compositor;
  EXPECT_TRUE(compositor.IsOutsideExclusions(4.0f, 7.0f)) << "no exclusions";
  compositor.exclusions = {{5.0f, 6.0f}};
  // Touching counts as overlap: 4 to 5 ends where the exclusion starts and 6 to 8 starts where it
  // ends, and both are refused. A span must stay clear of both edges, like 6.5 to 8.
  const struct {
    float start, end;
    bool outside;
  } spans[] = {{4.0f, 7.0f, false}, {4.0f, 5.0f, false}, {5.5f, 5.6f, false}, {6.0f, 8.0f, false},
               {6.5f, 8.0f, true},  {1.0f, 4.9f, true}};
  for (const auto& s : spans) EXPECT_EQ(compositor.IsOutsideExclusions(s.start, s.end), s.outside) << s.start;
}

TEST_F(CompositorTest, DecayRisesToTheHitAndDecaysOverItsLength) {
  // The rise takes 0.05 x 0.4 = 0.02 s, so a hit at 10 s gives 9.98 to 10.38. For a hit at 0.01 s
  // the start would be -0.01; it is moved to 0 and the end to 0.4, which keeps the full length.
  const struct {
    DecayParam::Kind kind;
    float hit;
    float start, end, peak;
  } cases[] = {{DecayParam::kZoom, 10.0f, 9.98f, 10.38f, 0.8f},
               {DecayParam::kXor, 10.0f, 9.98f, 10.38f, 1.0f},
               {DecayParam::kZoom, 0.01f, 0.0f, 0.4f, 0.8f}};
  for (const auto& c : cases) {
    auto prototype = std::make_shared<DecayParam>(c.kind);
    prototype->decay_length = 0.4f;
    prototype->rise_fraction = 0.05f;
    prototype->value_interpolate = 1;
    effects::DecayComp compositor;
    compositor.flags = effects::kHitsFromLoudness;
    compositor.prototypes = {prototype};
    const Placed placed = Compose(compositor, Music({{c.hit, 0.8f}}), ConsecutiveCuts({5.0f, 10.0f}));
    ASSERT_EQ(placed.effects.size(), 1u);
    EXPECT_NE(placed.effects[0], prototype) << "a clone is placed";
    // The keys are written to the clone. Keys left on the prototype would carry over into later
    // placements.
    EXPECT_TRUE(prototype->value_keys.empty());
    EXPECT_FLOAT_EQ(placed.spans[0].first, c.start);
    EXPECT_FLOAT_EQ(placed.spans[0].second, c.end);
    EXPECT_EQ(placed.cuts[0], -1);
    const auto& decay = dynamic_cast<const DecayParam&>(*placed.effects[0]);
    ASSERT_EQ(decay.value_keys.size(), 3u);
    EXPECT_EQ(decay.value_keys[0].time, 0);
    EXPECT_EQ(decay.value_keys[0].float_value, 0.0f);
    // Key times count units of 100 ns from the start of the span: the rise of 0.02 s is 200000 and
    // the length of 0.4 s is 4000000. This holds for the hit at 0.01 s too, so its peak stays 0.02
    // s into the moved span.
    EXPECT_NEAR(static_cast<double>(decay.value_keys[1].time), 200000.0, 1.0);
    EXPECT_NEAR(decay.value_keys[1].float_value, c.peak, 0.001f);
    EXPECT_EQ(decay.value_keys[1].interpolate, 1);
    EXPECT_NEAR(static_cast<double>(decay.value_keys[2].time), 4000000.0, 1.0);
    EXPECT_EQ(decay.value_keys[2].float_value, 0.0f);
    ASSERT_EQ(decay.max_value_keys.size(), 1u);
    // The maximum keeps the hit's strength of 0.8 for both kinds, even where the peak key of kXor
    // is 1.
    EXPECT_NEAR(decay.max_value_keys[0].float_value, 0.8f, 0.001f);
  }
}

TEST_F(CompositorTest, DecayWithoutDecaySettingsUsesTheDefaultsAndKeepsClearOfExclusions) {
  effects::DecayComp compositor;
  compositor.flags = effects::kHitsFromLoudness;
  compositor.defaultLength = 2.0f;
  compositor.defaultRise = 1.5f;  // clamped to 1: the effect ends at the hit
  // These prototypes are TransParam objects without decay settings, so length and rise come from
  // the compositor's defaults.
  compositor.prototypes = Prototypes(1);
  // Hits at 10, 10.5 and 20 s; the second ends on an exclusion, the third encloses one.
  compositor.exclusions = {{10.2f, 10.5f}, {19.0f, 19.5f}};
  const Placed placed = Compose(compositor, Music({{10.0f, 0.5f}, {10.5f, 0.1f}, {20.0f, 0.6f}}), ConsecutiveCuts({30.0f}));
  ASSERT_EQ(placed.spans.size(), 1u);
  // With the rise at 1, the 2 s effect lies wholly before its hit: 10 - 2 = 8. An unclamped 1.5
  // would start it at 7.
  EXPECT_EQ(placed.spans[0], (EffectSpan{8.0f, 10.0f}));
}

TEST_F(CompositorTest, HitCompositorsChoosePrototypesInTurnOrAtRandom) {
  // Hits at 0, 1, 2 and 3 s.
  const Fixture fixture = Music({{0.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}});
  const std::vector<EffectParamPtr> list = Prototypes(3);
  {
    effects::OneOffComp compositor;
    compositor.flags = effects::kHitsFromLoudness;
    // 600 a minute over 3 s allows 30 hits, so thinning removes none of the four.
    compositor.hitsPerMinute = 600.0;
    compositor.prototypes = list;
    const Placed placed = Compose(compositor, fixture, ConsecutiveCuts({10.0f}));
    // The turn starts at the second prototype: hit i takes (i + 1) mod 3.
    EXPECT_EQ(Chosen(placed.effects, list), (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(placed.spans[3], (EffectSpan{3.0f, 3.2f}));
  }
  {
    effects::DecayComp compositor;
    compositor.flags = effects::kHitsFromLoudness;
    compositor.hitsPerMinute = 600.0;
    compositor.prototypes = list;
    const Placed placed = Compose(compositor, fixture, ConsecutiveCuts({10.0f}));
    ASSERT_EQ(placed.effects.size(), 4u) << "decay places clones, so only their count is told";
  }
  for (int kind = 0; kind < 2; ++kind) {
    // At random: one draw per event for the hits, then one per hit for the choice.
    winplat::CrtSrand(77);
    for (int k = 0; k < 4; ++k) winplat::CrtRand();
    std::vector<int> expected;
    for (int k = 0; k < 4; ++k) expected.push_back(winplat::CrtRand() % 3);
    winplat::CrtSrand(77);
    std::unique_ptr<effects::Compositor> compositor;
    if (kind == 0) {
      auto one_off = std::make_unique<effects::OneOffComp>();
      one_off->flags = effects::kHitsFromLoudness | effects::kRandomPrototype;
      one_off->hitsPerMinute = 600.0;
      compositor = std::move(one_off);
    } else {
      auto decay = std::make_unique<effects::DecayComp>();
      decay->flags = effects::kHitsFromLoudness | effects::kRandomPrototype;
      decay->hitsPerMinute = 600.0;
      compositor = std::move(decay);
    }
    // Entry 1 is empty. A draw that picks it places nothing but is still used up, so the expected
    // list just leaves out the ones.
    compositor->prototypes = {list[0], nullptr, list[2]};
    const Placed placed = Compose(*compositor, fixture, ConsecutiveCuts({10.0f}));
    std::vector<int> placed_at;
    for (int k : expected)
      if (k != 1) placed_at.push_back(k);
    ASSERT_EQ(placed.effects.size(), placed_at.size()) << "an empty prototype places nothing";
    // Decay effects are clones that Chosen could not find in the list, so for them the count is
    // the whole check.
    if (kind == 0) {
      EXPECT_EQ(Chosen(placed.effects, list), placed_at);
    }
  }
}

TEST_F(CompositorTest, LoudnessCompositorTakesATenthOfTheLoudestCuts) {
  // Beats every second; the loudness peaks at 14 s, inside cut 3 of cuts 4 s long.
  const Fixture fixture = Music({{0.0f, 0.1f}, {14.0f, 0.9f}, {40.0f, 0.1f}});
  const std::vector<EffectParamPtr> list = Prototypes(2);
  for (std::size_t cuts : {8u, 9u, 19u}) {
    effects::LoudnessComp compositor;
    compositor.prototypes = list;
    compositor.maxEffectLength = 1.5f;
    compositor.hitsPerMinute = 600.0;  // every beat is a hit
    const Placed placed = Compose(compositor, fixture, ConsecutiveCuts(std::vector<float>(cuts, 4.0f), 0.5f));
    EXPECT_EQ(compositor.musicDuration, 300.0f);
    // The quota is a tenth of the cuts plus one, rounded down: 8 cuts give 0, 9 give 1 and 19 give
    // 2.
    const std::size_t expected = (cuts + 1) / 10;
    ASSERT_EQ(placed.effects.size(), expected) << cuts;
    if (expected == 0) continue;
    // Cut 3 spans 12.5 to 16.5; its first beat is at 13. Cut i takes prototype i mod 2.
    EXPECT_EQ(placed.effects[0], list[1]);
    // The effect runs from the beat at 13 s for the 1.5 s that maxEffectLength allows, and ends
    // before the cut does.
    EXPECT_EQ(placed.spans[0], (EffectSpan{13.0f, 14.5f}));
    EXPECT_EQ(placed.cuts[0], -1);
    if (expected == 2) {
      EXPECT_EQ(placed.spans[1], (EffectSpan{17.0f, 18.5f})) << "the next loudest, cut 4";
    }
  }
}

TEST_F(CompositorTest, LoudnessCompositorOrdersEqualLoudnessLastFirstAndSkipsCutsWithoutAHit) {
  // A single loudness point makes all cuts equally loud, so the order among equals alone decides.
  Fixture fixture = Music({{0.0f, 0.5f}});
  const std::vector<EffectParamPtr> list = Prototypes(1);
  effects::LoudnessComp compositor;
  compositor.prototypes = list;
  compositor.cutFraction = 0.25f;  // 11 cuts: int(12 x 0.25) = 3
  compositor.hitsPerMinute = 600.0;
  // The last cut starts after the last beat of the 300 s song: it has no hit and is skipped.
  const Placed placed = Compose(compositor, fixture, ConsecutiveCuts(std::vector<float>(11, 1.0f), 289.5f));
  // The quota of 3 takes the last three cuts. The one from 299.5 s has no hit, and its place is
  // not passed on, so two effects remain. They start on the beats at 298 and 299 s, stop at the
  // end of their cuts and are listed in time order, although the choice runs from the last cut
  // back.
  EXPECT_EQ(placed.spans, (std::vector<EffectSpan>{{298.0f, 298.5f}, {299.0f, 299.5f}}));

  // Cuts too short or too long are passed over; the walk goes on down the order.
  compositor.minCutLength = 1.0f;
  compositor.maxCutLength = 3.0f;
  // The last cut, 3.5 s long, exceeds the maximum. Unlike a cut without a hit it does not use up
  // the quota, so the three cuts before it, from 14, 16 and 18 s, are all taken. A beat exactly on
  // a cut's start counts as its hit.
  const Placed sized = Compose(compositor, fixture, ConsecutiveCuts({2.0f, 2.0f, 1.0f, 3.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 3.5f}));
  EXPECT_EQ(sized.spans, (std::vector<EffectSpan>{{14.0f, 16.0f}, {16.0f, 18.0f}, {18.0f, 20.0f}}));
}

TEST_F(CompositorTest, FlatCompositorHeadMiddleAndTail) {
  const std::vector<EffectParamPtr> middle = Prototypes(2), tail = Prototypes(3), head = Prototypes(3);
  const std::vector<CutRecord> cuts = ConsecutiveCuts(std::vector<float>(10, 1.0f));
  {
    effects::FlatComp compositor;
    compositor.prototypes = middle;
    compositor.tailEffects = tail;
    const Placed placed = Compose(compositor, Fixture(), cuts);
    // Three tail effects claim the last three of ten cuts; the two middle effects alternate over
    // the first seven. A 2 here is the size of the middle list, so the effect is not a middle one.
    EXPECT_EQ(Chosen(placed.effects, middle), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 2, 2, 2}));
    // A tail entry goes by the cut index modulo 3: cuts 7, 8 and 9 take 1, 2 and 0.
    EXPECT_EQ(Chosen({placed.effects.begin() + 7, placed.effects.end()}, tail), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(placed.cuts, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(placed.spans[4], (EffectSpan{4.0f, 5.0f}));
  }
  {
    // More head effects than cuts, and no middle list: the tail starts after the head.
    effects::FlatComp compositor;
    compositor.headEffects = head;
    compositor.tailEffects = tail;
    EXPECT_EQ(Compose(compositor, Fixture(), ConsecutiveCuts({1.0f, 1.0f})).cuts, (std::vector<std::int32_t>{0, 1}));
    // Three tail effects would start at cut 2 of 5, but the head holds cuts 0 to 2, so the tail
    // gets just cuts 3 and 4.
    const Placed placed = Compose(compositor, Fixture(), ConsecutiveCuts({1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Chosen(placed.effects, head), (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(placed.effects[3], tail[0]) << "the tail entry is the cut index modulo the tail count";
    EXPECT_EQ(placed.effects[4], tail[1]);
  }
  {
    effects::FlatComp compositor;
    compositor.prototypes = middle;
    // Entry 0 fits cuts of 2 to 10 s and entry 1 those up to 1.5 s. The search starts at the cut
    // index modulo 2 and moves on, wrapping round, until an entry fits: index 3 starts at entry 1,
    // which is too short for 2 s, and ends at entry 0. A length of exactly 2 still fits, and -1
    // means that no entry does.
    compositor.minLengths = {2.0f, 0.0f};
    compositor.maxLengths = {10.0f, 1.5f};
    EXPECT_EQ(compositor.ChooseMiddle(0, 1.0f), 1);
    EXPECT_EQ(compositor.ChooseMiddle(0, 2.0f), 0);
    EXPECT_EQ(compositor.ChooseMiddle(3, 2.0f), 0);
    EXPECT_EQ(compositor.ChooseMiddle(1, 12.0f), -1);
    compositor.exclusions = {{2.5f, 2.6f}};
    // The cuts start at 0, 1, 3 and 15 s, so cut 1 runs from 1 to 3 s and encloses the exclusion.
    const Placed placed = Compose(compositor, Fixture(), ConsecutiveCuts({1.0f, 2.0f, 12.0f, 1.0f}));
    EXPECT_EQ(placed.cuts, (std::vector<std::int32_t>{0, 3})) << "cut 1 lies on the exclusion, cut 2 fits nothing";
  }
}

TEST_F(CompositorTest, GlobalCompositorCoversTheProduction) {
  effects::GlobalComp compositor;
  const std::vector<EffectParamPtr> list = Prototypes(2);
  // The empty entry is left out, so the placed effects equal the two real ones in their order.
  compositor.SetEffects(std::vector<EffectParamPtr>{list[0], nullptr, list[1]});
  EXPECT_TRUE(Compose(compositor, Fixture(), {}).effects.empty());
  const Placed placed = Compose(compositor, Fixture(), ConsecutiveCuts({1.0f, 2.0f, 3.0f}, 0.5f));
  EXPECT_EQ(placed.effects, list);
  // Each effect spans from the start of the first cut to the end of the last: 0.5 + 1 + 2 + 3 =
  // 6.5. The cut index of -1 marks an effect that belongs to no single cut.
  EXPECT_EQ(placed.spans, (std::vector<EffectSpan>{{0.5f, 6.5f}, {0.5f, 6.5f}}));
  EXPECT_EQ(placed.cuts, (std::vector<std::int32_t>{-1, -1}));
}

}  // namespace
