// Fading one picture into another by a 16-bit weight.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// For each selected plane present in a, b and dst: dst = a faded toward b. The first
// (width rounded down to 4) pixels of each row take (a (255 - w8) + b w8 + 128) >> 8 with
// w8 = weight >> 8; the rest take a + (((b - a) x weight) >> 16).
void PictureCrossFade(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* b, std::int32_t bx,
                      std::int32_t by, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, std::uint16_t weight, PlaneMask planes);
