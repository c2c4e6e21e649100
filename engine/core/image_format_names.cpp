#include "engine/core/image_format_names.h"

#include <cstdint>
#include <cstring>

#include "engine/core/names.h"
#include "engine/core/paths.h"

namespace {

constexpr std::uint8_t kStill = 1;

struct FormatNames {
  std::uint8_t flags;
  const char* extensions[6];
};

// In the order formats are tried; the first row also takes names without an extension.
constexpr FormatNames kFormats[] = {
    {kStill, {"jpg", "jpeg", "jpe"}},               // JPEG
    {kStill, {"bmp"}},                              // BMP
    {kStill, {"ppm", "pgm"}},                       // PPM and PGM
    {kStill, {"tif", "tiff"}},                      // TIFF
    {kStill, {"gif"}},                              // GIF
    {kStill, {"png"}},                              // PNG
    {0, {"avi", "asf", "wmv", "mpg", "mpeg"}},      // movies, read through the movie drivers
    {kStill, {"sgi"}},                              // SGI
    {kStill, {"tga"}},                              // Targa
};

// The row of the name's extension, or null.
const FormatNames* FormatOf(const char* name) {
  const char* dot = std::strrchr(PathFilePart(name), '.');
  if (!dot) return &kFormats[0];
  for (const FormatNames& f : kFormats) {
    for (const char* e : f.extensions) {
      if (e && CompareNoCase(e, dot + 1) == 0) return &f;
    }
  }
  return nullptr;
}

}  // namespace

int ImageFormatKnown(const char* name) {
  if (!name || !*name) return 0;
  return FormatOf(name) ? 1 : 0;
}

int ImageFormatListed(const char* name) { return ImageFormatKnown(name); }

int ImageFormatClass(const char* name) {
  if (!name || !*name) return 0;
  const FormatNames* f = FormatOf(name);
  if (!f) return -1;
  return (f->flags & kStill) ? 1 : 0;
}
