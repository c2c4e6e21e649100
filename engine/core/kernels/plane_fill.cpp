/*
 * Sets or complements bytes in the planes that the caller's mask selects and the picture has. Both
 * fills go through FillPlane, which steps by the picture's width because that is a plane's row
 * stride, while the inversion walks two pictures row by row. Nothing here clips, so rectangles
 * must already lie inside their pictures.
 */
#include "engine/core/kernels/plane_fill.h"

#include <cstring>

namespace {

void FillPlane(std::uint8_t* p, std::int32_t stride, std::int32_t width, std::int32_t height, std::uint8_t value) {
  if (width <= 0 || height <= 0) return;
  if (stride == width) {
    std::memset(p, value, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return;
  }
  for (std::int32_t y = 0; y < height; ++y) std::memset(p + static_cast<std::ptrdiff_t>(y) * stride, value, static_cast<std::size_t>(width));
}

}  // namespace

void PictureFillPlanes(Picture* pic, PlaneMask planes, std::uint8_t value) {
  if (!pic) return;
  for (int p = 0; p < 4; ++p)
    if (PlaneSelected(planes, p, pic)) FillPlane(pic->planes[p], pic->width, pic->width, pic->height, value);
}

// A colour of 0x40302010 puts 0x10 in plane 0, 0x20 in plane 1, 0x30 in plane 2 and 0x40 in plane
// 3.
void PictureFillRect(Picture* pic, PlaneMask planes, std::uint32_t colour, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height) {
  if (!pic) return;
  for (int p = 0; p < 4; ++p)
    if (PlaneSelected(planes, p, pic))
      FillPlane(PictureAt(pic, p, x, y), pic->width, width, height, static_cast<std::uint8_t>(colour >> (8 * p)));
}

void PictureInvertPlanes(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                         std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  for (int p = 0; p < 4; ++p) {
    if (!PlaneSelected(planes, p, src, dst)) continue;
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* s = PictureAt(src, p, sx, sy + y);
      std::uint8_t* d = PictureAt(dst, p, dx, dy + y);
      // The cast keeps the low eight bits of the promoted complement, so 10 becomes 245.
      for (std::int32_t x = 0; x < width; ++x) d[x] = static_cast<std::uint8_t>(~s[x]);
    }
  }
}
