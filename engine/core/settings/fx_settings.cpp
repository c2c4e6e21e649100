// The effect settings record: defaults, copies and byte-for-byte comparison.
#include "engine/core/settings/fx_settings.h"

#include <cstring>

namespace {

// Fills, copies and compares effect settings blocks. FxSettingsInit zeroes a block and
// FxSettingsSetDefaults then writes the head and the non-zero defaults, so the latter relies on
// memory that is already zero. The head comes first because the sub-record accessors read its
// offsets. Comparison uses raw bytes of the four sub-records, so spare and reserved fields count
// too and must hold equal values in equal effects.
template <class T>
bool BytesEqual(const T& a, const T& b) {
  static_assert(std::has_unique_object_representations_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The default window spans the whole duration, 0 to 0xFFFF, and runs forwards.
void WindowSetDefaults(FxWindow* w) {
  w->start_time = 0;
  w->end_time = FX_TIME_END;
  w->flags = 0;
}

// Defaults of a zero-filled layer: only the kind and the two keyframes are not zero.
void LayerSetDefaults(FxLayer* layer, std::uint8_t kind) {
  layer->kind = kind;
  FxKeyframeSetDefaults(&layer->start);
  FxKeyframeSetDefaults(&layer->end);
}

}  // namespace

void FxSettingsInit(FxSettings* s) {
  std::memset(s, 0, sizeof(*s));
  FxSettingsSetDefaults(s);
}

// The head lists the diffusor before the mixer, but the mixer is stored first: their offsets are
// 1568 and 1120.
void FxSettingsFixPointers(FxSettings* s) {
  s->sources_offset = offsetof(FxSettings, sources_data);
  s->overlay_offset = offsetof(FxSettings, overlay_data);
  s->diffusor_offset = offsetof(FxSettings, diffusor_data);
  s->mixer_offset = offsetof(FxSettings, mixer_data);
}

void FxSettingsSetDefaults(FxSettings* s) {
  FxSettingsFixPointers(s);

  FxSources* src = FxSettingsSources(s);
  src->flags = FX_STAGE_ON;
  LayerSetDefaults(&src->source_a, LAYER_VIDEO_A);
  WindowSetDefaults(&src->window_a);
  LayerSetDefaults(&src->source_b, LAYER_VIDEO_B);
  WindowSetDefaults(&src->window_b);

  FxOverlay* ov = FxSettingsOverlay(s);
  ov->flags = FX_STAGE_ON;
  LayerSetDefaults(&ov->overlay_gfx, LAYER_NONE);
  LayerSetDefaults(&ov->overlay_msk, LAYER_NONE);
  WindowSetDefaults(&ov->overlay_fade);
  ov->overlay_fademax = OVERLAY_FADEMAX_DEFAULT;
  ov->level = OVERLAY_LEVEL_DEFAULT;

  FxMixer* mx = FxSettingsMixer(s);
  mx->flags = FX_STAGE_ON;
  LayerSetDefaults(&mx->alpha_msk, LAYER_NONE);
  WindowSetDefaults(&mx->alpha_time);
  mx->mode = MODE_FADE;
  LayerSetDefaults(&mx->texture, LAYER_NONE);

  FxDiffusor* df = FxSettingsDiffusor(s);
  df->flags = FX_STAGE_ON;
  // The remaining diffusor members stay zero, and a soft of 0 means no trail.
  WindowSetDefaults(&df->fade_time);
}

void FxSettingsCopy(FxSettings* target, const FxSettings* source) {
  // memcpy must not be given overlapping blocks. A self-copy therefore returns early and leaves
  // the head unrepaired.
  if (target == source) return;
  std::memcpy(target, source, sizeof(*target));
  FxSettingsFixPointers(target);
}

void FxKeyframeSetDefaults(FxKeyframe* k) {
  // Also clears the spare bytes, which byte comparison would otherwise see.
  std::memset(k, 0, sizeof(*k));
  k->scale_x = FX_ONE;
  k->scale_y = FX_ONE;
  k->vertex[VERTEX_DA] = {0, 0};
  k->vertex[VERTEX_DB] = {FX_ONE, 0};
  k->vertex[VERTEX_DC] = {FX_ONE, FX_ONE};
  k->vertex[VERTEX_DD] = {0, FX_ONE};
  k->tiles_x = 1;
  k->tiles_y = 1;
  // Zero is not a neutral curve: the default ends at 255, with oscillation 1 and steaming 128.
  for (FxDynamic& d : k->dynamic) d = FX_DYNAMIC_DEFAULT;
}

// Repeating the call changes nothing, but a block with the bit set differs from its unreversed
// twin in FX_DIFF_MIXER.
void FxSettingsReverseMixerWindow(FxSettings* s) {
  FxSettingsMixer(s)->alpha_time.flags |= WINDOW_REVERSE;
}

// Differences in sources and mixer give 1 | 4 = 5. The heads are not compared.
unsigned FxSettingsDiff(const FxSettings* a, const FxSettings* b) {
  unsigned mask = 0;
  if (!BytesEqual(*FxSettingsSources(a), *FxSettingsSources(b))) mask |= FX_DIFF_SOURCES;
  if (!BytesEqual(*FxSettingsOverlay(a), *FxSettingsOverlay(b))) mask |= FX_DIFF_OVERLAY;
  if (!BytesEqual(*FxSettingsMixer(a), *FxSettingsMixer(b))) mask |= FX_DIFF_MIXER;
  if (!BytesEqual(*FxSettingsDiffusor(a), *FxSettingsDiffusor(b))) mask |= FX_DIFF_DIFFUSOR;
  return mask;
}

int FxSettingsEqual(const FxSettings* a, const FxSettings* b) {
  return FxSettingsDiff(a, b) == 0 ? 1 : 0;
}

int FxLayerEqual(const FxLayer* a, const FxLayer* b) {
  return BytesEqual(*a, *b) ? 1 : 0;
}
