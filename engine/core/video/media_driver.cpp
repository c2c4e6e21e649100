#include "engine/core/video/media_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/video/movie_frame.h"
#include "platform/com/com_types.h"
#include "platform/win/path_map.h"

namespace {

constexpr double kNoRate = 1e-9;
// A frame count that fits the catalogue's and the renderer's frame numbers.
constexpr double kMaxFrames = 2147483647.0;

// Bytes a pixel of the frames handed out take: 32-bit rows, with or without alpha.
constexpr std::uint64_t kHandedOutBytes = 4;

// One line of the log: the step's text with the path in double quotes and the result code.
// The step's text holds the place of the path and of the code as %s and %#x.
template <typename... Extra>
void Log(const MediaReader* reader, const char* format, HRESULT hr, Extra... extra) {
  if (!reader->log) return;
  const std::string quoted = "\"" + reader->path + "\"";
  const auto code = static_cast<unsigned>(hr);
  const int size = std::snprintf(nullptr, 0, format, extra..., quoted.c_str(), code);
  if (size < 0) return;
  std::string line(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(line.data(), line.size(), format, extra..., quoted.c_str(), code);
  line.pop_back();
  reader->log(line.c_str());
}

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

MediaReader* MediaDetCreate() { return new (std::nothrow) MediaReader{}; }

int MediaDetOpenPath(MediaReader* reader, const char* path) {
  reader->path = path ? path : "";
  reader->reader.reset();
  winplat::MappedPath mapped;
  winplat::VideoOpenError error = winplat::VideoOpenError::kCannotOpen;
  std::unique_ptr<winplat::VideoReader> video;
  if (path && winplat::MapPath(path, &mapped))
    video = winplat::VideoReader::Open(mapped.path, winplat::VideoContainers::kCommon, &error);
  if (!video) {
    switch (error) {
      case winplat::VideoOpenError::kNoVideo: Log(reader, "%s without streams hr=%#x\n", E_FAIL); break;
      case winplat::VideoOpenError::kNoDecoder:
        Log(reader, "IMediaDet_EnterBitmapGrabMode %s hr=%#x\n", E_FAIL);
        break;
      case winplat::VideoOpenError::kNoMemory: Log(reader, "cannot open file %s hr=%#x\n", E_OUTOFMEMORY); break;
      default: Log(reader, "cannot open file %s hr=%#x\n", E_FAIL); break;
    }
    return 0;
  }
  const winplat::VideoStreamFacts& facts = video->facts();
  MediaStreamInfo& s = reader->info;
  s.width = facts.width;
  s.height = facts.height;
  s.frame_rate = facts.frame_rate >= kNoRate ? facts.frame_rate : -1.0;
  s.length = facts.length > 0 ? facts.length : 0.0;
  s.frames = MediaFrameCount(s.frame_rate, s.length, &s.counting_rate);
  reader->native_bit_count = facts.bit_count;
  reader->seek_mode = facts.frame_indexed ? 1 : 0;
  reader->reader = std::move(video);
  return 1;
}

MediaReader* MediaMovieOpen(const char* path, MovieInfo* info) {
  MediaReader* reader = MediaDetCreate();
  if (!reader) return nullptr;
  if (!MediaDetOpenPath(reader, path)) {
    MediaDetClose(reader);
    return nullptr;
  }
  MediaMovieInfo(reader, info);
  return reader;
}

void MediaDetSetLog(MediaReader* reader, MediaLogFn log) { reader->log = log; }

std::uint64_t MediaDetMemoryEstimate(const MediaReader* reader) {
  if (!reader->reader) return 0;
  const auto pixels = static_cast<std::uint64_t>(reader->info.width) * static_cast<std::uint64_t>(reader->info.height);
  return pixels * kHandedOutBytes * 5 + pixels * reader->native_bit_count / 8 * 2 + 120;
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
  if (picture->kind < PICTURE_GREY || picture->kind > PICTURE_PLANES) return 0;
  PlaneMask planes = 0;
  for (int i = 0; i < 4; ++i)
    if (picture->planes[i]) planes |= 1u << i;
  if (planes != PLANES_COLOUR && planes != PLANES_ALL) return 0;

  if (!reader->reader) return 0;
  if (frame < 1) {
    // Frame numbers start at 1: there is no position before the stream's start.
    Log(reader, "IMediaSeeking_SetPositions ss=%d %s hr=%#x\n", E_INVALIDARG, reader->seek_mode);
    return 0;
  }
  const winplat::PackedFrame* decoded = nullptr;
  if (reader->seek_mode == 1) {
    decoded = reader->reader->ReadFrameByIndex(static_cast<std::int64_t>(frame) - 1);
  } else {
    const std::int64_t position = MediaFramePosition(frame, reader->info.length, reader->info.frames);
    decoded = reader->reader->ReadFrameAtTime(static_cast<double>(position) / 1e7);
  }
  // The reader positions and decodes in one step; whatever failed, no frame came out of it.
  if (!decoded) {
    Log(reader, "ISampleGrabber_GetCurrentBuffer %s hr=%#x\n", E_FAIL);
    return 0;
  }
  const std::int32_t width = std::min(picture->width, decoded->width);
  const std::int32_t height = std::min(picture->height, decoded->height);
  MovieFrameToPicture(*decoded, picture, width, height, planes == PLANES_ALL);
  return 1;
}

void MediaDetClose(MediaReader* reader) { delete reader; }
