// The body of the still-reader harnesses: the bytes go to a scratch file (readers take
// paths), which is read for its header alone, into a picture of the file's size with every
// plane, and into small grey and colour pictures that end inside the image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/imageio/image_read.h"
#include "engine/core/kernels/picture.h"
#include "fuzz/fuzz_scratch_file.h"

namespace image_read_fuzz {

// Pictures of the file's size above this many pixels are left out: the harness must not
// spend its memory on them (the small pictures still read such files).
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;

inline void Initialize(const char* name) { fuzz_scratch::Create(name); }

// A picture whose planes are exactly width x height bytes each.
struct FuzzPicture {
  Picture picture{};
  std::vector<std::uint8_t> planes[4];
  FuzzPicture(std::int32_t width, std::int32_t height, std::uint16_t kind, PlaneMask mask) {
    picture.width = width;
    picture.height = height;
    picture.kind = kind;
    for (int i = 0; i < 4; ++i) {
      if (!(mask >> i & 1)) continue;
      planes[i].assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      picture.planes[i] = planes[i].data();
    }
  }
};

inline int Run(int (*reader)(ImageHeader*, Picture*, const char*), const std::uint8_t* data, std::size_t size) {
  const char* path = fuzz_scratch::Write(data, size);

  ImageHeader header{};
  if (!reader(&header, nullptr, path)) return 0;
  if (std::uint64_t{header.width} * header.height <= kMaxPixels) {
    FuzzPicture whole(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height), PICTURE_PLANES,
                      PLANES_ALL);
    reader(nullptr, &whole.picture, path);
  }
  FuzzPicture grey(33, 17, PICTURE_GREY, PLANE_ALPHA);
  reader(nullptr, &grey.picture, path);
  FuzzPicture colour(33, 17, PICTURE_COLOUR, PLANES_COLOUR);
  reader(nullptr, &colour.picture, path);
  return 0;
}

}  // namespace image_read_fuzz
