/*
 * Collects the keys of a decay effect and turns them into node properties. The constructor picks
 * name and effect type from a table indexed by kind, and the Add methods gather keys.
 * SetProperties then writes the properties peculiar to the kind, followed by those common to all
 * kinds, so keys must be added before it runs.
 */
#include "style/timeline/decay_param.h"

namespace destl {

namespace {

// A row's position in kKinds is the kind's number, so the rows must keep the order of
// DecayParam::Kind.
struct DecayKind {
  const char* name;
  LONG effect_type;
  const char16_t* value_property;
};

// By kind; the pans and zooms write what ZOOM writes.
constexpr DecayKind kKinds[] = {
    {"ZOOM", 6, u"PercentageZoom"},    {"XOR", 7, u"XORValue"},          {"FRAGMENT", 14, u"FragmentValue"},
    {"PAN_LR", 6, u"PercentageZoom"},  {"PAN_RL", 6, u"PercentageZoom"}, {"PAN_UD", 6, u"PercentageZoom"},
    {"PAN_DU", 6, u"PercentageZoom"},  {"ZOOM_IN", 6, u"PercentageZoom"}, {"ZOOM_OUT", 6, u"PercentageZoom"},
};
constexpr LONG kKindCount = sizeof kKinds / sizeof kKinds[0];

bool IsKnown(LONG kind) { return kind >= 0 && kind < kKindCount; }

// Values 0 to 1 only; a comparison with not-a-number fails, so such values go too.
bool IsUnitValue(float value) { return value >= 0.0f && value <= 1.0f; }

}  // namespace

// Kind 3 is named PAN_LR but gets effect type 6, the same as ZOOM; only kind 0 follows the hit's
// strength.
DecayParam::DecayParam(LONG decay_kind)
    : kind(decay_kind),
      effect_type(IsKnown(decay_kind) ? kKinds[decay_kind].effect_type : 1),
      follows_strength(decay_kind == kZoom ? 1 : 0) {
  clsid_ = u"{AA478751-468A-41ab-9D97-263B6580FE8C}";
  is_transition_ = 0;
  if (IsKnown(kind)) name_ = kKinds[kind].name;
}

DecayParam* DecayParam::Clone() const { return new DecayParam(*this); }

void DecayParam::AddValueKey(float value, float seconds, BYTE interpolate) {
  if (IsUnitValue(value)) AddFloatKeyframe(value_keys, value, seconds, interpolate);
}

void DecayParam::AddMaxValueKey(float value, float seconds, BYTE interpolate) {
  if (IsUnitValue(value)) AddFloatKeyframe(max_value_keys, value, seconds, interpolate);
}

void DecayParam::AddExpLinearKey(bool exponential, float seconds) {
  AddLongKeyframe(exp_linear_keys, exponential ? 1 : 0, seconds, 0);
}

HRESULT DecayParam::SetProperties(IAMTimeline* timeline, IAMTimelineObj* node, BYTE) {
  ParamProperties properties(node);
  if (kind == kXor) {
    WriteFloatKeyframes(properties, kKinds[kind].value_property, value_keys, 0.0f);
  } else if (kind == kFragment) {
    // A timeline that cannot tell its rate leaves the effect its own.
    double fps = 0.0;
    if (timeline && SUCCEEDED(timeline->GetDefaultFPS(&fps))) properties.BeginDouble(u"FrameRate", fps);
    WriteFloatKeyframes(properties, kKinds[kind].value_property, value_keys, 0.0f);
    KeyframeList seed_keys;
    // The seed goes through a one-key list so that -1 counts as the default and writes nothing,
    // while 5 is written as a static value.
    AddLongKeyframe(seed_keys, seed, 0.0f, 0);
    WriteLongKeyframes(properties, u"Seed", seed_keys, -1);
  } else if (IsKnown(kind)) {
    WriteFloatKeyframes(properties, u"CentreShiftX", centre_shift_x_keys, 0.0f);
    WriteFloatKeyframes(properties, u"CentreShiftY", centre_shift_y_keys, 0.0f);
    WriteFloatKeyframes(properties, kKinds[kind].value_property, value_keys, 0.0f);
  }
  WriteFloatKeyframes(properties, u"DecayEffectMaxValue", max_value_keys, 0.0f);
  WriteLongKeyframes(properties, u"ExpLinearFlag", exp_linear_keys, 0);
  // False means that no key was added, and the type chosen by the constructor is written instead.
  if (!WriteLongKeyframes(properties, u"EffectType", effect_type_keys, 0))
    properties.BeginLong(u"EffectType", effect_type);
  properties.Commit();
  return S_OK;
}

}  // namespace destl
