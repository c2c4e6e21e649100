// Transition selection on the test host: the choice and length curves at their thresholds, the
// order of transitions and its reshuffling, the continuity fade, the limits of a blend and
// the overlap it makes, and invariants over many random productions.
#include <cmath>
#include <limits>
#include <numeric>

#include "compose_fixture.h"
#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/construction/transition_selector.h"
#include "style/timeline/trans_param.h"

namespace {

using constr::TransitionSelector;
using destl::TransParam;
using testhost::Fixture;
using testhost::TestHost;
using testhost::VisualSource;

constexpr float kBpm = 120.0f;

// A video of `length` seconds with the given shot bounds and one slice a second whose
// histogram the test chooses.
VisualSource Video(float length, std::vector<float> bounds,
                   std::function<std::vector<std::uint16_t>(float)> histogram = nullptr) {
  VisualSource video = testhost::MakeVideo("v.avi", length, 1, 0, 0);
  video.shotBounds = std::move(bounds);
  if (histogram) video.histogram = std::move(histogram);
  return video;
}

// One song at kBpm whose loudness is `loudness` throughout unless points are given.
Fixture Production(std::vector<VisualSource> sources, float loudness = 0.5f,
                   std::vector<testhost::Pair> loudness_points = {}, float bpm = kBpm) {
  Fixture fixture;
  fixture.songs.push_back(testhost::MakeSong("song.wav", 600.0f, bpm));
  fixture.songs[0].loudness.points = loudness_points.empty() ? std::vector<testhost::Pair>{{0.0f, loudness}}
                                                             : std::move(loudness_points);
  fixture.sources = std::move(sources);
  fixture.sources.push_back(testhost::MakePicture("C:\\pictures\\p.bmp", 1000));
  return fixture;
}

CutRecord PictureCut(const CutRecord& point, int source) {
  CutRecord cut(0.0f, point.GetLength(), source);
  cut.picture = 1;
  return cut;
}

struct Made {
  std::vector<CutRecord> points;
  std::vector<CutRecord> media;
  std::vector<EffectParamPtr> transitions;
};

class TransitionSelectorTest : public LiveObjectsTest {
 protected:
  TransitionSelectorTest() { winplat::CrtSrand(1); }

  static Made Run(const Fixture& fixture, TransitionSelector& selector, std::vector<CutRecord> points,
                  std::vector<CutRecord> media) {
    TestHost host(fixture);
    SetHostFactory(host.FactoryHandle());
    selector.SetData(MusicDataRef(host.MusicHandle()), VideoDataRef(host.VideoHandle()));
    Made made{std::move(points), std::move(media), {}};
    selector.Apply(&made.points, &made.media, &made.transitions);
    selector.SetData(MusicDataRef(), VideoDataRef());
    SetHostFactory(0);
    return made;
  }

  // Picture cuts of the given lengths on the fixture's last source.
  static Made RunPictures(const Fixture& fixture, TransitionSelector& selector, const std::vector<float>& lengths) {
    std::vector<CutRecord> points = ConsecutiveCuts(lengths);
    std::vector<CutRecord> media;
    const int picture = static_cast<int>(fixture.sources.size()) - 1;
    for (const CutRecord& point : points) media.push_back(PictureCut(point, picture));
    return Run(fixture, selector, std::move(points), std::move(media));
  }

  static std::vector<EffectParamPtr> Kinds(std::initializer_list<TransParam::Kind> kinds) {
    std::vector<EffectParamPtr> made;
    for (TransParam::Kind kind : kinds) made.push_back(std::make_shared<TransParam>(kind));
    return made;
  }

  // The overlap the selector made at boundary i of consecutive cut points.
  static float Overlap(const Made& made, std::size_t i) { return made.points[i - 1].end - made.points[i].start; }

  static bool IsFade(const EffectParamPtr& transition) {
    const auto* trans = dynamic_cast<const TransParam*>(transition.get());
    return trans && trans->kind == TransParam::kFade;
  }
};

TEST_F(TransitionSelectorTest, ChoiceCurveIsSteppedAtItsPoints) {
  const std::pair<float, std::string> curve[] = {{0.0f, "TRANSITION"}, {0.95f, "CUT"}, {1.0f, "CUT"}};
  const struct {
    float loudness;
    bool blend;
  } cases[] = {{0.0f, true}, {0.94f, true}, {0.9499999f, true}, {0.95f, false}, {0.97f, false}, {1.0f, false},
               {2.0f, false}};
  for (const auto& c : cases) {
    TransitionSelector selector;
    selector.AddTransitions(Kinds({TransParam::kWipe}));
    selector.SetChoiceCurve(curve);
    const Made made = RunPictures(Production({}, c.loudness), selector, {2.0f, 2.0f});
    ASSERT_EQ(made.transitions.size(), 1u);
    EXPECT_EQ(made.transitions[0] != nullptr, c.blend) << "loudness " << c.loudness;
    EXPECT_EQ(selector.CurrentChoice(), c.blend ? "TRANSITION" : "CUT") << "loudness " << c.loudness;
    // One beat at 120 bpm, without a length curve.
    EXPECT_FLOAT_EQ(Overlap(made, 1), c.blend ? 0.5f : 0.0f) << "loudness " << c.loudness;
  }
}

TEST_F(TransitionSelectorTest, BothCutsMustBeLongerThanTheMinimumInBeats) {
  // The beats of a 1 s cut, computed as the selector does; the test is strictly greater.
  const float beats = 1.0f * kBpm * (1.0f / 60.0f);
  const struct {
    float minimum;
    std::vector<float> lengths;
    bool blend;
  } cases[] = {{beats, {1.0f, 3.0f}, false},
               {beats, {3.0f, 1.0f}, false},
               {std::nextafter(beats, 0.0f), {1.0f, 3.0f}, true},
               {std::nextafter(beats, 0.0f), {3.0f, 1.0f}, true}};
  for (const auto& c : cases) {
    TransitionSelector selector;
    selector.AddTransitions(Kinds({TransParam::kWipe}));
    selector.SetMinCutBeats(c.minimum);
    const Made made = RunPictures(Production({}), selector, c.lengths);
    EXPECT_EQ(made.transitions[0] != nullptr, c.blend) << c.minimum << " " << c.lengths[0];
  }
}

TEST_F(TransitionSelectorTest, LengthCurveTimesScaleGivesBeats) {
  TransitionSelector selector;
  selector.AddTransitions(Kinds({TransParam::kWipe}));
  const std::pair<float, float> curve[] = {{0.0f, 1.0f}, {1.0f, 3.0f}};
  selector.SetLengthCurve(curve);
  selector.SetLengthScale(0.5f);
  // Loudness 0.5: 2 beats x 0.5 = 1 beat = 0.5 s at 120 bpm.
  const Made made = RunPictures(Production({}, 0.5f), selector, {2.0f, 2.0f});
  EXPECT_FLOAT_EQ(Overlap(made, 1), 0.5f);
}

TEST_F(TransitionSelectorTest, ATempoOfZeroGivesNoBlend) {
  for (float bpm : {0.0f, -60.0f}) {
    TransitionSelector selector;
    selector.AddTransitions(Kinds({TransParam::kWipe}));
    selector.SetMinCutBeats(-1.0f);  // every cut long enough, so only the tempo can stop the blend
    const Made made = RunPictures(Production({}, 0.5f, {}, bpm), selector, {2.0f, 2.0f, 2.0f});
    for (const CutRecord& point : made.points) {
      EXPECT_TRUE(std::isfinite(point.start) && std::isfinite(point.end));
    }
    EXPECT_EQ(made.transitions, (std::vector<EffectParamPtr>{nullptr, nullptr})) << bpm;
  }
}

TEST_F(TransitionSelectorTest, TransitionsComeInListOrderAndOnlyPicksAdvanceIt) {
  // Cut 3 is a video cut without spare footage: the blends at its two boundaries are chosen
  // (and advance the order) but cut down to nothing. Loudness 0.99 at the start of cut 4
  // chooses "CUT", which does not advance it.
  const std::vector<float> lengths(9, 2.0f);
  std::vector<CutRecord> points = ConsecutiveCuts(lengths);
  std::vector<CutRecord> media;
  for (const CutRecord& point : points) media.push_back(PictureCut(point, 1));
  media[3] = CutRecord(10.0f, 2.0f, 0);
  const Fixture fixture = Production({Video(30.0f, {10.0f, 12.0f})}, 0.0f,
                                     {{0.0f, 0.0f}, {7.9f, 0.0f}, {8.0f, 0.99f}, {8.1f, 0.0f}});
  TransitionSelector selector;
  const std::vector<EffectParamPtr> list = Kinds({TransParam::kWipe, TransParam::kIris, TransParam::kSlide});
  selector.AddTransitions(list);
  const std::pair<float, std::string> curve[] = {{0.0f, "TRANSITION"}, {0.95f, "CUT"}};
  selector.SetChoiceCurve(curve);
  const Made made = Run(fixture, selector, points, media);
  // Boundaries 1..8: 0, 1, [2 cut down], [0 cut down], CUT, 1, 2, 0.
  const std::vector<EffectParamPtr> expected = {list[0], list[1], nullptr, nullptr, nullptr, list[1], list[2], list[0]};
  EXPECT_EQ(made.transitions, expected);
}

TEST_F(TransitionSelectorTest, NamedGroupsAndTheirFallbacks) {
  const std::vector<EffectParamPtr> list =
      Kinds({TransParam::kWipe, TransParam::kIris, TransParam::kWipe, TransParam::kSlide});
  {
    // Position after each pick: 1, 2, 3, 0, 1; the group's entry is position mod 2.
    TransitionSelector selector;
    selector.AddTransitions(list);
    const std::pair<float, std::string> curve[] = {{0.0f, "WIPE"}};
    selector.SetChoiceCurve(curve);
    const Made made = RunPictures(Production({}), selector, std::vector<float>(6, 2.0f));
    EXPECT_EQ(made.transitions, (std::vector<EffectParamPtr>{list[2], list[0], list[2], list[0], list[2]}));
  }
  {
    TransitionSelector selector;
    selector.AddTransitions(list);
    const std::pair<float, std::string> curve[] = {{0.0f, "PIXELATE"}};
    selector.SetChoiceCurve(curve);
    const Made made = RunPictures(Production({}), selector, {2.0f, 2.0f});
    EXPECT_TRUE(IsFade(made.transitions[0])) << "a group the list lacks gives the plain fade";
  }
  {
    TransitionSelector selector;
    const Made made = RunPictures(Production({}), selector, {2.0f, 2.0f});
    EXPECT_TRUE(IsFade(made.transitions[0])) << "an empty list gives the plain fade";
  }
  {
    // A null entry is a plain cut, and fills the "CUT" group.
    TransitionSelector selector;
    selector.AddTransition(nullptr);
    selector.AddTransition(list[0]);
    const Made made = RunPictures(Production({}), selector, {2.0f, 2.0f, 2.0f, 2.0f});
    EXPECT_EQ(made.transitions, (std::vector<EffectParamPtr>{nullptr, list[0], nullptr}));
    EXPECT_FLOAT_EQ(Overlap(made, 1), 0.0f);
  }
}

TEST_F(TransitionSelectorTest, AlikeNeighboursInOneVideoGetTheContinuityFade) {
  // Slices every second; from 5 s on the first bin differs by `step` from the bins before.
  for (std::uint16_t step : {499, 500}) {
    auto histogram = [step](float t) {
      std::vector<std::uint16_t> bins(16, 100);
      if (t >= 5.0f) bins[0] = static_cast<std::uint16_t>(100 + step);
      return bins;
    };
    const Fixture fixture = Production({Video(20.0f, {10.0f}, histogram)});
    std::vector<CutRecord> points = ConsecutiveCuts({2.0f, 2.0f});
    std::vector<CutRecord> media = {CutRecord(1.0f, 3.5f, 0), CutRecord(4.5f, 3.5f, 0)};
    TransitionSelector selector;
    selector.AddTransitions(Kinds({TransParam::kWipe}));
    const std::pair<float, std::string> curve[] = {{0.0f, "CUT"}};
    selector.SetChoiceCurve(curve);
    const Made made = Run(fixture, selector, points, media);
    if (step == 500) {
      EXPECT_EQ(made.transitions[0], nullptr);
      EXPECT_EQ(made.media[0].end, 4.5f);
      continue;
    }
    ASSERT_TRUE(IsFade(made.transitions[0]));
    EXPECT_FLOAT_EQ(Overlap(made, 1), 0.4f);
    // Source seconds per production second: 1.75; each cut grows by 1.75 x 0.2 s on the
    // boundary's side, inside its shot [0, 10].
    EXPECT_FLOAT_EQ(made.media[0].start, 1.0f);
    EXPECT_FLOAT_EQ(made.media[0].end, 4.85f);
    EXPECT_FLOAT_EQ(made.media[1].start, 4.15f);
    EXPECT_FLOAT_EQ(made.media[1].end, 8.0f);
  }
}

TEST_F(TransitionSelectorTest, BlendIsBoundedByCutsAndFootageAndCutsOverlapByIt) {
  TransitionSelector selector;
  selector.AddTransitions(Kinds({TransParam::kWipe}));
  const std::pair<float, float> curve[] = {{0.0f, 8.0f}};  // 8 beats: 4 s at 120 bpm
  selector.SetLengthCurve(curve);
  {
    // 0.8 x the shorter cut, 1.5 s.
    const Made made = RunPictures(Production({}), selector, {5.0f, 1.875f, 5.0f});
    EXPECT_FLOAT_EQ(Overlap(made, 1), 1.5f);
    EXPECT_FLOAT_EQ(Overlap(made, 2), 1.5f);
    EXPECT_FLOAT_EQ(made.points[0].end, 5.75f);
    EXPECT_FLOAT_EQ(made.points[1].start, 4.25f);
    EXPECT_FLOAT_EQ(made.points[1].end, 7.625f);
    EXPECT_FLOAT_EQ(made.points[2].start, 6.125f);
    for (const CutRecord& cut : made.media) EXPECT_EQ(cut.start, 0.0f) << "picture cuts are not extended";
  }
  {
    // The video cut after the boundary runs 2 source seconds a production second and has 2 s
    // of its shot [10, 20] to spare: the blend may take 2 x 2 / 2 = 2 s.
    const Fixture fixture = Production({Video(30.0f, {10.0f, 20.0f})});
    std::vector<CutRecord> points = ConsecutiveCuts({5.0f, 4.0f});
    std::vector<CutRecord> media = {PictureCut(points[0], 1), CutRecord(11.5f, 8.0f, 0)};
    const Made made = Run(fixture, selector, points, media);
    EXPECT_FLOAT_EQ(Overlap(made, 1), 2.0f);
    // It grows by 2 x 1 s, towards the boundary first, and stays 0.1 s inside the shot.
    EXPECT_FLOAT_EQ(made.media[1].start, 10.1f);
    EXPECT_FLOAT_EQ(made.media[1].end, 19.9f);
  }
  {
    // No footage to spare: a plain cut.
    const Fixture fixture = Production({Video(30.0f, {10.0f, 20.0f})});
    std::vector<CutRecord> points = ConsecutiveCuts({5.0f, 4.0f});
    std::vector<CutRecord> media = {PictureCut(points[0], 1), CutRecord(10.0f, 10.0f, 0)};
    const Made made = Run(fixture, selector, points, media);
    EXPECT_EQ(made.transitions[0], nullptr);
    EXPECT_EQ(made.media[1].start, 10.0f);
  }
}

TEST_F(TransitionSelectorTest, CutsStayInsideTheirShotsAndKeepTheirFootageInShotsTooNarrow) {
  TransitionSelector selector;
  selector.AddTransitions(Kinds({TransParam::kWipe}));
  const Fixture fixture = Production({Video(30.0f, {10.0f, 10.15f, 20.0f})});
  std::vector<CutRecord> points = ConsecutiveCuts({4.0f, 4.0f, 4.0f});

  // A cut that ends with its video grows at its start and stays 0.1 s inside its shot.
  std::vector<CutRecord> last = {PictureCut(points[0], 1), CutRecord(29.5f, 0.5f, 0)};
  const Made end = Run(fixture, selector, ConsecutiveCuts({4.0f, 4.0f}), last);
  ASSERT_NE(end.transitions[0], nullptr);
  EXPECT_LT(end.media[1].start, 29.5f);
  EXPECT_FLOAT_EQ(end.media[1].end, 29.9f);

  // The shot [10, 10.15] is narrower than its two margins: the cut inside it keeps its
  // footage on both sides of its blends, and grows only where the shot leaves room.
  std::vector<CutRecord> media = {PictureCut(points[0], 1), CutRecord(10.0f, 0.05f, 0), PictureCut(points[2], 1)};
  const Made made = Run(fixture, selector, points, media);
  ASSERT_NE(made.transitions[0], nullptr);
  ASSERT_NE(made.transitions[1], nullptr);
  EXPECT_EQ(made.media[1].start, 10.0f);
  EXPECT_EQ(made.media[1].end, 10.05f);
}

// The selection's blend limits and cut growth, written from their steps in the plainest way:
// the curves give every boundary the same blend (a beat of the length scale), bounded by 0.8
// of the shorter cut and by the footage left in the shots of both cuts; a blend of 0.05 s or
// less is a plain cut; otherwise both cuts grow by half the blend in their own time, towards
// the boundary first, and stay 0.1 s inside their shots. Where those margins would take more
// than half of a cut's footage (or turn it round), the cut keeps the footage it has and grows
// only where its shot leaves room.
struct GrowthReference {
  std::vector<std::vector<float>> bounds;  // per source: its range's ends and the shot bounds between
  float blend = 0.0f;
  int departures = 0;  // the growths that came out other than the steps would have them
  int trimmed = 0;     // the growths whose margins took footage the cut had, as the steps do

  float AtOrAfter(int source, float t) const {
    const std::vector<float>& b = bounds[static_cast<std::size_t>(source)];
    for (float x : b)
      if (x >= t - 0.001f) return x;
    return b.back();
  }
  float AtOrBefore(int source, float t) const {
    const std::vector<float>& b = bounds[static_cast<std::size_t>(source)];
    for (std::size_t k = b.size(); k-- > 0;)
      if (b[k] <= t) return b[k];
    return b.front();
  }
  float Span(const CutRecord& m) const { return AtOrAfter(m.source, m.end) - AtOrBefore(m.source, m.start); }

  void Grow(CutRecord* m, float r, float h, bool after) {
    const float lo = AtOrBefore(m->source, m->start) + 0.1f;
    const float hi = AtOrAfter(m->source, m->end) - 0.1f;
    const float length = m->GetLength() + r * h;
    const auto steps = [&](CutRecord* c, float low, float high) {
      if (after) {
        c->start = std::max(c->end - length, low);
        c->end = std::min(c->start + length, high);
      } else {
        c->end = std::min(c->start + length, high);
        c->start = std::max(c->end - length, low);
      }
    };
    CutRecord grown = *m;
    steps(&grown, lo, hi);
    if (grown.GetLength() >= 0.5f * m->GetLength()) {
      if (grown.start > m->start || grown.end < m->end) ++trimmed;
      *m = grown;
      return;
    }
    steps(m, std::min(lo, m->start), std::max(hi, m->end));
    if (m->start != grown.start || m->end != grown.end) ++departures;
  }

  // Whether a boundary blended.
  std::vector<bool> Apply(std::vector<CutRecord>* p, std::vector<CutRecord>* m) {
    std::vector<bool> blended;
    CutRecord prev = (*p)[0];
    for (std::size_t i = 1; i < p->size(); ++i) {
      const float a = prev.GetLength(), b = (*p)[i].GetLength();
      float t = std::min(blend, 0.8f * std::min(a, b));
      for (std::size_t j : {i, i - 1}) {
        const CutRecord& c = (*m)[j];
        if (c.picture || c.source < 0) continue;
        const float r = c.GetLength() / (*p)[j].GetLength();
        t = std::min(t, 2.0f * std::max(0.0f, (Span(c) - c.GetLength()) / r));
      }
      prev = (*p)[i];
      blended.push_back(t > 0.05f);
      if (t <= 0.05f) continue;
      const float h = t / 2.0f;
      for (const auto& [j, after] : {std::pair{i - 1, false}, std::pair{i, true}}) {
        CutRecord& c = (*m)[j];
        if (!c.picture && c.source >= 0) Grow(&c, c.GetLength() / (*p)[j].GetLength(), h, after);
      }
      (*p)[i - 1].end += h;
      (*p)[i].start -= h;
    }
    return blended;
  }
};

// 600 random productions over a video of long shots, one of shots of a few seconds and one of
// shots of a tenth to half a second: the selection grows the cuts as the steps say, departing
// only where the margins would take more than half of a cut's footage.
TEST_F(TransitionSelectorTest, GrowsTheCutsAsTheStepsSay) {
  const auto draw = [](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(winplat::CrtRand()) / static_cast<float>(winplat::kCrtRandMax);
  };
  winplat::CrtSrand(7);
  std::vector<float> narrow_bounds;
  for (float at = draw(0.1f, 0.5f); at < 12.0f; at += draw(0.1f, 0.5f)) narrow_bounds.push_back(at);
  Fixture fixture = Production({Video(60.0f, {9.0f, 21.0f, 37.5f, 50.0f}),
                                Video(25.0f, {2.0f, 4.5f, 6.0f, 9.0f, 12.5f, 15.0f, 17.0f, 21.0f, 23.5f}),
                                Video(12.0f, narrow_bounds)});
  TestHost host(fixture);
  SetHostFactory(host.FactoryHandle());
  host.Log().SetRecording(false);
  GrowthReference reference;
  for (const VisualSource& source : fixture.sources) {
    std::vector<float> b = {0.0f};
    b.insert(b.end(), source.shotBounds.begin(), source.shotBounds.end());
    b.push_back(source.spanEnd);
    reference.bounds.push_back(b);
  }
  const int picture = static_cast<int>(fixture.sources.size()) - 1;

  int differing = 0, departing = 0;
  std::string first;
  for (int production = 0; production < 600; ++production) {
    std::vector<CutRecord> points, media;
    float at = 0.0f;
    const int cuts = 2 + winplat::CrtRand() % 20;
    for (int k = 0; k < cuts; ++k) {
      const float length = draw(0.1f, 4.0f);
      points.emplace_back(at, length, -1);
      at += length;
      if (winplat::CrtRand() % 5 == 0) {
        media.push_back(PictureCut(points.back(), picture));
        continue;
      }
      // One video cut in thirty lies in the video of narrow shots.
      const int source = winplat::CrtRand() % 30 == 0 ? 2 : winplat::CrtRand() % 2;
      const std::vector<float>& b = reference.bounds[static_cast<std::size_t>(source)];
      const std::size_t shot = static_cast<std::size_t>(winplat::CrtRand()) % (b.size() - 1);
      // A quarter of the cuts start with their shot, reaching into its first margin.
      const float start = winplat::CrtRand() % 4 == 0 ? b[shot] : draw(b[shot], b[shot + 1]);
      const float end = std::min(start + length * draw(0.5f, 2.0f), b[shot + 1]);
      media.emplace_back(start, std::max(end - start, 0.01f), source);
    }
    const float beats = draw(0.25f, 6.0f);
    TransitionSelector selector;
    selector.AddTransitions(Kinds({TransParam::kWipe}));
    selector.SetMinCutBeats(0.0f);
    selector.SetLengthScale(beats);
    selector.SetData(MusicDataRef(host.MusicHandle()), VideoDataRef(host.VideoHandle()));
    Made made{points, media, {}};
    selector.Apply(&made.points, &made.media, &made.transitions);

    reference.blend = beats * 60.0f / kBpm;
    const int departures_before = reference.departures;
    const std::vector<bool> blended = reference.Apply(&points, &media);
    if (reference.departures > departures_before) ++departing;
    bool same = true;
    for (std::size_t i = 0; i < blended.size(); ++i) same = same && (made.transitions[i] != nullptr) == blended[i];
    for (std::size_t k = 0; k < points.size(); ++k) {
      for (const auto& [ours, theirs] : {std::pair{made.points[k], points[k]}, std::pair{made.media[k], media[k]}})
        same = same && std::fabs(ours.start - theirs.start) < 1e-4f && std::fabs(ours.end - theirs.end) < 1e-4f;
    }
    if (!same && differing++ == 0) first = "production " + std::to_string(production);
  }
  SetHostFactory(0);
  EXPECT_EQ(differing, 0) << differing << " of 600 productions differ from the steps, the first " << first;
  // Both come into play: margins that take footage from a cut, and the departure.
  EXPECT_GT(reference.trimmed, 0);
  EXPECT_GT(departing, 0);
}

// Random productions over three videos and a picture: lengths, sources, speeds and shots.
struct RandomProduction {
  std::vector<CutRecord> points;
  std::vector<CutRecord> media;
};

RandomProduction MakeRandomProduction(const Fixture& fixture) {
  const auto draw = [](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(winplat::CrtRand()) / static_cast<float>(winplat::kCrtRandMax);
  };
  RandomProduction made;
  const int cuts = 2 + winplat::CrtRand() % 30;
  const int picture = static_cast<int>(fixture.sources.size()) - 1;
  float at = 0.0f;
  for (int k = 0; k < cuts; ++k) {
    const float length = winplat::CrtRand() % 8 == 0 ? draw(0.0f, 0.2f) : draw(0.2f, 4.0f);
    made.points.emplace_back(at, length, -1);
    at += length;
    if (winplat::CrtRand() % 4 == 0) {
      made.media.push_back(PictureCut(made.points.back(), picture));
      continue;
    }
    const int source = winplat::CrtRand() % picture;
    const VisualSource& video = fixture.sources[static_cast<std::size_t>(source)];
    std::vector<float> bounds = video.shotBounds;
    bounds.insert(bounds.begin(), 0.0f);
    bounds.push_back(video.spanEnd);
    const std::size_t shot = static_cast<std::size_t>(winplat::CrtRand()) % (bounds.size() - 1);
    const float start = draw(bounds[shot], bounds[shot + 1]);
    const float end = std::min(start + length * draw(0.5f, 2.0f), bounds[shot + 1]);
    made.media.emplace_back(start, end - start, source);
  }
  return made;
}

TEST_F(TransitionSelectorTest, InvariantsOverAThousandSeeds) {
  Fixture fixture = Production({testhost::MakeVideo("a.avi", 60.0f, 7, 1, 1), testhost::MakeVideo("b.avi", 40.0f, 3, 2, 2),
                                testhost::MakeVideo("c.avi", 25.0f, 12, 3, 3)},
                               0.0f, {{0.0f, 0.1f}, {20.0f, 0.9f}, {40.0f, 0.4f}, {60.0f, 1.0f}, {90.0f, 0.0f}});
  const std::vector<EffectParamPtr> list =
      Kinds({TransParam::kWipe, TransParam::kIris, TransParam::kWipe, TransParam::kSlide, TransParam::kBarn});
  const std::pair<float, std::string> choice[] = {
      {0.0f, "TRANSITION"}, {0.3f, "WIPE"}, {0.6f, "TRANSITION"}, {0.8f, "NOSUCH"}, {0.95f, "CUT"}};
  const std::pair<float, float> length[] = {{0.0f, 0.25f}, {0.5f, 2.0f}, {1.0f, 6.0f}};
  TestHost host(fixture);
  SetHostFactory(host.FactoryHandle());
  host.Log().SetRecording(false);
  const MusicDataRef music(host.MusicHandle());
  const VideoDataRef video(host.VideoHandle());

  // One make of a seed: what it chose (an index into the list, -1 for the plain fade, -2 for
  // none), what became of the cuts, and the generator's next draw.
  struct Outcome {
    std::vector<int> chosen;
    RandomProduction before, after;
    int next_draw;
  };
  const auto make = [&](unsigned seed, bool reshuffle) {
    winplat::CrtSrand(seed);
    TransitionSelector selector;
    selector.AddTransitions(list);
    selector.SetChoiceCurve(choice);
    selector.SetLengthCurve(length);
    selector.SetReshuffle(reshuffle);
    selector.SetData(music, video);
    Outcome outcome;
    outcome.before = MakeRandomProduction(fixture);
    outcome.after = outcome.before;
    std::vector<EffectParamPtr> transitions;
    selector.Apply(&outcome.after.points, &outcome.after.media, &transitions);
    for (const EffectParamPtr& t : transitions) {
      const auto at = std::find(list.begin(), list.end(), t);
      outcome.chosen.push_back(!t ? -2 : at == list.end() ? -1 : static_cast<int>(at - list.begin()));
    }
    outcome.next_draw = winplat::CrtRand();
    return outcome;
  };

  for (unsigned seed = 0; seed < 1000; ++seed) {
    const Outcome o = make(seed, seed % 2 == 0);
    const std::vector<CutRecord>& points = o.after.points;
    ASSERT_EQ(o.chosen.size(), points.size() - 1) << "seed " << seed;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const CutRecord& m = o.after.media[k];
      ASSERT_TRUE(std::isfinite(points[k].start) && std::isfinite(points[k].end)) << "seed " << seed;
      ASSERT_TRUE(std::isfinite(m.start) && std::isfinite(m.end)) << "seed " << seed;
      ASSERT_LE(m.start, m.end) << "seed " << seed << " cut " << k;
      if (m.picture) {
        ASSERT_EQ(m.start, 0.0f) << "seed " << seed << " cut " << k;
      }
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
      const float blend = points[i - 1].end - points[i].start;
      const float bound = 0.8f * std::min(o.before.points[i - 1].GetLength(), o.before.points[i].GetLength());
      ASSERT_LE(blend, bound * (1.0f + 1e-5f) + 1e-5f) << "seed " << seed << " boundary " << i;
      if (o.chosen[i - 1] == -2) {
        ASSERT_EQ(blend, 0.0f) << "seed " << seed << " boundary " << i;
      } else {
        ASSERT_GT(blend, 0.05f * (1.0f - 1e-5f)) << "seed " << seed << " boundary " << i;
      }
    }
    if (seed % 100 == 0) {
      const Outcome again = make(seed, seed % 2 == 0);
      EXPECT_EQ(again.chosen, o.chosen) << "seed " << seed;
      EXPECT_EQ(again.next_draw, o.next_draw) << "seed " << seed << ": the same number of draws";
      for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(again.after.points[k].start, points[k].start) << "seed " << seed;
        EXPECT_EQ(again.after.media[k].end, o.after.media[k].end) << "seed " << seed;
      }
    }
  }
  SetHostFactory(0);
}

TEST_F(TransitionSelectorTest, ReshuffledCyclesNeverStartWithTheLastTransitionOfTheCycleBefore) {
  const std::vector<EffectParamPtr> list =
      Kinds({TransParam::kWipe, TransParam::kIris, TransParam::kSlide, TransParam::kBarn});
  const Fixture fixture = Production({});
  for (unsigned seed = 0; seed < 1000; ++seed) {
    winplat::CrtSrand(seed);
    TransitionSelector selector;
    selector.AddTransitions(list);
    selector.SetReshuffle(true);
    const Made made = RunPictures(fixture, selector, std::vector<float>(4 * 6 + 1, 2.0f));
    std::vector<std::size_t> picked;
    for (const EffectParamPtr& t : made.transitions)
      picked.push_back(static_cast<std::size_t>(std::find(list.begin(), list.end(), t) - list.begin()));
    for (std::size_t cycle = 0; cycle < 6; ++cycle) {
      std::vector<std::size_t> one(picked.begin() + 4 * cycle, picked.begin() + 4 * cycle + 4);
      std::sort(one.begin(), one.end());
      ASSERT_EQ(one, (std::vector<std::size_t>{0, 1, 2, 3})) << "seed " << seed << " cycle " << cycle;
      if (cycle > 0) {
        ASSERT_NE(picked[4 * cycle], picked[4 * cycle - 1]) << "seed " << seed << " cycle " << cycle;
      }
    }
  }
}

}  // namespace
