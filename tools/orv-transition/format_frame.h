// Frames in the surface formats a transition is hosted in, as bytes laid out the way memory
// surfaces lay them out (rows top-down, each padded to a multiple of 4 bytes), and their
// conversion from and to the 32-bit frames that inputs give and outputs write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dxt/dxt_types.h"
#include "tools/orv-render/bgra_frame.h"

struct SurfaceFormatEntry {
  const char* name;
  DXSAMPLEFORMATENUM format;
};
inline constexpr SurfaceFormatEntry kSurfaceFormats[] = {{"pmargb32", DXPF_PMARGB32},
                                                        {"rgb32", DXPF_RGB32},
                                                        {"rgb24", DXPF_RGB24},
                                                        {"argb32", DXPF_ARGB32},
                                                        {"rgb565", DXPF_RGB565}};

// The format of a name in kSurfaceFormats: false for any other name.
bool SurfaceFormatNamed(const std::string& name, DXSAMPLEFORMATENUM* format);
const char* SurfaceFormatName(DXSAMPLEFORMATENUM format);

struct FormatFrame {
  DXSAMPLEFORMATENUM format = 0;
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::vector<std::uint8_t> bytes;

  FormatFrame() = default;
  FormatFrame(DXSAMPLEFORMATENUM f, int w, int h);
  std::uint8_t* row(int y) { return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch; }
  const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// A frame of the format made from a 32-bit frame whose samples are taken as they are (not
// premultiplied).
FormatFrame FormatFrameFromBgra(const BgraFrame& bgra, DXSAMPLEFORMATENUM format);
// The 32-bit frame of a frame's samples, not premultiplied.
BgraFrame FormatFrameToBgra(const FormatFrame& frame);
