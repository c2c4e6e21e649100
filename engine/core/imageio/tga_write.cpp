#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/foundation/output_file.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/writer_planes.h"
#include "engine/core/kernels/picture.h"

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint32_t kPacketMax = 128;
constexpr std::uint8_t kTypeRleColour = 10;
constexpr std::uint8_t kTypeRleGrey = 11;
constexpr std::uint8_t kTopLeft = 0x20;
constexpr std::uint8_t kAlphaBits8 = 0x08;

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b, std::size_t bpp) { return std::memcmp(a, b, bpp) == 0; }

// Codes one row of pixels (bpp bytes each) into packets that never leave the row: a run of
// equal pixels as a repeat packet, a stretch of pixels that each differ from the next as a
// raw packet. The pixel count, or 0 when writing failed.
std::uint32_t TgaRleRow(std::FILE* f, const std::uint8_t* row, std::size_t bpp, std::uint32_t count,
                        std::vector<std::uint8_t>* packet) {
  const auto px = [row, bpp](std::uint32_t i) { return row + i * bpp; };
  std::uint32_t i = 0;
  while (i < count) {
    std::uint32_t length;
    bool repeat;
    if (i + 1 < count && SamePixel(px(i), px(i + 1), bpp)) {
      length = 2;
      while (i + length < count && length < kPacketMax && SamePixel(px(i + length), px(i), bpp)) ++length;
      repeat = true;
    } else {
      // A raw stretch stops before two equal neighbours; a last pixel goes alone.
      length = 0;
      while (i + length + 1 < count && length < kPacketMax && !SamePixel(px(i + length), px(i + length + 1), bpp))
        ++length;
      length = std::max<std::uint32_t>(length, 1);
      repeat = false;
    }
    packet->clear();
    packet->push_back(static_cast<std::uint8_t>((repeat ? 0x80 : 0) | (length - 1)));
    packet->insert(packet->end(), px(i), px(i) + (repeat ? 1 : length) * bpp);
    if (std::fwrite(packet->data(), 1, packet->size(), f) != packet->size()) return 0;
    i += length;
  }
  return count;
}

}  // namespace

int TgaWrite(const Picture* picture, const char* path) {
  const PlaneMask planes = WriterPlanes(picture);
  const int c = WriterPlaneCount(picture);
  // Three planes are only colour when they are red, green and blue; two are grey with alpha.
  if (c == 0 || (c == 3 && planes != PLANES_COLOUR) || (c == 2 && !(planes & PLANE_ALPHA))) return 0;
  if (picture->width > 0xFFFF || picture->height > 0xFFFF) return 0;

  std::uint8_t header[kHeaderBytes] = {};
  header[2] = c >= 3 ? kTypeRleColour : kTypeRleGrey;
  header[12] = static_cast<std::uint8_t>(picture->width);
  header[13] = static_cast<std::uint8_t>(picture->width >> 8);
  header[14] = static_cast<std::uint8_t>(picture->height);
  header[15] = static_cast<std::uint8_t>(picture->height >> 8);
  header[16] = static_cast<std::uint8_t>(8 * c);
  header[17] = (c == 2 || c == 4) ? kTopLeft | kAlphaBits8 : kTopLeft;

  OutputFile out;
  if (!out.Create(path)) return 0;
  std::FILE* f = out.stream();
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return 0;

  // Bytes of a pixel: the planes present as blue, green, red, alpha.
  int order[4];
  int bpp = 0;
  for (int plane : {PLANE_INDEX_BLUE, PLANE_INDEX_GREEN, PLANE_INDEX_RED, PLANE_INDEX_ALPHA})
    if (planes >> plane & 1) order[bpp++] = plane;
  const auto width = static_cast<std::uint32_t>(picture->width);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bpp);
  std::vector<std::uint8_t> packet;
  packet.reserve(1 + kPacketMax * bpp);
  for (std::int32_t y = 0; y < picture->height; ++y) {
    for (int k = 0; k < bpp; ++k) {
      const std::uint8_t* src = PictureAt(picture, order[k], 0, y);
      for (std::uint32_t x = 0; x < width; ++x) row[static_cast<std::size_t>(x) * bpp + k] = src[x];
    }
    if (TgaRleRow(f, row.data(), static_cast<std::size_t>(bpp), width, &packet) != width) return 0;
  }
  return out.Commit();
}
