// The still-picture readers. Each one either reports a file's header, or fills a Picture from
// the file, or both:
//   (header or none, picture or none, Windows path) -> 1 on success, 0 on failure.
// With neither, only the signature and the header are tested (TiffRead answers 0 at once).
//
// A reader fills pictures of kind 1 (plane 0 only), 2 or 3 (red, green, blue and, for kind 3,
// possibly alpha; a kind-3 picture may also hold its alpha plane alone). It writes rows 0 to
// h - 1 and columns 0 to w - 1 with w = min(picture width, file width) and h = min(picture
// height, file height), top row first; what lies outside stays as it was. A failed read may
// leave the picture partly filled. Files wider or taller than kPictureMaxSide are refused,
// and so is a picture without planes or of another kind. Nothing is ever shown or printed.
// The readers declared here may run on several threads at once.
#pragma once

#include <cstdint>

struct Picture;

struct ImageHeader {
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t planes;  // 1 grey, 3 colour, 4 colour with a fourth component
};

// JPEG through libjpeg with the fast integer inverse transform. Grey files fill grey or
// colour pictures; colour files colour pictures; a fourth (CMYK) component goes to alpha.
int JpegRead(ImageHeader* header, Picture* picture, const char* path);
// Windows and OS/2 bitmaps: 1-, 4- and 8-bit palettes (RLE4 and RLE8 too), 16- and 32-bit
// bit fields, 24 and 32 bits, bottom-up and top-down. Colour pictures only; 32-bit files
// report 4 planes and fill alpha from their fourth byte (or their alpha mask).
int BmpRead(ImageHeader* header, Picture* picture, const char* path);
// TIFF through libtiff, strips or tiles with any codec the library has: 8-bit grey, bilevel,
// 8-bit palette, 8- and 16-bit RGB (with a fourth sample into alpha). Planes = samples.
int TiffRead(ImageHeader* header, Picture* picture, const char* path);
// PNG through libpng, every colour type and depth (16-bit samples keep their high byte).
// Reports 3 planes; alpha and transparency are not kept. Grey pictures take grey files only.
int PngRead(ImageHeader* header, Picture* picture, const char* path);
// The first image of a GIF file (no transparency), interlaced or not.
int GifRead(ImageHeader* header, Picture* picture, const char* path);
// PGM and PPM, plain ("P2", "P3") and raw ("P5", "P6"), 8- and 16-bit samples.
int PpmRead(ImageHeader* header, Picture* picture, const char* path);
// Targa: colour-mapped, true colour (16, 24, 32 bits) and grey, plain or run-length, in any
// of the four orientations; a fourth byte is not read.
int TgaRead(ImageHeader* header, Picture* picture, const char* path);
