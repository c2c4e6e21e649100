/*
 * Saves a picture through libtiff as interleaved 8-bit samples, LZW-coded with horizontal
 * prediction. TiffWrite chooses the planes, creates an OutputFile and lets the library work on its
 * stream through the callbacks. The tags are set before the first scanline, and rows then go out
 * from top to bottom. The library handle must be closed before the output is committed; a failure
 * on the way returns 0 without committing.
 */
#include <sys/stat.h>
#include <tiffio.h>

#include <cstdio>
#include <vector>

#include "engine/core/foundation/output_file.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/writer_planes.h"
#include "engine/core/kernels/picture.h"

namespace {

// The library reads and writes through the writer's stream; it closes nothing itself, so the
// stream's close is checked where the file is put in place.
std::FILE* StreamOf(thandle_t handle) { return static_cast<std::FILE*>(handle); }

tmsize_t StreamRead(thandle_t h, void* buf, tmsize_t size) {
  return static_cast<tmsize_t>(std::fread(buf, 1, static_cast<std::size_t>(size), StreamOf(h)));
}
tmsize_t StreamWrite(thandle_t h, void* buf, tmsize_t size) {
  const std::size_t n = std::fwrite(buf, 1, static_cast<std::size_t>(size), StreamOf(h));
  // A short write is reported as a failure, not as a partial count.
  return n == static_cast<std::size_t>(size) ? size : -1;
}
toff_t StreamSeek(thandle_t h, toff_t offset, int whence) {
  if (fseeko(StreamOf(h), static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  // fseeko only tells success, while the library expects the new position.
  return static_cast<toff_t>(ftello(StreamOf(h)));
}
int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t h) {
  std::FILE* f = StreamOf(h);
  // fstat sees only what has reached the descriptor, so bytes still in the stream's buffer must go
  // out first.
  if (std::fflush(f) != 0) return 0;
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}
// Zero tells the library that there is no mapping, so it reads through StreamRead.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// The writer answers 0 for every failure and shows no text.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

}  // namespace

int TiffWrite(const Picture* picture, const char* path) {
  const PlaneMask planes = WriterPlanes(picture);
  const int samples = WriterPlaneCount(picture);
  const int single = WriterSinglePlane(planes);
  // A single sample is grey whatever the picture's kind: baseline readers refuse RGB of one.
  const bool grey = samples == 1;
  // Samples in file order: one plane; red, green, blue; or those and alpha.
  int order[4];
  // No plane, two planes, or three that are not red, green and blue fall to the last branch,
  // before any output is created. With three colour planes order[3] is set but not used.
  if (single >= 0) {
    order[0] = single;
  } else if (planes == PLANES_COLOUR || planes == PLANES_ALL) {
    order[0] = PLANE_INDEX_RED;
    order[1] = PLANE_INDEX_GREEN;
    order[2] = PLANE_INDEX_BLUE;
    order[3] = PLANE_INDEX_ALPHA;
  } else {
    return 0;
  }

  OutputFile out;
  if (!out.Create(path)) return 0;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return 0;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // Declared after out, so on an early return it is destroyed first, and TIFFClose, which may
  // still write, runs before out goes away.
  TiffHandle handle;
  handle.tif = TIFFClientOpenExt(path, "w", out.stream(), StreamRead, StreamWrite, StreamSeek, StreamClose, StreamSize,
                                 NoMap, NoUnmap, options);
  TIFFOpenOptionsFree(options);
  TIFF* tif = handle.tif;
  if (!tif) return 0;

  const auto width = static_cast<std::uint32_t>(picture->width);
  const auto height = static_cast<std::uint32_t>(picture->height);
  // Compression comes before the predictor, because the predictor tag belongs to the LZW codec and
  // is unknown until that is chosen.
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (ok && samples == 4) {
    // The fourth sample is declared as plain alpha: the colours are not multiplied by it.
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // The default strip size is worked out from the scanline size, so width, samples, bits and
  // planar arrangement must already be set.
  ok = ok && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
       TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
       TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) &&
       TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
       TIFFSetField(tif, TIFFTAG_MINSAMPLEVALUE, 0) && TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, 255);
  if (!ok) return 0;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * samples);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The row is filled afresh for every line, as the predictor may difference the buffer in
    // place. With 3 samples, green of pixel 2 goes to byte 2 * 3 + 1 = 7.
    for (int k = 0; k < samples; ++k) {
      const std::uint8_t* src = PictureAt(picture, order[k], 0, static_cast<std::int32_t>(y));
      for (std::uint32_t x = 0; x < width; ++x) row[static_cast<std::size_t>(x) * samples + k] = src[x];
    }
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return 0;
  }
  // Flushed separately because TIFFClose returns nothing, so a failed write would go unnoticed
  // there.
  if (!TIFFFlush(tif)) return 0;
  TIFFClose(tif);
  // Keeps the destructor from closing the handle a second time.
  handle.tif = nullptr;
  return out.Commit();
}
