// The pixel formats of memory surfaces: their sizes, their pixel-format records, and the
// conversion of their pixels to and from 32-bit samples.
//
// Premultiplying rounds c × a / 255 to the nearest; unpremultiplying rounds c × 255 / a and
// gives 0 for a transparent sample. Formats without alpha read as opaque; samples packed into
// them keep their colour channels (premultiplied ones thus appear over black), and the
// fourth byte of RGB32 is left as it was. RGB565 widens its channels by repeating their top
// bits and narrows them by dropping the low bits.
#pragma once

#include "platform/dxt/direct_draw.h"

namespace winplat {

// Bytes of one pixel of DXPF_PMARGB32, DXPF_ARGB32, DXPF_RGB32, DXPF_RGB24 or DXPF_RGB565;
// 0 for any other format.
ULONG SampleFormatBytes(DXSAMPLEFORMATENUM format);
// The sample format a pixel-format record describes, or DXPF_NONSTANDARD.
DXSAMPLEFORMATENUM SampleFormatOf(const DDPIXELFORMAT& format);
// The pixel-format record of a memory-surface format: false for any other format.
bool PixelFormatOf(DXSAMPLEFORMATENUM format, DDPIXELFORMAT* out);

DXPMSAMPLE Premultiply(DXSAMPLE sample);
DXSAMPLE Unpremultiply(DXPMSAMPLE sample);

// count pixels of the format into samples, premultiplied or not.
void UnpackSamples(DXSAMPLEFORMATENUM format, const BYTE* pixels, ULONG count, bool premultiplied,
                   DXBASESAMPLE* samples);
// count samples, premultiplied or not, into pixels of the format.
void PackSamples(DXSAMPLEFORMATENUM format, const DXBASESAMPLE* samples, ULONG count, bool premultiplied,
                 BYTE* pixels);

}  // namespace winplat
