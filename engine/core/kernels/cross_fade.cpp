#include "engine/core/kernels/cross_fade.h"

#include <cstring>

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

void SetAlpha(std::uint8_t* row, std::int32_t pixels) {
  for (std::int32_t x = 0; x < pixels; ++x) {
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    v |= 0xFF000000u;
    std::memcpy(row + 4 * x, &v, 4);
  }
}

// Rows of 32-bit pixels, n a multiple of 16 bytes, every alpha byte 255: the vector members set
// it as they store.
void FadeOpaqueScalar(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                      std::uint16_t weight) {
  FadeScalar(d, a, b, n, weight);
  SetAlpha(d, static_cast<std::int32_t>(n / 4));
}

void FadeOpaqueSse2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint16_t weight) {
  FadeRow<Vec128, true>(d, a, b, 0, n, weight);
}

constexpr FadeFn kFadeOpaque[kSimdLevels] = {FadeOpaqueScalar, FadeOpaqueSse2, fade_rows::FadeOpaqueAvx2};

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

void BgraCrossFadeOpaqueRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::int32_t pixels,
                            std::uint16_t weight) {
  if (pixels <= 0) return;
  // The pixels of whole groups of four take the 8-bit weight, whatever their byte offset; the
  // last one to three pixels of a row take the 16-bit one.
  const std::size_t grouped = 4 * static_cast<std::size_t>(pixels & ~3), all = 4 * static_cast<std::size_t>(pixels);
  kFadeOpaque[SimdLevelActive()](dst, a, b, grouped, weight);
  FadeTail(dst, a, b, grouped, grouped, all, weight);
  SetAlpha(dst + grouped, pixels & 3);
}

void BgraCrossFadeOpaquePixel(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::int32_t x,
                              std::int32_t pixels, std::uint16_t weight) {
  FadeTail(dst, a, b, 0, x < (pixels & ~3) ? 4 : 0, 4, weight);
  SetAlpha(dst, 1);
}

void BgraCopyOpaqueRow(std::uint8_t* dst, const std::uint8_t* a, std::int32_t pixels) {
  if (pixels <= 0) return;
  std::memcpy(dst, a, 4 * static_cast<std::size_t>(pixels));
  SetAlpha(dst, pixels);
}
