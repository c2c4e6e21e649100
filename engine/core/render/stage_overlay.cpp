// The overlay stage: lets the rest of the chain draw the frame, then lays the overlay picture
// over it through its mask, faded in and out over OVERLAY_FADE, optionally coloured from a
// colour strip of the picture and optionally shaped by the mixer's alpha mask.
#include "engine/core/render/stage_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/kernels/mask_blend.h"
#include "engine/core/kernels/mask_mix.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/plane_ops.h"
#include "engine/core/render/layer_compiler.h"
#include "engine/core/render/stage_common.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The colour strip: a 264 x 16 still of the overlay picture whose row 8, columns 4..259,
// gives the colour for each mask value.
constexpr std::int32_t kStripWidth = 264;
constexpr std::int32_t kStripHeight = 16;
constexpr std::int32_t kStripRow = 8;
constexpr std::int32_t kStripFirst = 4;

struct OverlayState {
  LayerSlot gfx;
  LayerSlot msk;
  LayerSlot alpha;
  LayerSlot strip;
  Picture* faded;       // grey: the mask after fading (and level shaping)
  Picture* level_mask;  // grey: the mixer's alpha mask through the level ramp
  Picture* colour;      // colour planes: the overlay coloured from the strip
  std::uint8_t fade_table[256];
  std::uint8_t level_table[256];
};

// Work pictures are made at the size of the first frame that needs them.
bool EnsureGrey(Pool* pool, Picture** picture, std::int32_t w, std::int32_t h) {
  // A later frame of another size does not replace the picture: the check fails and Render returns
  // 1.
  if (!*picture) *picture = PictureNewGrey(pool, w, h);
  return PictureSized(*picture, w, h);
}

bool EnsureColour(Pool* pool, Picture** picture, std::int32_t w, std::int32_t h) {
  if (!*picture) *picture = PictureNew(pool, w, h, PLANES_COLOUR);
  return PictureSized(*picture, w, h);
}

void FreeWork(Pool* pool, OverlayState* state) {
  if (state->faded) PictureFreeGrey(pool, state->faded);
  if (state->level_mask) PictureFreeGrey(pool, state->level_mask);
  if (state->colour) PictureFree(pool, state->colour);
  state->faded = state->level_mask = state->colour = nullptr;
}

bool IsMask(const Picture* p, std::int32_t w, std::int32_t h) { return PictureSized(p, w, h) && HasAlpha(p); }

// Returns the chain's own error, 1 when a work picture cannot be made, otherwise 0. A missing or
// wrongly sized overlay or mask still counts as success, and the frame stays as the chain drew it.
int Render(StageEntry* entry, OverlayState* state, Pool* pool, RenderRequest* r, std::uint32_t flags) {
  const FxOverlay* o = FxSettingsOverlay(r->settings);
  const FxMixer* mixer = FxSettingsMixer(r->settings);
  const std::uint16_t p = ProgressOf(r->frame_index, r->frame_count);
  const float axis = StageAxis(r, flags);
  const std::uint32_t f = OverlayFadeStrength(o, p);

  // The chain draws first, since the blend below lands on its output. No layer is rendered yet, so
  // an error can return without releasing anything.
  const int next = StageCallNext(entry, r, flags & ~RENDER_CALLER);
  if (next != 0) return next;

  state->gfx.request = state->msk.request = state->alpha.request = state->strip.request = r;
  if (o->overlay_gfx.kind == LAYER_NONE) return 0;

  Picture* out = r->output;
  const std::int32_t w = out->width, h = out->height;
  Picture* g = LayerRender(&state->gfx, &o->overlay_gfx, w, h, axis, {p, flags});
  Picture* k = nullptr;
  if (g && o->overlay_msk.kind != LAYER_NONE) k = LayerRenderMask(&state->msk, &o->overlay_msk, w, h, axis, {p, flags});
  // Strengths 65533 to 65538 count as full and skip the table: an overlay_fademax of 0x8000, for
  // one, turns 65535 into 32768 * 65535 / 32767 = 65537.
  const bool faded = f < 65533 || f > 65538;

  Picture* x = nullptr;
  std::uint16_t pos = 0;
  if (o->options & OVERLAY_OPTION_LEVEL) {
    pos = WindowPosition(&mixer->alpha_time, r->frame_index, r->frame_count);
    // The layer runs backwards through the window while the mix below takes pos itself: at pos
    // 16384 the layer is drawn at 49151.
    x = LayerRenderMask(&state->alpha, &mixer->alpha_msk, w, h, axis,
                        {static_cast<std::uint16_t>(65535 - pos), flags});
  }
  Picture* s = nullptr;
  if (o->options & OVERLAY_OPTION_COLORRANGE)
    s = LayerRenderStill(&state->strip, &o->overlay_gfx, kStripWidth, kStripHeight, 1.0f, {p, flags});

  int result = 0;
  bool work = true;
  // LEVEL needs the faded picture even at full strength, because the shaped mask is written there.
  if ((o->options & OVERLAY_OPTION_LEVEL) || faded)
    work = EnsureGrey(pool, &state->faded, w, h) && EnsureGrey(pool, &state->level_mask, w, h);
  if (work && (o->options & OVERLAY_OPTION_COLORRANGE)) work = EnsureColour(pool, &state->colour, w, h);
  if (!work) result = 1;

  if (work && PictureSized(g, w, h) && HasColour(g) && IsMask(k, w, h)) {
    const std::uint8_t* mask = k->planes[PLANE_INDEX_ALPHA];
    if (faded) {
      OverlayFadeTable(f, state->fade_table);
      PlaneMap(state->faded->planes[PLANE_INDEX_ALPHA], w, mask, w, w, h, state->fade_table);
      // k's own plane stays unfaded, so the strip lookup below keeps each pixel's colour steady
      // while the overlay fades.
      mask = state->faded->planes[PLANE_INDEX_ALPHA];
    }

    const Picture* colour_source = g;
    if (PictureSized(s, kStripWidth, kStripHeight) && HasColour(s)) {
      const bool reverse = (o->overlay_gfx.extras & EXTRAS_INVERSE) != 0;
      for (int plane = PLANE_INDEX_RED; plane <= PLANE_INDEX_BLUE; ++plane) {
        std::uint8_t lut[256];
        const std::uint8_t* row = PictureAt(s, plane, 0, kStripRow);
        // Mask value 0 takes column 4 and 255 takes column 259; EXTRAS_INVERSE swaps the ends, so
        // 0 takes column 259.
        for (int j = 0; j < 256; ++j) lut[j] = row[reverse ? kStripFirst + 255 - j : kStripFirst + j];
        PlaneMap(state->colour->planes[plane], w, k->planes[PLANE_INDEX_ALPHA], w, w, h, lut);
      }
      colour_source = state->colour;
    }

    if (IsMask(x, w, h)) {
      // The level mask's one plane stands in as the single colour plane of the mix.
      Picture level = *state->level_mask;
      level.planes[PLANE_INDEX_RED] = state->level_mask->planes[PLANE_INDEX_ALPHA];
      level.planes[PLANE_INDEX_ALPHA] = nullptr;
      // level_mask still holds an earlier frame's values and the mix is handed this plane twice,
      // so it is cleared first.
      PictureFillPlanes(&level, PLANE_RED, 0);
      PictureMixColour(&level, 0, 0, x, 0, 0, &level, 0, 0, w, h, nullptr, pos, mixer->level, PLANE_RED, 0xFFFFFFFFu);
      std::uint8_t* levelled = state->level_mask->planes[PLANE_INDEX_ALPHA];
      std::uint8_t* shaped = state->faded->planes[PLANE_INDEX_ALPHA];
      const std::size_t n = std::size_t(w) * std::size_t(h);
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned t = state->level_table[levelled[i]];
        // On a fading frame mask and shaped are the same plane, which works because each pixel is
        // read before it is written. The shift divides by 256: mask 200 at t 128 gives 100, while
        // t 255 would give 199, so that value copies the mask instead.
        shaped[i] = t == 0 ? 0 : t == 255 ? mask[i] : static_cast<std::uint8_t>((mask[i] * t) >> 8);
      }
      mask = shaped;
    }

    // A borrowed view of whichever plane mask ended on, k's or the faded one, so k may be released
    // only after the blend.
    Picture mask_view{};
    mask_view.width = w;
    mask_view.height = h;
    mask_view.kind = PICTURE_GREY;
    mask_view.planes[PLANE_INDEX_ALPHA] = const_cast<std::uint8_t*>(mask);
    PictureBlendOnto(colour_source, &mask_view, 0, 0, 0, 0, out, 0, 0, w, h, PLANES_COLOUR);
  }

  LayerSlotReleasePicture(&state->msk, k);
  LayerSlotReleasePicture(&state->alpha, x);
  LayerSlotReleasePicture(&state->gfx, g);
  LayerSlotReleasePicture(&state->strip, s);
  return result;
}

}  // namespace

// Ramps up until start_time and down after end_time, the smaller ramp winning where both apply:
// with start 2000, progress 1000 gives 32767. A start of 0 or an end of 65535 never reaches its
// division, so neither divides by zero. The largest product, 65535 * 65535, still fits in 32 bits.
std::uint32_t OverlayFadeStrength(const FxOverlay* o, std::uint16_t progress) {
  const std::uint32_t p = progress, start = o->overlay_fade.start_time, end = o->overlay_fade.end_time;
  std::uint32_t f = 65535;
  if (p < start) f = p * 65535 / start;
  if (p > end) f = std::min(f, 65535 - (p - end) * 65535 / (65535 - end));
  const std::uint32_t max = o->overlay_fademax;
  if (max <= 0x8000) {
    f = max * f / 32767;
  } else {
    // The gain grows with the square of m: a maximum of 65535 gives m = 1 and lifts 65535 to 65535
    // + 4 * 65535 = 327675.
    const double m = (max - 0x8000) / 32767.0;
    const double square = m * m;
    f = f + static_cast<std::uint32_t>(f * square * 4);
  }
  return f;
}

void OverlayFadeTable(std::uint32_t strength, std::uint8_t* table) {
  // The added 32367 rounds nearly to the nearest value: strength 32767 turns 128 into 64, where
  // plain truncation would give 63. At strength 327675, mask value 51 already reaches 255 and
  // higher ones are capped.
  for (std::uint32_t i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (32367 + std::uint64_t(i) * strength) >> 16));
}

void OverlayLevelTable(std::uint16_t level, std::uint8_t* table) {
  // The exponent runs from about 4.2 at level 0 down to about 0.1 at 65535. A larger exponent
  // pulls the flanks down: index 64 holds 59 at level 0 and 246 at 65535.
  const double p = (65536.0 - level) / 16000 + 0.1;
  for (int i = 0; i < 128; ++i) {
    const double v = 255 * std::pow(std::cos((128 - i) * kPi / 256), p);
    table[i] = table[255 - i] = static_cast<std::uint8_t>(v);
  }
}

int StageOverlay(StageEntry* entry, StageMessage* m) {
  auto* state = static_cast<OverlayState*>(m->state);
  switch (m->code) {
    case STAGE_SETUP:
      state = StageStateNew<OverlayState>(m->pool);
      m->state = state;
      m->result = state ? 0 : 1;
      break;
    case STAGE_RELEASE:
      if (state) {
        FreeWork(m->pool, state);
        LayerSlotFree(&state->gfx);
        LayerSlotFree(&state->msk);
        LayerSlotFree(&state->alpha);
        LayerSlotFree(&state->strip);
      }
      StageStateFree(m->pool, state);
      m->result = 0;
      break;
    case STAGE_UPDATE:
      // Render uses level_table as it finds it, so settings with LEVEL must pass through
      // STAGE_UPDATE before they are rendered.
      if (state && (FxSettingsOverlay(m->settings)->options & OVERLAY_OPTION_LEVEL))
        OverlayLevelTable(FxSettingsOverlay(m->settings)->level, state->level_table);
      m->result = 0;
      break;
    case STAGE_RENDER:
      m->result = static_cast<std::int16_t>(state ? Render(entry, state, m->pool, m->request, m->flags) : 1);
      break;
    default: m->result = 0; break;
  }
  return 1;
}
