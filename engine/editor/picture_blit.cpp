/*
 * Converts the separate planes of a Picture into 24-bit rows and draws them on a device context in
 * horizontal bands, so one fixed buffer serves pictures of differing heights. PictureBlitBands
 * clips the area, works out how many rows fit the buffer, then for each band has ConvertRow fill
 * the rows and GDI draw them. PictureBlit sends a whole picture down the same path without a clip.
 */
#include "engine/editor/picture_blit.h"

#include <algorithm>

#include "engine/core/foundation/sys_heap.h"

namespace {

// Writes width * 3 bytes in the blue, green, red order of a 24-bit DIB. The colour bit wins when
// both bits are set. Padding after the row stays unwritten, which does not show because only the
// area's width is drawn.
void ConvertRow(const Picture* p, std::int32_t x, std::int32_t y, std::int32_t width, std::uint32_t mode,
                std::uint8_t* out) {
  if (mode & BLIT_COLOUR) {
    const std::uint8_t* r = PictureAt(p, PLANE_INDEX_RED, x, y);
    const std::uint8_t* g = PictureAt(p, PLANE_INDEX_GREEN, x, y);
    const std::uint8_t* b = PictureAt(p, PLANE_INDEX_BLUE, x, y);
    for (std::int32_t i = 0; i < width; ++i, out += 3) {
      out[0] = b[i];
      out[1] = g[i];
      out[2] = r[i];
    }
  } else if (mode & BLIT_GREY) {
    const std::uint8_t* a = PictureAt(p, PLANE_INDEX_ALPHA, x, y);
    for (std::int32_t i = 0; i < width; ++i, out += 3) out[0] = out[1] = out[2] = a[i];
  } else {
    const std::uint8_t* r = PictureAt(p, PLANE_INDEX_RED, x, y);
    const std::uint8_t* g = PictureAt(p, PLANE_INDEX_GREEN, x, y);
    const std::uint8_t* b = PictureAt(p, PLANE_INDEX_BLUE, x, y);
    for (std::int32_t i = 0; i < width; ++i, out += 3)
      out[0] = out[1] = out[2] = static_cast<std::uint8_t>((r[i] + g[i] + b[i]) / 3);
  }
}

}  // namespace

void PictureBlitBands(HDC dc, const Picture* picture, BlitArea area, const PixelRect* clip, std::uint32_t mode) {
  if (!picture || picture->kind == 0 || picture->kind > PICTURE_PLANES) return;
  // A grey picture is read from plane 0 whatever the caller asked for, so ConvertRow never reaches
  // for its colour planes.
  if (picture->kind == PICTURE_GREY) mode = (mode & ~BLIT_COLOUR) | BLIT_GREY;
  if (clip) {
    // The right and bottom edges come from the area as it was given, before the left and top
    // edges move.
    const std::int32_t right = std::min(area.dest_x + area.width - 1, clip->right);
    const std::int32_t bottom = std::min(area.dest_y + area.height - 1, clip->bottom);
    if (area.dest_x < clip->left) {
      area.source_x += clip->left - area.dest_x;
      area.dest_x = clip->left;
    }
    if (area.dest_y < clip->top) {
      area.source_y += clip->top - area.dest_y;
      area.dest_y = clip->top;
    }
    // Both edges are inclusive, hence the + 1. With dest_x 10, width 20 and a clip of 15 to 24,
    // right is 24, source_x grows by 5, dest_x becomes 15 and the width 10. A clip that misses the
    // area gives a width or height of 0 or less, caught below.
    area.width = right - area.dest_x + 1;
    area.height = bottom - area.dest_y + 1;
  }
  // Never read outside the picture.
  if (area.source_x < 0 || area.source_y < 0) return;
  area.width = std::min(area.width, picture->width - area.source_x);
  area.height = std::min(area.height, picture->height - area.source_y);
  if (area.width <= 0 || area.height <= 0) return;
  // DIB rows must fill whole 4-byte units, and a multiple of four pixels at 3 bytes each does. A
  // width of 5 becomes 8 pixels or 24 bytes, so 666 rows fit a band.
  const std::int32_t row_pixels = (area.width + 3) & ~3;
  const std::int32_t rows_per_band = kBlitBufferBytes / (row_pixels * 3);
  if (rows_per_band == 0) return;
  auto* buffer = static_cast<std::uint8_t*>(SysAllocSized(kBlitBufferBytes, 0));
  if (!buffer) return;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = row_pixels;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const std::int32_t row_bytes = row_pixels * 3;
  std::int32_t source_y = area.source_y;
  std::int32_t dest_y = area.dest_y;
  for (std::int32_t left = area.height; left > 0;) {
    const std::int32_t n = std::min(rows_per_band, left);
    // A bottom-up bitmap: the band's first row is the buffer's last.
    for (std::int32_t i = 0; i < n; ++i)
      ConvertRow(picture, area.source_x, source_y + i, area.width, mode, buffer + (n - 1 - i) * row_bytes);
    // A positive height marks the rows as bottom-up. It is set per band because the last one may
    // be shorter.
    info.bmiHeader.biHeight = n;
    SetDIBitsToDevice(dc, area.dest_x, dest_y, static_cast<DWORD>(area.width), static_cast<DWORD>(n), 0, 0, 0,
                      static_cast<UINT>(n), buffer, &info, DIB_RGB_COLORS);
    source_y += n;
    dest_y += n;
    left -= n;
  }
  SysFreeSized(buffer, kBlitBufferBytes);
}

void PictureBlit(HDC dc, const Picture* picture, std::int32_t x, std::int32_t y, std::uint32_t mode) {
  if (!picture) return;
  PictureBlitBands(dc, picture, {0, 0, x, y, picture->width, picture->height}, nullptr, mode);
}
