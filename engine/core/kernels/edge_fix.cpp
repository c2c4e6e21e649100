/*
 * Overwrites border rows and columns with the nearest row or column inside them, using one
 * template for byte planes and 32-bit pixels. Both entry points reduce their input to a base, a
 * pitch and an inclusive area; the rows are then replaced before the columns.
 */
#include "engine/core/kernels/edge_fix.h"

#include <algorithm>
#include <cstring>

namespace {

// The working area's rows and columns, inclusive.
struct Area {
  std::int32_t first, upper, last, lower;
};

// Fills n pixels from the one at from.
template <int Bytes>
void FillPixels(std::uint8_t* to, const std::uint8_t* from, std::int32_t n) {
  if constexpr (Bytes == 1) {
    std::memset(to, *from, static_cast<std::size_t>(n));
  } else {
    // The pixel is held in a local copy and moved with memcpy, so the byte pointers need no
    // alignment.
    std::uint8_t pixel[Bytes];
    std::memcpy(pixel, from, Bytes);
    for (std::int32_t i = 0; i < n; ++i) std::memcpy(to + Bytes * i, pixel, Bytes);
  }
}

// One plane of pixels of Bytes bytes each, width x height at the pitch.
template <int Bytes>
void FixPlane(std::uint8_t* base, std::ptrdiff_t pitch, std::int32_t w, std::int32_t h, const Area& a,
              std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  auto row = [&](std::int32_t y) { return base + y * pitch; };
  const auto row_bytes = static_cast<std::size_t>(w) * Bytes;
  // The source row must exist in the plane: with upper = 0 and top = 3, row 3 is copied to rows 0
  // to 2, which needs h of at least 4.
  if (top > 0 && a.upper + top < h) {
    const std::uint8_t* from = row(a.upper + top);
    for (std::int32_t y = a.upper; y < a.upper + top; ++y) std::memcpy(row(y), from, row_bytes);
  }
  // With lower = 9 and bottom = 2, row 7 is copied to rows 8 and 9; bottom = 9 still has row 0 to
  // copy from, bottom = 10 has none.
  if (bottom > 0 && bottom <= a.lower) {
    const std::uint8_t* from = row(a.lower - bottom);
    for (std::int32_t y = a.lower - bottom + 1; y <= a.lower; ++y) std::memcpy(row(y), from, row_bytes);
  }
  // This runs over rows already replaced above, so with left = top = 2 and no other bands the
  // corner pixel ends up as the one at column 2, row 2.
  if (left > 0 && a.first + left < w) {
    for (std::int32_t y = 0; y < h; ++y) FillPixels<Bytes>(row(y) + Bytes * a.first, row(y) + Bytes * (a.first + left), left);
  }
  if (right > 0 && right <= a.last) {
    for (std::int32_t y = 0; y < h; ++y)
      FillPixels<Bytes>(row(y) + Bytes * (a.last - right + 1), row(y) + Bytes * (a.last - right), right);
  }
}

}  // namespace

void EdgeFixPicture(Picture* pic, PlaneMask planes, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom, const PixelRect* clip) {
  if (!pic) return;
  const std::int32_t w = pic->width, h = pic->height;
  Area a{0, 0, w - 1, h - 1};
  if (clip) {
    // Clip edges are inclusive: a clip from -5 to 200 on a picture 100 wide gives columns 0 to 99.
    a.first = std::max(clip->left, 0);
    a.upper = std::max(clip->top, 0);
    a.last = std::min(clip->right, w - 1);
    a.lower = std::min(clip->bottom, h - 1);
  }
  for (int p = 0; p < 4; ++p) {
    if (!PlaneSelected(planes, p, pic)) continue;
    FixPlane<1>(PictureAt(pic, p, 0, 0), w, w, h, a, left, top, right, bottom);
  }
}

void EdgeFixRows32(std::uint8_t* first_row, std::ptrdiff_t pitch, std::int32_t width, std::int32_t height,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (!first_row || width <= 0 || height <= 0) return;
  FixPlane<4>(first_row, pitch, width, height, {0, 0, width - 1, height - 1}, left, top, right, bottom);
}
