#include "engine/core/imageio/sgi_read.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/imageio/sgi_image.h"
#include "engine/core/kernels/picture.h"

namespace {

struct SgiCloser {
  void operator()(SgiImage* image) const { SgiClose(image); }
};

// The planes each of the first four channels fills: channels 0 to 3 go to red, green, blue
// and alpha; the one channel of a grey file goes to the colour planes, or to plane 0 of a
// picture that has no colour plane.
void ChannelTargets(const SgiImage* image, const Picture* picture, PlaneMask target[4]) {
  PlaneMask present = 0;
  for (int i = 0; i < 4; ++i)
    if (picture->planes[i]) present |= 1u << i;
  std::fill_n(target, 4, 0);
  if (image->zsize == 1) {
    target[0] = (present & PLANES_COLOUR) ? present & PLANES_COLOUR : present & PLANE_ALPHA;
    return;
  }
  static constexpr PlaneMask kPlane[4] = {PLANE_RED, PLANE_GREEN, PLANE_BLUE, PLANE_ALPHA};
  for (int z = 0; z < 4; ++z) target[z] = present & kPlane[z];
}

int FillPicture(SgiImage* image, Picture* picture) {
  if (picture->kind < PICTURE_GREY || picture->kind > PICTURE_PLANES) return 0;
  if (picture->width < image->xsize || picture->height < image->ysize) return 0;
  PlaneMask target[4];
  ChannelTargets(image, picture, target);
  const int channels = std::min<int>(image->zsize, 4);
  std::vector<std::uint16_t> values(image->xsize);
  const int shift = image->bytes_per_channel == 2 ? 8 : 0;
  for (int r = 0; r < image->ysize; ++r) {
    // SGI rows count from the bottom.
    const int file_row = image->ysize - 1 - r;
    for (int z = 0; z < channels; ++z) {
      if (!target[z]) continue;
      if (SgiGetRow(image, values.data(), file_row, z) < 0) return 0;
      for (int plane = 0; plane < 4; ++plane) {
        if (!(target[z] >> plane & 1)) continue;
        std::uint8_t* dst = PictureAt(picture, plane, 0, r);
        for (std::size_t x = 0; x < values.size(); ++x) dst[x] = static_cast<std::uint8_t>(values[x] >> shift);
      }
    }
  }
  return 1;
}

}  // namespace

int SgiRead(ImageHeader* header, Picture* picture, const char* path) {
  std::unique_ptr<SgiImage, SgiCloser> image(SgiOpen(path, SGI_READ, 0, 0, 0, 0, 0));
  if (!image || image->xsize > kPictureMaxSide || image->ysize > kPictureMaxSide) return 0;
  if (header) {
    header->width = image->xsize;
    header->height = image->ysize;
    header->planes = static_cast<std::uint8_t>(std::min<int>(image->zsize, 0xFF));
  }
  return picture ? FillPicture(image.get(), picture) : 1;
}
