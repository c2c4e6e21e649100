// The picture library: pictures read from files, made in memory, measured, drawn into one
// another, shrunk to thumbnails and read pixel by pixel, in the shape of the platform's flat
// imaging interface. The library that implements it (engine/picture) reads files with the
// engine's still readers (JPEG, BMP, TIFF, PNG, GIF, PPM/PGM, SGI, Targa); their pictures are
// opaque, since the readers deliver colour only.
//
// Callers start the library before use and shut it down afterwards, as on the platform; every
// call but disposing and deleting answers GdiplusNotInitialized while no start-up is active.
// Pixels are 32-bit ARGB words (alpha in the top byte), not premultiplied. Objects are used by
// one thread at a time; different objects may be used on different threads.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

using DebugEventProc = void (*)(int level, CHAR* message);

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;  // only version 1 exists
  DebugEventProc DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// Not filled: the library runs no background thread whose hooks a caller would need.
struct GdiplusStartupOutput;

// Pictures of more pixels than this are refused with OutOfMemory (a 64-megapixel picture
// takes 256 MB).
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;

}  // namespace Gdiplus

using GpStatus = Gdiplus::Status;
using ARGB = DWORD;
using PixelFormat = INT;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
using GetThumbnailImageAbort = BOOL (*)(void* data);

// Opaque objects of the library; a GpBitmap is a GpImage.
struct GpImage {
  GpImage(const GpImage&) = delete;
  GpImage& operator=(const GpImage&) = delete;

 protected:
  GpImage() = default;
  ~GpImage() = default;
};
struct GpBitmap : GpImage {
 protected:
  GpBitmap() = default;
  ~GpBitmap() = default;
};
struct GpGraphics;

// Starts the library (the starts are counted); *token names this start for its shut-down.
// UnsupportedGdiplusVersion for a version other than 1; output may be null.
GpStatus GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                        Gdiplus::GdiplusStartupOutput* output);
// Ends the start named by token; unknown tokens are ignored.
void GdiplusShutdown(ULONG_PTR token);

// A picture read from a file named by its Windows path (UTF-16). FileNotFound when there is
// no such file, UnknownImageFormat when no reader accepts it, OutOfMemory above
// kMaxPicturePixels.
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
// A width x height picture, 1 to 32767 pixels each way, in format PixelFormat32bppARGB only
// (NotImplemented for others). With scan0 its pixels are the caller's rows of stride bytes
// (a positive multiple of 4, at least width x 4), which must outlive the picture; without,
// the picture owns zeroed pixels and stride is not used.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
// A new width x height picture of the whole image, each pixel the average of the area of the
// image it covers (the aspect ratio is not kept). callback, when given, is asked once before
// the work whether to give up (Aborted).
GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                               GetThumbnailImageAbort callback, void* callback_data);
// InvalidParameter outside the picture.
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipDisposeImage(GpImage* image);

// Drawing into a picture. The picture must outlive its graphics.
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
// Every pixel := colour.
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
// Draws image at its own size with its top-left corner at (x, y), blended over what is
// there by its alpha; what falls outside the target is left out.
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);

namespace Gdiplus {

// A picture read from a file, owned for the object's lifetime.
class Bitmap {
 public:
  explicit Bitmap(const WCHAR* filename);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // 0 when the file could not be read.
  UINT GetWidth() const;
  UINT GetHeight() const;
  Status GetLastStatus() const { return status_; }

 private:
  GpBitmap* bitmap_ = nullptr;
  Status status_;
};

}  // namespace Gdiplus
