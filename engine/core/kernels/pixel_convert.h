// Conversion of Picture rectangles to and from packed frame rows: 24- and 32-bit RGB (blue,
// green, red and a fourth byte) in both row orders, and the 4:2:2 YUV layouts YUY2 and UYVY
// with the full-range (JFIF) BT.601 transform.
//
// The Picture's width is the row stride of its planes; the width argument is the number of
// pixels per row. A caller converting one field of an interlaced frame passes a header copy
// with doubled width, halved height (and for the second field planes one row on) and a
// doubled buffer stride. A width or height of 0 or less converts nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/picture.h"

// Picture to buffer; the buffer starts at its first byte. Bottom-up members write the
// rectangle's first row as the buffer's last.
void PlanesToRgb24TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint8_t* buffer, std::int32_t stride);
void PlanesToRgb24BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride);
// Fourth byte left as it was.
void PlanesToRgb32TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint8_t* buffer, std::int32_t stride);
void PlanesToRgb32BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride);
// Fourth byte 255.
void PlanesToRgb32OpaqueTopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::uint8_t* buffer, std::int32_t stride);
// Fourth byte from the alpha plane.
void PlanesToArgb32TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride);
void PlanesToArgb32BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::uint8_t* buffer, std::int32_t stride);

// Buffer to Picture.
void Rgb24ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
void Rgb24ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height);
// Fourth byte ignored.
void Rgb32ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
void Rgb32ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height);
// Fourth byte into the alpha plane.
void Argb32ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height);
void Argb32ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height);

// YUV 4:2:2: buffer x counts pixels and must be even; colour planes 1-3 only. With an odd
// width the last pixel of each row is left alone.
void PlanesToYuy2(const Picture* pic, std::int32_t x, std::int32_t y, std::uint8_t* buffer, std::int32_t buffer_x,
                  std::int32_t buffer_y, std::int32_t stride, std::int32_t width, std::int32_t height);
void PlanesToUyvy(const Picture* pic, std::int32_t x, std::int32_t y, std::uint8_t* buffer, std::int32_t buffer_x,
                  std::int32_t buffer_y, std::int32_t stride, std::int32_t width, std::int32_t height);
void Yuy2ToPlanes(const std::uint8_t* buffer, std::int32_t buffer_x, std::int32_t buffer_y, std::int32_t stride,
                  Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void UyvyToPlanes(const std::uint8_t* buffer, std::int32_t buffer_x, std::int32_t buffer_y, std::int32_t stride,
                  Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The colour matrices of YCbCr video (BT.2020 in its non-constant-luminance form).
enum class YcbcrMatrix : std::uint8_t { kBt601, kBt709, kBt2020 };

// Planar 8-bit YCbCr as video decoders give it, of one of the matrices, in studio or full
// range, into the colour planes from (0, 0). The chroma planes hold every pixel, or every
// second column (halved_x) and every second row (halved_y), counts rounded up; each pixel
// takes the chroma sample it lies in.
struct YcbcrFrame {
  const std::uint8_t* plane[3];  // Y, Cb, Cr
  std::ptrdiff_t stride[3];      // bytes from one row to the next one down
  bool halved_x;
  bool halved_y;
  bool full_range;
  YcbcrMatrix matrix = YcbcrMatrix::kBt601;
};
void YcbcrToPlanes(const YcbcrFrame& frame, Picture* pic, std::int32_t width, std::int32_t height);
