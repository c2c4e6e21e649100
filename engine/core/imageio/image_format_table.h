// The readers of the formats the engine knows, row by row with image_format_names.h: for
// each, a probe that reports a file's size and components and a loader that fills a Picture.
// The movie row only makes movie extensions known; movies are read through the movie drivers.
#pragma once

#include <cstdint>

#include "engine/core/catalogue/image_format_names.h"

struct Picture;

// ImageFormatInfo capability bits: what the format's reader can fill.
constexpr std::uint32_t IMAGE_FILLS_GREY = 1;        // a one-plane picture from a one-plane file
constexpr std::uint32_t IMAGE_FILLS_COLOUR = 2;      // a colour picture from any file it accepts
constexpr std::uint32_t IMAGE_FILLS_ALPHA_ONLY = 4;  // a picture that has only its alpha plane

struct ImageFormatInfo {
  std::uint32_t capabilities;  // IMAGE_FILLS_*
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t planes;  // 1 grey, 3 colour, 4 colour with alpha
};

// 1 when the file is of the format and its header was read.
using ImageInfoFn = int (*)(const char* path, ImageFormatInfo* info);
// 1 when the picture was filled.
using ImageLoadFn = int (*)(const char* path, Picture* picture);

struct ImageFormatEntry {
  ImageInfoFn info;
  ImageLoadFn load;           // null for a format that is only recognised
  const ImageFormatRow* row;  // its name, flags and extensions
};

// The rows, ended by an all-null row.
extern const ImageFormatEntry ImageFormatTable[];

// The format of a file to read: when the name has an extension, the rows that hold it in
// table order; when it has none (no '.' in its last component), every row. The first row
// whose probe accepts the file is the format; null when none does. info is filled from it.
// Which extensions are known at all, ImageFormatKnown (image_format_names.h) tells.
const ImageFormatEntry* ImageFormatFind(const char* path, ImageFormatInfo* info);

// The rows' probes and loaders, each over its reader.
int JpegInfo(const char* path, ImageFormatInfo* info);
int JpegLoad(const char* path, Picture* picture);
int BmpInfo(const char* path, ImageFormatInfo* info);
int BmpLoad(const char* path, Picture* picture);
int PpmInfo(const char* path, ImageFormatInfo* info);
int PpmLoad(const char* path, Picture* picture);
int TiffInfo(const char* path, ImageFormatInfo* info);
int TiffLoad(const char* path, Picture* picture);
int GifInfo(const char* path, ImageFormatInfo* info);
int GifLoad(const char* path, Picture* picture);
int PngInfo(const char* path, ImageFormatInfo* info);
int PngLoad(const char* path, Picture* picture);
int MovieRowInfo(const char* path, ImageFormatInfo* info);
int SgiInfo(const char* path, ImageFormatInfo* info);
int SgiLoad(const char* path, Picture* picture);
int TgaInfo(const char* path, ImageFormatInfo* info);
int TgaLoad(const char* path, Picture* picture);
