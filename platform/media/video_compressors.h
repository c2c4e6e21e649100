// The video compressors that AVI files can be written with: a fixed table of four-character
// codes, each served by one of FFmpeg's encoders (or by no encoder for uncompressed frames),
// of which only those whose encoder this FFmpeg has are installed.
#pragma once

#include <cstdint>

namespace winplat {

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The handler code of uncompressed frames.
constexpr std::uint32_t kFourCCDib = MakeFourCC('D', 'I', 'B', ' ');

// Capability flags of a compressor, as the platform's compressor information reports them.
constexpr std::uint32_t VIDCF_QUALITY = 0x0001;
constexpr std::uint32_t VIDCF_CRUNCH = 0x0002;
constexpr std::uint32_t VIDCF_TEMPORAL = 0x0004;
constexpr std::uint32_t VIDCF_COMPRESSFRAMES = 0x0008;
constexpr std::uint32_t VIDCF_DRAW = 0x0010;
constexpr std::uint32_t VIDCF_FASTTEMPORALC = 0x0020;
constexpr std::uint32_t VIDCF_FASTTEMPORALD = 0x0080;

// Input depths a compressor takes: bit n stands for 8 × (n + 1) bits per pixel.
constexpr std::uint8_t kDepth8 = 1;
constexpr std::uint8_t kDepth16 = 2;
constexpr std::uint8_t kDepth24 = 4;
constexpr std::uint8_t kDepth32 = 8;
constexpr std::uint8_t kDepthsAll = 15;

struct VideoCompressor {
  std::uint32_t fourcc;
  const char* encoder;      // FFmpeg's encoder; null for uncompressed frames
  const char* name;         // short name
  const char* description;  // the name a user chooses it by
  std::uint16_t default_quality;     // 0..10000; 10000 for lossless compressors
  std::uint32_t default_key_frames;  // key frame interval it uses unless told; 0 none
  std::uint32_t flags;               // VIDCF_*
  std::uint8_t depths;               // kDepth*
};

// The installed compressors, in the table's order: the index-th one, or null past the last.
const VideoCompressor* VideoCompressorAt(int index);
// The installed compressor of a handler code; 0 stands for uncompressed frames. Null when
// none is installed for it.
const VideoCompressor* VideoCompressorFind(std::uint32_t fourcc);

// Whether a compressor takes frames of the given bits per pixel.
inline bool VideoCompressorTakes(const VideoCompressor& c, int bit_count) {
  return bit_count % 8 == 0 && bit_count >= 8 && bit_count <= 32 && (c.depths >> (bit_count / 8 - 1) & 1);
}

}  // namespace winplat
