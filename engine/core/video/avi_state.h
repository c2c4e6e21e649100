// The state of one open AVI file, read or written, and its release.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/foundation/output_file.h"
#include "platform/media/avi_muxer.h"
#include "platform/media/video_reader.h"

struct AviState {
  // Reading.
  std::unique_ptr<winplat::VideoReader> reader;
  // The size of the decoded frames: what the info reports and what a read checks against.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bit_count = 0;   // of the stream's stored format; when writing, of the frames
  std::uint32_t first = 0;       // the stream's first and end frame positions
  std::uint32_t end = 0;

  // Writing.
  OutputFile file;
  std::unique_ptr<winplat::AviMuxer> muxer;
  std::uint32_t stride = 0;          // bytes of one frame row
  std::uint32_t key_interval = 0;    // frames whose index is a multiple of it are key frames
  std::uint32_t next_frame = 0;      // index of the next frame written
  std::vector<std::uint8_t> rows;    // one frame, bottom row first
};

// Releases the file. A file being written is completed first and only then takes its name:
// 1, or 0 when completing or placing it failed (the file is then not left behind). Reading
// files always close with 1.
int AviClose(AviState* state);
