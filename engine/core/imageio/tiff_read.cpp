// TiffRead: TIFF files through libtiff, striped or tiled, with whatever codecs the library
// has. Messages of the library go to handlers of this one file handle, which swallow them:
// no process-wide state changes.
#include <tiffio.h>

#include <cstdio>
#include <cstring>

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_rows.h"

namespace {

// No single allocation of the library for one file goes above this.
constexpr tmsize_t kTiffMaxAllocation = tmsize_t{256} << 20;

tmsize_t StreamRead(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(handle)));
}
tmsize_t StreamWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(handle);
  if (offset > static_cast<toff_t>(INT64_MAX)) return static_cast<toff_t>(-1);
  // The library seeks to every strip, mostly where the last read ended; a seek of the stream
  // costs a system call and its buffer.
  if (whence == SEEK_SET && ftello(file) == static_cast<off_t>(offset)) return offset;
  if (fseeko(file, static_cast<off_t>(offset), whence) != 0) {
    return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(ftello(file));
}
int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t handle) {
  const std::int64_t length = ImageFileLength(static_cast<std::FILE*>(handle));
  return length < 0 ? 0 : static_cast<toff_t>(length);
}
int StreamMap(thandle_t, void**, toff_t*) { return 0; }
void StreamUnmap(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffFields {
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t samples;
  std::uint16_t bits;
  std::uint16_t planar;
  std::uint16_t photometric;
  int has_photometric;
};

int ReadFields(TIFF* tiff, TiffFields* f) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &f->width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &f->height) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &f->samples) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &f->bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &f->planar)) {
    return 0;
  }
  f->has_photometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f->photometric);
  // With one sample the two arrangements are the same bytes.
  if (f->samples == 1) f->planar = PLANARCONFIG_CONTIG;
  return ImageSideFits(f->width, f->height);
}

// How the rows of a file become rows of 1, 3 or 4 interleaved bytes for RowStore.
enum class Convert {
  kNone,      // the combination is not read
  kDirect,    // 8-bit samples as they are
  kHigh16,    // the high byte of each 16-bit sample
  kPalette,   // 8-bit indices through the colour map
  kBits,      // one bit a pixel
  kInvert,    // 8-bit grey where zero is white
  kFourth,    // the fourth of four 8-bit samples
  kSeparate,  // three sample planes, each read on its own
};

struct Plan {
  Convert convert;
  int components;  // of the stored rows
};

Plan PlanFor(const TiffFields& f, ReadTarget target) {
  if (!f.has_photometric) return {Convert::kNone, 0};
  const bool contig = f.planar == PLANARCONFIG_CONTIG;
  const bool grey = f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK;
  if (target == ReadTarget::kColour) {
    if (f.photometric == PHOTOMETRIC_RGB && f.bits == 8 && contig &&
        (f.samples == 1 || f.samples == 3 || f.samples == 4)) {
      return {Convert::kDirect, f.samples};
    }
    if (f.photometric == PHOTOMETRIC_RGB && f.bits == 16 && contig && f.samples >= 3) {
      return {Convert::kHigh16, f.samples >= 4 ? 4 : 3};
    }
    if (f.photometric == PHOTOMETRIC_RGB && f.bits == 8 && f.planar == PLANARCONFIG_SEPARATE && f.samples == 3) {
      return {Convert::kSeparate, 1};
    }
    if (f.photometric == PHOTOMETRIC_PALETTE && f.bits == 8 && f.samples == 1) return {Convert::kPalette, 3};
  } else if (target == ReadTarget::kPlane0) {
    if (f.photometric == PHOTOMETRIC_RGB && f.bits == 8 && contig && f.samples == 1) return {Convert::kDirect, 1};
    if (f.photometric == PHOTOMETRIC_RGB && f.bits == 8 && contig && f.samples == 4) return {Convert::kFourth, 1};
    if (f.photometric == PHOTOMETRIC_PALETTE && f.bits == 8 && f.samples == 1) return {Convert::kDirect, 1};
  } else {
    return {Convert::kNone, 0};
  }
  if (grey && f.samples == 1 && f.bits == 1) return {Convert::kBits, 1};
  if (grey && f.samples == 1 && f.bits == 8) {
    return {f.photometric == PHOTOMETRIC_MINISWHITE ? Convert::kInvert : Convert::kDirect, 1};
  }
  return {Convert::kNone, 0};
}

// Rows of one sample plane, from strips one scanline at a time or from bands of tiles.
struct RowSource {
  TIFF* tiff;
  std::uint32_t height;
  tmsize_t row_bytes;
  std::uint8_t* row;  // strips: one scanline
  int tiled;
  std::uint32_t tile_width;
  std::uint32_t tile_height;
  tmsize_t tile_bytes;
  tmsize_t tile_row_bytes;
  std::uint8_t* tile;  // tiles: one decoded tile
  std::uint8_t* band;  // tiles: the rows of one row of tiles
  std::uint32_t band_rows;
  std::uint32_t band_index;  // the row of tiles in band, or UINT32_MAX
  std::uint16_t band_sample;
};

int RowSourceInit(RowSource* src, TIFF* tiff, const TiffFields& f) {
  src->tiff = tiff;
  src->height = f.height;
  src->row_bytes = TIFFScanlineSize(tiff);
  src->band_index = UINT32_MAX;
  if (src->row_bytes <= 0) return 0;
  src->tiled = TIFFIsTiled(tiff);
  if (!src->tiled) {
    src->row = static_cast<std::uint8_t*>(EngineMalloc(static_cast<std::size_t>(src->row_bytes)));
    return src->row != nullptr;
  }
  if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &src->tile_width) ||
      !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &src->tile_height) || src->tile_width == 0 || src->tile_height == 0) {
    return 0;
  }
  const std::uint64_t sample_bits = f.planar == PLANARCONFIG_CONTIG ? std::uint64_t{f.bits} * f.samples : f.bits;
  src->tile_bytes = TIFFTileSize(tiff);
  src->tile_row_bytes = TIFFTileRowSize(tiff);
  src->band_rows = src->tile_height < f.height ? src->tile_height : f.height;
  // Tiles must start on whole bytes of a row to be laid side by side; a tile and a band of
  // them keep to the library's own allocation limit.
  if (src->tile_bytes <= 0 || src->tile_row_bytes <= 0 || (std::uint64_t{src->tile_width} * sample_bits) % 8 != 0 ||
      src->tile_bytes > kTiffMaxAllocation ||
      static_cast<std::uint64_t>(src->row_bytes) * src->band_rows > static_cast<std::uint64_t>(kTiffMaxAllocation)) {
    return 0;
  }
  src->tile = static_cast<std::uint8_t*>(EngineMalloc(static_cast<std::size_t>(src->tile_bytes)));
  src->band = static_cast<std::uint8_t*>(
      EngineMalloc(static_cast<std::size_t>(src->row_bytes) * static_cast<std::size_t>(src->band_rows)));
  return src->tile && src->band;
}

void RowSourceFree(RowSource* src) {
  EngineFree(src->row);
  EngineFree(src->tile);
  EngineFree(src->band);
}

int LoadBand(RowSource* src, std::uint32_t index, std::uint16_t sample) {
  const std::uint32_t top = index * src->tile_height;
  const std::uint32_t rows = src->height - top < src->tile_height ? src->height - top : src->tile_height;
  for (tmsize_t offset = 0; offset < src->row_bytes; offset += src->tile_row_bytes) {
    const auto column = static_cast<std::uint32_t>(offset / src->tile_row_bytes) * src->tile_width;
    if (TIFFReadTile(src->tiff, src->tile, column, top, 0, sample) < 0) return 0;
    const tmsize_t span = src->row_bytes - offset < src->tile_row_bytes ? src->row_bytes - offset : src->tile_row_bytes;
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::memcpy(src->band + static_cast<std::size_t>(r) * src->row_bytes + offset,
                  src->tile + static_cast<std::size_t>(r) * src->tile_row_bytes, static_cast<std::size_t>(span));
    }
  }
  src->band_index = index;
  src->band_sample = sample;
  return 1;
}

const std::uint8_t* RowAt(RowSource* src, std::uint32_t y, std::uint16_t sample) {
  if (!src->tiled) return TIFFReadScanline(src->tiff, src->row, y, sample) == 1 ? src->row : nullptr;
  const std::uint32_t index = y / src->tile_height;
  if ((index != src->band_index || sample != src->band_sample) && !LoadBand(src, index, sample)) return nullptr;
  return src->band + static_cast<std::size_t>(y - index * src->tile_height) * src->row_bytes;
}

std::uint16_t Sample16(const std::uint8_t* row, std::size_t index) {
  std::uint16_t value;
  std::memcpy(&value, row + index * 2, sizeof value);
  return value;
}

// One file row as w pixels of plan.components interleaved bytes.
const std::uint8_t* ConvertRow(const Plan& plan, const TiffFields& f, const std::uint16_t* const map[3],
                               const std::uint8_t* in, std::int32_t w, std::uint8_t* out) {
  switch (plan.convert) {
    case Convert::kDirect:
    case Convert::kSeparate:
      return in;
    case Convert::kHigh16:
      for (std::int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < plan.components; ++c) {
          out[x * plan.components + c] =
              static_cast<std::uint8_t>(Sample16(in, static_cast<std::size_t>(x) * f.samples + c) >> 8);
        }
      }
      return out;
    case Convert::kPalette:
      for (std::int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<std::uint8_t>(map[c][in[x]] >> 8);
      }
      return out;
    case Convert::kBits: {
      const std::uint8_t set = f.photometric == PHOTOMETRIC_MINISBLACK ? 255 : 0;
      for (std::int32_t x = 0; x < w; ++x) {
        out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? set : static_cast<std::uint8_t>(255 - set);
      }
      return out;
    }
    case Convert::kInvert:
      for (std::int32_t x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(255 - in[x]);
      return out;
    case Convert::kFourth:
      for (std::int32_t x = 0; x < w; ++x) out[x] = in[x * 4 + 3];
      return out;
    case Convert::kNone:
      break;
  }
  return nullptr;
}

int TiffReadPixels(TIFF* tiff, const TiffFields& f, Picture* picture) {
  const ReadTarget target = ReadTargetOf(picture);
  const Plan plan = PlanFor(f, target);
  std::int32_t w = 0;
  std::int32_t h = 0;
  if (plan.convert == Convert::kNone || !ReadArea(picture, f.width, f.height, &w, &h)) return 0;
  const std::uint16_t* map[3] = {nullptr, nullptr, nullptr};
  if (plan.convert == Convert::kPalette && !TIFFGetField(tiff, TIFFTAG_COLORMAP, &map[0], &map[1], &map[2])) return 0;

  RowSource src{};
  auto* out = static_cast<std::uint8_t*>(EngineMalloc(static_cast<std::size_t>(w) * 4));
  int ok = out && RowSourceInit(&src, tiff, f);
  if (plan.convert == Convert::kSeparate) {
    for (std::uint16_t s = 0; ok && s < 3; ++s) {
      std::uint8_t* plane = picture->planes[PLANE_INDEX_RED + s];
      for (std::int32_t y = 0; ok && y < h; ++y) {
        const std::uint8_t* row = RowAt(&src, static_cast<std::uint32_t>(y), s);
        ok = row != nullptr;
        if (ok && plane) std::memcpy(PictureAt(picture, PLANE_INDEX_RED + s, 0, y), row, static_cast<std::size_t>(w));
      }
    }
  } else {
    for (std::int32_t y = 0; ok && y < h; ++y) {
      const std::uint8_t* row = RowAt(&src, static_cast<std::uint32_t>(y), 0);
      ok = row != nullptr;
      if (ok) RowStore(picture, target, y, ConvertRow(plan, f, map, row, w, out), plan.components, w);
    }
  }
  RowSourceFree(&src);
  EngineFree(out);
  return ok;
}

}  // namespace

int TiffRead(ImageHeader* header, Picture* picture, const char* path) {
  if (!header && !picture) return 0;
  std::FILE* file = ImageFileOpen(path);
  if (!file) return 0;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFF* tiff = nullptr;
  if (options) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    tiff = TIFFClientOpenExt(path, "rm", file, StreamRead, StreamWrite, StreamSeek, StreamClose, StreamSize, StreamMap,
                             StreamUnmap, options);
    TIFFOpenOptionsFree(options);
  }
  TiffFields fields{};
  int ok = tiff && ReadFields(tiff, &fields);
  if (ok && header) {
    header->width = fields.width;
    header->height = fields.height;
    header->planes = static_cast<std::uint8_t>(fields.samples < 255 ? fields.samples : 255);
  }
  if (ok && picture) ok = TiffReadPixels(tiff, fields, picture);
  if (tiff) TIFFClose(tiff);
  std::fclose(file);
  return ok;
}
