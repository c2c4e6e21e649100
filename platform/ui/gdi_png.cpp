// PNG in and out of the software GDI: bitmaps and icons from our PNG resources, and surfaces
// written as PNG files for snapshots.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ui/gdi_internal.h"

namespace {

// The signature, and the length, type and CRC words around each chunk's data.
constexpr std::size_t kPngSignature = 8;
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kChunkCrc = 4;
// The format's own limit of a chunk's length.
constexpr std::uint32_t kChunkMax = 0x7FFFFFFF;

std::uint32_t BigEndianWord(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Whether every chunk up to IEND lies whole within the bytes. The reader allocates (and clears)
// a chunk's claimed length before it reads the data, so a chunk that claims more than the bytes
// hold would cost that much memory before the data runs out.
bool ChunksFit(const std::uint8_t* data, std::size_t size) {
  std::size_t at = kPngSignature;
  while (at < size) {
    if (size - at < kChunkHead) return false;
    const std::uint32_t length = BigEndianWord(data + at);
    if (length > kChunkMax || size - at - kChunkHead < std::size_t{length} + kChunkCrc) return false;
    const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += kChunkHead + length + kChunkCrc;
    if (end) return true;
  }
  return true;
}

}  // namespace

namespace winplat::gdi {

bool DecodePng(const void* data, std::size_t size, int max_side, int* width, int* height,
               std::vector<std::uint32_t>* argb) {
  if (!data || size == 0 || !ChunksFit(static_cast<const std::uint8_t*>(data), size)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(max_side) ||
      image.height > static_cast<png_uint_32>(max_side)) {
    png_image_free(&image);
    return false;
  }
  // B, G, R, A in memory: one little-endian 0xAARRGGBB word per pixel.
  image.format = PNG_FORMAT_BGRA;
  try {
    argb->assign(static_cast<std::size_t>(image.width) * image.height, 0);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, argb->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

// Writes bytes to a new file beside path and renames it over path, so a reader never sees a
// part-written picture.
bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size) {
  std::string temp = path + ".tmpXXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  bool ok = fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

HBITMAP GdiBitmapFromPng(const void* data, std::size_t size) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> argb;
  if (!DecodePng(data, size, 32767, &w, &h, &argb)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::shared_ptr<Bitmap> bitmap;
  try {
    bitmap = std::make_shared<Bitmap>(w, h);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // A bitmap has no alpha: the picture is laid over black.
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t s = argb[i];
    const std::uint32_t a = s >> 24;
    const std::uint32_t r = (((s >> 16) & 0xFF) * a + 127) / 255;
    const std::uint32_t g = (((s >> 8) & 0xFF) * a + 127) / 255;
    const std::uint32_t b = ((s & 0xFF) * a + 127) / 255;
    bitmap->pixels[i] = (r << 16) | (g << 8) | b;
  }
  return HandleOf<HBITMAP>(AddObject(std::move(bitmap)));
}

bool GdiSurfaceWritePng(const GdiSurface* surface, const RECT* area, const char* path) {
  if (!surface || !path || !*path) return false;
  std::vector<std::uint8_t> rgb;
  RECT r;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    const RECT whole{0, 0, surface->width, surface->height};
    r = area ? Intersect(*area, whole) : whole;
    if (Empty(r)) return false;
    const int w = r.right - r.left;
    rgb.resize(static_cast<std::size_t>(w) * (r.bottom - r.top) * 3);
    std::uint8_t* out = rgb.data();
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint32_t* row = surface->pixels.data() + static_cast<std::size_t>(y) * surface->width;
      for (int x = r.left; x < r.right; ++x) {
        *out++ = static_cast<std::uint8_t>(row[x] >> 16);
        *out++ = static_cast<std::uint8_t>(row[x] >> 8);
        *out++ = static_cast<std::uint8_t>(row[x]);
      }
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(r.right - r.left);
  image.height = static_cast<png_uint_32>(r.bottom - r.top);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return false;
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) return false;
  return WriteFileAtomically(path, bytes.data(), size);
}
