// Replacing the outermost rows and columns of a picture by copies of the ones inside them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/picture.h"

// Within the working area (the Picture, or its intersection with clip, inclusive), for each
// selected plane present: the top rows become copies of the first row below them, the
// bottom rows of the last row above them (whole rows), then in every row of the Picture the
// left columns take the value of the first column right of them and the right columns of
// the last column left of them. A count that leaves no row or column to copy from is skipped.
void EdgeFixPicture(Picture* pic, PlaneMask planes, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom, const PixelRect* clip);
// The same over rows of 32-bit pixels, top-down at the pitch, with the whole frame as the
// working area: all four bytes of a pixel are copied together.
void EdgeFixRows32(std::uint8_t* first_row, std::ptrdiff_t pitch, std::int32_t width, std::int32_t height,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
