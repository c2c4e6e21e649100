// The mixer stage: the transition itself. Draws the incoming picture (input B, or the
// diffusor's cross-fade) with an alpha plane taken from the animated alpha mask and shaped
// by MODE, LEVEL, SOFT, COLOR and TEXTURE.
#include "engine/core/render/stage_mixer.h"

#include <algorithm>

#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/mask_mix.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/plane_ops.h"
#include "engine/core/render/layer_compiler.h"
#include "engine/core/render/stage_common.h"

namespace {

// The tables are filled only by STAGE_UPDATE and are all zero until then, so a render has to come
// after StageChainUpdate.
struct MixerState {
  LayerSlot mask;
  LayerSlot texture;
  MixerTables tables;
};

bool IsMask(const Picture* p, std::int32_t w, std::int32_t h) { return PictureSized(p, w, h) && HasAlpha(p); }
bool IsColour(const Picture* p, std::int32_t w, std::int32_t h) { return PictureSized(p, w, h) && HasColour(p); }

// The alpha mask at the output's size with its alpha plane, or null (what was made is given back).
Picture* RenderMask(MixerState* st, RenderRequest* r, std::uint32_t flags) {
  const FxMixer* mixer = FxSettingsMixer(r->settings);
  const std::int32_t w = r->output->width, h = r->output->height;
  // MixerPosition runs backwards, so p is the forward position again: at index 5 of 10 in a full
  // window, MixerPosition gives 32768 and p is 32767.
  const auto p = static_cast<std::uint16_t>(65535 - MixerPosition(mixer, r->frame_index, r->frame_count));
  // Set again for every render, because the request is a copy that lives only during the call.
  st->mask.request = r;
  Picture* m = LayerRenderMask(&st->mask, &mixer->alpha_msk, w, h, StageAxis(r, flags), {p, flags});
  if (IsMask(m, w, h)) return m;
  LayerSlotReleasePicture(&st->mask, m);
  return nullptr;
}

int Render(MixerState* st, RenderRequest* r, std::uint32_t flags) {
  const FxMixer* mixer = FxSettingsMixer(r->settings);
  Picture* out = r->output;
  const std::int32_t w = out->width, h = out->height;

  const std::uint16_t q = MixerPosition(mixer, r->frame_index, r->frame_count);
  const auto p = static_cast<std::uint16_t>(65535 - q);
  st->mask.request = st->texture.request = r;
  const Picture* n = r->picture_b;
  // Checked before any layer is rendered, so these returns have nothing to give back.
  if (!IsColour(n, w, h) || !HasColour(out)) return 1;
  if (mixer->mode > MODE_AMTEXTURE) return 1;

  const bool out_alpha = HasAlpha(out);
  // No mask takes part: picture_b is copied whole, and the output is made opaque when picture_b
  // has no alpha of its own.
  if (mixer->mode == MODE_FADE) {
    PictureCopyPlanes(n, 0, 0, out, 0, 0, w, h, PLANES_ALL);
    if (!HasAlpha(n) && out_alpha) PictureFillPlanes(out, PLANE_ALPHA, 255);
    return 0;
  }

  const float axis = StageAxis(r, flags);
  Picture* m = RenderMask(st, r, flags);
  if (!m) return 1;
  // Without an alpha plane in the output (the mixer drawing the frame itself) only the
  // colour planes are written.
  const std::uint32_t planes = PLANES_COLOUR | (out_alpha ? PLANE_ALPHA : 0);
  const MixerTables& t = st->tables;
  const std::uint8_t* mask = m->planes[PLANE_INDEX_ALPHA];
  // Rows lie w bytes apart in both planes. In the modes that call this, t.alpha already contains
  // LEVEL, so it is not applied to the alpha again.
  auto alpha_from_table = [&] {
    if (out_alpha) PlaneMap(out->planes[PLANE_INDEX_ALPHA], w, mask, w, w, h, t.alpha);
  };

  switch (mixer->mode) {
    case MODE_PLAIN: PictureCopyRampAlpha(n, 0, 0, m, 0, 0, out, 0, 0, w, h, q, mixer->level, planes); break;
    case MODE_COLOR:
      PictureMixColour(n, 0, 0, m, 0, 0, out, 0, 0, w, h, t.alpha, q, mixer->level, planes, mixer->color);
      break;
    case MODE_TEXTURE: {
      Picture* texture = LayerRender(&st->texture, &mixer->texture, w, h, axis, {p, flags});
      // Without a texture the picture mixes with itself: the mask still shapes the alpha,
      // and nothing of an earlier frame shows through.
      const Picture* b = IsColour(texture, w, h) ? texture : n;
      PictureMixPictures(n, 0, 0, m, 0, 0, b, 0, 0, out, 0, 0, w, h, t.alpha, q, mixer->level, planes);
      // Released only after the mix, as b may point to it.
      LayerSlotReleasePicture(&st->texture, texture);
      break;
    }
    case MODE_AM:
      alpha_from_table();
      PictureCopyPlanes(n, 0, 0, out, 0, 0, w, h, PLANES_COLOUR);
      break;
    case MODE_AMCOLOR:
      alpha_from_table();
      // The tables hold the mix with COLOR for each byte value, so a pixel needs just one lookup
      // per plane.
      PictureMapLut(n, 0, 0, out, 0, 0, w, h, PLANES_COLOUR, t.red, t.green, t.blue, nullptr);
      break;
    case MODE_AMTEXTURE: {
      Picture* texture = LayerRender(&st->texture, &mixer->texture, w, h, axis, {p, flags});
      alpha_from_table();
      // Without a usable texture the picture is copied unmixed and the frame still succeeds.
      if (IsColour(texture, w, h))
        PictureCrossFade(n, 0, 0, texture, 0, 0, out, 0, 0, w, h, mixer->level, PLANES_COLOUR);
      else
        PictureCopyPlanes(n, 0, 0, out, 0, 0, w, h, PLANES_COLOUR);
      LayerSlotReleasePicture(&st->texture, texture);
      break;
    }
    default: break;
  }
  // The cases above read the mask's plane, so it goes back only after the switch.
  LayerSlotReleasePicture(&st->mask, m);
  // The smaller alpha wins: 200 from the mask over 120 in picture_b leaves 120, so the mask cannot
  // uncover what picture_b keeps transparent.
  if (HasAlpha(n) && out_alpha) PlaneMin(out->planes[PLANE_INDEX_ALPHA], w, n->planes[PLANE_INDEX_ALPHA], w, w, h);
  return 0;
}

}  // namespace

std::uint16_t MixerPosition(const FxMixer* mixer, std::uint32_t index, std::uint32_t count) {
  // The alpha window runs backwards whatever its flags say.
  FxWindow window = mixer->alpha_time;
  // The flag goes into the copy, as the settings are read-only here. A window of 0 to 65535 then
  // gives 65535 at frame 0 and 0 at the last.
  window.flags |= WINDOW_REVERSE;
  return WindowPosition(&window, index, count);
}

Picture* MixerMaskRender(StageEntry* entry, RenderRequest* request, std::uint32_t flags) {
  auto* st = static_cast<MixerState*>(entry->state);
  // The state is a MixerState only in an entry whose handler is StageMixer. The mask comes from
  // this entry's slot, so the caller has to hand it to MixerMaskRelease with the same entry; that
  // function does not look at the handler.
  if (!st || entry->handler != StageMixer || !request->output) return nullptr;
  return RenderMask(st, request, flags);
}

void MixerMaskRelease(StageEntry* entry, Picture* mask) {
  auto* st = static_cast<MixerState*>(entry->state);
  if (st) LayerSlotReleasePicture(&st->mask, mask);
}

void MixerTablesBuild(const FxMixer* mixer, MixerTables* t) {
  const std::int64_t level = mixer->level;
  switch (mixer->mode) {
    case MODE_AMCOLOR: {
      std::uint8_t* tables[3] = {t->red, t->green, t->blue};
      for (int k = 0; k < 3; ++k) {
        // Red sits in bits 8 to 15, green in 16 to 23 and blue in 24 to 31; bits 0 to 7 are not
        // read.
        const std::int64_t c = (mixer->color >> (8 * (k + 1))) & 0xFF;
        // Moves i towards c by LEVEL / 65536: at 32768, i 100 with c 255 gives 177, and i 101 with
        // c 0 gives 50.
        for (std::int64_t i = 0; i < 256; ++i) {
          // floor: the arithmetic shift rounds negative products down.
          tables[k][i] = static_cast<std::uint8_t>(i + (((c - i) * level) >> 16));
        }
      }
    }
      [[fallthrough]];
    case MODE_AM:
    case MODE_AMTEXTURE:
      // LEVEL scales the mask: at 32768 an entry of 255 becomes 127, at 65535 it becomes 254.
      for (std::int64_t i = 0; i < 256; ++i) t->alpha[i] = static_cast<std::uint8_t>((i * level) >> 16);
      break;
    default: {
      // SOFT steepens the mask from its upper end: the slope is s / 32768, from 1 to just under 3
      // for a SOFT up to 65535, and entry 255 stays 255. A SOFT of 0 leaves the values as they
      // are; 32768 gives 2i - 255, so 100 is clamped to 0 and 200 becomes 145.
      const std::int64_t s = std::int64_t(mixer->soft) + 32768;
      for (std::int64_t i = 0; i < 256; ++i) {
        const std::int64_t v = ((s * i) >> 15) + 255 - ((s * 255) >> 15);
        t->alpha[i] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
      }
      break;
    }
  }
}

int StageMixer(StageEntry*, StageMessage* m) {
  auto* st = static_cast<MixerState*>(m->state);
  switch (m->code) {
    case STAGE_SETUP:
      st = StageStateNew<MixerState>(m->pool);
      m->state = st;
      m->result = st ? 0 : 1;
      break;
    case STAGE_RELEASE:
      if (st) {
        // The slots lie inside the state, so they are freed before it.
        LayerSlotFree(&st->mask);
        LayerSlotFree(&st->texture);
      }
      StageStateFree(m->pool, st);
      m->result = 0;
      break;
    case STAGE_UPDATE:
      if (st) MixerTablesBuild(FxSettingsMixer(m->settings), &st->tables);
      m->result = 0;
      break;
    case STAGE_RENDER: m->result = static_cast<std::int16_t>(st ? Render(st, m->request, m->flags) : 1); break;
    default: m->result = 0; break;
  }
  return 1;
}
