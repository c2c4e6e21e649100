/*
 * Implements a set of GDI+ flat functions, and part of the Bitmap class over them, on plain 32-bit
 * ARGB words in memory. A host first gets a token from GdiplusStartup; the calls that create, read
 * or draw pictures refuse to work while no token is live. A picture comes from a file, from caller
 * memory or from a thumbnail, and each handle points to a PictureBitmap, which the shared row
 * access relies on. A graphics context only borrows its picture, so the picture must outlive it.
 * Failures come back as status codes, and allocation failures are turned into OutOfMemory.
 */
#include "platform/picture/gdiplus.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/core/imageio/image_format_table.h"
#include "engine/core/kernels/picture.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"

using Gdiplus::Status;

// A picture: width x height ARGB words in rows of stride words, its own or the caller's.
struct PictureBitmap : GpBitmap {
  INT width = 0;
  INT height = 0;
  std::size_t stride = 0;  // in pixels
  // Stays empty when the pixels are the caller's. When it is filled, pixels points into it, so it
  // must not be resized afterwards.
  std::vector<ARGB> owned;
  // The destructor releases owned but never this pointer, so caller memory survives the picture.
  ARGB* pixels = nullptr;

  // Does no range check: y must be within 0..height-1. The stride counts words, so a 2560-byte row
  // is a stride of 640.
  ARGB* Row(INT y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};

// Holds a borrowed target; deleting the context leaves the picture alone.
struct GpGraphics {
  PictureBitmap* target;
};

namespace {

// The lock guards both the set of live tokens and the last number given out. GDI+ counts as
// started while the set holds at least one token, so several users can start and stop
// independently.
struct Startups {
  std::mutex lock;
  std::set<ULONG_PTR> live;
  ULONG_PTR last = 0;
};

// A local static is built at the first call, so it is ready even when another static object's
// constructor starts GDI+.
Startups& StartupTable() {
  static Startups startups;
  return startups;
}

bool Started() {
  Startups& s = StartupTable();
  std::lock_guard<std::mutex> hold(s.lock);
  return !s.live.empty();
}

// An unchecked downcast. It holds because the functions here that hand out images create each of
// them as a PictureBitmap.
PictureBitmap* AsPicture(GpImage* image) { return static_cast<PictureBitmap*>(image); }

// A new picture of its own zeroed pixels, or the refusal.
Status NewPicture(INT width, INT height, PictureBitmap** out) {
  *out = nullptr;
  // Checking the signs first keeps the casts below from turning a negative side into a huge count.
  if (width < 1 || height < 1 || width > kPictureMaxSide || height > kPictureMaxSide) return Gdiplus::InvalidParameter;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (count > Gdiplus::kMaxPicturePixels) return Gdiplus::OutOfMemory;
  auto* picture = new (std::nothrow) PictureBitmap;
  if (!picture) return Gdiplus::OutOfMemory;
  try {
    // Zero words are transparent black. The exception is caught here because callers expect a
    // status.
    picture->owned.assign(count, 0);
  } catch (const std::bad_alloc&) {
    delete picture;
    return Gdiplus::OutOfMemory;
  }
  picture->width = width;
  picture->height = height;
  picture->stride = static_cast<std::size_t>(width);
  picture->pixels = picture->owned.data();
  *out = picture;
  return Gdiplus::Ok;
}

// Does not mask its arguments: a channel above 255 would spill into its neighbour, so callers pass
// values already reduced to 0..255.
ARGB Pack(unsigned a, unsigned r, unsigned g, unsigned b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// src over dst, both straight (not premultiplied) alpha.
ARGB Over(ARGB src, ARGB dst) {
  // The two early returns are more than shortcuts: past them sa is at least 1, so out_a is at
  // least 255 and the division below cannot be by zero.
  const unsigned sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const unsigned da = dst >> 24;
  // Alpha and premultiplied channels scaled by 255 x 255.
  const unsigned out_a = sa * 255 + da * (255 - sa);
  unsigned channels[3];
  for (int c = 0; c < 3; ++c) {
    const unsigned shift = 16 - 8 * c;
    const unsigned s = (src >> shift) & 0xFF;
    const unsigned d = (dst >> shift) & 0xFF;
    // Half-transparent red (alpha 128, red 255) over opaque black: out_a is 128*255 + 255*127 =
    // 65025 and red is 255*128*255 = 8323200, which gives 128 after rounding, with alpha 255. The
    // largest sum, 255*65025, fits 32 bits.
    const unsigned premultiplied = s * sa * 255 + d * da * (255 - sa);
    channels[c] = (premultiplied + out_a / 2) / out_a;
  }
  return Pack((out_a + 127) / 255, channels[0], channels[1], channels[2]);
}

// Reads a picture file through the engine's readers into the picture.
Status LoadFile(const std::string& path, PictureBitmap** out) {
  // Asked first so that a missing file is told apart from one that no reader recognises.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Gdiplus::FileNotFound;
  ImageFormatInfo info{};
  const ImageFormatEntry* format = ImageFormatFind(path.c_str(), &info);
  if (!format || !format->load || !(info.capabilities & IMAGE_FILLS_COLOUR)) return Gdiplus::UnknownImageFormat;
  // Compared while still unsigned: a side beyond the INT range would turn negative in the casts
  // below.
  if (info.width > static_cast<std::uint32_t>(kPictureMaxSide) || info.height > static_cast<std::uint32_t>(kPictureMaxSide))
    return Gdiplus::UnknownImageFormat;
  PictureBitmap* bitmap = nullptr;
  const Status made = NewPicture(static_cast<INT>(info.width), static_cast<INT>(info.height), &bitmap);
  if (made != Gdiplus::Ok) return made;
  const std::size_t count = bitmap->owned.size();
  std::vector<std::uint8_t> planes;
  try {
    // One block holds three byte planes of count pixels each, one after the other. For a 4 x 2
    // picture they start at 0, 8 and 16.
    planes.assign(count * 3, 0);
  } catch (const std::bad_alloc&) {
    delete bitmap;
    return Gdiplus::OutOfMemory;
  }
  Picture picture{};
  picture.width = bitmap->width;
  picture.height = bitmap->height;
  picture.kind = PICTURE_COLOUR;
  for (int c = 0; c < 3; ++c) picture.planes[PLANE_INDEX_RED + c] = planes.data() + c * count;
  if (!format->load(path.c_str(), &picture)) {
    delete bitmap;
    return Gdiplus::UnknownImageFormat;
  }
  // Only colour is read from the file, so each pixel becomes opaque.
  for (std::size_t i = 0; i < count; ++i)
    bitmap->owned[i] = Pack(255, planes[i], planes[count + i], planes[2 * count + i]);
  *out = bitmap;
  return Gdiplus::Ok;
}

}  // namespace

GpStatus GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                        Gdiplus::GdiplusStartupOutput*) {
  if (!token || !input) return Gdiplus::InvalidParameter;
  if (input->GdiplusVersion != 1) return Gdiplus::UnsupportedGdiplusVersion;
  Startups& s = StartupTable();
  std::lock_guard<std::mutex> hold(s.lock);
  // Skips 0 and, after the counter has wrapped round, any token that is still live, so two
  // startups never share one.
  do {
    *token = ++s.last;
  } while (*token == 0 || s.live.count(*token));
  s.live.insert(*token);
  return Gdiplus::Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  Startups& s = StartupTable();
  std::lock_guard<std::mutex> hold(s.lock);
  // An unknown token erases nothing. Pictures are not released here; each still needs its own
  // dispose.
  s.live.erase(token);
}

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  if (!filename || !bitmap) return Gdiplus::InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  // The length includes the terminating zero, so 0 means a failed conversion and 1 an empty name.
  // The second call writes that zero into the string, and pop_back removes it.
  const int n = WideCharToMultiByte(CP_ACP, 0, filename, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return Gdiplus::InvalidParameter;
  std::string path(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, filename, -1, path.data(), n, nullptr, nullptr);
  path.pop_back();
  PictureBitmap* picture = nullptr;
  const Status status = LoadFile(path, &picture);
  *bitmap = picture;
  return status;
}

// Without scan0 the picture gets its own cleared pixels and stride is ignored. With scan0 it draws
// straight into the caller's memory, which must stay valid until the picture is disposed.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!bitmap) return Gdiplus::InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  if (format != PixelFormat32bppARGB) return Gdiplus::NotImplemented;
  if (width < 1 || height < 1 || width > kPictureMaxSide || height > kPictureMaxSide) return Gdiplus::InvalidParameter;
  if (!scan0) {
    PictureBitmap* picture = nullptr;
    const Status status = NewPicture(width, height, &picture);
    *bitmap = picture;
    return status;
  }
  // The stride is in bytes and must cover the row in whole words: a width of 100 needs at least
  // 400. Bottom-up pictures, with a negative stride, are refused.
  if (stride <= 0 || stride % 4 != 0 || stride / 4 < width) return Gdiplus::InvalidParameter;
  auto* picture = new (std::nothrow) PictureBitmap;
  if (!picture) return Gdiplus::OutOfMemory;
  picture->width = width;
  picture->height = height;
  picture->stride = static_cast<std::size_t>(stride / 4);
  picture->pixels = reinterpret_cast<ARGB*>(scan0);
  *bitmap = picture;
  return Gdiplus::Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  if (!image || !width) return Gdiplus::InvalidParameter;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  *width = static_cast<UINT>(AsPicture(image)->width);
  return Gdiplus::Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  if (!image || !height) return Gdiplus::InvalidParameter;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  *height = static_cast<UINT>(AsPicture(image)->height);
  return Gdiplus::Ok;
}

// Scales by averaging the block of source pixels that each thumbnail pixel covers. The callback is
// asked once, before the work starts, and can stop it only then.
GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                               GetThumbnailImageAbort callback, void* callback_data) {
  if (!image || !thumbnail) return Gdiplus::InvalidParameter;
  *thumbnail = nullptr;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  if (width == 0 || height == 0 || width > static_cast<UINT>(kPictureMaxSide) ||
      height > static_cast<UINT>(kPictureMaxSide))
    return Gdiplus::InvalidParameter;
  if (callback && callback(callback_data)) return Gdiplus::Aborted;
  const PictureBitmap* src = AsPicture(image);
  PictureBitmap* dst = nullptr;
  const Status made = NewPicture(static_cast<INT>(width), static_cast<INT>(height), &dst);
  if (made != Gdiplus::Ok) return made;
  const auto sw = static_cast<std::uint64_t>(src->width);
  const auto sh = static_cast<std::uint64_t>(src->height);
  for (UINT dy = 0; dy < height; ++dy) {
    const auto y0 = static_cast<INT>(dy * sh / height);
    const INT y1 = std::max(y0 + 1, static_cast<INT>((dy + 1) * sh / height));
    for (UINT dx = 0; dx < width; ++dx) {
      // From 5 pixels to 2, the blocks are 0..1 and 2..4. From 2 to 5, a block would come out
      // empty, so the maximum below forces one pixel and the sources are 0, 0, 0, 1, 1.
      const auto x0 = static_cast<INT>(dx * sw / width);
      const INT x1 = std::max(x0 + 1, static_cast<INT>((dx + 1) * sw / width));
      // Colours weighted by their alpha, so that transparent pixels lend the average none of
      // their colour.
      std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
      for (INT y = y0; y < y1; ++y) {
        const ARGB* row = src->Row(y);
        for (INT x = x0; x < x1; ++x) {
          const ARGB p = row[x];
          const unsigned a = p >> 24;
          alpha += a;
          red += ((p >> 16) & 0xFF) * a;
          green += ((p >> 8) & 0xFF) * a;
          blue += (p & 0xFF) * a;
        }
      }
      const std::uint64_t area = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
      ARGB out = 0;
      // Alpha is averaged over the area, colour over the alpha sum. One opaque red and one clear
      // pixel give alpha 128 with red still 255. A fully clear block has no alpha to divide by and
      // stays 0.
      if (alpha) {
        out = Pack(static_cast<unsigned>((alpha + area / 2) / area), static_cast<unsigned>((red + alpha / 2) / alpha),
                   static_cast<unsigned>((green + alpha / 2) / alpha), static_cast<unsigned>((blue + alpha / 2) / alpha));
      }
      dst->Row(static_cast<INT>(dy))[dx] = out;
    }
  }
  *thumbnail = dst;
  return Gdiplus::Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  if (!bitmap || !color) return Gdiplus::InvalidParameter;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  const PictureBitmap* picture = AsPicture(bitmap);
  if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return Gdiplus::InvalidParameter;
  *color = picture->Row(y)[x];
  return Gdiplus::Ok;
}

// Needs no live token, so pictures can still be released after the shutdown. Contexts made for the
// picture must not be used afterwards.
GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return Gdiplus::InvalidParameter;
  delete AsPicture(image);
  return Gdiplus::Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!image || !graphics) return Gdiplus::InvalidParameter;
  *graphics = nullptr;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  *graphics = new (std::nothrow) GpGraphics{AsPicture(image)};
  return *graphics ? Gdiplus::Ok : Gdiplus::OutOfMemory;
}

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  if (!graphics) return Gdiplus::InvalidParameter;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  const PictureBitmap* target = graphics->target;
  // Replaces the words, alpha included, without blending. It goes row by row because a caller's
  // stride may be wider than the picture, and the words beyond the width are not ours.
  for (INT y = 0; y < target->height; ++y) std::fill_n(target->Row(y), target->width, color);
  return Gdiplus::Ok;
}

// Draws at the source's pixel size, without scaling, and blends with Over.
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  if (!graphics || !image) return Gdiplus::InvalidParameter;
  if (!Started()) return Gdiplus::GdiplusNotInitialized;
  const PictureBitmap* target = graphics->target;
  const PictureBitmap* src = AsPicture(image);
  // 64-bit edges: a far-off position must not wrap into the target.
  const long long left = std::max<long long>(x, 0);
  const long long top = std::max<long long>(y, 0);
  // At x = -3 a source 10 wide covers target columns 0..6 and is read from its column 3 on. A
  // source wholly outside gives right <= left or bottom <= top, and the loops do nothing.
  const long long right = std::min<long long>(static_cast<long long>(x) + src->width, target->width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + src->height, target->height);
  for (long long ty = top; ty < bottom; ++ty) {
    const ARGB* in = src->Row(static_cast<INT>(ty - y));
    ARGB* out = target->Row(static_cast<INT>(ty));
    for (long long tx = left; tx < right; ++tx) out[tx] = Over(in[tx - x], out[tx]);
  }
  return Gdiplus::Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return Gdiplus::InvalidParameter;
  delete graphics;
  return Gdiplus::Ok;
}

namespace Gdiplus {

// A constructor cannot return the load's status, so it is kept in status_.
Bitmap::Bitmap(const WCHAR* filename) : status_(GdipCreateBitmapFromFile(filename, &bitmap_)) {}

Bitmap::~Bitmap() {
  if (bitmap_) GdipDisposeImage(bitmap_);
}

// Gives 0 when the file could not be loaded, and also when GDI+ is no longer started, since the
// failed call leaves width alone.
UINT Bitmap::GetWidth() const {
  UINT width = 0;
  if (bitmap_) GdipGetImageWidth(bitmap_, &width);
  return width;
}

UINT Bitmap::GetHeight() const {
  UINT height = 0;
  if (bitmap_) GdipGetImageHeight(bitmap_, &height);
  return height;
}

}  // namespace Gdiplus
