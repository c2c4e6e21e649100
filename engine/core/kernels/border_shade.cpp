/*
 * Clamps four band widths to the rectangle and turns them into four overlapping fills of one
 * colour. The bands cross at the corners, where the same colour is written twice, so the result
 * does not depend on the fill order.
 */
#include "engine/core/kernels/border_shade.h"

#include <algorithm>

#include "engine/core/kernels/plane_fill.h"

void PictureBorderShade(Picture* pic, std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom, std::uint32_t colour, std::int32_t width,
                        std::int32_t height, PlaneMask planes) {
  // A negative size must leave here, because std::clamp needs its lower bound 0 not to exceed
  // width or height.
  if (!pic || width < 0 || height < 0) return;
  // Band widths come from effect settings; one wider than the rectangle fills all of it.
  left = std::clamp(left, 0, width);
  right = std::clamp(right, 0, width);
  top = std::clamp(top, 0, height);
  bottom = std::clamp(bottom, 0, height);
  const PlaneMask selected = planes & PLANES_ALL;
  if (width > 0) {
    PictureFillRect(pic, selected, colour, x, y, width, top);
    // With y = 10, height = 20 and bottom = 5 the band starts at row 25 and ends at row 29.
    PictureFillRect(pic, selected, colour, x, y + height - bottom, width, bottom);
  }
  PictureFillRect(pic, selected, colour, x, y, left, height);
  PictureFillRect(pic, selected, colour, x + width - right, y, right, height);
}
