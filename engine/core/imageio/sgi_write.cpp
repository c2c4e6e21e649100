/*
 * Writes the colour and alpha planes a picture has as a run-length SGI file. WriterPlanes answers
 * an empty mask for a picture that cannot be saved, which ends the work before a file is opened.
 * Each row is widened to 16-bit values and handed over once per channel.
 */
#include <vector>

#include "engine/core/imageio/image_write.h"
#include "engine/core/imageio/sgi_image.h"
#include "engine/core/imageio/writer_planes.h"
#include "engine/core/kernels/picture.h"

int SgiWrite(const Picture* picture, const char* path) {
  const PlaneMask planes = WriterPlanes(picture);
  const int c = WriterPlaneCount(picture);
  if (c == 0) return 0;
  // Channels are the planes present as red, green, blue, alpha.
  int channel_plane[4];
  int zsize = 0;
  for (int plane : {PLANE_INDEX_RED, PLANE_INDEX_GREEN, PLANE_INDEX_BLUE, PLANE_INDEX_ALPHA})
    if (planes >> plane & 1) channel_plane[zsize++] = plane;

  SgiImage* image = SgiOpen(path, SGI_WRITE, SGI_RLE, 1, picture->width, picture->height, zsize);
  if (!image) return 0;
  std::vector<std::uint16_t> values(static_cast<std::size_t>(picture->width));
  for (std::int32_t r = 0; r < picture->height; ++r) {
    for (int z = 0; z < zsize; ++z) {
      const std::uint8_t* src = PictureAt(picture, channel_plane[z], 0, r);
      for (std::size_t x = 0; x < values.size(); ++x) values[x] = src[x];
      // SGI rows count from the bottom.
      if (SgiPutRow(image, values.data(), picture->height - 1 - r, z) < 0) {
        SgiAbandon(image);
        return 0;
      }
    }
  }
  // Closing can still fail, so success depends on its result.
  return SgiClose(image) == 0 ? 1 : 0;
}
