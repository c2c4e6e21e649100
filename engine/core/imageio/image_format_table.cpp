/*
 * Binds each format's reader to its row of names and finds the reader for a file. A probe and its
 * loader call the same reader, the probe with a null picture and the loader with a null header.
 * ImageFormatFind narrows the rows by extension, then lets the probes decide from the file itself.
 */
#include "engine/core/imageio/image_format_table.h"

#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/sgi_read.h"

namespace {

using ReadFn = int (*)(ImageHeader* header, Picture* picture, const char* path);

// The null picture asks the reader for the header alone. info is written only after the reader
// succeeds, and capabilities come from the caller because the header does not carry them.
int ReaderInfo(ReadFn read, std::uint32_t capabilities, const char* path, ImageFormatInfo* info) {
  ImageHeader header{};
  if (!read(&header, nullptr, path)) return 0;
  info->capabilities = capabilities;
  info->width = header.width;
  info->height = header.height;
  info->planes = header.planes;
  return 1;
}

constexpr std::uint32_t kGreyOrColour = IMAGE_FILLS_GREY | IMAGE_FILLS_COLOUR;
constexpr std::uint32_t kColour = IMAGE_FILLS_COLOUR;
constexpr std::uint32_t kAny = IMAGE_FILLS_GREY | IMAGE_FILLS_COLOUR | IMAGE_FILLS_ALPHA_ONLY;

}  // namespace

int JpegInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(JpegRead, kGreyOrColour, path, info); }
int JpegLoad(const char* path, Picture* picture) { return JpegRead(nullptr, picture, path); }
// Colour only, because BmpRead refuses a picture whose target is not colour.
int BmpInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(BmpRead, kColour, path, info); }
int BmpLoad(const char* path, Picture* picture) { return BmpRead(nullptr, picture, path); }
int PpmInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(PpmRead, kColour, path, info); }
int PpmLoad(const char* path, Picture* picture) { return PpmRead(nullptr, picture, path); }
int TiffInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(TiffRead, kAny, path, info); }
int TiffLoad(const char* path, Picture* picture) { return TiffRead(nullptr, picture, path); }
int GifInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(GifRead, kGreyOrColour, path, info); }
int GifLoad(const char* path, Picture* picture) { return GifRead(nullptr, picture, path); }
int PngInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(PngRead, kColour, path, info); }
int PngLoad(const char* path, Picture* picture) { return PngRead(nullptr, picture, path); }
// Refuses every file, so ImageFormatFind passes over the movie row and its null loader. It has to
// exist as a function, since a null probe would end the search before the rows below it.
int MovieRowInfo(const char*, ImageFormatInfo*) { return 0; }
int SgiInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(SgiRead, kGreyOrColour, path, info); }
int SgiLoad(const char* path, Picture* picture) { return SgiRead(nullptr, picture, path); }
int TgaInfo(const char* path, ImageFormatInfo* info) { return ReaderInfo(TgaRead, kGreyOrColour, path, info); }
int TgaLoad(const char* path, Picture* picture) { return TgaRead(nullptr, picture, path); }

// Each index must select the names that belong to the reader beside it. The order is also the
// order of trial for a name without an extension.
const ImageFormatEntry ImageFormatTable[] = {
    {JpegInfo, JpegLoad, &ImageFormatRows[0]},
    {BmpInfo, BmpLoad, &ImageFormatRows[1]},
    {PpmInfo, PpmLoad, &ImageFormatRows[2]},
    {TiffInfo, TiffLoad, &ImageFormatRows[3]},
    {GifInfo, GifLoad, &ImageFormatRows[4]},
    {PngInfo, PngLoad, &ImageFormatRows[5]},
    {MovieRowInfo, nullptr, &ImageFormatRows[6]},
    {SgiInfo, SgiLoad, &ImageFormatRows[7]},
    {TgaInfo, TgaLoad, &ImageFormatRows[8]},
    {nullptr, nullptr, nullptr},
};

// Returns null and leaves info untouched when the path is empty or no probe accepts the file.
const ImageFormatEntry* ImageFormatFind(const char* path, ImageFormatInfo* info) {
  if (!path || !*path) return nullptr;
  const char* extension = ImageFormatExtension(path);
  for (const ImageFormatEntry* row = ImageFormatTable; row->info; ++row) {
    // A null extension skips this filter, so every row is probed; otherwise a file whose content
    // belongs to another row's format is not found.
    if (extension && !ImageFormatRowHolds(row->row, extension)) continue;
    ImageFormatInfo found{};
    if (row->info(path, &found)) {
      *info = found;
      return row;
    }
  }
  return nullptr;
}
