// Transfer curves, the cut window and the cut-point selection on beat grids of the test host.
#include <cmath>
#include <limits>

#include "live_objects.h"
#include "style/construction/cut_point_selector.h"
#include "style/construction/cut_window.h"

namespace {

using constr::CutPointSelector;
using constr::TransferCurve;
using testhost::Fixture;
using testhost::TestHost;

// The points go in out of order, 0.4 before 0.0, so the curve has to order them by key itself. At
// 0.2, halfway between them, the interpolating curve gives 2.0 + (1.0 - 2.0) * 0.5 = 1.5, while
// the stepped one holds 2.0, the value of the last point not above the key.
TEST(TransferCurve, LookupBetweenAndAtPoints) {
  TransferCurve<float> interpolating(true), stepped(false);
  for (TransferCurve<float>* curve : {&interpolating, &stepped}) {
    EXPECT_TRUE(curve->AddPoint(0.4f, 1.0f));
    EXPECT_TRUE(curve->AddPoint(0.0f, 2.0f));
  }
  float value = -7.0f;
  ASSERT_TRUE(interpolating.Lookup(0.2f, &value));
  EXPECT_FLOAT_EQ(value, 1.5f);
  ASSERT_TRUE(interpolating.Lookup(0.4f, &value));
  EXPECT_EQ(value, 1.0f);
  ASSERT_TRUE(stepped.Lookup(0.2f, &value));
  EXPECT_EQ(value, 2.0f);
  ASSERT_TRUE(interpolating.Lookup(-1.0f, &value));
  EXPECT_EQ(value, 2.0f) << "below the first point: the first point's value";
  ASSERT_TRUE(interpolating.Lookup(3.0f, &value));
  EXPECT_EQ(value, 1.0f) << "above the last point: the last point's value";

  EXPECT_FALSE(interpolating.AddPoint(0.4f, 3.0f));
  ASSERT_TRUE(interpolating.Lookup(0.4f, &value));
  EXPECT_EQ(value, 1.0f) << "a refused point changes nothing";

  const TransferCurve<float> empty(true);
  // Set to a value that no curve here holds, so the last check proves that a failed lookup leaves
  // the caller's variable as it was.
  value = -7.0f;
  EXPECT_FALSE(empty.HasPoints());
  EXPECT_FALSE(empty.Lookup(0.5f, &value));
  EXPECT_EQ(value, -7.0f);
}

TEST(TransferCurve, TextCurves) {
  TransferCurve<std::string> choice(false), interpolating(true);
  for (TransferCurve<std::string>* curve : {&choice, &interpolating}) {
    curve->AddPoint(0.0f, "TRANSITION");
    curve->AddPoint(0.95f, "CUT");
    curve->AddPoint(1.0f, "CUT");
  }
  std::string value;
  ASSERT_TRUE(choice.Lookup(0.5f, &value));
  EXPECT_EQ(value, "TRANSITION");
  ASSERT_TRUE(choice.Lookup(0.95f, &value));
  EXPECT_EQ(value, "CUT");
  ASSERT_TRUE(interpolating.Lookup(0.5f, &value));
  EXPECT_EQ(value, "");
}

TEST(CutWindow, ScoresEventsByValueAndDistanceFromThePreferredTime) {
  Fixture fixture;
  fixture.songs.push_back(testhost::MakeSong("s", 30.0f, 60.0f));
  fixture.songs[0].grid.offset = 0.5f;  // beats at 0.5, 1.5, 2.5, ...
  fixture.songs[0].grid.meter = 1;
  {
    // The host, the reference and the window live in this block so that they are destroyed before
    // the live objects are counted below. The host comes first and so goes last, after the objects
    // that use its data.
    TestHost host(fixture);
    const MusicDataRef music(host.MusicHandle());
    CutWindow window;
    window.SetSeries(music.GetEventSeries(0.0f, 30.0f), 0.0f);
    // The arguments are offsets from the nominal time: start, end and preferred. The event at 12.5
    // is 0.5 s into the 2 s after the preferred time, a quarter of the way; the one at 11.5 is 0.5
    // s into the 1 s before it, half of the way.
    window.SetWindow(1.0f, 4.0f, 2.0f);
    // Nominal 10: window [11, 14], preferred 12. The penalty rises more slowly after the
    // preferred time than before it: 12.5 (0.625) beats 11.5 (0.75).
    EXPECT_EQ(window.BestCutTime(10.0f), 12.5f);
    // The event at 10.5 alone lies in [10.5, 11.0] and alone in [10.1, 10.5].
    window.SetWindow(1.0f, 1.5f, 1.2f);
    EXPECT_EQ(window.BestCutTime(9.5f), 10.5f) << "an event exactly at the window's start is a candidate";
    window.SetWindow(0.6f, 1.0f, 0.8f);
    EXPECT_EQ(window.BestCutTime(9.5f), 10.5f) << "an event exactly at the window's end is a candidate";
    window.SetWindow(0.6f, 0.9f, 0.7f);
    EXPECT_EQ(window.BestCutTime(10.0f), -1.0f) << "no event in [10.6, 10.9]";
  }
  EXPECT_EQ(testhost::LiveObjects(), 0);
}

class CutPointTest : public LiveObjectsTest {
 protected:
  // The first style's cut lengths and curves.
  static void ConfigureFirstStyle(CutPointSelector* selector) {
    selector->SetCutLengths({4.5f, 6.0f, 5.5f, 3.0f, 4.0f, 3.5f, 5.0f});
    // The keys 0.8 and 0.81 lie close together to make a near step from 0.8 down to 0.4. Two
    // points at the same key would not do, as a TransferCurve refuses the second.
    const std::pair<float, float> length_curve[] = {{0.0f, 2.0f}, {0.4f, 1.0f}, {0.8f, 0.8f}, {0.81f, 0.4f}, {1.0f, 0.4f}};
    const std::pair<float, float> scale_curve[] = {{0.0f, 0.25f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {1.0f, 1.2f}};
    selector->SetLengthCurve(length_curve);
    selector->SetScaleCurve(scale_curve);
  }

  // configure is a plain function pointer, so a test can pass a lambda only if it captures
  // nothing.
  static std::vector<CutRecord> CutPoints(const Fixture& fixture, std::uint32_t minimum,
                                          void (*configure)(CutPointSelector*) = ConfigureFirstStyle) {
    TestHost host(fixture);
    // Declared after the host and so destroyed before it, while the data behind its references is
    // still there.
    CutPointSelector selector;
    configure(&selector);
    selector.SetData(MusicDataRef(host.MusicHandle()), VideoDataRef(host.VideoHandle()));
    std::vector<CutRecord> cuts;
    selector.ComputeCutPoints(&cuts, minimum);
    return cuts;
  }

  static Fixture OneSong(float length, float bpm) {
    Fixture fixture;
    fixture.songs.push_back(testhost::MakeSong("song.wav", length, bpm));
    return fixture;
  }

  // The cuts follow one another from 0 and the last ends at the duration.
  static void ExpectCover(const std::vector<CutRecord>& cuts, float duration) {
    // The fatal check leaves only this helper, not the calling test. It is needed because front()
    // and back() of an empty vector are undefined.
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts.front().start, 0.0f);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      EXPECT_GT(cuts[i].GetLength(), 0.0f) << "cut " << i;
      if (i > 0) {
        EXPECT_EQ(cuts[i].start, cuts[i - 1].end) << "cut " << i;
      }
    }
    EXPECT_EQ(cuts.back().end, duration);
  }
};

TEST_F(CutPointTest, OnA120BpmGridEveryCutPointIsABeatAndTheLastIsTheDuration) {
  const std::vector<CutRecord> cuts = CutPoints(OneSong(240.0f, 120.0f), 0);
  ExpectCover(cuts, 240.0f);
  // The longest nominal cut is 6.0 beats * 2.0 from the length curve * 0.5 s = 6 s, and 240 / 6 =
  // 40, so more than 40 cuts means that the average stays below it.
  EXPECT_GT(cuts.size(), 40u);
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    // A beat lasts 60 / 120 = 0.5 s, and dividing by a power of two is exact here, so a start on
    // the grid gives a whole number without any tolerance.
    const float beats = cuts[i].start / 0.5f;
    EXPECT_EQ(beats, std::floor(beats)) << "cut " << i << " starts at " << cuts[i].start;
  }
  for (const CutRecord& cut : cuts) {
    EXPECT_EQ(cut.source, -1);
    EXPECT_EQ(cut.sourceTag, -1);
  }
}

TEST_F(CutPointTest, TheLongestIntervalsAreSplitUntilTheMinimumIsReached) {
  // Two beats at 60 bpm make 2 s cuts; the only events are at 4 and 5, so the points are 0,
  // 4 and 6 (the event at 5 leaves too little music after it).
  Fixture fixture = OneSong(6.0f, 60.0f);
  fixture.songs[0].grid.offset = 4.0f;
  fixture.songs[0].loudness.points = {{0.0f, 0.5f}};
  const auto two_beats = [](CutPointSelector* selector) { selector->SetCutLengths({2.0f}); };
  std::vector<float> starts;
  for (const CutRecord& cut : CutPoints(fixture, 0, two_beats)) starts.push_back(cut.start);
  EXPECT_EQ(starts, (std::vector<float>{0.0f, 4.0f}));
  starts.clear();
  // The intervals 0-4 and 4-6 become 0-2, 2-4 and 4-6; of these three equal ones the first is then
  // halved at 1, which makes four. The new points are midpoints and need no event: the grid has
  // none before 4.
  const std::vector<CutRecord> cuts = CutPoints(fixture, 4, two_beats);
  for (const CutRecord& cut : cuts) starts.push_back(cut.start);
  EXPECT_EQ(starts, (std::vector<float>{0.0f, 1.0f, 2.0f, 4.0f}));
  ExpectCover(cuts, 6.0f);
}

TEST_F(CutPointTest, MalformedMusicGivesBoundedCutsThatStillEndAtTheDuration) {
  struct Case {
    const char* what;
    float bpm;
  };
  // A beat lasts 60 / tempo seconds. At 1e9 bpm that is 6e-8 s, far less than the step of about
  // 4e-6 between neighbouring floats near 60, so a time advanced beat by beat would stop moving.
  const Case cases[] = {{"tempo 0", 0.0f},
                        {"negative tempo", -120.0f},
                        {"tempo not a number", std::numeric_limits<float>::quiet_NaN()},
                        {"infinite tempo", std::numeric_limits<float>::infinity()},
                        {"absurd tempo", 1e9f}};
  for (const Case& c : cases) {
    const std::vector<CutRecord> cuts = CutPoints(OneSong(60.0f, c.bpm), 0);
    SCOPED_TRACE(c.what);
    ExpectCover(cuts, 60.0f);
    EXPECT_LE(cuts.size(), static_cast<std::size_t>(60.0f / CutPointSelector::kMinCutLength) + 1);
  }
  const auto no_lengths = [](CutPointSelector*) {};
  ExpectCover(CutPoints(OneSong(30.0f, 120.0f), 0, no_lengths), 30.0f);
}

TEST_F(CutPointTest, ADurationThatIsNotPositiveGivesNoCuts) {
  // Not a number fails each ordered comparison, so a check for duration <= 0 alone would let it
  // through. The minimum of 3 cuts asks for splitting, but there is nothing to split.
  for (float duration : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Fixture fixture = OneSong(30.0f, 120.0f);
    fixture.musicDuration = duration;
    EXPECT_TRUE(CutPoints(fixture, 3).empty()) << duration;
  }
}

TEST_F(CutPointTest, ScalesSnapBetween08And10) {
  // The loudness at cut k's start is 0.1 * (k + 1), and the scale curve maps it to the scale
  // under test.
  const float scales[] = {0.85f, 0.9f, 0.95f, 0.8f, 0.7f, 1.0f, 1.2f};
  // Between 0.8 and 1.0 a scale goes to the nearer end, with the midpoint 0.9 going up; scales
  // outside, such as 0.7 and 1.2, are kept.
  const float expected[] = {0.8f, 1.0f, 1.0f, 0.8f, 0.7f, 1.0f, 1.2f};
  Fixture fixture = OneSong(10.0f, 120.0f);
  fixture.songs[0].loudness.points.clear();
  std::vector<std::pair<float, float>> curve;
  std::vector<CutRecord> cuts;
  for (int k = 0; k < 7; ++k) {
    // The same float serves as the loudness and as the curve's key, so each lookup hits a point
    // exactly and the scales can be compared without a tolerance.
    const float loudness = 0.1f * static_cast<float>(k + 1);
    fixture.songs[0].loudness.points.emplace_back(static_cast<float>(k), loudness);
    curve.emplace_back(loudness, scales[k]);
    cuts.emplace_back(static_cast<float>(k), 1.0f, -1);
  }
  TestHost host(fixture);
  CutPointSelector selector;
  selector.SetScaleCurve(curve);
  selector.SetData(MusicDataRef(host.MusicHandle()), VideoDataRef());
  std::vector<float> out{-1.0f};
  selector.ComputeCutScales(cuts, &out);
  ASSERT_EQ(out.size(), 8u) << "scales are appended";
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out[static_cast<std::size_t>(k) + 1], expected[k]) << scales[k];
}

TEST_F(CutPointTest, AverageCutLength) {
  CutPointSelector empty;
  EXPECT_EQ(empty.AverageCutLength(), 0.5f);
  CutPointSelector four_beats;
  four_beats.SetCutLengths({4.0f});
  // The average is taken at 105 bpm: 4 beats give 4 * 60 / 105 = 2.29 s. Further down, 30 and 40
  // beats would average 20 s and are held to 10.
  EXPECT_NEAR(four_beats.AverageCutLength(), 4.0f * 60.0f / 105.0f, 1e-5);
  EXPECT_EQ(four_beats.GetCutLengthCount(), 1);
  CutPointSelector long_cuts;
  long_cuts.SetCutLengths({30.0f, 40.0f});
  EXPECT_EQ(long_cuts.AverageCutLength(), 10.0f);
  CutPointSelector first;
  ConfigureFirstStyle(&first);
  const float average = first.AverageCutLength();
  EXPECT_GT(average, 0.5f);
  EXPECT_LT(average, 10.0f);
  EXPECT_FLOAT_EQ(first.CutLengthAt(0.2f, 8, 120.0f), 6.0f * 1.5f * 0.5f) << "entry 8 mod 7, factor 1.5 at 0.2";
}

}  // namespace
