// A media file's container opened for reading: a regular file read through our own I/O (pipes
// and devices are refused, since they can stall), with only the demuxers of the accepted
// kinds, and with a deadline that bounds every read of the container. The holder moves the
// deadline before each operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace winplat {

// Which containers a reader accepts.
enum class VideoContainers {
  kAvi,     // AVI files only
  kCommon,  // AVI, ASF/WMV, MPEG program and transport streams, MP4/MOV, Matroska, ...
};

enum class MediaOpenError {
  kNone,
  kCannotOpen,  // missing, not a regular file, or no container of the accepted kinds
  kNoMemory,
};

class MediaInput {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the file (a file-system path) and reads its streams' parameters by the deadline;
  // null with *error set on failure.
  static std::unique_ptr<MediaInput> Open(const std::string& path, VideoContainers containers,
                                          Clock::time_point deadline, MediaOpenError* error);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  AVFormatContext* format() const { return format_; }
  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }
  bool Expired() const { return Clock::now() > deadline_; }

 private:
  MediaInput() = default;
  static int ReadIo(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t SeekIo(void* opaque, std::int64_t offset, int whence);
  static int Interrupt(void* opaque);

  int fd_ = -1;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  Clock::time_point deadline_{};
};

// A stream's frames per second from its average or its base rate; 0 when it gives none.
double StreamFrameRate(const AVStream* stream);
// A stream's length in seconds from its own duration or the container's; 0 when neither
// gives one.
double StreamLength(const AVFormatContext* format, const AVStream* stream);

}  // namespace winplat
