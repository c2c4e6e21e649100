/*
 * Fills a grid in dst with copies of the top-left tile of src, each oriented by the low two bits
 * of a mode that is toggled by XOR between neighbours.
 */
#include "engine/core/kernels/picture_tile.h"

#include "engine/core/kernels/picture_copy.h"

void PictureTile(const Picture* src, Picture* dst, std::int32_t tile_width, std::int32_t tile_height, PlaneMask mask,
                 std::int32_t columns, std::int32_t rows, std::uint32_t mode, std::uint32_t column_toggle,
                 std::uint32_t row_toggle) {
  std::int32_t y = 0;
  std::uint32_t row_mode = mode;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::int32_t x = 0;
    // Each row restarts from row_mode, so column toggles do not carry over into the next row.
    std::uint32_t tile_mode = row_mode;
    for (std::int32_t c = 0; c < columns; ++c) {
      switch (tile_mode & 3) {
        case 0: {
          const PixelRect rect{x, y, x + tile_width - 1, y + tile_height - 1};
          PictureCopyRect(src, 0, 0, dst, &rect, mask);
          break;
        }
        case 1:
          PictureCopyMirrored(src, 0, 0, dst, x, y, tile_width, tile_height, mask);
          break;
        case 2:
          PictureCopyFlipped(src, 0, 0, dst, x, y, tile_width, tile_height, mask);
          break;
        default:
          PictureCopyRotated180(src, 0, 0, dst, x, y, tile_width, tile_height, mask);
          break;
      }
      x += tile_width;
      // Mode 0 with column_toggle 1 alternates plain and mirrored tiles, so adjoining edges show
      // the same source column.
      tile_mode ^= column_toggle;
    }
    row_mode ^= row_toggle;
    y += tile_height;
  }
}
