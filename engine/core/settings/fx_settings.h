// Effect settings: one effect as a single fixed-size record. Its four sub-records hold the
// render stages (sources, overlay, diffusor, mixer) with their layers, keyframes and motion
// curves. The record is compared and hashed byte by byte, so it holds no pointers and no
// implicit padding: every gap is an explicit spare or reserved field, and a record is always
// built from zeroed memory (FxSettingsInit).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// 16.16 fixed point: 1.0.
inline constexpr std::int32_t FX_ONE = 0x10000;

// Bit 0 of every sub-record's flags word switches its render stage on.
inline constexpr std::uint32_t FX_STAGE_ON = 1;

// ---- Time windows --------------------------------------------------------------------------

// Bit 0 of a window's flags: the window runs backwards.
inline constexpr std::uint32_t WINDOW_REVERSE = 1;
// The end of an effect's duration as a duration fraction.
inline constexpr std::uint16_t FX_TIME_END = 0xFFFF;

struct FxWindow {
  std::uint16_t start_time;  // duration fraction, 0..65535
  std::uint16_t end_time;
  std::uint32_t flags;       // WINDOW_REVERSE

  friend bool operator==(const FxWindow&, const FxWindow&) = default;
};

// ---- Motion curves -------------------------------------------------------------------------

// Indexes of the six motion curves of a keyframe.
inline constexpr int DYNAMIC_ROTATION = 0;
inline constexpr int DYNAMIC_SCALEH = 1;
inline constexpr int DYNAMIC_SCALEV = 2;
inline constexpr int DYNAMIC_MOVEH = 3;
inline constexpr int DYNAMIC_MOVEV = 4;
inline constexpr int DYNAMIC_VERTEXD = 5;
inline constexpr int FX_DYNAMIC_COUNT = 6;

struct FxDynamic {
  std::uint8_t type;         // curve type 0..11; other values behave as 0 (linear)
  std::uint8_t start;        // where the curve begins, in 1/255 of the layer's progress
  std::uint8_t end;          // where it ends, in 1/255
  std::uint8_t oscillation;  // swings of the oscillating types
  std::uint8_t steaming;     // rate or damping

  friend bool operator==(const FxDynamic&, const FxDynamic&) = default;
};

inline constexpr FxDynamic FX_DYNAMIC_DEFAULT = {0, 0, 255, 1, 128};

// ---- Keyframes -----------------------------------------------------------------------------

// The flip byte: bits 0-1 flip the picture, bits 2-3 flip alternate tiles.
inline constexpr std::uint8_t FLIP_H = 1;
inline constexpr std::uint8_t FLIP_V = 2;
inline constexpr std::uint8_t FLIP_MASK = 3;
inline constexpr std::uint8_t TILESFLIP_H = 4;
inline constexpr std::uint8_t TILESFLIP_V = 8;
inline constexpr std::uint8_t TILESFLIP_MASK = 12;
inline constexpr int TILESFLIP_SHIFT = 2;

// A 16.16 point; the corners of a layer are fractions of (width - 1, height - 1).
struct FxPoint {
  std::int32_t x;
  std::int32_t y;

  friend bool operator==(const FxPoint&, const FxPoint&) = default;
};

// Corner order of FxKeyframe::vertex: top-left, top-right, bottom-right, bottom-left.
inline constexpr int VERTEX_DA = 0;
inline constexpr int VERTEX_DB = 1;
inline constexpr int VERTEX_DC = 2;
inline constexpr int VERTEX_DD = 3;

struct FxKeyframe {
  std::int32_t rotation;  // 1/65536 of a full turn
  std::int32_t scale_x;   // 16.16 factors
  std::int32_t scale_y;
  std::int32_t move_x;    // 16.16 fractions of the picture width and height
  std::int32_t move_y;
  FxPoint vertex[4];      // VERTEX_DA .. VERTEX_DD
  std::int32_t border_x;  // 16.16 fractions of the picture width and height
  std::int32_t border_y;
  std::uint8_t flip;      // FLIP_* and TILESFLIP_* bits
  std::uint8_t tiles_x;
  std::uint8_t tiles_y;
  FxDynamic dynamic[FX_DYNAMIC_COUNT];
  std::uint8_t spare[3];  // zero; keeps the keyframe a whole number of words

  friend bool operator==(const FxKeyframe&, const FxKeyframe&) = default;
};

// ---- Layers --------------------------------------------------------------------------------

// Layer kinds. 2 is not used; kinds other than these four and NONE count as NONE.
inline constexpr std::uint8_t LAYER_NONE = 0;     // black, or a full mask
inline constexpr std::uint8_t LAYER_FILE = 1;     // a still picture or a movie file
inline constexpr std::uint8_t LAYER_VIDEO_A = 3;  // the host's inputs
inline constexpr std::uint8_t LAYER_VIDEO_B = 4;
inline constexpr std::uint8_t LAYER_DIR = 5;      // a numbered sequence: a directory or a list

// Play modes (bits 0-2 of the play mode byte).
inline constexpr std::uint8_t PLAY_FORWARD = 0;
inline constexpr std::uint8_t PLAY_BACKWARD = 1;
inline constexpr std::uint8_t PLAY_PINGPONG = 2;
inline constexpr std::uint8_t PLAY_PONGPING = 3;
inline constexpr std::uint8_t PLAY_MASK = 7;

// EXTRAS bits.
inline constexpr std::uint32_t EXTRAS_INVERSE = 1;
inline constexpr std::uint32_t EXTRAS_BACKGROUND_FILL_WHITE = 2;
inline constexpr std::uint32_t EXTRAS_BACKGROUND_FILL_BLACK = 4;

// A catalogue entry id; 0 is none.
using CatalogueEntryId = std::uint32_t;

struct FxLayer {
  // Source part.
  std::uint8_t kind;       // LAYER_*
  std::uint8_t play_mode;  // PLAY_*
  std::uint8_t loops;      // plays of a sequence over the effect; 0 counts as once
  std::uint8_t spare;      // zero; aligns entry
  CatalogueEntryId entry;  // for LAYER_FILE and LAYER_DIR, else 0
  // Geometry.
  FxKeyframe start;
  FxKeyframe end;
  std::uint32_t extras;    // EXTRAS_* bits; travels with the source part
  // Travels with the geometry: compared, copied and reset with the keyframes.
  std::uint8_t reserved[8];
};

// ---- Sub-records ---------------------------------------------------------------------------

struct FxSources {
  std::uint32_t flags;
  std::uint16_t l0_moreframes;  // frames by which the later stages' frame count is shortened
  std::uint16_t spare;
  FxLayer source_a;
  FxWindow window_a;
  FxLayer source_b;
  FxWindow window_b;
  std::uint8_t reserved[sizeof(FxLayer)];
};

// Overlay option bits.
inline constexpr std::uint32_t OVERLAY_OPTION_LEVEL = 1;       // a mask LEVEL is given
inline constexpr std::uint32_t OVERLAY_OPTION_COLORRANGE = 2;  // colours from a strip of the graphic

inline constexpr std::uint16_t OVERLAY_FADEMAX_DEFAULT = 0x8000;
inline constexpr std::uint16_t OVERLAY_LEVEL_DEFAULT = 0x7FFF;

struct FxOverlay {
  std::uint32_t flags;
  FxLayer overlay_gfx;
  FxLayer overlay_msk;
  FxWindow overlay_fade;  // fade-in ends at start_time, fade-out starts at end_time
  std::uint32_t options;  // OVERLAY_OPTION_* bits
  std::uint16_t overlay_fademax;  // 0x7FFF full strength; above 0x8000 boosts up to five times
  std::uint16_t level;
};

// Mixer modes.
inline constexpr std::uint16_t MODE_PLAIN = 0;
inline constexpr std::uint16_t MODE_COLOR = 1;
inline constexpr std::uint16_t MODE_TEXTURE = 2;
inline constexpr std::uint16_t MODE_FADE = 3;
inline constexpr std::uint16_t MODE_AM = 4;
inline constexpr std::uint16_t MODE_AMCOLOR = 5;
inline constexpr std::uint16_t MODE_AMTEXTURE = 6;

struct FxMixer {
  std::uint32_t flags;
  FxLayer alpha_msk;
  FxWindow alpha_time;
  std::uint16_t reserved;
  std::uint16_t level;
  std::int16_t soft;     // the editor stores its slider value minus 0x8000
  std::uint16_t mode;    // MODE_*
  std::uint32_t color;   // byte 1 red, byte 2 green, byte 3 blue; byte 0 ignored
  FxLayer texture;
};

struct FxDiffusor {
  std::uint32_t flags;
  FxWindow fade_time;  // the cross-fade from A to B
  std::uint16_t reserved1;
  std::uint16_t soft;     // decay of the trail; 0 switches the trail off
  std::uint16_t random;
  std::int16_t rotation;  // per frame
  std::uint16_t borleft;  // shrink per frame in 1/16384 pixel
  std::uint16_t borright;
  std::uint16_t bortop;
  std::uint16_t borbottom;
  std::uint16_t preframes;  // frames run before frame 0 (at most 100 are used)
  std::uint16_t reserved2;
};

// ---- The settings block --------------------------------------------------------------------

// The head refers to the sub-records by their offsets from the start of the block, in render
// stage order. Offsets rather than addresses keep two equal blocks equal byte for byte
// wherever they live, so they compare and hash alike.
struct FxSettings {
  std::uint32_t sources_offset;
  std::uint32_t overlay_offset;
  std::uint32_t diffusor_offset;
  std::uint32_t mixer_offset;
  FxSources sources_data;
  FxOverlay overlay_data;
  FxMixer mixer_data;
  FxDiffusor diffusor_data;
};

static_assert(sizeof(FxWindow) == 8);
static_assert(sizeof(FxDynamic) == 5);
static_assert(sizeof(FxPoint) == 8);
static_assert(sizeof(FxKeyframe) == 96);
static_assert(offsetof(FxKeyframe, flip) == 60 && offsetof(FxKeyframe, dynamic) == 63);
static_assert(sizeof(FxLayer) == 212);
static_assert(offsetof(FxLayer, entry) == 4 && offsetof(FxLayer, start) == 8 &&
              offsetof(FxLayer, end) == 104 && offsetof(FxLayer, extras) == 200 &&
              offsetof(FxLayer, reserved) == 204);
static_assert(sizeof(FxSources) == 660);
static_assert(offsetof(FxSources, source_a) == 8 && offsetof(FxSources, window_a) == 220 &&
              offsetof(FxSources, source_b) == 228 && offsetof(FxSources, window_b) == 440 &&
              offsetof(FxSources, reserved) == 448);
static_assert(sizeof(FxOverlay) == 444);
static_assert(offsetof(FxOverlay, overlay_msk) == 216 && offsetof(FxOverlay, overlay_fade) == 428 &&
              offsetof(FxOverlay, options) == 436 && offsetof(FxOverlay, level) == 442);
static_assert(sizeof(FxMixer) == 448);
static_assert(offsetof(FxMixer, alpha_time) == 216 && offsetof(FxMixer, level) == 226 &&
              offsetof(FxMixer, mode) == 230 && offsetof(FxMixer, color) == 232 &&
              offsetof(FxMixer, texture) == 236);
static_assert(sizeof(FxDiffusor) == 32);
static_assert(offsetof(FxDiffusor, soft) == 14 && offsetof(FxDiffusor, borleft) == 20 &&
              offsetof(FxDiffusor, bortop) == 24 && offsetof(FxDiffusor, preframes) == 28);
static_assert(sizeof(FxSettings) == 1600);
static_assert(offsetof(FxSettings, sources_data) == 16 && offsetof(FxSettings, overlay_data) == 676 &&
              offsetof(FxSettings, mixer_data) == 1120 && offsetof(FxSettings, diffusor_data) == 1568);
static_assert(std::is_standard_layout_v<FxSettings> && std::is_trivially_copyable_v<FxSettings>);
static_assert(std::has_unique_object_representations_v<FxWindow> &&
              std::has_unique_object_representations_v<FxDynamic> &&
              std::has_unique_object_representations_v<FxKeyframe> &&
              std::has_unique_object_representations_v<FxLayer> &&
              std::has_unique_object_representations_v<FxSources> &&
              std::has_unique_object_representations_v<FxOverlay> &&
              std::has_unique_object_representations_v<FxMixer> &&
              std::has_unique_object_representations_v<FxDiffusor> &&
              std::has_unique_object_representations_v<FxSettings>);

// Sub-record access through the head. A block whose head was never written (not made by
// FxSettingsInit, FxSettingsSetDefaults, FxSettingsCopy or FxSettingsFixPointers) trips the
// assertions in debug builds.
inline FxSources* FxSettingsSources(FxSettings* s) {
  assert(s->sources_offset == offsetof(FxSettings, sources_data));
  return reinterpret_cast<FxSources*>(reinterpret_cast<unsigned char*>(s) + s->sources_offset);
}
inline FxOverlay* FxSettingsOverlay(FxSettings* s) {
  assert(s->overlay_offset == offsetof(FxSettings, overlay_data));
  return reinterpret_cast<FxOverlay*>(reinterpret_cast<unsigned char*>(s) + s->overlay_offset);
}
inline FxDiffusor* FxSettingsDiffusor(FxSettings* s) {
  assert(s->diffusor_offset == offsetof(FxSettings, diffusor_data));
  return reinterpret_cast<FxDiffusor*>(reinterpret_cast<unsigned char*>(s) + s->diffusor_offset);
}
inline FxMixer* FxSettingsMixer(FxSettings* s) {
  assert(s->mixer_offset == offsetof(FxSettings, mixer_data));
  return reinterpret_cast<FxMixer*>(reinterpret_cast<unsigned char*>(s) + s->mixer_offset);
}
inline const FxSources* FxSettingsSources(const FxSettings* s) {
  return FxSettingsSources(const_cast<FxSettings*>(s));
}
inline const FxOverlay* FxSettingsOverlay(const FxSettings* s) {
  return FxSettingsOverlay(const_cast<FxSettings*>(s));
}
inline const FxDiffusor* FxSettingsDiffusor(const FxSettings* s) {
  return FxSettingsDiffusor(const_cast<FxSettings*>(s));
}
inline const FxMixer* FxSettingsMixer(const FxSettings* s) {
  return FxSettingsMixer(const_cast<FxSettings*>(s));
}

// FxSettingsDiff bits.
inline constexpr unsigned FX_DIFF_SOURCES = 1;
inline constexpr unsigned FX_DIFF_OVERLAY = 2;
inline constexpr unsigned FX_DIFF_MIXER = 4;
inline constexpr unsigned FX_DIFF_DIFFUSOR = 8;

// Zero-fills the block, then FxSettingsSetDefaults.
void FxSettingsInit(FxSettings* s);
// On a zero-filled block: writes the head and every default.
void FxSettingsSetDefaults(FxSettings* s);
// Writes the head (after a raw copy of a block, or over a damaged head).
void FxSettingsFixPointers(FxSettings* s);
// Copies the whole block and writes the target's head.
void FxSettingsCopy(FxSettings* target, const FxSettings* source);
// Zero-fills the keyframe, then scale 1.0, the default corners, 1 by 1 tiles and default curves.
void FxKeyframeSetDefaults(FxKeyframe* k);
// Sets the reverse bit of the mixer's ALPHA_TIME window. No file format carries window flags;
// the engine sets the bit on every effect it decodes for rendering.
void FxSettingsReverseMixerWindow(FxSettings* s);

// 1 when all four sub-records are equal byte for byte, else 0.
int FxSettingsEqual(const FxSettings* a, const FxSettings* b);
// FX_DIFF_* bits of the sub-records that differ.
unsigned FxSettingsDiff(const FxSettings* a, const FxSettings* b);
// 1 when the two layers are equal byte for byte, else 0.
int FxLayerEqual(const FxLayer* a, const FxLayer* b);

// Normalisation against the defaults: every value that the effect does not use takes its
// default, so that effects that render alike compare alike.
void FxSettingsNormalize(FxSettings* s);
void FxLayerNormalize(const FxLayer* def, FxLayer* layer);
// Resets the curve parameters that each curve type ignores and the tile flips of absent
// tiles; meant for a START keyframe.
void FxKeyframeNormalize(const FxKeyframe* def, FxKeyframe* k);
void FxOverlayNormalize(const FxSettings* def, FxSettings* s);
void FxMixerNormalize(const FxSettings* def, FxSettings* s);

// Merges: copy into the target each part of the edited record that differs from the base.
// A layer splits into its source part with EXTRAS, and its geometry with the reserved bytes.
// Flags words and reserved words are never copied.
void FxLayerApplyChanges(const FxLayer* base, const FxLayer* edited, FxLayer* target);
void FxOverlayApplyChanges(const FxOverlay* base, const FxOverlay* edited, FxOverlay* target);
// Base: the defaults.
void FxSettingsApplyNonDefault(FxSettings* target, const FxSettings* source);
// Base: a normalised copy of base; the edited settings are compared as they are.
void FxSettingsApplyChanges(FxSettings* target, const FxSettings* base, const FxSettings* edited);
