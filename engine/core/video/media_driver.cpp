#include "engine/core/video/media_driver.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/video/movie_frame.h"
#include "platform/win/path_map.h"

namespace {

constexpr double kNoRate = 1e-9;
// A frame count that fits the catalogue's and the renderer's frame numbers.
constexpr double kMaxFrames = 2147483647.0;

}  // namespace

std::uint32_t MediaFrameCount(double frame_rate, double length, double* counting_rate) {
  double rate = frame_rate;
  if (length > 0.1 && rate < kNoRate) rate = 25.0;
  if (!(length >= kNoRate) || !(rate >= kNoRate)) {
    *counting_rate = 1.0;
    return 1;
  }
  *counting_rate = rate;
  const double count = std::floor(length * rate + 0.5);
  return static_cast<std::uint32_t>(std::clamp(count, 1.0, kMaxFrames));
}

std::int64_t MediaFramePosition(std::uint32_t frame, double length, std::uint32_t frames) {
  if (frame < 1 || frames < 1) return 0;
  // Rounded rather than cut, so that a position that should fall on a frame's start does not
  // land a tick before it, in the frame ahead.
  return std::llround(static_cast<double>(frame - 1) * length / frames * 1e7);
}

MediaReader* MediaMovieOpen(const char* path, MovieInfo* info) {
  winplat::MappedPath mapped;
  if (!path || !winplat::MapPath(path, &mapped)) return nullptr;
  winplat::VideoOpenError error;
  std::unique_ptr<winplat::VideoReader> video =
      winplat::VideoReader::Open(mapped.path, winplat::VideoContainers::kCommon, &error);
  if (!video) return nullptr;
  auto* reader = new (std::nothrow) MediaReader{};
  if (!reader) return nullptr;
  const winplat::VideoStreamFacts& facts = video->facts();
  MediaStreamInfo& s = reader->info;
  s.width = facts.width;
  s.height = facts.height;
  s.frame_rate = facts.frame_rate >= kNoRate ? facts.frame_rate : -1.0;
  s.length = facts.length > 0 ? facts.length : 0.0;
  s.frames = MediaFrameCount(s.frame_rate, s.length, &s.counting_rate);
  reader->seek_mode = facts.frame_indexed ? 1 : 0;
  reader->reader = std::move(video);
  MediaMovieInfo(reader, info);
  return reader;
}

int MediaMovieInfo(MediaReader* reader, MovieInfo* info) {
  info->width = static_cast<std::uint32_t>(reader->info.width);
  info->height = static_cast<std::uint32_t>(reader->info.height);
  info->planes = 3;
  info->frames = reader->info.frames;
  return 1;
}

int MediaDetReadFrame(MediaReader* reader, Picture* picture, std::uint32_t frame) {
  if (!picture) return 1;
  if (frame < 1 || picture->kind < PICTURE_GREY || picture->kind > PICTURE_PLANES) return 0;
  PlaneMask planes = 0;
  for (int i = 0; i < 4; ++i)
    if (picture->planes[i]) planes |= 1u << i;
  if (planes != PLANES_COLOUR && planes != PLANES_ALL) return 0;

  const winplat::PackedFrame* decoded = nullptr;
  if (reader->seek_mode == 1) {
    decoded = reader->reader->ReadFrameByIndex(static_cast<std::int64_t>(frame) - 1);
  } else {
    const std::int64_t position = MediaFramePosition(frame, reader->info.length, reader->info.frames);
    decoded = reader->reader->ReadFrameAtTime(static_cast<double>(position) / 1e7);
  }
  if (!decoded) return 0;
  const std::int32_t width = std::min(picture->width, decoded->width);
  const std::int32_t height = std::min(picture->height, decoded->height);
  MovieFrameToPicture(*decoded, picture, width, height, planes == PLANES_ALL);
  return 1;
}

void MediaDetClose(MediaReader* reader) { delete reader; }
