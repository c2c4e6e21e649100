/*
 * Converts pixel rows between RGB planes and YUV with AVX2. The YUY2 and UYVY functions only pick
 * a template instance, whose bool tells the two byte orders apart. Planar rows go through
 * YcbcrRowAvx2, which widens 32 pixels to 16-bit lanes, computes them in two halves with Ycbcr16
 * and packs them back to bytes. Its caller must finish the pixels that the returned count leaves
 * out.
 */
#include "engine/core/yuv_convert_rows.h"

namespace yuv_rows {

void EncodeYuy2Avx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs) {
  EncodeRow<Vec256, false>(r, g, b, out, pairs);
}
void EncodeUyvyAvx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs) {
  EncodeRow<Vec256, true>(r, g, b, out, pairs);
}
void DecodeYuy2Avx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  DecodeRow<Vec256, false>(in, r, g, b, pairs);
}
void DecodeUyvyAvx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  DecodeRow<Vec256, true>(in, r, g, b, pairs);
}

namespace {

struct YcbcrVectors {
  __m256i y_offset, y_frac, r_frac, g_cb, g_cr, b_whole, b_frac, round, k128;
  explicit YcbcrVectors(const YcbcrCoefficients& k)
      : y_offset(_mm256_set1_epi16(k.y_offset)),
        y_frac(_mm256_set1_epi16(k.y_frac)),
        r_frac(_mm256_set1_epi16(k.r_frac)),
        g_cb(_mm256_set1_epi16(k.g_cb)),
        g_cr(_mm256_set1_epi16(k.g_cr)),
        b_whole(_mm256_set1_epi16(k.b_whole)),
        b_frac(_mm256_set1_epi16(k.b_frac)),
        round(_mm256_set1_epi16(32)),
        k128(_mm256_set1_epi16(128)) {}
};

// 16 pixels in 16-bit lanes: luma y, chroma cb and cr (as read, 0..255).
inline void Ycbcr16(const YcbcrVectors& k, __m256i y, __m256i cb, __m256i cr, __m256i* r, __m256i* g, __m256i* b) {
  const __m256i cb0 = _mm256_sub_epi16(cb, k.k128), cr0 = _mm256_sub_epi16(cr, k.k128);
  const __m256i c = _mm256_slli_epi16(cb0, 6), d = _mm256_slli_epi16(cr0, 6);
  const __m256i yy = _mm256_slli_epi16(_mm256_sub_epi16(y, k.y_offset), 6);
  // Values carry six fraction bits, and mulhrs multiplies by a coefficient in 1/32768. With
  // y_offset and y_frac 0, neutral chroma and y 100, this is 6400, and (6400 + 32) >> 6 gives 100
  // again. The saturating adds keep a too bright sum from wrapping to a negative one.
  const __m256i luma = _mm256_adds_epi16(yy, _mm256_mulhrs_epi16(yy, k.y_frac));
  const __m256i red = _mm256_adds_epi16(_mm256_adds_epi16(luma, d), _mm256_mulhrs_epi16(d, k.r_frac));
  const __m256i green = _mm256_adds_epi16(_mm256_adds_epi16(luma, _mm256_mulhrs_epi16(c, k.g_cb)),
                                          _mm256_mulhrs_epi16(d, k.g_cr));
  // b_whole multiplies the unshifted cb0, so one unit of it counts 1/64 in the result; b_frac adds
  // the finer part.
  const __m256i blue = _mm256_adds_epi16(_mm256_adds_epi16(luma, _mm256_mullo_epi16(cb0, k.b_whole)),
                                         _mm256_mulhrs_epi16(c, k.b_frac));
  *r = _mm256_srai_epi16(_mm256_adds_epi16(red, k.round), 6);
  *g = _mm256_srai_epi16(_mm256_adds_epi16(green, k.round), 6);
  *b = _mm256_srai_epi16(_mm256_adds_epi16(blue, k.round), 6);
}

inline __m256i Widen(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline void StorePacked(std::uint8_t* out, __m256i lo, __m256i hi) {
  // packus clamps to 0..255 but works within 128-bit lanes, leaving the quarters as lo, hi, lo,
  // hi; 0xD8 swaps the middle two back into pixel order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
}

}  // namespace

std::size_t YcbcrRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, bool halved,
                         const YcbcrCoefficients& coefficients, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                         std::size_t n) {
  const YcbcrVectors k(coefficients);
  auto block = [&](std::size_t i) {
    __m256i cb_lo, cb_hi, cr_lo, cr_hi;
    if (halved) {
      // 16 chroma samples, each doubled: samples 0-3 and 8-11 in the low lanes' order first.
      const __m256i u = _mm256_permute4x64_epi64(Widen(cb + i / 2), 0xD8);
      const __m256i v = _mm256_permute4x64_epi64(Widen(cr + i / 2), 0xD8);
      // unpacklo now doubles samples 0 to 7 and unpackhi 8 to 15, so two neighbouring pixels share
      // one chroma sample without interpolation.
      cb_lo = _mm256_unpacklo_epi16(u, u);
      cb_hi = _mm256_unpackhi_epi16(u, u);
      cr_lo = _mm256_unpacklo_epi16(v, v);
      cr_hi = _mm256_unpackhi_epi16(v, v);
    } else {
      cb_lo = Widen(cb + i);
      cb_hi = Widen(cb + i + 16);
      cr_lo = Widen(cr + i);
      cr_hi = Widen(cr + i + 16);
    }
    __m256i r0, g0, b0, r1, g1, b1;
    Ycbcr16(k, Widen(y + i), cb_lo, cr_lo, &r0, &g0, &b0);
    Ycbcr16(k, Widen(y + i + 16), cb_hi, cr_hi, &r1, &g1, &b1);
    StorePacked(r + i, r0, r1);
    StorePacked(g + i, g0, g1);
    StorePacked(b + i, b0, b1);
  };
  if (n < 32) return 0;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) block(i);
  if (i == n) return n;
  // The last block ends with the row, or one pixel before it where halved chroma needs an
  // even start.
  const std::size_t last = halved ? (n - 32) & ~std::size_t{1} : n - 32;
  // This block overlaps pixels already done and writes the same values again. For n 45 it starts
  // at 13 and finishes the row; with halved chroma it starts at 12 and 44 is returned, leaving one
  // pixel.
  block(last);
  return last + 32;
}

}  // namespace yuv_rows
