/*
 * Answers lookups by position or by code from one shared list of usable compressors. The list is
 * built on the first lookup by asking FFmpeg for each encoder by name, and does not change
 * afterwards. Its entries point into the constant table, so a returned pointer stays valid while
 * the process runs and callers never free it.
 */
#include "platform/media/video_compressors.h"

#include <array>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace winplat {

namespace {

// Compressors with a quality setting default to three quarters of full quality (the others
// report full quality: there is nothing to choose); temporal ones to a key frame every 12
// frames, as the MPEG encoders do.
const VideoCompressor kTable[] = {
    {kFourCCDib, nullptr, "DIB", "Full Frames (Uncompressed)", 10000, 0, 0, kDepthsAll},
    {MakeFourCC('M', 'J', 'P', 'G'), "mjpeg", "MJPEG", "Motion JPEG", 7500, 0, VIDCF_QUALITY | VIDCF_COMPRESSFRAMES,
     kDepthsAll},
    {MakeFourCC('F', 'F', 'V', '1'), "ffv1", "FFV1", "FFV1 Lossless", 10000, 12,
     VIDCF_TEMPORAL | VIDCF_COMPRESSFRAMES, kDepthsAll},
    {MakeFourCC('H', 'F', 'Y', 'U'), "huffyuv", "HuffYUV", "HuffYUV Lossless", 10000, 0, VIDCF_COMPRESSFRAMES,
     kDepthsAll},
    {MakeFourCC('F', 'F', 'V', 'H'), "ffvhuff", "FFVHuff", "HuffYUV Lossless, extended", 10000, 0,
     VIDCF_COMPRESSFRAMES, kDepthsAll},
    {MakeFourCC('F', 'M', 'P', '4'), "mpeg4", "MPEG-4", "MPEG-4 Visual", 7500, 12,
     VIDCF_QUALITY | VIDCF_TEMPORAL | VIDCF_CRUNCH | VIDCF_COMPRESSFRAMES, kDepthsAll},
    {MakeFourCC('M', 'P', '4', '2'), "msmpeg4v2", "MP42", "MPEG-4 variant 2", 7500, 12,
     VIDCF_QUALITY | VIDCF_TEMPORAL | VIDCF_CRUNCH | VIDCF_COMPRESSFRAMES, kDepthsAll},
    {MakeFourCC('M', 'P', '4', '3'), "msmpeg4", "MP43", "MPEG-4 variant 3", 7500, 12,
     VIDCF_QUALITY | VIDCF_TEMPORAL | VIDCF_CRUNCH | VIDCF_COMPRESSFRAMES, kDepthsAll},
    // Video 1 codes 15-bit colour only.
    {MakeFourCC('C', 'R', 'A', 'M'), "msvideo1", "MSVC", "Video 1", 10000, 15,
     VIDCF_TEMPORAL | VIDCF_COMPRESSFRAMES, kDepth16},
    {MakeFourCC('Z', 'M', 'B', 'V'), "zmbv", "ZMBV", "Zip Motion Blocks Video", 10000, 300,
     VIDCF_TEMPORAL | VIDCF_COMPRESSFRAMES, kDepth8 | kDepth16 | kDepth32},
};

// Sized for the whole table; only the first count rows are set and the rest stay null.
struct Installed {
  std::array<const VideoCompressor*, std::size(kTable)> rows{};
  int count = 0;
};

const Installed& InstalledCompressors() {
  static Installed installed;
  static std::once_flag once;
  // Concurrent first callers wait here until the list is complete, which lets later reads go
  // without a lock.
  std::call_once(once, [] {
    // A row without an encoder is taken unasked, so uncompressed frames are always at index 0. A
    // missing encoder moves later rows up: without mjpeg, index 1 is FFV1. An index therefore
    // depends on the FFmpeg in use, while a code does not.
    for (const VideoCompressor& c : kTable)
      if (!c.encoder || avcodec_find_encoder_by_name(c.encoder)) installed.rows[installed.count++] = &c;
  });
  return installed;
}

}  // namespace

const VideoCompressor* VideoCompressorAt(int index) {
  const Installed& installed = InstalledCompressors();
  return index >= 0 && index < installed.count ? installed.rows[static_cast<std::size_t>(index)] : nullptr;
}

const VideoCompressor* VideoCompressorFind(std::uint32_t fourcc) {
  if (fourcc == 0) fourcc = kFourCCDib;
  const Installed& installed = InstalledCompressors();
  for (int i = 0; i < installed.count; ++i)
    if (installed.rows[static_cast<std::size_t>(i)]->fourcc == fourcc) return installed.rows[static_cast<std::size_t>(i)];
  // A code from the table whose encoder is missing ends here just like an unknown one.
  return nullptr;
}

}  // namespace winplat
