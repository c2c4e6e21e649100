// Tiling a picture's top-left tile over another picture, each tile plain, mirrored, flipped
// or turned by half a turn.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// Fills columns x rows tiles of dst from (0, 0) with src's tile_width x tile_height
// rectangle at (0, 0). The low two bits of the tile mode pick the copy: 0 plain, 1 mirrored,
// 2 flipped, 3 half a turn. Along a row the mode is exclusive-ored with column_toggle after
// each tile; each row starts from the previous row's start exclusive-ored with row_toggle.
void PictureTile(const Picture* src, Picture* dst, std::int32_t tile_width, std::int32_t tile_height, PlaneMask mask,
                 std::int32_t columns, std::int32_t rows, std::uint32_t mode, std::uint32_t column_toggle,
                 std::uint32_t row_toggle);
