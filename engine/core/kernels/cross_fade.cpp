#include "engine/core/kernels/cross_fade.h"

#include "engine/core/kernels/cross_fade_rows.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using FadeFn = void (*)(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                        std::uint16_t weight);

void FadeScalar(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t weight) {
  FadeTail(d, a, b, 0, n & ~std::size_t(3), n, weight);
}

void FadeSse2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t weight) {
  FadeRow<Vec128>(d, a, b, 0, n, weight);
}

constexpr FadeFn kFade[kSimdLevels] = {FadeScalar, FadeSse2, fade_rows::FadeAvx2};

}  // namespace

void PictureCrossFade(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* b, std::int32_t bx,
                      std::int32_t by, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, std::uint16_t weight, PlaneMask planes) {
  if (!a || !b || !dst || width <= 0 || height <= 0) return;
  const FadeFn fade = kFade[SimdLevelActive()];
  // Whole rows back to back in all three planes, with groups of four that tile each row: the
  // groups of one long row are the same.
  if (width % 4 == 0 && a->width == width && b->width == width && dst->width == width) {
    width *= height;
    height = 1;
  }
  for (int p = 0; p < 4; ++p) {
    if (!PlaneSelected(planes, p, a, b, dst)) continue;
    for (std::int32_t y = 0; y < height; ++y)
      fade(PictureAt(dst, p, dx, dy + y), PictureAt(a, p, ax, ay + y), PictureAt(b, p, bx, by + y),
           static_cast<std::size_t>(width), weight);
  }
}
