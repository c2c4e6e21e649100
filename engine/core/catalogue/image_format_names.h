// The picture and movie formats the engine knows by name: each row's name, whether it is a
// still format, and its file extensions, in the order the formats are tried. The
// extension is the text after the last '.' of the name's file part; a file name without any
// '.' counts as the first format (JPEG), whose reader recognises such files by their content.
// The readers of each row are in image_format_table.h; this table alone is what the
// catalogue and directory listings need.
#pragma once

#include <cstdint>

constexpr std::uint8_t IMAGE_FORMAT_STILL = 1;

struct ImageFormatRow {
  const char* name;
  std::uint8_t flags;         // IMAGE_FORMAT_STILL
  const char* extensions[6];  // without the '.', null where a row has fewer
};

constexpr int kImageFormatRows = 9;
extern const ImageFormatRow ImageFormatRows[kImageFormatRows];

// The extension of the path's file part (after its last '.'), or null when it has none.
const char* ImageFormatExtension(const char* path);
// 1 when the row lists the extension (compared without case).
int ImageFormatRowHolds(const ImageFormatRow* row, const char* extension);

// 1 when the name's extension belongs to a known format, else 0; an empty name gives 0.
int ImageFormatKnown(const char* name);
// The same test, used to pick the members of a directory listing.
int ImageFormatListed(const char* name);
// 1 for a still-picture format, 0 for the movie format (and for an empty name), -1 when no
// format has the extension.
int ImageFormatClass(const char* name);
