// SgiRead over arbitrary bytes: the header alone, then a picture of the file's size with every
// plane, so that each channel and row the file claims is decoded.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/imageio/sgi_read.h"
#include "engine/core/kernels/picture.h"
#include "fuzz/fuzz_scratch_file.h"

namespace {

// Pictures above this many pixels are left to the header check: the reader refuses nothing
// for its size, and the harness must not spend its memory on one.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_scratch::Create("sgi");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = fuzz_scratch::Write(data, size);

  ImageHeader header{};
  if (!SgiRead(&header, nullptr, path)) return 0;
  if (std::uint64_t{header.width} * header.height > kMaxPixels) return 0;
  std::vector<std::uint8_t> planes[4];
  Picture picture{};
  picture.width = static_cast<std::int32_t>(header.width);
  picture.height = static_cast<std::int32_t>(header.height);
  picture.kind = header.planes == 1 ? PICTURE_GREY : PICTURE_PLANES;
  for (int i = 0; i < (header.planes == 1 ? 1 : 4); ++i) {
    planes[i].resize(std::size_t{header.width} * header.height);
    picture.planes[i] = planes[i].data();
  }
  SgiRead(nullptr, &picture, path);
  return 0;
}
