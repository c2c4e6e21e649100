// Reading the frames of a video file: the stand-in for the platform's AVI file reader and its
// media detector's frame grabber, on FFmpeg's demuxers and decoders.
//
// A reader opens one regular file (pipes and devices are refused, since they can stall),
// chooses its first video stream that a decoder exists for, and hands out decoded frames as
// packed 24- or 32-bit rows, top row first. Frames are addressed by frame index on streams
// whose timestamps count frames (AVI), or by time on any stream. A read seeks to the key frame
// at or before the wanted frame and decodes forward; it remembers where the decoder stands, so
// reading frames in order never seeks, and reading the same frame again decodes nothing.
//
// Every read and every open is bounded: the end of a truncated file ends it with a failure,
// and an operation that takes longer than its deadline is cut off and fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/media_input.h"

namespace winplat {

enum class VideoOpenError {
  kNone,
  kCannotOpen,  // missing, not a regular file, or no container of the accepted kinds
  kNoVideo,     // no video stream, or one of an unusable size
  kNoDecoder,   // no decoder exists for the video stream's format
  kNoMemory,
};

// What the container and the stream's stored format say about the video stream.
struct VideoStreamFacts {
  std::int32_t width;          // of the decoded pictures
  std::int32_t height;
  std::uint32_t compression;   // FourCC of the stored format; 0 for uncompressed RGB
  std::uint16_t bit_count;     // bits per pixel of the stored format (0 when the container has none)
  bool has_alpha;              // the decoded pictures carry an alpha channel
  bool frame_indexed;          // timestamps count frames: ReadFrameByIndex applies
  std::int64_t frames;         // frame count from the container's header or index; 0 unknown
  double frame_rate;           // frames per second; 0 when the container gives none
  double length;               // seconds; 0 when the container gives none
};

// The layout of a delivered frame's pixels.
enum class PackedLayout {
  kBgr24,   // blue, green, red
  kBgrx32,  // blue, green, red and a byte that is no alpha
  kBgra32,  // blue, green, red, alpha
  kYcbcr,   // planar 8-bit YCbCr, in planes[] (see below)
};

// The matrix of a stream's YCbCr: the one it is tagged with, or for an untagged stream the
// usual choice by height (BT.709 above 576 lines, BT.601 up to standard definition).
enum class ColourMatrix { kBt601, kBt709, kBt2020 };

// A decoded frame as packed rows, or as the decoder's own YCbCr planes; valid until the next
// read or the reader's end.
struct PackedFrame {
  PackedLayout layout;
  const std::uint8_t* top_row;
  std::ptrdiff_t stride;  // bytes from one row to the next one down (may be negative)
  std::int32_t width;
  std::int32_t height;
  // kYcbcr: Y, Cb and Cr planes with their strides; chroma at every second column and/or
  // row (counts rounded up) where halved; studio range (luma 16..235) unless full_range.
  const std::uint8_t* planes[3];
  std::ptrdiff_t strides[3];
  bool chroma_halved_x;
  bool chroma_halved_y;
  bool full_range;
  ColourMatrix matrix;
};

class VideoReader {
 public:
  // Opens a file by file-system path; null with *error set on failure.
  static std::unique_ptr<VideoReader> Open(const std::string& path, VideoContainers containers,
                                           VideoOpenError* error);
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  const VideoStreamFacts& facts() const;

  // The frame of the given index (0 is the stream's first frame) of a frame-indexed stream.
  // Null when the stream is not frame-indexed, the frame lies beyond the stream's data, or
  // it cannot be read or decoded.
  const PackedFrame* ReadFrameByIndex(std::int64_t index);
  // The frame shown at the given time (seconds from the stream's start); past the last frame
  // that frame stays shown. Null when nothing can be read or decoded.
  const PackedFrame* ReadFrameAtTime(double seconds);

  // How many seeks the reader has made; sequential reading makes none after the first frame.
  std::uint64_t seeks() const;

  struct State;

 private:
  explicit VideoReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace winplat
