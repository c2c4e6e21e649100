// Filling the four border bands of a rectangle.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// For each selected plane present, with its byte of colour: the top band (top rows from the
// rectangle's first row), the bottom band (bottom rows ending at its last row), the left band
// (left columns over all its rows), the right band (right columns ending at its last column),
// in this order. A band never reaches beyond the rectangle.
void PictureBorderShade(Picture* pic, std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom, std::uint32_t colour, std::int32_t width,
                        std::int32_t height, PlaneMask planes);
