// Compositors: once the cuts, their media and the transitions stand, each compositor places
// effects on the production from the prototypes the style gave it, appending to the
// construction's three parallel lists: the effect, the span it covers, and the cut it belongs
// to (-1 for an effect on the production as a whole). The style runs them in a fixed order:
// pictures, flat, decaying, one-off, loudness, global.
#pragma once

#include <cfloat>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/effect_lists.h"
#include "style/construction/host_refs.h"

namespace effects {

// The lists a compositor appends to; it never clears them.
struct EffectLists {
  std::vector<EffectParamPtr>* effects;
  std::vector<EffectSpan>* spans;
  std::vector<std::int32_t>* cut_indices;

  void Append(EffectParamPtr effect, EffectSpan span, std::int32_t cut_index) const;
};

class Compositor {
 public:
  Compositor() = default;
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  virtual ~Compositor() = default;

  // cut_points and cut_records are the construction's two parallel lists: a cut's span on the
  // production timeline is its cut point's start and end.
  virtual void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points,
                       const std::vector<CutRecord>& cut_records, const EffectLists& out) = 0;

  void SetEffects(std::span<const EffectParamPtr> effects) { prototypes.assign(effects.begin(), effects.end()); }
  // True unless the span touches or encloses one of the exclusions.
  bool IsOutsideExclusions(float start, float end) const;

  // The effects to place; the flat compositor's middle list.
  std::vector<EffectParamPtr> prototypes;
  // The flat compositor's effects of the first and of the last cuts.
  std::vector<EffectParamPtr> headEffects;
  std::vector<EffectParamPtr> tailEffects;
  // The flat compositor's shortest and longest cut for each middle effect.
  std::vector<float> minLengths;
  std::vector<float> maxLengths;
  // Spans that the exclusion-tested compositors keep clear.
  std::vector<std::pair<float, float>> exclusions;
};

// One effect on every cut: the head list's on the first cuts, the tail list's on the last,
// the middle list's in turn (or at random) on the rest, each where the cut's length suits it.
class FlatComp : public Compositor {
 public:
  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;
  // The middle effect for a cut of `length` seconds: the first from `start` on (cyclically)
  // whose length range holds it; -1 when none does.
  int ChooseMiddle(int start, float length) const;

  std::int32_t randomChoice = 0;
};

// Every prototype over the whole production.
class GlobalComp : public Compositor {
 public:
  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;
};

// Bit 0 of the hit compositors' flags: choose prototypes at random rather than in turn. The
// bits under kHitCodeMask are the music hits' resolution code.
constexpr std::int32_t kRandomPrototype = 0x1;
constexpr std::int32_t kHitCodeMask = 0x1C;

// A decaying effect on every music hit: it rises to the hit's strength (or to 1) and decays
// to nothing over its length.
class DecayComp : public Compositor {
 public:
  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;

  std::int32_t flags = 0x106;
  double hitsPerMinute = 45.0;
  float window = 0.2f;
  // For prototypes that carry no decay settings of their own.
  float defaultLength = 1.0f;
  float defaultRise = 0.0f;
};

// A short impulse effect on every music hit.
class OneOffComp : public Compositor {
 public:
  // The impulse's length (seconds).
  static constexpr float kImpulseLength = 0.2f;
  static constexpr float kWindow = 0.2f;

  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;

  std::int32_t flags = 0x109;
  double hitsPerMinute = 30.0;
};

// An effect on the loudest cuts, from the first music hit in the cut to its end.
class LoudnessComp : public Compositor {
 public:
  void Compose(IPLAppInfo* app, const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
               const EffectLists& out) override;

  // The music's loudness and duration of the last run.
  TimedDataRef loudness;
  float musicDuration = 0.0f;
  // Only cuts strictly between these lengths (seconds) are taken.
  float minCutLength = 0.0f;
  float maxCutLength = FLT_MAX;
  // The share of the cuts taken, after the loudest skipFraction of them.
  float cutFraction = 0.1f;
  float skipFraction = 0.0f;
  float maxEffectLength = FLT_MAX;
  double hitsPerMinute = 45.0;
  float window = 0.2f;
};

}  // namespace effects
