// Writing an AVI file with one video stream: the stand-in for the platform's AVI file writer
// and its compressed streams, on FFmpeg's AVI muxer and encoders.
//
// Frames are handed in as device-independent bitmaps: rows bottom row first, each padded to a
// multiple of 4 bytes; 8-bit frames are grey levels (the stream gets a grey palette), 16-bit
// frames RGB555 words, 24- and 32-bit frames blue, green, red (and alpha) bytes. Uncompressed
// frames are stored as they are; a compressor gets them converted to what its encoder takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/media/video_compressors.h"

namespace winplat {

struct AviStreamSettings {
  std::int32_t width;
  std::int32_t height;
  int bit_count;                    // 8, 16, 24 or 32
  std::uint32_t rate;               // frames per second = rate / scale
  std::uint32_t scale;
  const VideoCompressor* compressor;
  int quality;                      // 0..10000, or -1 for the compressor's default
  std::uint32_t key_frames;         // key frame interval; 0: the compressor's own
  std::uint32_t bytes_per_second;   // data rate the compressor aims at; 0: none
};

enum class AviMuxError {
  kNone,
  kStream,      // the stream cannot be made
  kCompressor,  // the compressor cannot be started
  kFormat,      // the compressor does not take frames of this size or depth
  kWrite,       // writing the file failed
  kNoMemory,
};

// Whether the compressor takes frames of this size and bits per pixel, as a file made with
// them would; and the bits per pixel of the frames it codes them into (an encoder that names
// none is taken to keep the frames' depth).
bool VideoCompressorQuery(const VideoCompressor* compressor, std::int32_t width, std::int32_t height, int bit_count,
                          int* coded_bit_count);

class AviMuxer {
 public:
  // Starts the file on a stream opened for reading and writing (the header is rewritten when
  // the file is finished). Nothing is written when the settings are refused.
  static std::unique_ptr<AviMuxer> Create(std::FILE* file, const AviStreamSettings& settings, AviMuxError* error);
  ~AviMuxer();
  AviMuxer(const AviMuxer&) = delete;
  AviMuxer& operator=(const AviMuxer&) = delete;

  // Appends the next frame; key makes it a key frame. False when it cannot be coded or written.
  bool WriteFrame(const std::uint8_t* bitmap, std::size_t stride, bool key);
  // Codes what the compressor still holds and completes the index and headers. False when any
  // write failed, now or before.
  bool Finish();

  struct State;

 private:
  explicit AviMuxer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace winplat
