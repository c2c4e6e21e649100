// Grey from colour.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// dst plane 0 = (2 red + 5 green + blue) >> 3 over the rectangle.
void PictureLuminance(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                      std::int32_t dy, std::int32_t width, std::int32_t height);
