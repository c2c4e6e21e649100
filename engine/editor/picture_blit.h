// Drawing a Picture into a device context through one small 24-bit buffer, band by band.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "platform/ui/gdi.h"

// Mode bits.
constexpr std::uint32_t BLIT_COLOUR = 1;  // planes 1, 2, 3 are red, green, blue
constexpr std::uint32_t BLIT_GREY = 2;    // plane 0 is grey; neither bit: grey mixed from colour
// The band buffer's size in bytes.
constexpr std::int32_t kBlitBufferBytes = 16000;

struct BlitArea {
  std::int32_t source_x;
  std::int32_t source_y;
  std::int32_t dest_x;
  std::int32_t dest_y;
  std::int32_t width;
  std::int32_t height;
};

// Draws the area of the picture, clipped to clip (right and bottom inclusive) when given.
// Nothing is drawn for an empty area, a picture of no known kind, rows too long for the band
// buffer (a width above 5332) or when the buffer cannot be had.
void PictureBlitBands(HDC dc, const Picture* picture, BlitArea area, const PixelRect* clip, std::uint32_t mode);
// The whole picture at (x, y).
void PictureBlit(HDC dc, const Picture* picture, std::int32_t x, std::int32_t y, std::uint32_t mode);
