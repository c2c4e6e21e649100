// Normalisation of effect settings: every value that the effect does not use takes its
// default, so that two effects that render alike also compare alike (the effect store's
// searches and derived effects rely on it).
#include "engine/core/settings/fx_settings.h"

#include <cstring>
#include <iterator>

namespace {

bool LayerShows(std::uint8_t kind) {
  return kind == LAYER_FILE || kind == LAYER_VIDEO_A || kind == LAYER_VIDEO_B || kind == LAYER_DIR;
}

// The parts of the mixer and the diffusor that each mixer mode uses.
enum ModeUse : unsigned {
  USES_ALPHA = 1,      // ALPHA_MSK, LEVEL, ALPHA_TIME
  USES_COLOR = 2,      // COLOR
  USES_TEXTURE = 4,    // TEXTURE
  USES_FADE_TIME = 8,  // the diffusor's FADE_TIME
};

constexpr unsigned kModeUses[] = {
    USES_ALPHA,                                 // MODE_PLAIN
    USES_ALPHA | USES_COLOR,                    // MODE_COLOR
    USES_ALPHA | USES_TEXTURE,                  // MODE_TEXTURE
    USES_FADE_TIME,                             // MODE_FADE
    USES_ALPHA | USES_FADE_TIME,                // MODE_AM
    USES_ALPHA | USES_COLOR | USES_FADE_TIME,   // MODE_AMCOLOR
    USES_ALPHA | USES_TEXTURE | USES_FADE_TIME, // MODE_AMTEXTURE
};

unsigned ModeUses(std::uint16_t mode) {
  return mode < std::size(kModeUses) ? kModeUses[mode] : 0;
}

}  // namespace

void FxKeyframeNormalize(const FxKeyframe* def, FxKeyframe* k) {
  for (int i = 0; i < FX_DYNAMIC_COUNT; ++i) {
    FxDynamic& d = k->dynamic[i];
    const FxDynamic& dd = def->dynamic[i];
    if (d.type <= 1) {
      // Linear curves neither swing nor damp.
      d.oscillation = dd.oscillation;
      d.steaming = dd.steaming;
    } else if (d.type <= 5) {
      // Eases have a rate but no swings.
      d.oscillation = dd.oscillation;
    }
  }
  if (k->tiles_x < 2) {
    k->tiles_x = 1;
    k->flip &= static_cast<std::uint8_t>(~TILESFLIP_H);
  }
  if (k->tiles_y < 2) {
    k->tiles_y = 1;
    k->flip &= static_cast<std::uint8_t>(~TILESFLIP_V);
  }
}

void FxLayerNormalize(const FxLayer* def, FxLayer* layer) {
  if (!LayerShows(layer->kind)) {
    std::memset(layer, 0, sizeof(*layer));
    FxKeyframeSetDefaults(&layer->start);
    FxKeyframeSetDefaults(&layer->end);
    return;
  }
  FxKeyframeNormalize(&def->start, &layer->start);
  // Only the START keyframe's border, flips, tiles and curves are rendered.
  layer->end.border_x = def->end.border_x;
  layer->end.border_y = def->end.border_y;
  layer->end.flip = def->end.flip;
  layer->end.tiles_x = def->end.tiles_x;
  layer->end.tiles_y = def->end.tiles_y;
  for (FxDynamic& d : layer->end.dynamic) d = FX_DYNAMIC_DEFAULT;
  if (layer->kind == LAYER_VIDEO_A || layer->kind == LAYER_VIDEO_B) {
    // The host's inputs are not sequences of their own.
    layer->play_mode = def->play_mode;
    layer->loops = def->loops;
  }
}

void FxOverlayNormalize(const FxSettings* def, FxSettings* s) {
  const FxOverlay* dov = FxSettingsOverlay(def);
  FxOverlay* ov = FxSettingsOverlay(s);
  FxLayerNormalize(&dov->overlay_gfx, &ov->overlay_gfx);
  FxLayerNormalize(&dov->overlay_msk, &ov->overlay_msk);
  if (LayerShows(ov->overlay_gfx.kind) && LayerShows(ov->overlay_msk.kind)) {
    if (!(ov->options & OVERLAY_OPTION_LEVEL)) ov->level = dov->level;
    if (ov->options & OVERLAY_OPTION_COLORRANGE) {
      // A colour strip has no geometry.
      ov->overlay_gfx.start = dov->overlay_gfx.start;
      ov->overlay_gfx.end = dov->overlay_gfx.end;
      std::memmove(ov->overlay_gfx.reserved, dov->overlay_gfx.reserved, sizeof(ov->overlay_gfx.reserved));
    }
    return;
  }
  // Without both a picture and a mask the overlay shows nothing; the stage switch stays.
  ov->overlay_gfx = dov->overlay_gfx;
  ov->overlay_msk = dov->overlay_msk;
  ov->overlay_fade = dov->overlay_fade;
  ov->options = dov->options;
  ov->overlay_fademax = dov->overlay_fademax;
  ov->level = dov->level;
}

void FxMixerNormalize(const FxSettings* def, FxSettings* s) {
  const FxMixer* dmx = FxSettingsMixer(def);
  FxMixer* mx = FxSettingsMixer(s);
  FxLayerNormalize(&dmx->alpha_msk, &mx->alpha_msk);
  FxLayerNormalize(&dmx->texture, &mx->texture);

  const unsigned uses = ModeUses(mx->mode);
  if (!(uses & USES_ALPHA)) {
    mx->alpha_msk = dmx->alpha_msk;
    mx->level = dmx->level;
    mx->alpha_time = dmx->alpha_time;
  }
  if (!(uses & USES_COLOR)) mx->color = dmx->color;
  // Bytes 1 to 3 are the colour; byte 0, which records may carry, no stage reads and the
  // text form does not keep, so normalised settings hold it cleared.
  mx->color &= 0xFFFFFF00u;
  if (!(uses & USES_TEXTURE)) mx->texture = dmx->texture;
  // The edge softness belongs to the colour and texture modes.
  if (!(uses & (USES_COLOR | USES_TEXTURE))) mx->soft = dmx->soft;
  if (!(uses & USES_FADE_TIME)) FxSettingsDiffusor(s)->fade_time = FxSettingsDiffusor(def)->fade_time;
}

void FxSettingsNormalize(FxSettings* s) {
  FxSettings def;
  FxSettingsInit(&def);

  FxSources* src = FxSettingsSources(s);
  const FxSources* dsrc = FxSettingsSources(&def);
  FxLayerNormalize(&dsrc->source_a, &src->source_a);
  FxLayerNormalize(&dsrc->source_b, &src->source_b);

  FxOverlayNormalize(&def, s);

  // A trail needs a decay and some movement to be seen; a random shake alone is not one.
  FxDiffusor* df = FxSettingsDiffusor(s);
  if (df->soft == 0 || (df->rotation == 0 && df->borleft == 0 && df->borright == 0 &&
                        df->bortop == 0 && df->borbottom == 0)) {
    df->soft = 0;
    df->random = 0;
    df->rotation = 0;
    df->preframes = 0;
    df->borleft = 0;
    df->borright = 0;
    df->bortop = 0;
    df->borbottom = 0;
    src->l0_moreframes = 0;
  }

  FxMixerNormalize(&def, s);
}
