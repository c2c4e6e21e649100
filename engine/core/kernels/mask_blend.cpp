#include "engine/core/kernels/mask_blend.h"

#include "engine/core/kernels/mask_blend_rows.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using OntoFn = void (*)(const BlendRows& rows, const std::uint8_t* m, std::size_t n);
using AlphaAwareFn = void (*)(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n);

void OntoScalar(const BlendRows& rows, const std::uint8_t* m, std::size_t n) { OntoTail(rows, m, 0, n & ~std::size_t(3), n); }

void AlphaAwareScalar(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  AlphaAwareTail(rows, m, alpha, 0, n);
}

void OntoSse2(const BlendRows& rows, const std::uint8_t* m, std::size_t n) { OntoRow<Vec128>(rows, m, 0, n); }
void AlphaAwareSse2(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  AlphaAwareRow<Vec128>(rows, m, alpha, n);
}

constexpr OntoFn kOnto[kSimdLevels] = {OntoScalar, OntoSse2, blend_rows::OntoAvx2};
constexpr AlphaAwareFn kAlphaAware[kSimdLevels] = {AlphaAwareScalar, AlphaAwareSse2, blend_rows::AlphaAwareAvx2};

// The colour planes selected by bits 1-3 and present in both Pictures.
int ColourPlanes(PlaneMask planes, const Picture* src, const Picture* dst, int* index) {
  int count = 0;
  for (int i = PLANE_INDEX_RED; i <= PLANE_INDEX_BLUE; ++i)
    if (PlaneSelected(planes, i, src, dst)) index[count++] = i;
  return count;
}

void Blend(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx, std::int32_t my,
           Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes,
           bool alpha_aware) {
  if (!src || !mask || !dst || !mask->planes[PLANE_INDEX_ALPHA] || width <= 0 || height <= 0) return;
  int index[3];
  BlendRows rows{};
  rows.count = ColourPlanes(planes, src, dst, index);
  const int level = SimdLevelActive();
  // Whole rows back to back in all three planes, with groups of four that tile each row: the
  // groups of one long row are the same.
  const bool groups_tile = alpha_aware || width % 4 == 0;
  if (groups_tile && src->width == width && mask->width == width && dst->width == width) {
    width *= height;
    height = 1;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    for (int p = 0; p < rows.count; ++p) {
      rows.dst[p] = PictureAt(dst, index[p], dx, dy + y);
      rows.src[p] = PictureAt(src, index[p], sx, sy + y);
    }
    const std::uint8_t* m = PictureAt(mask, PLANE_INDEX_ALPHA, mx, my + y);
    if (alpha_aware)
      kAlphaAware[level](rows, m, PictureAt(dst, PLANE_INDEX_ALPHA, dx, dy + y), static_cast<std::size_t>(width));
    else if (rows.count > 0)
      kOnto[level](rows, m, static_cast<std::size_t>(width));
  }
}

}  // namespace

void PictureBlendOnto(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, PlaneMask planes) {
  Blend(src, mask, sx, sy, mx, my, dst, dx, dy, width, height, planes, false);
}

void PictureBlendMasked(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                        std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                        std::int32_t height, std::uint32_t flags) {
  const bool alpha_aware = (flags & 1) && dst && dst->planes[PLANE_INDEX_ALPHA];
  Blend(src, mask, sx, sy, mx, my, dst, dx, dy, width, height, flags, alpha_aware);
}
