// What the still readers share: opening a file by Windows path, the size limits of what they
// accept, and storing decoded rows into a Picture's planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/core/kernels/picture.h"

// Whole-image buffers (interlaced GIF indices, bottom-up Targa rows, tile bands) and pictures
// loaded from files hold at most this many pixels, whatever a header claims.
constexpr std::uint64_t kImagePixelBudget = std::uint64_t{64} << 20;

// The file opened for binary reading, or none.
std::FILE* ImageFileOpen(const char* path);
// The length of an open file in bytes, or -1; the position is kept.
std::int64_t ImageFileLength(std::FILE* file);
// Reads exactly count bytes: 1, or 0 at the end of the file or on an error.
int ImageFileRead(std::FILE* file, void* buffer, std::size_t count);

// 1 when a file of this size can be read: both sides 1 to kPictureMaxSide.
int ImageSideFits(std::uint64_t width, std::uint64_t height);
// 1 when a picture of this size may be made for a file: its sides fit and its pixels are
// within the budget.
int ImagePixelsFit(std::uint64_t width, std::uint64_t height);
// The bytes of a whole-image buffer of width x height pixels of the given size, or 0 when it
// is empty or above the pixel budget.
std::size_t ImageBufferBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);

// Which planes a reader fills.
enum class ReadTarget {
  kNone,    // nothing a reader can fill
  kColour,  // red, green and blue (those present) and alpha when present: kind 2 or 3 with green
  kPlane0,  // plane 0 alone: a grey picture, or a kind-3 picture holding only alpha
};
ReadTarget ReadTargetOf(const Picture* picture);

// The part of the picture a file of the given size fills; 0 when it is empty.
int ReadArea(const Picture* picture, std::uint64_t file_width, std::uint64_t file_height, std::int32_t* w,
             std::int32_t* h);

// Whether rows of 1, 3 or 4 interleaved components can be stored into the target.
bool RowStoreAccepts(ReadTarget target, int components);
// Stores w pixels of one row of interleaved components (red, green, blue, fourth) as picture
// row y: one component goes to every colour plane (or to plane 0), the fourth to alpha when
// the picture has that plane. The target must accept the components.
void RowStore(const Picture* picture, ReadTarget target, std::int32_t y, const std::uint8_t* row, int components,
              std::int32_t w);
