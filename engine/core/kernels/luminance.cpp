/*
 * Writes a weighted grey of the three colour planes into the destination's alpha plane, row by
 * row, and does nothing when a needed plane is absent.
 */
#include "engine/core/kernels/luminance.h"

void PictureLuminance(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                      std::int32_t dy, std::int32_t width, std::int32_t height) {
  if (!src || !dst || !src->planes[PLANE_INDEX_RED] || !src->planes[PLANE_INDEX_GREEN] ||
      !src->planes[PLANE_INDEX_BLUE] || !dst->planes[PLANE_INDEX_ALPHA] || width <= 0 || height <= 0)
    return;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* r = PictureAt(src, PLANE_INDEX_RED, sx, sy + y);
    const std::uint8_t* g = PictureAt(src, PLANE_INDEX_GREEN, sx, sy + y);
    const std::uint8_t* b = PictureAt(src, PLANE_INDEX_BLUE, sx, sy + y);
    std::uint8_t* d = PictureAt(dst, PLANE_INDEX_ALPHA, dx, dy + y);
    // The weights add up to 8, so white gives 2040 >> 3 = 255 and no clamp is needed. The shift
    // rounds down: 200, 100, 40 gives 940 >> 3 = 117.
    for (std::int32_t x = 0; x < width; ++x)
      d[x] = static_cast<std::uint8_t>((2 * r[x] + 5 * g[x] + b[x]) >> 3);
  }
}
