// The value records of the effect settings pages and their conversions from and to the
// effect's settings. Each page works on a record of its own in control units (percent,
// frames, choices); the settings dialog fills the records when it opens and writes them back
// when a page closes. The file names in the records are strings of the editor context's Pool;
// every record owns its own strings.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"
#include "engine/editor/page_keyframe.h"

struct EditorContext;

// ---- page keyframes ------------------------------------------------------------------------

// Scale 1.0, the unit-square corners, 1 by 1 tiles, and every curve {0, 0.0, 1.0, 1, 0.5}.
void PageKeyframeSetDefaults(PageKeyframe* k);
void PageKeyframeResetDynamics(PageKeyframe* k);
// Curve bytes become fractions of 255; type and oscillation stay integers.
void PageKeyframeFromFx(const FxKeyframe* fx, PageKeyframe* k);
// Fractions become bytes (x 255, truncated); type and oscillation keep their low 8 bits.
void PageKeyframeToFx(const PageKeyframe* k, FxKeyframe* fx);
// Rotation, move, scale, the corners and the border pair (not flip, tiles or curves).
void PageKeyframeCopyGeometry(const PageKeyframe* from, PageKeyframe* to);
void PageKeyframeSwapGeometry(PageKeyframe* a, PageKeyframe* b);
// Exchanges the curve types 2/3, 6/8, 7/9 and 10/11 of every curve.
void PageKeyframeInvertDynamics(PageKeyframe* k);
// (start, end) := (1 - end, 1 - start) for every curve.
void PageKeyframeInvertTimes(PageKeyframe* k);
void PageKeyframeReverseDynamics(PageKeyframe* k);

// ---- values shared by the pages ------------------------------------------------------------

// The pages' percents run from 0 to 100; one typed outside counts as the nearer end, so that
// no value wraps round its 16 bits.
constexpr int PercentHeld(int p) { return p < 0 ? 0 : p > 100 ? 100 : p; }

// Choices of the pages' boxes.
constexpr std::uint16_t CHOICE_NONE = 0;
constexpr std::uint16_t CHOICE_COLOUR = 1;  // a colour (mixer texture) or a colour-range file (overlay)
constexpr std::uint16_t CHOICE_VIDEO_A = 2;
constexpr std::uint16_t CHOICE_VIDEO_B = 3;
constexpr std::uint16_t CHOICE_FILE = 4;
constexpr std::uint16_t CHOICE_ALPHA_FILE = 6;  // mixer mask only

// ---- one source layer ----------------------------------------------------------------------

// Side tab bits: bit 0 the END keyframe is edited, bit 1 START and END are edited together.
constexpr std::uint8_t SIDE_END = 1;
constexpr std::uint8_t SIDE_BOTH = 2;

struct SourcePageValues {
  std::uint16_t choice;  // CHOICE_VIDEO_A, CHOICE_VIDEO_B, CHOICE_FILE; 0 from the overlay's move dialog
  char* file;
  std::uint8_t side;
  std::uint8_t play_mode;  // not shown; filled by the overlay's move dialog for its preview
  PageKeyframe start;
  PageKeyframe end;
};

// Cleared, source A, both keyframes at their defaults.
void SourcePageValuesInit(SourcePageValues* v);
void SourcePageLoad(EditorContext* context, SourcePageValues* v, const FxLayer* layer);
void SourcePageStore(const SourcePageValues* v, FxLayer* layer);
// Copies the record; the target's file string is replaced by a copy of the source's.
void SourcePageValuesCopy(EditorContext* context, SourcePageValues* to, const SourcePageValues* from);

// ---- the mixer -----------------------------------------------------------------------------

constexpr std::uint32_t MIXER_PAGE_INVERSE = 1;
constexpr std::uint32_t MIXER_PAGE_FILL = 2;

struct MixerPageValues {
  std::uint32_t flags;  // MIXER_PAGE_*
  std::uint16_t mask_choice;  // 0, 2, 3, 4 (threshold file), 6 (alpha file)
  char* mask_file;
  PageKeyframe mask_start;
  PageKeyframe mask_end;
  PageKeyframe texture_start;
  PageKeyframe texture_end;
  std::uint16_t texture_choice;  // 0, 1 (colour), 2, 3, 4 (file)
  char* texture_file;
  std::uint32_t colour;
  std::uint16_t fade_start;
  std::uint16_t fade_end;
  std::uint16_t mask_window_start;
  std::uint16_t mask_window_end;
  std::uint16_t sharpness;   // LEVEL
  std::uint16_t brightness;  // SOFT + 32768
};

// Cleared, with every keyframe at its defaults.
void MixerPageValuesInit(MixerPageValues* v);
void MixerPageLoad(EditorContext* context, MixerPageValues* v, const FxSettings* s);
void MixerPageStore(const MixerPageValues* v, FxSettings* s);
void MixerPageValuesCopy(EditorContext* context, MixerPageValues* to, const MixerPageValues* from);
// A 16-bit value as the page's whole percent, and back (the percent held to 0..100).
int MixerPercentOf(std::uint16_t v);
std::uint16_t MixerValueOfPercent(int p);

// ---- the diffusor --------------------------------------------------------------------------

constexpr std::uint32_t RAUCH_PAGE_ON = 1;

struct RauchPageValues {
  std::uint32_t flags;  // RAUCH_PAGE_ON
  std::uint16_t left;
  std::uint16_t top;
  std::uint16_t right;
  std::uint16_t bottom;
  // Eight times the diffusor's ROTATION: held in 32 bits, since eight times a 16-bit value
  // does not fit 16.
  std::int32_t rotation;
  std::uint16_t softness;
  std::uint16_t randomness;
  std::uint16_t lead_out;
  std::uint16_t lead_in;
};

void RauchPageLoad(EditorContext* context, RauchPageValues* v, const FxSettings* s);
void RauchPageStore(const RauchPageValues* v, FxSettings* s);
// The rounded quotient the page uses: half the divisor added, or taken away at 0 and below.
std::int64_t RauchRoundDiv(std::int64_t dividend, std::int64_t divisor);
// A 16-bit value as the page's whole percent, and back (the percent held to 0..100).
int RauchPercentOf(std::uint16_t v);
std::uint16_t RauchValueOfPercent(int p);
// Rotation from the trackbar (0..200) and from the field's percent; the trackbar position and
// the percent shown for a rotation.
std::int32_t RauchRotationOfPosition(int position);
std::int32_t RauchRotationOfPercent(int percent);
int RauchPositionOfPercent(int percent);
int RauchPercentOfPosition(int position);
int RauchPercentOfRotation(std::int32_t rotation);
// The page's defaults: borders at 20 % when they and the rotation are all 0, a softness of
// 5 % when it is 0. 1 when a value changed.
int RauchPageApplyDefaults(RauchPageValues* v);

// ---- the overlay ---------------------------------------------------------------------------

constexpr std::uint8_t OVERLAY_PAGE_MASK_INVERSE = 1;
constexpr std::uint8_t OVERLAY_PAGE_GFX_INVERSE = 2;
constexpr std::uint8_t OVERLAY_PAGE_MIX_MASK = 4;

struct OverlayPageValues {
  std::uint8_t flags;  // OVERLAY_PAGE_*
  std::uint16_t gfx_choice;   // 0, 2, 3, 4 (file), 1 (colour-range file)
  std::uint16_t mask_choice;  // 0, 2, 3, 4
  PageKeyframe start;
  PageKeyframe end;
  std::uint16_t fade_start;
  std::uint16_t fade_end;
  char* gfx_file;
  char* mask_file;
  std::uint8_t play_mode;
  std::uint8_t loops;
  std::uint16_t fade_max;
  std::uint16_t mask_level;
};

// Cleared, keyframes at their defaults, fade end 65535, fade maximum 32768, mask level 32767.
void OverlayPageValuesInit(OverlayPageValues* v);
void OverlayPageLoad(EditorContext* context, OverlayPageValues* v, const FxSettings* s);
void OverlayPageStore(const OverlayPageValues* v, FxSettings* s);
void OverlayPageValuesCopy(EditorContext* context, OverlayPageValues* to, const OverlayPageValues* from);
// Shown truncated; a percent (held to 0..100) comes back rounded.
int OverlayPercentOf(std::uint16_t v);
std::uint16_t OverlayValueOfPercent(int p);
