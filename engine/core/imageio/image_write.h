// The still-picture writers: each stores a Picture as a file of its format, creating or
// replacing the file at a Windows path, and answers 1, or 0 with nothing left at the path
// (a file that was there before stays as it was). They write the planes that exist among
// alpha, red, green and blue, and refuse a picture whose planes do not make a picture of
// their format.
#pragma once

#include <cstdint>

struct Picture;

struct JpegWriteOptions {
  std::uint32_t width;   // the size to write, at most the picture's; 0 takes the picture's
  std::uint32_t height;
  std::int8_t quality;   // above 100 counts as 100; 0 or below means 100
  std::int8_t smoothing; // negative: the library's default; positive: the clamped quality
  std::uint8_t slow_transform;  // non-zero: the exact integer forward transform
  std::int32_t optimise;        // non-zero: optimised entropy coding
};

// Baseline JPEG: RGB from a picture with red, green and blue planes, else grey from plane 0.
int JpegWrite(const JpegWriteOptions* options, const Picture* picture, const char* path);
// "P5" from a one-plane picture, "P6" from red, green and blue.
int PpmWrite(const Picture* picture, const char* path);
// Run-length Targa, top row first: 8-bit grey, 16-bit grey with alpha, 24-bit colour or
// 32-bit colour with alpha.
int TgaWrite(const Picture* picture, const char* path);
// LZW TIFF with horizontal differencing: grey from a one-plane picture (of a colour picture,
// one RGB-tagged sample), RGB, or RGB with an unassociated alpha sample.
int TiffWrite(const Picture* picture, const char* path);
// Run-length SGI image of one byte per channel, one channel per plane (red, green, blue,
// alpha).
int SgiWrite(const Picture* picture, const char* path);
