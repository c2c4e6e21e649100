/*
 * Places effects on the timeline from a list of cuts, from hits in the music, or from both. A
 * Compose call picks prototypes in turn or by rand, works out a time span and hands the result to
 * EffectLists::Append, which keeps effects, spans and cut numbers in step. The flat, decay and
 * loudness composers drop spans that touch an exclusion. Prototypes are shared between placements,
 * except in DecayComp, which clones them because it writes keys into each one. Random picks draw
 * on the runtime's rand, so the number and order of draws affect later choices.
 */
#include "style/construction/compositor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/win/crt_rand.h"
#include "style/construction/music_hits.h"
#include "style/timeline/decay_param.h"

namespace effects {

namespace {

// n must not be zero; the composers return or skip the draw when they have no prototypes.
std::size_t RandomIndex(std::size_t n) { return static_cast<std::size_t>(winplat::CrtRand()) % n; }

EffectSpan SpanOf(const CutRecord& cut) { return {cut.start, cut.end}; }

// A loudness that orders: one that is not a number ranks below every other.
float Rank(float value) { return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value; }

}  // namespace

// The three lists stay parallel: entry i of each describes the same effect. A cut_index of -1
// marks an effect not tied to one numbered cut.
void EffectLists::Append(EffectParamPtr effect, EffectSpan span, std::int32_t cut_index) const {
  effects->push_back(std::move(effect));
  spans->push_back(span);
  cut_indices->push_back(cut_index);
}

bool Compositor::IsOutsideExclusions(float start, float end) const {
  for (const auto& [lo, hi] : exclusions) {
    // The ends are inclusive, so with an exclusion of 10 to 20 a span of 20 to 25 is rejected. The
    // third test catches a span that encloses the exclusion, where neither end of the span lies
    // inside it.
    if ((lo <= start && start <= hi) || (lo <= end && end <= hi) || (start <= lo && hi <= end)) return false;
  }
  return true;
}

// Searches in a circle from start, which must not be negative: with three prototypes and start 2
// the order is 2, 0, 1. Both length limits are inclusive, and -1 means that nothing fits.
int FlatComp::ChooseMiddle(int start, float length) const {
  const int m = static_cast<int>(prototypes.size());
  if (m == 0) return -1;
  const int first = start % m;
  // One empty list is enough to switch off the length test, even if the other has entries.
  if (minLengths.empty() || maxLengths.empty()) return first;
  for (int j = 0; j < m; ++j) {
    const auto candidate = static_cast<std::size_t>((first + j) % m);
    // An effect the length lists do not reach takes cuts of any length on that side.
    const bool long_enough = candidate >= minLengths.size() || minLengths[candidate] <= length;
    const bool short_enough = candidate >= maxLengths.size() || length <= maxLengths[candidate];
    if (long_enough && short_enough) return static_cast<int>(candidate);
  }
  return -1;
}

void FlatComp::Compose(IPLAppInfo*, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>&,
                       const EffectLists& out) {
  const int c = static_cast<int>(cut_points.size());
  const int hc = static_cast<int>(headEffects.size());
  const int tc = static_cast<int>(tailEffects.size());
  const int m = static_cast<int>(prototypes.size());
  const auto cut = [&](int i) -> const CutRecord& { return cut_points[static_cast<std::size_t>(i)]; };

  for (int i = 0; i < std::min(hc, c); ++i)
    if (const EffectParamPtr& effect = headEffects[static_cast<std::size_t>(i)]) out.Append(effect, SpanOf(cut(i)), i);

  // The middle starts after the head effects and stops tc cuts before the end. With no middle
  // prototypes i stays at hc, and the tail effects fill the rest.
  int i = hc;
  if (m > 0) {
    for (; i < c - tc; ++i) {
      const float length = cut(i).GetLength();
      int k = ChooseMiddle(i % m, length);
      // The first search has shown that some prototype fits, so this one, started at a drawn
      // index, finds one too. A cut that nothing fits uses no draw, while an excluded cut does.
      if (k >= 0 && randomChoice) k = ChooseMiddle(static_cast<int>(RandomIndex(static_cast<std::size_t>(m))), length);
      if (k < 0) continue;
      const EffectParamPtr& effect = prototypes[static_cast<std::size_t>(k)];
      if (effect && IsOutsideExclusions(cut(i).start, cut(i).end)) out.Append(effect, SpanOf(cut(i)), i);
    }
  }
  if (tc == 0) return;
  // The tail effect follows the cut's number in the whole list: with 10 cuts and 3 tail effects,
  // cuts 7, 8 and 9 take effects 1, 2 and 0.
  for (; i < c; ++i)
    if (const EffectParamPtr& effect = tailEffects[static_cast<std::size_t>(i % tc)])
      out.Append(effect, SpanOf(cut(i)), i);
}

void GlobalComp::Compose(IPLAppInfo*, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>&,
                         const EffectLists& out) {
  if (cut_points.empty()) return;
  // One span, from the first cut's start to the last cut's end, serves all the prototypes.
  const EffectSpan whole{cut_points.front().start, cut_points.back().end};
  for (const EffectParamPtr& effect : prototypes)
    if (effect) out.Append(effect, whole, -1);
}

void DecayComp::Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>&,
                        const EffectLists& out) {
  const std::size_t n = prototypes.size();
  if (n == 0) return;
  std::vector<MusicHit> hits;
  PickMusicHits(app, flags & kHitCodeMask, static_cast<float>(hitsPerMinute), window, &hits);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto [t, strength] = hits[i];
    const std::size_t index = (flags & kRandomPrototype) ? RandomIndex(n) : i % n;
    // An empty prototype has nothing to clone; its draw is made all the same.
    if (!prototypes[index]) continue;
    // The keys added below belong to a single hit, so they go into a copy and leave the prototype
    // unchanged.
    const EffectParamPtr param(prototypes[index]->Clone());
    auto* decay = dynamic_cast<destl::DecayParam*>(param.get());
    const float length = decay ? decay->GetDecayLength() : defaultLength;
    const float fraction = std::clamp(decay ? decay->GetRiseFraction() : defaultRise, 0.0f, 1.0f);
    const float rise = fraction * length;
    // The effect starts early so that its peak falls on the hit: a hit at 10 with length 2 and
    // rise fraction 0.25 spans 9.5 to 11.5. A start before the first cut is moved up to it,
    // keeping the length.
    float start = t - rise;
    if (!cut_points.empty() && start < cut_points.front().start) start = cut_points.front().start;
    const float end = start + length;
    if (decay) {
      decay->AddMaxValueKey(strength, 0.0f, 0);
      const float peak = decay->FollowsStrength() ? strength : 1.0f;
      const BYTE interpolate = decay->GetInterpolate();
      // Key times count from the effect's start. Without a rise the peak key already sits at 0,
      // and a zero key there would share its time.
      if (rise != 0.0f) decay->AddValueKey(0.0f, 0.0f, 0);
      decay->AddValueKey(peak, rise, interpolate);
      decay->AddValueKey(0.0f, length, interpolate);
    }
    if (IsOutsideExclusions(start, end)) out.Append(param, {start, end}, -1);
  }
}

void OneOffComp::Compose(IPLAppInfo* app, const std::vector<CutRecord>&, const std::vector<CutRecord>&,
                         const EffectLists& out) {
  const std::size_t n = prototypes.size();
  if (n == 0) return;
  std::vector<MusicHit> hits;
  PickMusicHits(app, flags & kHitCodeMask, static_cast<float>(hitsPerMinute), kWindow, &hits);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    // The turn begins at the second prototype: three of them are used in the order 1, 2, 0.
    const std::size_t index = (flags & kRandomPrototype) ? RandomIndex(n) : (i + 1) % n;
    if (const EffectParamPtr& effect = prototypes[index])
      out.Append(effect, {hits[i].time, hits[i].time + kImpulseLength}, -1);
  }
}

void LoudnessComp::Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points,
                           const std::vector<CutRecord>& cut_records, const EffectLists& out) {
  const std::size_t n = prototypes.size();
  if (n == 0) return;
  const MusicDataRef music = GetMusicDataPtr(app);
  musicDuration = music.GetDuration();
  loudness = music.GetLoudness(0.0f, musicDuration);

  // Cut records and cut points run in parallel; a cut missing from either is not measured.
  const std::size_t h = cut_records.size();
  const std::size_t cuts = std::min(h, cut_points.size());
  // With 20 cuts and a skipFraction of 0.25 the product is 5 and skip becomes 4; a product below 1
  // leaves it at 0.
  auto skip = static_cast<std::size_t>(static_cast<float>(h) * skipFraction);
  skip = skip > 0 ? skip - 1 : 0;
  struct Measured {
    float loudness;
    std::size_t index;
  };
  std::vector<Measured> measured(h, Measured{0.0f, 0});
  for (std::size_t k = skip; k < cuts; ++k) {
    const CutRecord& point = cut_points[k];
    // A cut's loudness is a single sample at its midpoint. Entries outside this loop keep loudness
    // 0 and index 0.
    measured[k] = {loudness.GetValueAt((point.start + point.end) * 0.5f), k};
  }
  // Loudest first; of equally loud cuts the later goes first.
  std::stable_sort(measured.begin(), measured.end(), [](const Measured& a, const Measured& b) {
    // Comparing ranks gives the sort a consistent order even when a loudness is not a number.
    if (Rank(a.loudness) != Rank(b.loudness)) return Rank(a.loudness) > Rank(b.loudness);
    return a.index > b.index;
  });

  std::vector<bool> selected(h, false);
  // Continuing the example, 20 - 4 + 1 is 17, and a cutFraction of 0.5 gives a limit of 8. The
  // inner min keeps the unsigned subtraction from wrapping when skip exceeds h.
  const auto limit = static_cast<std::size_t>(static_cast<float>(h - std::min(skip, h) + 1) * cutFraction);
  std::size_t taken = 0;
  for (std::size_t p = skip; limit > 0 && p < h && taken < limit; ++p) {
    const std::size_t k = measured[p].index;
    // With no cut points even index 0 is out of range, and this test prevents the read.
    if (k >= cuts) continue;
    const float length = cut_points[k].end - cut_points[k].start;
    // Both limits are exclusive. A cut of unsuitable length does not count toward the limit, so
    // the search goes on to the next in loudness order.
    if (minCutLength < length && length < maxCutLength) {
      selected[k] = true;
      ++taken;
    }
  }

  std::vector<MusicHit> hits;
  PickMusicHits(app, kHitsFromEvents, static_cast<float>(hitsPerMinute), window, &hits);
  // Selection went by loudness, but this pass goes by cut number, so effects are appended in cut
  // order and the prototype depends on the cut's position.
  for (std::size_t i = 0; i < h; ++i) {
    if (!selected[i]) continue;
    const EffectParamPtr& effect = prototypes[i % n];
    const float start = FirstHitAfter(hits, cut_points[i].start);
    // A cut before the first hit or after the last has no hit to start on.
    if (start == -1.0f) continue;
    const float end = std::min(cut_points[i].end, start + maxEffectLength);
    if (effect && IsOutsideExclusions(start, end)) out.Append(effect, {start, end}, -1);
  }
}

}  // namespace effects
