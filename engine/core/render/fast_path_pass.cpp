// FastPathRun: a fast path's fused pass, straight from packed 32-bit frames A and B into the
// output frame, in row bands on the band workers.
#include <algorithm>

#include "engine/core/foundation/band_workers.h"
#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/edge_fix.h"
#include "engine/core/kernels/mask_blend.h"
#include "engine/core/render/fast_path.h"

namespace {

bool MaskSuits(const Picture* mask, std::int32_t width, std::int32_t height) {
  return mask && mask->width == width && mask->height == height && mask->planes[PLANE_INDEX_ALPHA];
}

// Row y of the output, w pixels from the input rows ra and rb (the input's own row y, or the
// row its edge fix copies there).
void PassRow(const FastPathPlan& plan, std::uint8_t* o, const std::uint8_t* ra, const std::uint8_t* rb,
             std::int32_t y, std::int32_t w) {
  if (plan.kind == FAST_PATH_MASK_WIPE) {
    // B is laid down and A blended over it.
    BgraBlendOntoOpaqueRow(o, rb, ra, PictureAt(plan.mask, PLANE_INDEX_ALPHA, 0, y), plan.ramp, w);
  } else if (plan.weight == 0 || plan.weight == 65535) {
    BgraCopyOpaqueRow(o, plan.weight == 0 ? ra : rb, w);
  } else {
    BgraCrossFadeOpaqueRow(o, ra, rb, w, plan.weight);
  }
}

// The pixel at (x, y) of the output from the input pixels pa and pb in place of its own: how
// a pixel comes out depends on where in its row it lies.
void PassPixel(const FastPathPlan& plan, std::uint8_t* o, const std::uint8_t* pa, const std::uint8_t* pb,
               std::int32_t x, std::int32_t y, std::int32_t w) {
  if (plan.kind == FAST_PATH_MASK_WIPE)
    BgraBlendOntoOpaquePixel(o, pb, pa, PictureAt(plan.mask, PLANE_INDEX_ALPHA, 0, y), plan.ramp, x, w);
  else if (plan.weight == 0 || plan.weight == 65535)
    BgraCopyOpaqueRow(o, plan.weight == 0 ? pa : pb, 1);
  else
    BgraCrossFadeOpaquePixel(o, pa, pb, x, w, plan.weight);
}

const std::uint8_t* RowOf(const std::uint8_t* first, std::int32_t pitch, std::int32_t y) {
  return first + static_cast<std::ptrdiff_t>(y) * pitch;
}

}  // namespace

int FastPathRun(const FastPathPlan& plan, const FastPathFrames& frames) {
  const std::int32_t w = frames.width, h = frames.height;
  if (plan.kind != FAST_PATH_CROSS_FADE && plan.kind != FAST_PATH_MASK_WIPE) return 0;
  if (plan.kind == FAST_PATH_MASK_WIPE && !MaskSuits(plan.mask, w, h)) return 0;
  // The inputs' edge fix, as EdgeFixPicture does it: the outer rows of the inputs are copies
  // of the rows inside them, and in every row the outer columns take the pixels inside them.
  const std::int32_t m = plan.input_margin;
  const bool left = m > 0 && m < w, right = m > 0 && m <= w - 1;
  const std::int32_t upper = m > 0 && m < h ? m : 0, lower = m > 0 && m <= h - 1 ? h - 1 - m : h - 1;
  BandsFor(h, BandRowsOfWidth(w), [&](std::int32_t begin, std::int32_t end) {
    for (std::int32_t y = begin; y < end; ++y) {
      const std::int32_t from = std::clamp(y, upper, lower);
      std::uint8_t* o = frames.out + static_cast<std::ptrdiff_t>(y) * frames.out_pitch;
      const std::uint8_t* ra = RowOf(frames.a, frames.a_pitch, from);
      const std::uint8_t* rb = RowOf(frames.b, frames.b_pitch, from);
      PassRow(plan, o, ra, rb, y, w);
      if (left)
        for (std::int32_t x = 0; x < m; ++x) PassPixel(plan, o + 4 * x, ra + 4 * m, rb + 4 * m, x, y, w);
      if (right)
        for (std::int32_t x = w - m; x < w; ++x)
          PassPixel(plan, o + 4 * x, ra + 4 * (w - 1 - m), rb + 4 * (w - 1 - m), x, y, w);
    }
  });
  const std::int32_t* f = plan.output_edge_fix;
  EdgeFixRows32(frames.out, frames.out_pitch, w, h, f[0], f[1], f[2], f[3]);
  return 1;
}
