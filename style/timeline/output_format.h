// The host's output-format records, as its type library lays them out: what the production
// is rendered to.
#pragma once

#include <cstddef>
#include <cstdint>

struct PL_VIDEO_FORMAT {
  std::uint32_t bitRate;
  float frameRate;
  std::uint32_t pixelDepth;
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t keyFrame;
  float quality;
  std::uint32_t asfProfile;
  std::int32_t compression;
};
static_assert(sizeof(PL_VIDEO_FORMAT) == 36);
static_assert(offsetof(PL_VIDEO_FORMAT, keyFrame) == 20 && offsetof(PL_VIDEO_FORMAT, compression) == 32);

struct PL_AUDIO_FORMAT {
  std::uint32_t sampleRate;
  std::uint32_t channel;
  std::uint32_t sampleSize;
};
static_assert(sizeof(PL_AUDIO_FORMAT) == 12);
