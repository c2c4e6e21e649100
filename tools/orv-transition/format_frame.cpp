/*
 * Looks formats up in one table, by name or by value, and converts frames a row at a time, because
 * the two sides can have different pitches.
 */
#include "tools/orv-transition/format_frame.h"

#include "platform/dxt/sample_formats.h"

// The match is exact, case included; on failure *format keeps its earlier value.
bool SurfaceFormatNamed(const std::string& name, DXSAMPLEFORMATENUM* format) {
  for (const SurfaceFormatEntry& f : kSurfaceFormats) {
    if (name == f.name) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

const char* SurfaceFormatName(DXSAMPLEFORMATENUM format) {
  for (const SurfaceFormatEntry& f : kSurfaceFormats)
    if (f.format == format) return f.name;
  // Reached for a format outside the table, so callers can print the result unchecked.
  return "?";
}

// The pitch rounds a row's bytes up to a multiple of 4: five rgb24 pixels take 15 bytes, and (15 +
// 3) & ~3 gives 16.
FormatFrame::FormatFrame(DXSAMPLEFORMATENUM f, int w, int h)
    : format(f), width(w), height(h),
      pitch(static_cast<int>((winplat::SampleFormatBytes(f) * static_cast<ULONG>(w) + 3) & ~3u)),
      bytes(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h)) {}

FormatFrame FormatFrameFromBgra(const BgraFrame& bgra, DXSAMPLEFORMATENUM format) {
  FormatFrame frame(format, bgra.width, bgra.height);
  for (int y = 0; y < bgra.height; ++y)
    winplat::PackSamples(format, reinterpret_cast<const DXBASESAMPLE*>(bgra.pixels.data() + y * bgra.pitch),
                         static_cast<ULONG>(bgra.width), false, frame.row(y));
  return frame;
}

BgraFrame FormatFrameToBgra(const FormatFrame& frame) {
  BgraFrame bgra(frame.width, frame.height);
  for (int y = 0; y < frame.height; ++y)
    winplat::UnpackSamples(frame.format, frame.row(y), static_cast<ULONG>(frame.width), false,
                           reinterpret_cast<DXBASESAMPLE*>(bgra.pixels.data() + y * bgra.pitch));
  return bgra;
}
