/*
 * Saves a picture as a raw PGM or PPM file with a maximum sample of 255. The plane mask chooses
 * the form: a single plane gives P5, the three colour planes give P6. Rows go out from y = 0
 * upwards, and the result comes from the final commit, which is reached only when every write
 * succeeded.
 */
#include <cstdio>
#include <vector>

#include "engine/core/foundation/output_file.h"
#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/writer_planes.h"
#include "engine/core/kernels/picture.h"

int PpmWrite(const Picture* picture, const char* path) {
  const PlaneMask planes = WriterPlanes(picture);
  const int grey_plane = WriterSinglePlane(planes);
  // A picture with two or four planes has no portable-pixmap form.
  if (grey_plane < 0 && planes != PLANES_COLOUR) return 0;
  const std::size_t width = static_cast<std::size_t>(picture->width);

  OutputFile out;
  if (!out.Create(path)) return 0;
  std::FILE* f = out.stream();
  if (std::fprintf(f, "%s\n%d %d\n%d\n", grey_plane >= 0 ? "P5" : "P6", picture->width, picture->height, 255) < 0)
    return 0;
  // Stays empty for P5, whose rows are written straight from the plane; P6 rows are interleaved
  // here first.
  std::vector<std::uint8_t> row(grey_plane >= 0 ? 0 : 3 * width);
  for (std::int32_t y = 0; y < picture->height; ++y) {
    const std::uint8_t* bytes;
    if (grey_plane >= 0) {
      bytes = PictureAt(picture, grey_plane, 0, y);
    } else {
      const std::uint8_t* r = PictureAt(picture, PLANE_INDEX_RED, 0, y);
      const std::uint8_t* g = PictureAt(picture, PLANE_INDEX_GREEN, 0, y);
      const std::uint8_t* b = PictureAt(picture, PLANE_INDEX_BLUE, 0, y);
      for (std::size_t x = 0; x < width; ++x) {
        row[3 * x] = r[x];
        row[3 * x + 1] = g[x];
        row[3 * x + 2] = b[x];
      }
      bytes = row.data();
    }
    const std::size_t size = grey_plane >= 0 ? width : row.size();
    if (std::fwrite(bytes, 1, size, f) != size) return 0;
  }
  return out.Commit();
}
