// BmpRead: Windows and OS/2 bitmaps, decoded here. Every offset and size in the headers is
// checked against the real length of the file before anything is read through it.
#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_rows.h"

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kLargestHeaderBytes = 124;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One channel of a bit-field pixel as 8 bits: narrower channels are scaled with rounding,
// wider ones keep their 8 most significant bits (as 16-bit samples elsewhere do).
struct Channel {
  std::uint32_t mask;
  int shift;
  int bits;  // 0: the channel is absent and reads as 0
  std::uint32_t max;
};

Channel ChannelOf(std::uint32_t mask) {
  if (mask == 0) return {0, 0, 0, 0};
  const int shift = std::countr_zero(mask);
  const int bits = 32 - std::countl_zero(mask >> shift);
  return {mask, shift, bits, static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1)};
}

std::uint8_t ChannelValue(const Channel& c, std::uint32_t pixel) {
  if (c.bits == 0) return 0;
  const std::uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.bits > 8) return static_cast<std::uint8_t>(v >> (c.bits - 8));
  return static_cast<std::uint8_t>((v * 255 + c.max / 2) / c.max);
}

struct BmpInfo {
  std::int64_t file_length;
  std::uint32_t data_offset;
  std::uint32_t width;
  std::uint32_t height;
  bool top_down;
  std::uint32_t bits;
  std::uint32_t compression;
  std::uint32_t row_bytes;       // of an uncompressed row, with its padding to 4 bytes
  std::uint64_t data_bytes;      // from the data offset to where the pixel data may end
  Channel channels[4];           // red, green, blue, alpha of 16- and 32-bit pixels
  bool fourth_byte;              // 32-bit pixels without masks: the fourth byte is alpha
  std::uint8_t palette[256][4];  // red, green, blue, 0; entries the file does not give are black
};

int ParseHeaders(std::FILE* file, BmpInfo* info) {
  std::uint8_t head[kFileHeaderBytes + kLargestHeaderBytes] = {};
  if (!ImageFileRead(file, head, kFileHeaderBytes + 4) || Le16(head) != 0x4D42) return 0;
  info->file_length = ImageFileLength(file);
  if (info->file_length < 0) return 0;
  info->data_offset = Le32(head + 10);
  const std::uint32_t header_bytes = Le32(head + 14);
  // OS/2 2.x headers run from 16 to 64 bytes and leave out whatever comes after their end.
  const bool windows =
      header_bytes == 40 || header_bytes == 52 || header_bytes == 56 || header_bytes == 108 || header_bytes == 124;
  const bool os2 = !windows && header_bytes >= 16 && header_bytes <= 64;
  if (header_bytes != kCoreHeaderBytes && !windows && !os2) return 0;
  if (!ImageFileRead(file, head + kFileHeaderBytes + 4, header_bytes - 4)) return 0;
  const std::uint8_t* h = head + kFileHeaderBytes;

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t colours = 0;
  std::uint32_t image_bytes = 0;
  std::uint32_t entry_bytes = 4;
  if (header_bytes == kCoreHeaderBytes) {
    width = Le16(h + 4);
    height = Le16(h + 6);
    info->bits = Le16(h + 10);
    info->compression = kRgb;
    entry_bytes = 3;
  } else {
    width = static_cast<std::int32_t>(Le32(h + 4));
    height = static_cast<std::int32_t>(Le32(h + 8));
    info->bits = Le16(h + 14);
    info->compression = Le32(h + 16);
    image_bytes = Le32(h + 20);
    colours = Le32(h + 32);
  }
  info->top_down = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || !ImageSideFits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) return 0;
  info->width = static_cast<std::uint32_t>(width);
  info->height = static_cast<std::uint32_t>(height);

  const std::uint32_t bits = info->bits;
  const std::uint32_t comp = info->compression;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  const bool masked = (comp == kBitFields || comp == kAlphaBitFields) && !os2;
  const bool valid = (comp == kRgb && (indexed || bits == 16 || bits == 24 || bits == 32)) ||
                     (comp == kRle8 && bits == 8 && !info->top_down) ||
                     (comp == kRle4 && bits == 4 && !info->top_down) || (masked && (bits == 16 || bits == 32));
  if (!valid) return 0;

  // Masks follow a 40-byte header and sit inside the larger ones.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  std::uint32_t table_start = kFileHeaderBytes + header_bytes;
  if (masked) {
    const std::uint32_t given = comp == kAlphaBitFields ? 4 : 3;
    std::uint8_t extra[16];
    const std::uint8_t* at = h + 40;
    if (header_bytes == 40) {
      if (!ImageFileRead(file, extra, given * 4)) return 0;
      table_start += given * 4;
      at = extra;
    }
    const std::uint32_t present = header_bytes == 40 ? given : header_bytes >= 56 ? 4 : 3;
    for (std::uint32_t i = 0; i < present; ++i) masks[i] = Le32(at + i * 4);
  } else if (bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
    info->fourth_byte = true;
  }
  for (int i = 0; i < 4; ++i) info->channels[i] = ChannelOf(masks[i]);

  // The colour table: a count the header gives must lie inside the file in full; of the
  // entries, the first 256 that come before the pixel data are used.
  if (table_start + std::uint64_t{colours} * entry_bytes > static_cast<std::uint64_t>(info->file_length)) return 0;
  if (indexed && colours == 0) colours = 1u << bits;
  if (info->data_offset < table_start) return 0;
  std::uint32_t entries = colours < 256 ? colours : 256;
  const std::uint32_t room = (info->data_offset - table_start) / entry_bytes;
  if (entries > room) entries = room;
  if (indexed) {
    std::uint8_t table[256 * 4];
    if (!ImageFileRead(file, table, std::size_t{entries} * entry_bytes)) return 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = table + i * entry_bytes;
      info->palette[i][0] = e[2];
      info->palette[i][1] = e[1];
      info->palette[i][2] = e[0];
    }
  }

  // The pixel data start at the data offset and must be there in full.
  if (info->data_offset > info->file_length) return 0;
  const std::uint64_t remaining = static_cast<std::uint64_t>(info->file_length) - info->data_offset;
  if (image_bytes != 0 && image_bytes > remaining) return 0;
  info->row_bytes = static_cast<std::uint32_t>((std::uint64_t{info->width} * bits + 31) / 32 * 4);
  if (comp == kRle8 || comp == kRle4) {
    info->data_bytes = image_bytes != 0 ? image_bytes : remaining;
  } else {
    const std::uint64_t last_row = (std::uint64_t{info->width} * bits + 7) / 8;
    info->data_bytes = std::uint64_t{info->row_bytes} * (info->height - 1) + last_row;
    if (info->data_bytes > remaining) return 0;
  }
  return 1;
}

// File row pixels to red, green, blue and alpha.
void DecodeRow(const BmpInfo& info, const std::uint8_t* in, std::int32_t w, std::uint8_t* out) {
  const std::uint32_t bits = info.bits;
  for (std::int32_t x = 0; x < w; ++x) {
    std::uint8_t* px = out + x * 4;
    if (bits <= 8) {
      const std::uint32_t bit = static_cast<std::uint32_t>(x) * bits;
      const std::uint32_t index = (in[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
      std::memcpy(px, info.palette[index], 4);
    } else if (bits == 24) {
      px[0] = in[x * 3 + 2];
      px[1] = in[x * 3 + 1];
      px[2] = in[x * 3];
      px[3] = 0;
    } else {
      const std::uint32_t pixel = bits == 16 ? Le16(in + x * 2) : Le32(in + x * 4);
      for (int c = 0; c < 3; ++c) px[c] = ChannelValue(info.channels[c], pixel);
      px[3] = info.fourth_byte ? static_cast<std::uint8_t>(pixel >> 24) : ChannelValue(info.channels[3], pixel);
    }
  }
}

int ReadPlain(std::FILE* file, const BmpInfo& info, const Picture* picture, std::int32_t w, std::int32_t h) {
  auto* row = static_cast<std::uint8_t*>(EngineMalloc(info.row_bytes));
  auto* out = static_cast<std::uint8_t*>(EngineMalloc(static_cast<std::size_t>(w) * 4));
  int ok = row && out;
  // Picture rows 0 to h - 1 are the file's top rows; in a bottom-up file they are its last.
  const std::uint32_t first = info.top_down ? 0 : info.height - static_cast<std::uint32_t>(h);
  const std::uint64_t last_row = (std::uint64_t{info.width} * info.bits + 7) / 8;
  ok = ok && fseeko(file, static_cast<off_t>(info.data_offset + std::uint64_t{first} * info.row_bytes), SEEK_SET) == 0;
  for (std::int32_t i = 0; ok && i < h; ++i) {
    const std::uint32_t file_row = first + static_cast<std::uint32_t>(i);
    const std::size_t bytes = file_row + 1 == info.height ? static_cast<std::size_t>(last_row) : info.row_bytes;
    ok = ImageFileRead(file, row, bytes);
    if (!ok) break;
    const std::int32_t y = info.top_down ? i : h - 1 - i;
    DecodeRow(info, row, w, out);
    RowStore(picture, ReadTarget::kColour, y, out, 4, w);
  }
  EngineFree(row);
  EngineFree(out);
  return ok;
}

// Run-length data, bottom row first. Runs past the end of a row are cut at it, a move past
// the last row ends the image, pixels the data skip stay black; data that end before the
// image does mark a cut file.
struct RleReader {
  std::FILE* file;
  std::uint64_t left;
};

int NextByte(RleReader* r, std::uint8_t* byte) {
  if (r->left == 0) return 0;
  const int c = std::getc(r->file);
  if (c == EOF) return 0;
  r->left--;
  *byte = static_cast<std::uint8_t>(c);
  return 1;
}

int ReadRle(std::FILE* file, const BmpInfo& info, const Picture* picture, std::int32_t w, std::int32_t h) {
  for (int p = 0; p < 4; ++p) {
    if (!picture->planes[p]) continue;
    for (std::int32_t y = 0; y < h; ++y) std::memset(PictureAt(picture, p, 0, y), 0, static_cast<std::size_t>(w));
  }
  if (fseeko(file, static_cast<off_t>(info.data_offset), SEEK_SET) != 0) return 0;
  RleReader in{file, info.data_bytes};
  const bool four = info.compression == kRle4;
  const std::uint32_t width = info.width;
  const std::uint32_t height = info.height;
  std::uint32_t x = 0;
  std::uint32_t row = 0;  // counted from the bottom
  auto put = [&](std::uint32_t index) {
    const std::uint32_t y = height - 1 - row;
    if (x < static_cast<std::uint32_t>(w) && y < static_cast<std::uint32_t>(h)) {
      const std::uint8_t* colour = info.palette[index];
      for (int c = 0; c < 3; ++c) {
        if (picture->planes[PLANE_INDEX_RED + c]) *PictureAt(picture, PLANE_INDEX_RED + c, x, y) = colour[c];
      }
    }
    x++;
  };
  while (row < height) {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    if (!NextByte(&in, &count) || !NextByte(&in, &value)) return 0;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count && x < width; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      row++;
    } else if (value == 1) {  // end of bitmap
      return 1;
    } else if (value == 2) {  // move right and up
      std::uint8_t dx = 0;
      std::uint8_t dy = 0;
      if (!NextByte(&in, &dx) || !NextByte(&in, &dy)) return 0;
      x += dx;
      row += dy;
    } else {  // absolute run, padded to a whole number of 16-bit words
      const std::uint32_t bytes = four ? (value + 1u) / 2 : value;
      std::uint8_t byte = 0;
      for (std::uint32_t i = 0; i < bytes; ++i) {
        if (!NextByte(&in, &byte)) return 0;
        if (four) {
          if (x < width) put(byte >> 4);
          if (x < width && 2 * i + 1 < value) put(byte & 15);
        } else if (x < width) {
          put(byte);
        }
      }
      if (bytes & 1 && !NextByte(&in, &byte)) return 0;
    }
  }
  return 1;
}

}  // namespace

int BmpRead(ImageHeader* header, Picture* picture, const char* path) {
  std::FILE* file = ImageFileOpen(path);
  if (!file) return 0;
  auto* info = static_cast<BmpInfo*>(EngineMalloc(sizeof(BmpInfo)));
  int ok = info && ParseHeaders(file, info);
  if (ok && header) {
    header->width = info->width;
    header->height = info->height;
    header->planes = info->bits == 32 ? 4 : 3;
  }
  if (ok && picture) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    ok = ReadTargetOf(picture) == ReadTarget::kColour && ReadArea(picture, info->width, info->height, &w, &h);
    if (ok) {
      ok = info->compression == kRle8 || info->compression == kRle4 ? ReadRle(file, *info, picture, w, h)
                                                                    : ReadPlain(file, *info, picture, w, h);
    }
  }
  EngineFree(info);
  std::fclose(file);
  return ok;
}
