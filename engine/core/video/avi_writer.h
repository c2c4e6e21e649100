// Writing AVI files: choosing an installed video compressor and describing it for the export
// dialog, creating a file with one compressed video stream, and appending frames from
// Pictures. Failures are reported through the AVI last error (avi_error.h).
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/video/avi_state.h"

// AviCompressorInfo capability bits.
constexpr std::uint8_t AVI_CAN_COMPRESS_FRAMES = 1 << 0;
constexpr std::uint8_t AVI_CAN_CRUNCH = 1 << 1;
constexpr std::uint8_t AVI_CAN_DRAW = 1 << 2;
constexpr std::uint8_t AVI_CAN_FAST_TEMPORAL_C = 1 << 3;
constexpr std::uint8_t AVI_CAN_FAST_TEMPORAL_D = 1 << 4;
constexpr std::uint8_t AVI_CAN_QUALITY = 1 << 5;
constexpr std::uint8_t AVI_CAN_TEMPORAL = 1 << 6;
// AviCompressorInfo dialog bits.
constexpr std::uint8_t AVI_HAS_ABOUT = 1 << 4;
constexpr std::uint8_t AVI_HAS_CONFIGURE = 1 << 5;

struct AviCompressorInfo {
  char driver[128];
  char description[128];
  char name[16];
  std::uint16_t quality;    // default quality, 0..65535; 0 when the compressor has none
  std::uint8_t spare;       // the fields up to key_frames are the export dialog's
  float scale;              // 1.0
  std::uint32_t words[2];
  std::uint32_t handler;
  std::uint32_t handler_copy;
  std::uint32_t key_frames;  // default key frame interval; 0 when none
  std::uint8_t capabilities;  // AVI_CAN_*
  std::uint8_t dialogs;       // AVI_HAS_*
};

// A frame to find a compressor's size and depth for.
struct AviProbeFrame {
  std::int32_t width;
  std::int32_t height;
  std::uint8_t bytes_per_pixel;  // 1 to 4
};

// AviProbeResult flag bits: the depth found is below 24 bits.
constexpr std::uint8_t AVI_PROBE_15BIT = 1 << 0;  // 15- or 16-bit colour
constexpr std::uint8_t AVI_PROBE_8BIT = 1 << 1;   // one byte per pixel

struct AviProbeResult {
  std::int32_t width;
  std::int32_t height;
  std::uint16_t kind;   // PICTURE_COLOUR, or PICTURE_PLANES for 32 bits
  std::uint8_t flags;   // AVI_PROBE_*
};

struct AviWriterParams {
  std::int32_t width;
  std::int32_t height;
  std::uint8_t bytes_per_pixel;  // 1, 2, 3 or 4: frames of 8, 16, 24 or 32 bits
  std::uint16_t quality;         // 0..65535; 0: the compressor's default
  float frames_per_second;       // 0 (or below 0.0025): 29.97 up to 500 lines, else 25
  std::uint32_t handler;         // the compressor's four-character code; 0: uncompressed
  std::uint32_t key_frames;      // key frame interval; 0: the compressor's choice
  std::uint32_t data_rate;       // bytes per second; 0: none
};

// The highest frame rate a stream is made for.
constexpr double kAviMaxFramesPerSecond = 1000.0;

// The compressor with the handler code, or else the index-th installed one: 1 with the info
// filled, 0 when there is none. The option flags choose how a compressor is opened; all
// compressors here open in every mode.
int AviCompressorChoose(AviCompressorInfo* info, std::uint32_t options, std::uint32_t handler, int index);

// A frame size and depth near the frame's that the compressor accepts: the frame's own size,
// a standard size within 10 pixels of it either way (720 x 576, 720 x 480, 640 x 480), or the
// frame scaled by k/64 for k = 64 down to 17, each tried with the frame's depth. 1 with the
// result filled, 0 when the compressor is not installed or takes none of them.
int AviCompressorProbe(AviProbeResult* result, const AviProbeFrame* frame, const AviCompressorInfo* compressor);

// The stream's rate and scale for a frame rate and frame height: 1, or 0 for a rate that is not
// a number, negative, infinite or above kAviMaxFramesPerSecond.
int AviStreamRate(double frames_per_second, std::int32_t height, std::uint32_t* rate, std::uint32_t* scale);

// Creates the file with its video stream. Nothing is created when the parameters are refused
// (14 size or rate, 10 depth, 16 no such compressor), and the file takes its name only when
// AviClose completes it. A compressor that refuses 24-bit frames gets 16-bit RGB555 ones.
// Null with the last error set on failure.
AviState* AviWriterCreate(const char* path, const AviWriterParams* params);
// Appends the picture as the next frame: 1, or 0 (3 a picture of another size, 1 memory,
// 10 an unsupported depth, 11 the frame could not be written; 0 without an error for a
// picture whose planes the depth cannot be made from).
int AviWriteFrame(AviState* state, const Picture* picture);
