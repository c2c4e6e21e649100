// Plain one-pixel-at-a-time references of the pixel kernels, written straight from their
// rules, against which the library's members (plain and fast) are checked.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/kernels/contrast_table.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/scale.h"

namespace ref {

// Rows follow each other without padding, so the width is also the row pitch. Nothing is checked:
// the plane must exist and the position lie inside it.
inline std::uint8_t& Px(Picture* p, int plane, std::int32_t x, std::int32_t y) {
  return p->planes[plane][std::size_t(y) * p->width + x];
}
inline std::uint8_t Px(const Picture* p, int plane, std::int32_t x, std::int32_t y) {
  return p->planes[plane][std::size_t(y) * p->width + x];
}
// Bit i stands for plane i. The mixing functions also pass their flags here, whose bits 1 to 3
// have the same meaning.
inline bool Sel(PlaneMask m, int i) { return (m >> i) & 1; }
inline std::uint8_t Clamp(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Copies with orientation: destination (j, y) takes source (mirror ? w-1-j : j, flip ? h-1-y : y).
inline void CopyOriented(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                         std::int32_t dy, std::int32_t w, std::int32_t h, PlaneMask mask, bool mirror, bool flip) {
  for (int i = 0; i < 4; ++i) {
    // A plane missing on either side is skipped, so pictures with different sets of planes can be
    // used together.
    if (!Sel(mask, i) || !src->planes[i] || !dst->planes[i]) continue;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t j = 0; j < w; ++j)
        Px(dst, i, dx + j, dy + y) = Px(src, i, sx + (mirror ? w - 1 - j : j), sy + (flip ? h - 1 - y : y));
  }
}

// --- YUV, straight from the transform's integer and single-precision terms ---
inline void EncodePixelPair(const std::uint8_t rgb0[3], const std::uint8_t rgb1[3], std::uint8_t yuv[4]) {
  // The weights add up to 65536, so grey keeps its value and white gives exactly 255. Adding 32768
  // rounds to the nearest integer.
  auto luma = [](const std::uint8_t* c) { return (19595 * c[0] + 38470 * c[1] + 7471 * c[2] + 32768) >> 16; };
  // The pair shares the chroma of its average colour, rounded down: 255 and 0 give 127.
  const int r = (rgb0[0] + rgb1[0]) >> 1, g = (rgb0[1] + rgb1[1]) >> 1, b = (rgb0[2] + rgb1[2]) >> 1;
  yuv[0] = static_cast<std::uint8_t>(luma(rgb0));
  // The weights add up to 0, so any grey gives 8421375 >> 16 = 128. Pure blue gives 16777215 >> 16
  // = 255 and yellow 65535 >> 16 = 0, so the result fits a byte without clamping.
  yuv[1] = static_cast<std::uint8_t>((-11059 * r - 21709 * g + 32768 * b + 8421375) >> 16);
  yuv[2] = static_cast<std::uint8_t>(luma(rgb1));
  yuv[3] = static_cast<std::uint8_t>((32768 * r - 27439 * g - 5329 * b + 8421375) >> 16);
}

// One pixel of (Y, Cb, Cr) to (R, G, B).
inline void DecodePixel(int y, int cb, int cr, std::uint8_t rgb[3]) {
  // The green terms are single-precision products, and each is cut to an integer before they are
  // added. Adding them as floats first could change the last bit.
  const float gcr = -0.71414f * 65536.0f * static_cast<float>(cr - 128);
  const float gcb = -0.34414f * 65536.0f * static_cast<float>(cb - 128);
  // The shift rounds down for negative values too: a cr of 0 gives 91881 * -128 >> 16 = -180, not
  // -179.
  rgb[0] = Clamp(y + ((91881 * (cr - 128)) >> 16));
  rgb[1] = Clamp(y + ((static_cast<std::int32_t>(gcr) + static_cast<std::int32_t>(gcb)) >> 16));
  rgb[2] = Clamp(y + ((116130 * (cb - 128)) >> 16));
}

// --- Mask blends ---
inline std::uint8_t Formula(int d, int s, int m) { return static_cast<std::uint8_t>(d + ((m * (s - d)) >> 8)); }

// Blends the colour planes by plane 0 of the mask and leaves the destination's alpha alone. Whole
// groups of four pixels, counted from the rectangle's left edge, are decided together; the last w
// % 4 pixels are decided one by one.
inline void BlendOnto(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                      PlaneMask planes) {
  for (int i = 1; i < 4; ++i) {
    if (!Sel(planes, i) || !src->planes[i] || !dst->planes[i]) continue;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const int m = Px(mask, 0, mx + x, my + y);
        const int s = Px(src, i, sx + x, sy + y);
        std::uint8_t& d = Px(dst, i, dx + x, dy + y);
        // With w 7, pixels 0 to 3 form a group and pixels 4 to 6 take the other branch.
        if (x < (w & ~3)) {
          const std::int32_t g = x & ~3;
          bool all0 = true, all254 = true;
          for (int k = 0; k < 4; ++k) {
            const int mk = Px(mask, 0, mx + g + k, my + y);
            all0 &= mk == 0;
            all254 &= mk >= 254;
          }
          if (all0) continue;
          // In a mixed group even a mask of 255 goes through Formula, which divides by 256: d 0
          // and s 255 give 254. The same pixel in the tail is copied and gives 255.
          d = all254 ? static_cast<std::uint8_t>(s) : Formula(d, s, m);
        } else {
          d = m == 0 ? d : m >= 254 ? static_cast<std::uint8_t>(s) : Formula(d, s, m);
        }
      }
  }
}

// Blends into a destination that has its own alpha. Mask and destination must both have plane 0,
// which is used without a check.
inline void BlendAlphaAware(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy,
                            std::int32_t mx, std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy,
                            std::int32_t w, std::int32_t h, PlaneMask planes) {
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const int m = Px(mask, 0, mx + x, my + y);
      std::uint8_t& a = Px(dst, 0, dx + x, dy + y);
      // A zero mask leaves both colour and alpha as they were.
      if (m == 0) continue;
      for (int i = 1; i < 4; ++i) {
        if (!Sel(planes, i) || !src->planes[i] || !dst->planes[i]) continue;
        const int s = Px(src, i, sx + x, sy + y);
        std::uint8_t& d = Px(dst, i, dx + x, dy + y);
        // Where the destination is fully transparent its colour does not count, so the source is
        // copied even for a small mask: a 0 and m 100 give s, while a 200 and m 100 give a blend.
        d = (m <= 253 && a != 0) ? Formula(d, s, m) : static_cast<std::uint8_t>(s);
      }
      // Must come after the colours, which test the old alpha. Raised earlier, it would never be 0
      // there and the copy for transparent pixels would be lost.
      a = static_cast<std::uint8_t>(std::max<int>(a, m));
    }
}

// Fills both tables through the library's own ContrastTableBuild, so the mixing references below
// share these tables with the library and are independent just in the mixing.
inline void Ramps(std::uint16_t level, std::uint16_t contrast, std::uint8_t ramp[256], std::uint8_t dbl[256]) {
  ContrastSpec spec{level, contrast, ramp, dbl};
  ContrastTableBuild(&spec);
}

// Mixes a picture with one colour. The mask value passes through ramp to choose between them, and
// bit 0 of flags also writes the alpha plane from dbl.
inline void MixColour(const Picture* src, std::int32_t sx, std::int32_t sy, const Picture* mask, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                      const std::uint8_t* weights, std::uint16_t level, std::uint16_t contrast, std::uint32_t flags,
                      std::uint32_t colour) {
  std::uint8_t ramp[256], dbl[256];
  Ramps(level, contrast, ramp, dbl);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const int m = Px(mask, 0, mx + x, my + y);
      if (flags & 1) Px(dst, 0, dx + x, dy + y) = dbl[m];
      const int r = ramp[m];
      // weights is optional and replaces the blend factor alone. The tests for 0 and 254 below
      // still look at r, so a weight cannot change those two cases.
      const int wgt = weights ? weights[r] : r;
      for (int i = 1; i < 4; ++i) {
        if (!Sel(flags, i)) continue;
        // Byte i of the colour belongs to plane i, and the lowest byte is not used: 0x30201000
        // gives 0x10, 0x20 and 0x30 for planes 1, 2 and 3.
        const int c = (colour >> (8 * i)) & 0xFF;
        const int s = Px(src, i, sx + x, sy + y);
        Px(dst, i, dx + x, dy + y) = static_cast<std::uint8_t>(r == 0 ? c : r >= 254 ? s : c + (((s - c) * wgt) >> 8));
      }
    }
}

inline void MixPictures(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* mask, std::int32_t mx,
                        std::int32_t my, const Picture* b, std::int32_t bx, std::int32_t by, Picture* dst,
                        std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const std::uint8_t* table,
                        std::uint16_t level, std::uint16_t contrast, std::uint32_t flags) {
  std::uint8_t ramp[256], dbl[256];
  Ramps(level, contrast, ramp, dbl);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const int m = Px(mask, 0, mx + x, my + y);
      if (flags & 1) Px(dst, 0, dx + x, dy + y) = dbl[m];
      // Here the table is required, and its output is what the tests for 0 and 254 see, unlike the
      // optional weights in MixColour.
      const int r = table[ramp[m]];
      for (int i = 1; i < 4; ++i) {
        if (!Sel(flags, i)) continue;
        const int va = Px(a, i, ax + x, ay + y), vb = Px(b, i, bx + x, by + y);
        // 0 takes b and 254 or more takes a. In between, r 128 with va 200 and vb 100 gives 100 +
        // (100 * 128 >> 8) = 150.
        Px(dst, i, dx + x, dy + y) = static_cast<std::uint8_t>(r == 0 ? vb : r >= 254 ? va : vb + (((va - vb) * r) >> 8));
      }
    }
}

// Fades from a to b as weight grows, alpha included when its bit is set.
inline void CrossFade(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* b, std::int32_t bx,
                      std::int32_t by, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                      std::uint16_t weight, PlaneMask planes) {
  const int w8 = weight >> 8;
  for (int i = 0; i < 4; ++i) {
    if (!Sel(planes, i) || !a->planes[i] || !b->planes[i] || !dst->planes[i]) continue;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const int va = Px(a, i, ax + x, ay + y), vb = Px(b, i, bx + x, by + y);
        // Whole groups of four use the weight's top byte with rounding, and the remaining columns
        // use all 16 bits without. The results can differ: at weight 0 a value of 255 becomes (255
        // * 255 + 128) >> 8 = 254 in a group but stays 255 in the tail.
        Px(dst, i, dx + x, dy + y) = static_cast<std::uint8_t>(
            x < (w & ~3) ? (va * (255 - w8) + vb * w8 + 128) >> 8 : va + (((vb - va) * static_cast<int>(weight)) >> 16));
      }
  }
}

// --- Scalers: every destination pixel from its own position, by the set-up's closed form
// (destination index X0 + i samples at base + (i + 1) x step) ---
struct AxisRef {
  // x0 is the first destination index before clipping; base and step are source positions with 16
  // fraction bits.
  std::int64_t x0, base, step;
  // Destination indices left after clipping, with c1 exclusive.
  std::int32_t c0, c1;
};

inline AxisRef Axis(std::int32_t d_lo, std::int32_t d_hi, std::int32_t c_lo, std::int32_t c_hi, std::int32_t s_lo,
                    std::int32_t s_hi) {
  AxisRef a;
  a.x0 = d_lo >> 16;
  const std::int64_t x1 = d_hi >> 16;
  const std::int64_t f0 = d_lo & 0xFFFF, f1 = d_hi & 0xFFFF;
  // At least 1, so that a destination lying within a single pixel does not divide by zero.
  const std::int64_t n = std::max<std::int64_t>(x1 - a.x0, 1);
  const std::int64_t span = std::int64_t(s_hi) - s_lo;
  // The first term is the step for whole pixels; the second corrects it for the fractional parts
  // of the two edges. A span of 10 source pixels over 5 whole destination pixels gives 655360 / 5
  // = 131072, which is 2.0.
  a.step = span / n + ((span >> 8) * ((f0 - f1) >> 8)) / (n * n);
  // A destination edge inside a pixel moves the start back by the same fraction of a step.
  a.base = s_lo - ((f0 >> 8) * (span >> 8)) / n;
  a.c0 = std::max(d_lo, c_lo) >> 16;
  a.c1 = static_cast<std::int32_t>(c_hi < d_hi ? c_hi >> 16 : x1);
  return a;
}

inline int SampleBilinear(const Picture* s, int plane, std::int64_t x, std::int64_t y) {
  // Positions outside the picture repeat its edge pixel. The source needs at least one column and
  // one row, or the clamp range would be reversed.
  auto clampi = [](std::int64_t v, std::int32_t size) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, size - 1)); };
  const std::int32_t X0 = clampi(x >> 16, s->width), X1 = clampi((x >> 16) + 1, s->width);
  const std::int32_t Y0 = clampi(y >> 16, s->height), Y1 = clampi((y >> 16) + 1, s->height);
  // Just the top 8 of the 16 fraction bits take part in the weights.
  const int fx = (x >> 8) & 255, fy = (y >> 8) & 255;
  const int p00 = Px(s, plane, X0, Y0), p01 = Px(s, plane, X1, Y0), p10 = Px(s, plane, X0, Y1), p11 = Px(s, plane, X1, Y1);
  const int top = p00 * 256 + (p01 - p00) * fx;
  const int bottom = p10 * 256 + (p11 - p10) * fx;
  // top and bottom carry 8 fraction bits and this step adds 8 more, all dropped without rounding:
  // 10 and 20 at fx 128 and fy 0 give 3840 * 256 >> 16 = 15.
  return (top * 256 + (bottom - top) * fy) >> 16;
}

// Drops the fraction rather than rounding, so position 1.99 reads pixel 1.
inline int SampleNearest(const Picture* s, int plane, std::int64_t x, std::int64_t y) {
  const std::int32_t X = static_cast<std::int32_t>(std::clamp<std::int64_t>(x >> 16, 0, s->width - 1));
  const std::int32_t Y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y >> 16, 0, s->height - 1));
  return Px(s, plane, X, Y);
}

enum class ScaleKind { kColour, kAlpha, kKeyed, kBlend, kDraftColour, kDraftAlpha };

inline void Scale(ScaleKind kind, const Picture* src, const FixedRect& sr, Picture* dst, const FixedRect& dr,
                  const FixedRect& clip) {
  const AxisRef ax = Axis(dr.left, dr.right, clip.left, clip.right, sr.left, sr.right);
  const AxisRef ay = Axis(dr.top, dr.bottom, clip.top, clip.bottom, sr.top, sr.bottom);
  // The clipped range is also held inside the destination, so a rectangle hanging over its edge is
  // cut off.
  for (std::int32_t row = std::max(ay.c0, 0); row < std::min(ay.c1, dst->height); ++row)
    for (std::int32_t col = std::max(ax.c0, 0); col < std::min(ax.c1, dst->width); ++col) {
      // Computed from the index and counted from the unclipped start, so clipping does not shift
      // the sampling: with x0 10, column 12 samples at base + 3 * step.
      const std::int64_t x = ax.base + (col - ax.x0 + 1) * ax.step;
      const std::int64_t y = ay.base + (row - ay.x0 + 1) * ay.step;
      switch (kind) {
        case ScaleKind::kColour:
          for (int i = 1; i < 4; ++i) Px(dst, i, col, row) = static_cast<std::uint8_t>(SampleBilinear(src, i, x, y));
          break;
        case ScaleKind::kAlpha:
          Px(dst, 0, col, row) = static_cast<std::uint8_t>(SampleBilinear(src, 0, x, y));
          break;
        case ScaleKind::kKeyed: {
          const int a = SampleBilinear(src, 0, x, y);
          Px(dst, 0, col, row) = static_cast<std::uint8_t>(a);
          // Where alpha is 0 the destination keeps its old colour although its alpha has just been
          // set to 0.
          if (a != 0)
            for (int i = 1; i < 4; ++i) Px(dst, i, col, row) = static_cast<std::uint8_t>(SampleBilinear(src, i, x, y));
          break;
        }
        case ScaleKind::kBlend: {
          const int a = SampleBilinear(src, 0, x, y);
          for (int i = 1; i < 4; ++i) {
            const int s = SampleBilinear(src, i, x, y);
            std::uint8_t& d = Px(dst, i, col, row);
            // Leaves the destination's alpha alone. Dividing by 256 means an alpha of 255 does not
            // quite reach the source: d 0 and s 255 give 254.
            d = static_cast<std::uint8_t>(d + (((s - d) * a) >> 8));
          }
          break;
        }
        case ScaleKind::kDraftColour:
          for (int i = 1; i < 4; ++i) Px(dst, i, col, row) = static_cast<std::uint8_t>(SampleNearest(src, i, x, y));
          break;
        case ScaleKind::kDraftAlpha:
          Px(dst, 0, col, row) = static_cast<std::uint8_t>(SampleNearest(src, 0, x, y));
          break;
      }
    }
}

// Planar YCbCr (matrix 0 BT.601, 1 BT.709, 2 BT.2020; studio or full range) to RGB, one pixel
// by the documented steps: 16-bit sums saturated, products rounded at 2^-15, chroma terms
// summed before luma joins.
inline void YcbcrPixel(int y, int cb, int cr, bool full, std::uint8_t rgb[3], int matrix = 0) {
  struct K {
    // The _frac and g_ values count in units of 2^-15, and b_whole holds the whole part of the
    // blue factor times 64. The whole part of 1 in the luma and red factors is added in the sums
    // below.
    int y_offset, y_frac, r_frac, g_cb, g_cr, b_whole, b_frac;
  };
  static constexpr K kStudio[3] = {{16, 5387, 19530, -12837, -26639, 128, 565},
                                   {16, 5387, 25977, -6988, -17462, 128, 3683},
                                   {16, 5387, 22239, -6138, -21313, 128, 4646}};
  static constexpr K kFull[3] = {{0, 0, 13173, -11277, -23401, 64, 25297},
                                 {0, 0, 18835, -6138, -15340, 64, 28036},
                                 {0, 0, 15552, -5392, -18722, 64, 28882}};
  const K k = full ? kFull[matrix] : kStudio[matrix];
  auto sat = [](long v) { return static_cast<int>(std::clamp(v, -32768L, 32767L)); };
  // floor rounds down for negative products as well, where integer division would round towards
  // zero.
  auto frac = [](int a, int f) { return static_cast<int>(std::floor((a * static_cast<double>(f) + 16384) / 32768)); };
  // All terms carry six fraction bits.
  const int yy = (y - k.y_offset) * 64, c = (cb - 128) * 64, d = (cr - 128) * 64;
  // 32 is half of 64 and rounds the final shift. Studio luma 235 gives 14016 + 2304 + 32 = 16352,
  // and >> 6 makes that 255.
  const int luma = sat(sat(yy + frac(yy, k.y_frac)) + 32);
  const int chroma[3] = {sat(d + frac(d, k.r_frac)), sat(frac(c, k.g_cb) + frac(d, k.g_cr)),
                         sat((cb - 128) * k.b_whole + frac(c, k.b_frac))};
  // Saturating the sum does not alter the byte: y 255 with cb 255 in studio BT.601 gives 17843 +
  // 16396 = 34239, cut to 32767, and 32767 >> 6 = 511 is still clamped to 255.
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(std::clamp(sat(luma + chroma[i]) >> 6, 0, 255));
}

// The same matrices in real numbers, rounded and clamped: luma and chroma weights kr, kb of
// BT.601 (0.299, 0.114), BT.709 (0.2126, 0.0722) and BT.2020 (0.2627, 0.0593).
inline void YcbcrExact(double y, double cb, double cr, bool full, int rgb[3], int matrix = 0, double scale = 1) {
  static constexpr double kKr[3] = {0.299, 0.2126, 0.2627};
  static constexpr double kKb[3] = {0.114, 0.0722, 0.0593};
  const double kr = kKr[matrix], kb = kKb[matrix], kg = 1 - kr - kb;
  // scale divides inputs given in finer steps before they are centred: with scale 4, a cb of 512
  // means 128 and so no colour.
  const double c = cb / scale - 128.0, d = cr / scale - 128.0;
  // Studio luma runs from 16 to 235 and is stretched to 0 to 255; chroma below is stretched from a
  // span of 224.
  const double l = full ? y / scale : 255.0 / 219.0 * (y / scale - 16);
  const double s = full ? 1.0 : 255.0 / 224.0;
  // Green follows from the luma equation once red and blue are known, hence the division by its
  // weight kg.
  const double v[3] = {l + s * 2 * (1 - kr) * d, l - s * 2 * ((1 - kb) * kb * c + (1 - kr) * kr * d) / kg,
                       l + s * 2 * (1 - kb) * c};
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<int>(std::clamp(std::lround(v[i]), 0L, 255L));
}

}  // namespace ref
