// The diffusor stage: prepares the base picture and the cross-fade over FADE_TIME, lets the
// mixer draw into a picture of its own and composites that over the base, optionally through
// a trail of earlier frames that decays by SOFT, drifts by a random shake and shrinks and
// turns by the borders and ROTATION.
#include "engine/core/render/stage_diffusor.h"

#include <algorithm>
#include <utility>

#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/mask_blend.h"
#include "engine/core/kernels/mask_mix.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/scale.h"
#include "engine/core/programs/quad_map_kernels.h"
#include "engine/core/render/point_transform.h"
#include "engine/core/render/stage_common.h"

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::uint16_t kFadeOff = 65520;  // FADE_TIME bounds from here on mean no cross-fade
constexpr std::uint16_t kHalf = 0x8000;
constexpr std::uint16_t kMostPreframes = 100;
// The shake maps the picture 4 to 5 pixels in from every edge; smaller pictures keep still.
constexpr std::int32_t kShakeInset = 5;

// Pass flags.
constexpr std::uint32_t PASS_SHAKE = 1;
constexpr std::uint32_t PASS_CROSS_FADE = 2;
constexpr std::uint32_t PASS_SHRINK = 4;
constexpr std::uint32_t PASS_TRAIL = 8;
constexpr std::uint32_t PASS_DECAY = 0x10;

// All three pictures have the output's size and all planes. p1 is shared: it holds the cross-fade
// while the mixer reads it and is free for the shake once StageCallNext has returned.
// ShrinkAndTurn swaps the pointers p1 and p2.
struct DiffusorState {
  Picture* p0;  // the mixer draws here
  Picture* p1;  // work: cross-fade, shake
  Picture* p2;  // the trail
  FixedRect clip;
  std::int32_t soft_built;  // the SOFT the decay table is for; -1 none
  std::uint8_t decay[256];
};

thread_local std::uint32_t t_random = 0;

// To 16.16 fixed point; v has to lie within -32768..32767 to fit.
std::int32_t Fix(std::int32_t v) { return v * kOne; }

std::uint32_t PassFlags(const FxDiffusor* d, bool shake_allowed) {
  std::uint32_t g = 0;
  if (d->random) g |= PASS_SHAKE;
  if (d->soft) g |= PASS_DECAY;
  const bool moves = d->borleft || d->borright || d->bortop || d->borbottom || d->rotation;
  g |= moves ? PASS_SHRINK | PASS_TRAIL : PASS_TRAIL;
  if (DiffusorFades(d)) g |= PASS_CROSS_FADE;
  // Decided while PASS_SHAKE is still set, so the last frame, which does not shake, keeps its
  // trail, and the answer to STAGE_RUN holds for every frame.
  if (!(g & (PASS_SHAKE | PASS_SHRINK | PASS_DECAY))) g &= ~PASS_TRAIL;
  if (!shake_allowed) g &= ~PASS_SHAKE;
  return g;
}

// A grey view that borrows the alpha plane: it owns nothing, must not be freed and is valid only
// as long as the planes of p.
Picture AlphaOf(const Picture* p) {
  Picture view{};
  view.width = p->width;
  view.height = p->height;
  view.kind = PICTURE_GREY;
  view.planes[PLANE_INDEX_ALPHA] = p->planes[PLANE_INDEX_ALPHA];
  return view;
}

void Shake(DiffusorState* st, const FxDiffusor* d, std::int32_t w, std::int32_t h) {
  const std::int32_t r = static_cast<std::int32_t>(DiffusorRandomNext());
  // Bits 0 to 9 of r shift the source rectangle sideways, bits 10 to 19 up or down, each by
  // -511..512 times the strength. Frame 0 (seed 1) draws 1103527590, which gives dx -166 and dy 97
  // times the strength; a random of 12800 makes that about -0.25 and 0.15 pixels.
  const std::int32_t strength = d->random / 128;
  const std::int32_t dy = (512 - ((r >> 10) & 1023)) * strength;
  const std::int32_t dx = (512 - (r & 1023)) * strength;
  // Both rectangles span w - 9 by h - 9, so the picture is moved, not scaled. For a random up to
  // 65535 the shift is at most 511 x 512 = 261632, just under 4 pixels, which keeps the source
  // inside the picture.
  const FixedRect from{Fix(4) + dx, Fix(4) + dy, Fix(w - 5) + dx, Fix(h - 5) + dy};
  const FixedRect to{Fix(5), Fix(5), Fix(w - 4), Fix(h - 4)};
  PictureScaleKeyed(st->p0, &from, st->p1, &to, &st->clip);
  PictureBlendOnto(st->p1, st->p1, kShakeInset, kShakeInset, kShakeInset, kShakeInset, st->p2, kShakeInset,
                   kShakeInset, w - 2 * kShakeInset, h - 2 * kShakeInset, PLANES_ALL);
}

void ShrinkAndTurn(DiffusorState* st, const FxDiffusor* d, std::int32_t w, std::int32_t h) {
  // The mapping reads one picture and writes another, so the trail so far becomes the source p1
  // and the work picture becomes the new trail p2.
  std::swap(st->p1, st->p2);
  // A border of 16384 cuts off 65536, which is one pixel.
  const std::int32_t x0 = d->borleft * 4, y0 = d->bortop * 4;
  const std::int32_t x1 = Fix(w - 1) - d->borright * 4, y1 = Fix(h - 1) - d->borbottom * 4;
  const QuadCorners from{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  // In 64 bits and saturated: the far corners of the largest outputs turned far leave the
  // 16.16 range.
  const std::int64_t t = std::int64_t(d->rotation) * 32;
  const std::int64_t fw = std::int64_t(w) * kOne, fh = std::int64_t(h) * kOne;
  const auto at = [](std::int64_t x, std::int64_t y) { return QuadPoint{FixedSaturate(x), FixedSaturate(y)}; };
  // For a rotation of 2048, t is one pixel: the corners (1, 1), (w, 1), (w, h), (1, h) go to (0,
  // 2), (w - 1, 0), (w + 1, h - 1), (2, h + 1).
  const QuadCorners to{{at(kOne - t, kOne + t), at(fw - t, kOne - t), at(fw + t, fh - t), at(kOne + t, fh + t)}};
  QuadMapColourAlpha(st->p1, &from, st->p2, &to, &st->clip);
}

int Pass(StageEntry* entry, DiffusorState* st, RenderRequest* r, std::uint32_t flags, std::int64_t b) {
  const FxDiffusor* d = FxSettingsDiffusor(r->settings);
  const FxMixer* m = FxSettingsMixer(r->settings);
  Picture* out = r->output;
  const std::int32_t w = out->width, h = out->height;

  RenderRequest q = *r;
  // Pre-frames and frames before frame_count may shake; frame_count itself, the last frame, stands
  // still.
  std::uint32_t g = PassFlags(d, b < 0 || b < std::int64_t(r->frame_count));
  DiffusorRandomSeed(static_cast<std::uint32_t>(b + 1));
  st->clip = {0, 0, Fix(w - 2), Fix(h - 2)};

  // For these modes the roles swap: B is the base, and the later stages get A as picture_b, the
  // picture the mixer draws.
  if (m->mode <= MODE_TEXTURE) {
    g &= ~PASS_CROSS_FADE;
    std::swap(q.picture_a, q.picture_b);
  } else if (m->mode == MODE_AMCOLOR || m->mode == MODE_AMTEXTURE) {
    g |= PASS_CROSS_FADE;
  }
  const Picture* base = q.picture_a;

  if (g & PASS_CROSS_FADE) {
    const FxWindow* fade = &d->fade_time;
    const std::uint16_t ramp = DiffusorFadeRamp(fade, r->frame_index, r->frame_count);
    q.picture_b = st->p1;
    // The mixer limits its alpha to that of picture_b, so 255 lets the mask through unchanged. An
    // earlier shake or swap may have left other values in this plane.
    PictureFillPlanes(st->p1, PLANE_ALPHA, 255);
    // With both bounds at 0x8000 the alpha of B, not the time, decides where B covers A.
    if (fade->start_time == kHalf && fade->end_time == kHalf && HasAlpha(r->picture_b)) {
      PictureCopyPlanes(r->picture_a, 0, 0, st->p1, 0, 0, w, h, PLANES_COLOUR);
      PictureBlendOnto(r->picture_b, r->picture_b, 0, 0, 0, 0, st->p1, 0, 0, w, h, PLANES_COLOUR);
    } else if (ramp != 0 && ramp != 65535) {
      PictureCrossFade(r->picture_a, 0, 0, r->picture_b, 0, 0, st->p1, 0, 0, w, h, ramp, PLANES_COLOUR);
    } else {
      PictureCopyPlanes(ramp == 65535 ? r->picture_b : r->picture_a, 0, 0, st->p1, 0, 0, w, h, PLANES_COLOUR);
    }
    if (m->mode == MODE_AMCOLOR || m->mode == MODE_AMTEXTURE) base = st->p1;
    // The cross-fade is already the finished frame, so the later stages are not called.
    if (m->mode == MODE_FADE) {
      PictureCopyPlanes(st->p1, 0, 0, out, 0, 0, w, h, PLANES_ALL);
      return 0;
    }
  }

  // The base goes into the output now while the mixer draws into p0, so the mixer's picture can
  // still pass through the trail before it is laid over the base.
  PictureCopyPlanes(base, 0, 0, out, 0, 0, w, h, PLANES_COLOUR);
  q.output = st->p0;
  const int result = StageCallNext(entry, &q, flags & ~RENDER_CALLER);
  if (result != 0) return result;

  // Shake, decay and shrink work on the trail before the unshaken p0 is blended into it, so the
  // newest picture is neither faded nor moved in its own pass.
  if ((g & PASS_SHAKE) && w > 2 * kShakeInset && h > 2 * kShakeInset) Shake(st, d, w, h);
  if (g & PASS_DECAY)
    PictureMapLut(st->p2, 0, 0, st->p2, 0, 0, w, h, PLANE_ALPHA, nullptr, nullptr, nullptr, st->decay);
  else if (g & PASS_TRAIL)
    PictureFillPlanes(st->p2, PLANE_ALPHA, 0);
  if (g & PASS_SHRINK) ShrinkAndTurn(st, d, w, h);

  const Picture* top = st->p0;
  if (g & PASS_TRAIL) {
    const Picture mask = AlphaOf(st->p0);
    PictureBlendMasked(st->p0, &mask, 0, 0, 0, 0, st->p2, 0, 0, w, h, PLANES_ALL);
    top = st->p2;
  }
  const Picture top_alpha = AlphaOf(top);
  PictureBlendOnto(top, &top_alpha, 0, 0, 0, 0, out, 0, 0, w, h, PLANES_COLOUR);
  return 0;
}

int Render(StageEntry* entry, DiffusorState* st, RenderRequest* r, std::uint32_t flags) {
  const FxDiffusor* d = FxSettingsDiffusor(r->settings);
  const Picture* out = r->output;
  const std::int32_t w = out->width, h = out->height;
  if (!PictureSized(st->p0, w, h)) return 1;
  for (const Picture* p : {r->picture_a, r->picture_b})
    if (!PictureSized(p, w, h) || !HasColour(p)) return 1;

  // soft_built starts at -1, which no SOFT equals, so the first frame builds the table; later
  // frames do so only when SOFT has changed.
  if (d->soft != st->soft_built) {
    DiffusorDecayTable(d->soft, st->decay);
    st->soft_built = d->soft;
  }
  int result = 0;
  // At frame 0 with a SOFT and 3 preframes, b runs -3, -2, -1, 0: four passes that all draw frame
  // 0 and differ only in the shake, which fills the trail. Other frames take one pass.
  for (std::int64_t b = DiffusorFirstPass(r->frame_index, d->soft, d->preframes);
       b <= std::int64_t(r->frame_index) && result == 0; ++b)
    result = Pass(entry, st, r, flags, b);
  return result;
}

void FreePictures(Pool* pool, DiffusorState* st) {
  for (Picture* p : {st->p0, st->p1, st->p2})
    if (p) PictureFree(pool, p);
  st->p0 = st->p1 = st->p2 = nullptr;
}

DiffusorState* Setup(Pool* pool, const StageSize* size) {
  auto* st = StageStateNew<DiffusorState>(pool);
  if (!st) return nullptr;
  const auto w = static_cast<std::int32_t>(size->width), h = static_cast<std::int32_t>(size->height);
  st->p0 = PictureNew(pool, w, h, PLANES_ALL | PLANES_CLEAR);
  st->p1 = PictureNew(pool, w, h, PLANES_ALL | PLANES_CLEAR);
  st->p2 = PictureNew(pool, w, h, PLANES_ALL | PLANES_CLEAR);
  st->soft_built = -1;
  if (!st->p0 || !st->p1 || !st->p2) {
    FreePictures(pool, st);
    StageStateFree(pool, st);
    return nullptr;
  }
  return st;
}

}  // namespace

void DiffusorDecayTable(std::uint16_t soft, std::uint8_t* table) {
  const std::uint32_t k = soft >> 10, d = k + 1;
  std::uint32_t carry = 0;
  table[0] = 0;
  for (std::uint32_t i = 1; i < 256; ++i) {
    // For a SOFT of 3072, k is 3 and d is 4: entries 1 to 4 become 0, 1, 2, 3. The cap i - 1 makes
    // every alpha above 0 fall with each pass, so a trail ends even where the carried quotient
    // comes back to i, as it does for 2. A SOFT below 1024 gives all zeros.
    const std::uint32_t s = carry + k * i;
    carry = s % d;
    table[i] = static_cast<std::uint8_t>(std::min(s / d, i - 1));
  }
}

std::int64_t DiffusorFirstPass(std::uint32_t index, std::uint16_t soft, std::uint16_t preframes) {
  if (index != 0 || soft == 0) return index;
  return -std::int64_t(std::min(preframes, kMostPreframes));
}

bool DiffusorFades(const FxDiffusor* d) {
  return d->fade_time.start_time < kFadeOff || d->fade_time.end_time < kFadeOff;
}

std::uint16_t DiffusorFadeRamp(const FxWindow* fade, std::uint32_t index, std::uint32_t count) {
  // For a window of 0 to 0 that is not reversed, WindowRamp gives 65535 at every frame, which
  // would show B throughout.
  return fade->start_time == 0 && fade->end_time == 0 ? 0 : WindowRamp(fade, index, count);
}

void DiffusorRandomSeed(std::uint32_t seed) { t_random = seed; }

std::uint32_t DiffusorRandomNext() {
  // Unsigned overflow wraps, as the generator needs. The state keeps bit 31; only the returned
  // value loses it.
  t_random = t_random * 1103515245u + 12345u;
  return t_random & 0x7FFFFFFFu;
}

int StageDiffusor(StageEntry* entry, StageMessage* m) {
  auto* st = static_cast<DiffusorState*>(m->state);
  switch (m->code) {
    case STAGE_SETUP:
      st = Setup(m->pool, m->size);
      m->state = st;
      m->result = st ? 0 : 1;
      break;
    case STAGE_RELEASE:
      if (st) FreePictures(m->pool, st);
      StageStateFree(m->pool, st);
      m->result = 0;
      break;
    case STAGE_RESET:
      // A new sequence starts without a trail.
      if (st && st->p2) PictureFillPlanes(st->p2, PLANES_ALL, 0);
      m->result = 0;
      break;
    case STAGE_RUN:
      // The trail, and the work picture that takes its place when it shrinks and turns, carry
      // a run; without a trail nothing is kept from one frame to the next.
      if (st && (PassFlags(FxSettingsDiffusor(m->settings), true) & PASS_TRAIL)) {
        // ShrinkAndTurn swaps the two pointers, so after a render that shrinks or turns the list
        // has to be asked for again.
        for (Picture* p : {st->p1, st->p2})
          if (m->run->count < kStageRunPictures) m->run->pictures[m->run->count++] = p;
      }
      m->result = 0;
      break;
    case STAGE_RENDER: m->result = static_cast<std::int16_t>(st ? Render(entry, st, m->request, m->flags) : 1); break;
    default: m->result = 0; break;
  }
  return 1;
}
