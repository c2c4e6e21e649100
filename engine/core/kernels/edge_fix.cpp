#include "engine/core/kernels/edge_fix.h"

#include <algorithm>
#include <cstring>

void EdgeFixPicture(Picture* pic, PlaneMask planes, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom, const PixelRect* clip) {
  if (!pic) return;
  const std::int32_t w = pic->width, h = pic->height;
  std::int32_t first = 0, upper = 0, last = w - 1, lower = h - 1;
  if (clip) {
    first = std::max(clip->left, 0);
    upper = std::max(clip->top, 0);
    last = std::min(clip->right, w - 1);
    lower = std::min(clip->bottom, h - 1);
  }
  const auto row_bytes = static_cast<std::size_t>(w);
  for (int p = 0; p < 4; ++p) {
    if (!PlaneSelected(planes, p, pic)) continue;
    if (top > 0 && upper + top < h) {
      const std::uint8_t* from = PictureAt(pic, p, 0, upper + top);
      for (std::int32_t y = upper; y < upper + top; ++y) std::memcpy(PictureAt(pic, p, 0, y), from, row_bytes);
    }
    if (bottom > 0 && bottom <= lower) {
      const std::uint8_t* from = PictureAt(pic, p, 0, lower - bottom);
      for (std::int32_t y = lower - bottom + 1; y <= lower; ++y) std::memcpy(PictureAt(pic, p, 0, y), from, row_bytes);
    }
    if (left > 0 && first + left < w) {
      for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = PictureAt(pic, p, 0, y);
        std::memset(row + first, row[first + left], static_cast<std::size_t>(left));
      }
    }
    if (right > 0 && right <= last) {
      for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = PictureAt(pic, p, 0, y);
        std::memset(row + last - right + 1, row[last - right], static_cast<std::size_t>(right));
      }
    }
  }
}
