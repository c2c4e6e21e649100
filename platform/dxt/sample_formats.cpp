/*
 * Converts rows of pixels in five memory formats to and from 32-bit samples, and matches those
 * formats with DirectDraw pixel-format records. One constant table drives the size and record
 * lookups, while the two conversion functions switch on the format themselves, so a new format
 * needs both a table entry and a case in each switch. Alpha is multiplied in or divided out only
 * when the stored form differs from the one asked for. There is no shared mutable state, and an
 * unknown format converts nothing.
 */
#include "platform/dxt/sample_formats.h"

#include <cstring>

namespace winplat {

namespace {

// One format's record in both forms; 16-bit pixels keep their masks.
struct FormatEntry {
  // bytes is the size of one pixel; the masks apply to the pixel read as a little-endian number.
  DXSAMPLEFORMATENUM format;
  ULONG bytes;
  DWORD flags;
  DWORD red, green, blue, alpha;
};

constexpr FormatEntry kFormats[] = {
    {DXPF_PMARGB32, 4, DDPF_RGB | DDPF_ALPHAPIXELS | DDPF_ALPHAPREMULT, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {DXPF_ARGB32, 4, DDPF_RGB | DDPF_ALPHAPIXELS, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {DXPF_RGB32, 4, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0},
    {DXPF_RGB24, 3, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0},
    {DXPF_RGB565, 2, DDPF_RGB, 0xF800, 0x07E0, 0x001F, 0},
};

const FormatEntry* EntryOf(DXSAMPLEFORMATENUM format) {
  for (const FormatEntry& e : kFormats)
    if (e.format == format) return &e;
  return nullptr;
}

// Adding 127 before the division rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100.
BYTE Times(BYTE c, BYTE a) { return static_cast<BYTE>((c * a + 127) / 255); }
// The alpha must not be 0; Divided sees to that. 100 at alpha 128 gives 25564 / 128 = 199, so a
// round trip can lose a step. A colour above its alpha would pass 255 and is capped.
BYTE Over(BYTE c, BYTE a) {
  const unsigned v = (c * 255u + a / 2u) / a;
  return static_cast<BYTE>(v > 255 ? 255 : v);
}

DXBASESAMPLE Opaque(BYTE blue, BYTE green, BYTE red) { return DXBASESAMPLE{blue, green, red, 255}; }

DXBASESAMPLE Multiplied(DXBASESAMPLE s) {
  return DXBASESAMPLE{Times(s.Blue, s.Alpha), Times(s.Green, s.Alpha), Times(s.Red, s.Alpha), s.Alpha};
}

DXBASESAMPLE Divided(DXBASESAMPLE s) {
  if (s.Alpha == 0) return DXBASESAMPLE{};
  return DXBASESAMPLE{Over(s.Blue, s.Alpha), Over(s.Green, s.Alpha), Over(s.Red, s.Alpha), s.Alpha};
}

}  // namespace

ULONG SampleFormatBytes(DXSAMPLEFORMATENUM format) {
  const FormatEntry* e = EntryOf(format);
  return e ? e->bytes : 0;
}

DXSAMPLEFORMATENUM SampleFormatOf(const DDPIXELFORMAT& format) {
  for (const FormatEntry& e : kFormats) {
    // Every field must match exactly, flags included; a record with one additional flag is
    // reported as DXPF_NONSTANDARD.
    if (format.dwFlags == e.flags && format.dwRGBBitCount == 8 * e.bytes && format.dwRBitMask == e.red &&
        format.dwGBitMask == e.green && format.dwBBitMask == e.blue && format.dwRGBAlphaBitMask == e.alpha)
      return e.format;
  }
  return DXPF_NONSTANDARD;
}

bool PixelFormatOf(DXSAMPLEFORMATENUM format, DDPIXELFORMAT* out) {
  const FormatEntry* e = EntryOf(format);
  // On false, out is left untouched.
  if (!e) return false;
  *out = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), e->flags, 0, 8 * e->bytes, e->red, e->green, e->blue, e->alpha};
  return true;
}

DXPMSAMPLE Premultiply(DXSAMPLE s) { return DXPMSAMPLE{Multiplied(s)}; }
DXSAMPLE Unpremultiply(DXPMSAMPLE p) { return DXSAMPLE{Divided(p)}; }

void UnpackSamples(DXSAMPLEFORMATENUM format, const BYTE* pixels, ULONG count, bool premultiplied,
                   DXBASESAMPLE* samples) {
  switch (format) {
    case DXPF_PMARGB32:
    case DXPF_ARGB32: {
      // The stored bytes have the order of the sample's fields, so a plain copy suffices; the
      // samples are then converted in place if the two forms differ.
      std::memcpy(samples, pixels, 4 * static_cast<std::size_t>(count));
      const bool stored_premultiplied = format == DXPF_PMARGB32;
      if (premultiplied == stored_premultiplied) return;
      for (ULONG i = 0; i < count; ++i) samples[i] = premultiplied ? Multiplied(samples[i]) : Divided(samples[i]);
      return;
    }
    case DXPF_RGB32:
      for (ULONG i = 0; i < count; ++i, pixels += 4) samples[i] = Opaque(pixels[0], pixels[1], pixels[2]);
      return;
    case DXPF_RGB24:
      for (ULONG i = 0; i < count; ++i, pixels += 3) samples[i] = Opaque(pixels[0], pixels[1], pixels[2]);
      return;
    case DXPF_RGB565:
      for (ULONG i = 0; i < count; ++i, pixels += 2) {
        // Built from single bytes, so the pixels need no 2-byte alignment.
        const unsigned v = pixels[0] | (pixels[1] << 8);
        const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Repeating the top bits makes the range reach both ends: blue 31 becomes 248 | 7 = 255,
        // and green 32 becomes 128 | 2 = 130.
        samples[i] = Opaque(static_cast<BYTE>((b << 3) | (b >> 2)), static_cast<BYTE>((g << 2) | (g >> 4)),
                            static_cast<BYTE>((r << 3) | (r >> 2)));
      }
      return;
    default: return;
  }
}

void PackSamples(DXSAMPLEFORMATENUM format, const DXBASESAMPLE* samples, ULONG count, bool premultiplied,
                 BYTE* pixels) {
  switch (format) {
    case DXPF_PMARGB32:
    case DXPF_ARGB32: {
      const bool stored_premultiplied = format == DXPF_PMARGB32;
      for (ULONG i = 0; i < count; ++i, pixels += 4) {
        // Works on a copy, since the caller's samples are const.
        DXBASESAMPLE s = samples[i];
        if (premultiplied != stored_premultiplied) s = premultiplied ? Divided(s) : Multiplied(s);
        std::memcpy(pixels, &s, 4);
      }
      return;
    }
    case DXPF_RGB32:
    case DXPF_RGB24: {
      const ULONG step = format == DXPF_RGB32 ? 4 : 3;
      for (ULONG i = 0; i < count; ++i, pixels += step) {
        pixels[0] = samples[i].Blue;
        pixels[1] = samples[i].Green;
        pixels[2] = samples[i].Red;
      }
      return;
    }
    case DXPF_RGB565:
      for (ULONG i = 0; i < count; ++i, pixels += 2) {
        // Red 200, green 100 and blue 50 become 25, 25 and 6, giving 0xCB26, stored as 0x26 then
        // 0xCB.
        const unsigned v = ((samples[i].Red >> 3) << 11) | ((samples[i].Green >> 2) << 5) | (samples[i].Blue >> 3);
        pixels[0] = static_cast<BYTE>(v);
        pixels[1] = static_cast<BYTE>(v >> 8);
      }
      return;
    default: return;
  }
}

}  // namespace winplat
