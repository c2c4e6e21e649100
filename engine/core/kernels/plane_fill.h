// Filling and inverting planes. Absent planes are skipped.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// Every selected plane, all width x height bytes, set to value.
void PictureFillPlanes(Picture* pic, PlaneMask planes, std::uint8_t value);
// The rectangle of each selected plane set to its byte of colour (byte i for plane i).
void PictureFillRect(Picture* pic, PlaneMask planes, std::uint32_t colour, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height);
// dst = 255 - src for each selected plane present in both; src and dst may be the same.
void PictureInvertPlanes(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                         std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes);
