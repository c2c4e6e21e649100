// Decaying effects on music hits: an outside effect class whose "EffectType" property picks
// one of its effects (zoom, XOR, fragment, pans), with keyframe lists that the decay
// compositor fills around each hit.
#pragma once

#include "style/timeline/effect_param.h"
#include "style/timeline/keyframes.h"

namespace destl {

class DecayParam : public EffectParam {
 public:
  enum Kind : LONG {
    kZoom = 0,
    kXor = 1,
    kFragment = 2,
    kPanLeftRight = 3,
    kPanRightLeft = 4,
    kPanUpDown = 5,
    kPanDownUp = 6,
    kZoomIn = 7,
    kZoomOut = 8,
  };

  // A kind outside 0 to 8 is named "NONE", has effect type 1 and writes no property of its
  // own.
  explicit DecayParam(LONG kind);

  DecayParam* Clone() const override;
  HRESULT SetProperties(IAMTimeline* timeline, IAMTimelineObj* node, BYTE preview) override;

  // Main value and maximum value keys; values outside 0 to 1, or not numbers, are dropped.
  void AddValueKey(float value, float seconds, BYTE interpolate);
  void AddMaxValueKey(float value, float seconds, BYTE interpolate);
  // A jump to 1 (exponential) or 0 (linear).
  void AddExpLinearKey(bool exponential, float seconds);

  bool FollowsStrength() const { return follows_strength != 0; }
  float GetDecayLength() const { return decay_length; }
  BYTE GetInterpolate() const { return value_interpolate; }
  float GetRiseFraction() const { return rise_fraction; }

  LONG kind;
  LONG effect_type;
  // The hit's strength, not 1, is the peak of the main value.
  BYTE follows_strength;
  // Seconds from the start of the effect to its end; set by the style definition.
  float decay_length = -1.0f;
  // Interpolate flag of the main-value keys the compositor adds.
  BYTE value_interpolate = 0;
  // Part of the decay length before the hit.
  float rise_fraction = 0.0f;
  // "Seed" of the fragment effect; -1 writes none.
  LONG seed = -1;
  KeyframeList value_keys;       // "PercentageZoom", "XORValue" or "FragmentValue"
  KeyframeList max_value_keys;   // "DecayEffectMaxValue"
  KeyframeList exp_linear_keys;  // "ExpLinearFlag"
  KeyframeList effect_type_keys; // "EffectType"
  KeyframeList centre_shift_x_keys;
  KeyframeList centre_shift_y_keys;
};

}  // namespace destl
