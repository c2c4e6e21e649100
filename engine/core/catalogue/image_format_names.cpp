/*
 * Maps a file name to a row of a constant format table by its extension and answers questions
 * about the format from that row. The name queries end in FormatOf, which gets the extension from
 * ImageFormatExtension and scans the table with ImageFormatRowHolds, so the first row that lists
 * an extension wins. Nothing here changes state, so the calls may come in any order.
 */
#include "engine/core/catalogue/image_format_names.h"

#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/paths.h"

// In the order formats are tried; the first row also takes names without an extension.
const ImageFormatRow ImageFormatRows[kImageFormatRows] = {
    {"Jpeg-Image", IMAGE_FORMAT_STILL, {"jpg", "jpeg", "jpe"}},
    {"Bmp-Image", IMAGE_FORMAT_STILL, {"bmp"}},
    {"PPM-Image", IMAGE_FORMAT_STILL, {"ppm", "pgm"}},
    {"Tiff-Image", IMAGE_FORMAT_STILL, {"tif", "tiff"}},
    {"Gif-Image", IMAGE_FORMAT_STILL, {"gif"}},
    {"Png-Image", IMAGE_FORMAT_STILL, {"png"}},
    {"Avi Stream", 0, {"avi", "asf", "wmv", "mpg", "mpeg"}},  // read through the movie drivers
    {"SGI-Image", IMAGE_FORMAT_STILL, {"sgi"}},
    {"TGA-Image", IMAGE_FORMAT_STILL, {"tga"}},
};

const char* ImageFormatExtension(const char* path) {
  const char* dot = std::strrchr(PathFilePart(path), '.');
  // A name that ends in '.' gives an empty text, not null: "scan." therefore matches no row, while
  // "scan" falls to the first row.
  return dot ? dot + 1 : nullptr;
}

int ImageFormatRowHolds(const ImageFormatRow* row, const char* extension) {
  for (const char* e : row->extensions)
    if (e && CompareNoCase(e, extension) == 0) return 1;
  return 0;
}

namespace {

// The row of the name's extension, or null.
const ImageFormatRow* FormatOf(const char* name) {
  const char* extension = ImageFormatExtension(name);
  if (!extension) return &ImageFormatRows[0];
  for (const ImageFormatRow& row : ImageFormatRows)
    if (ImageFormatRowHolds(&row, extension)) return &row;
  return nullptr;
}

}  // namespace

int ImageFormatKnown(const char* name) {
  if (!name || !*name) return 0;
  return FormatOf(name) ? 1 : 0;
}

int ImageFormatListed(const char* name) { return ImageFormatKnown(name); }

int ImageFormatClass(const char* name) {
  // This must come before FormatOf: an empty name has no '.', so it would get the first row and
  // count as a still.
  if (!name || !*name) return 0;
  const ImageFormatRow* row = FormatOf(name);
  if (!row) return -1;
  return (row->flags & IMAGE_FORMAT_STILL) ? 1 : 0;
}
