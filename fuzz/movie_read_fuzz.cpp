// The movie drivers over arbitrary bytes: the file is offered to "Avi-Image" and to "Media",
// and whichever opens it reads its first, middle and last frames into a colour picture with
// alpha. Its seeds are small clips that the ffmpeg tool makes when the fuzz build is configured.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/kernels/picture.h"
#include "engine/core/video/avi_image_driver.h"
#include "engine/core/video/media_driver.h"
#include "fuzz/fuzz_scratch_file.h"

namespace {

// Frames above this many pixels are left unread: the harness must not spend its memory on one.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;


// A picture with all four planes of the movie's size, or none when it is too large.
struct FramePicture {
  explicit FramePicture(const MovieInfo& info) {
    if (info.width == 0 || info.height == 0 || std::uint64_t{info.width} * info.height > kMaxPixels) return;
    picture.width = static_cast<std::int32_t>(info.width);
    picture.height = static_cast<std::int32_t>(info.height);
    picture.kind = PICTURE_PLANES;
    for (int i = 0; i < 4; ++i) {
      planes[i].resize(std::size_t{info.width} * info.height);
      picture.planes[i] = planes[i].data();
    }
  }
  bool ok() const { return picture.width > 0; }
  std::vector<std::uint8_t> planes[4];
  Picture picture{};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_scratch::Create("movie");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = fuzz_scratch::Write(data, size);

  MovieInfo info{};
  if (AviState* avi = AviOpenRead(path, &info)) {
    FramePicture frame(info);
    for (std::uint32_t n : {1u, info.frames / 2 + 1, info.frames})
      if (frame.ok()) AviReadFrame(avi, &frame.picture, n);
    AviClose(avi);
  }
  info = {};
  if (MediaReader* media = MediaMovieOpen(path, &info)) {
    FramePicture frame(info);
    for (std::uint32_t n : {1u, info.frames / 2 + 1, info.frames})
      if (frame.ok()) MediaDetReadFrame(media, &frame.picture, n);
    MediaDetClose(media);
  }
  return 0;
}
