#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "engine/core/foundation/output_file.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/jpeg_error.h"
#include "engine/core/imageio/writer_planes.h"
#include "engine/core/kernels/picture.h"

namespace {

constexpr int kBestQuality = 100;

struct JpegJob {
  const Picture* picture;
  bool colour;          // red, green, blue; else plane 0 as grey
  JDIMENSION width;     // at most the picture's
  JDIMENSION height;
  int quality;          // 1 to 100
  int smoothing;        // negative: the library's default
  bool slow_transform;
  bool optimise;
};

// Runs the library over the job's rows into the stream. Only locals without destructors live
// here: the library's error exit jumps back to this frame.
int Compress(const JpegJob* job, std::FILE* stream, JSAMPLE* row) {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = JpegErrorMgrInit(&errors);
  if (setjmp(errors.jump)) return 0;
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (job->smoothing >= 0) cinfo.smoothing_factor = job->smoothing;
  if (job->optimise) cinfo.optimize_coding = TRUE;
  cinfo.err->trace_level = 0;
  cinfo.dct_method = job->slow_transform ? JDCT_ISLOW : JDCT_IFAST;
  jpeg_set_quality(&cinfo, job->quality, FALSE);
  cinfo.input_components = job->colour ? 3 : 1;
  cinfo.in_color_space = job->colour ? JCS_RGB : JCS_GRAYSCALE;
  cinfo.image_width = job->width;
  cinfo.image_height = job->height;
  cinfo.data_precision = 8;
  jpeg_default_colorspace(&cinfo);
  jpeg_stdio_dest(&cinfo, stream);
  jpeg_start_compress(&cinfo, TRUE);
  const Picture* p = job->picture;
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto y = static_cast<std::int32_t>(cinfo.next_scanline);
    if (job->colour) {
      const std::uint8_t* r = PictureAt(p, PLANE_INDEX_RED, 0, y);
      const std::uint8_t* g = PictureAt(p, PLANE_INDEX_GREEN, 0, y);
      const std::uint8_t* b = PictureAt(p, PLANE_INDEX_BLUE, 0, y);
      for (JDIMENSION x = 0; x < cinfo.image_width; ++x) {
        row[3 * x] = r[x];
        row[3 * x + 1] = g[x];
        row[3 * x + 2] = b[x];
      }
    } else {
      const std::uint8_t* grey = PictureAt(p, PLANE_INDEX_ALPHA, 0, y);
      for (JDIMENSION x = 0; x < cinfo.image_width; ++x) row[x] = grey[x];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

}  // namespace

int JpegWrite(const JpegWriteOptions* options, const Picture* picture, const char* path) {
  static constexpr JpegWriteOptions kDefaults = {0, 0, 0, -1, 0, 0};
  const JpegWriteOptions& o = options ? *options : kDefaults;
  const PlaneMask planes = WriterPlanes(picture);
  JpegJob job{};
  job.picture = picture;
  job.colour = (planes & PLANES_COLOUR) == PLANES_COLOUR;
  if (!job.colour && !(planes & PLANE_ALPHA)) return 0;
  // Rows are taken from the picture at its own stride, so the size written cannot exceed it.
  job.width = o.width ? o.width : static_cast<JDIMENSION>(picture->width);
  job.height = o.height ? o.height : static_cast<JDIMENSION>(picture->height);
  if (job.width > static_cast<JDIMENSION>(picture->width) || job.height > static_cast<JDIMENSION>(picture->height))
    return 0;
  job.quality = o.quality <= 0 || o.quality > kBestQuality ? kBestQuality : o.quality;
  // A positive smoothing follows the quality; a quality of 0 or below smooths nothing.
  job.smoothing = o.smoothing > 0 ? (o.quality <= 0 ? 0 : job.quality) : o.smoothing;
  job.slow_transform = o.slow_transform != 0;
  job.optimise = o.optimise != 0;

  std::vector<JSAMPLE> row(static_cast<std::size_t>(job.width) * (job.colour ? 3 : 1));
  OutputFile out;
  if (!out.Create(path)) return 0;
  if (!Compress(&job, out.stream(), row.data())) return 0;
  return out.Commit();
}
