/*
 * Holds the 256-bit row members that the converters' tables list for the AVX2 tier, so they may
 * run only on a processor that has AVX2. The packed ones instantiate the shared row templates with
 * Vec256. YcbcrRowAvx2 is written out by hand: for each 32 pixels it widens the bytes to 16 bits,
 * forms the chroma terms, joins them with luma and packs the sums back to bytes. It follows the
 * arithmetic of YcbcrPixel step by step, since that function finishes the rows begun here.
 */
#include "engine/core/kernels/yuv_convert_rows.h"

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

// Coefficients spread over all 16 lanes once per row. The 32 is half of 64, so the final shift by
// 6 rounds to nearest.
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

// The chroma terms of 16 samples (cb and cr as read, 0..255, in 16-bit lanes).
inline void ChromaTerms(const YcbcrVectors& k, __m256i cb, __m256i cr, __m256i out[3]) {
  const __m256i cb0 = _mm256_sub_epi16(cb, k.k128), cr0 = _mm256_sub_epi16(cr, k.k128);
  // Centred samples lie in -128..127, so times 64 they stay within -8192..8128 and cannot
  // overflow.
  const __m256i c = _mm256_slli_epi16(cb0, 6), d = _mm256_slli_epi16(cr0, 6);
  // mulhrs computes (a k + 16384) >> 15, the same as Frac15. For BT.601 studio and Cr 228, d is
  // 6400 and the product 3814; the sum 10214 is 159.6 in units of 64, or 1.596 x 100.
  out[0] = _mm256_adds_epi16(d, _mm256_mulhrs_epi16(d, k.r_frac));
  out[1] = _mm256_adds_epi16(_mm256_mulhrs_epi16(c, k.g_cb), _mm256_mulhrs_epi16(d, k.g_cr));
  out[2] = _mm256_adds_epi16(_mm256_mullo_epi16(cb0, k.b_whole), _mm256_mulhrs_epi16(c, k.b_frac));
}

// 16 pixels: luma y (0..255 in 16-bit lanes) joined with their chroma terms.
inline void Join16(const YcbcrVectors& k, __m256i y, const __m256i chroma[3], __m256i out[3]) {
  const __m256i yy = _mm256_slli_epi16(_mm256_sub_epi16(y, k.y_offset), 6);
  const __m256i luma = _mm256_adds_epi16(_mm256_adds_epi16(yy, _mm256_mulhrs_epi16(yy, k.y_frac)), k.round);
  // Sums may still lie outside 0..255 here; the unsigned pack in StorePacked clamps them.
  for (int i = 0; i < 3; ++i) out[i] = _mm256_srai_epi16(_mm256_adds_epi16(luma, chroma[i]), 6);
}

inline __m256i Widen(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The pack works within lanes and leaves the quarters as lo, hi, lo, hi; 0xD8 swaps the middle two
// to restore pixel order.
inline void StorePacked(std::uint8_t* out, __m256i lo, __m256i hi) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
}

}  // namespace

std::size_t YcbcrRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, bool halved,
                         const YcbcrCoefficients& coefficients, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                         std::size_t n) {
  const YcbcrVectors k(coefficients);
  auto block = [&](std::size_t i) {
    __m256i lo[3], hi[3];
    if (halved) {
      // 16 chroma samples for 32 pixels: their terms, each then doubled. Samples 0-3 and
      // 8-11 sit in the low lane first so that the doubling stays within lanes.
      __m256i terms[3];
      ChromaTerms(k, Widen(cb + i / 2), Widen(cr + i / 2), terms);
      for (int t = 0; t < 3; ++t) {
        const __m256i v = _mm256_permute4x64_epi64(terms[t], 0xD8);
        // The low halves of both lanes now hold samples 0-7, so this yields 0,0,1,1 up to 7,7 for
        // pixels 0-15; the high halves serve pixels 16-31.
        lo[t] = _mm256_unpacklo_epi16(v, v);
        hi[t] = _mm256_unpackhi_epi16(v, v);
      }
    } else {
      ChromaTerms(k, Widen(cb + i), Widen(cr + i), lo);
      ChromaTerms(k, Widen(cb + i + 16), Widen(cr + i + 16), hi);
    }
    __m256i first[3], second[3];
    Join16(k, Widen(y + i), lo, first);
    Join16(k, Widen(y + i + 16), hi, second);
    StorePacked(r + i, first[0], second[0]);
    StorePacked(g + i, first[1], second[1]);
    StorePacked(b + i, first[2], second[2]);
  };
  // A block loads 32 luma bytes, so a shorter row is declined whole rather than read past its end.
  if (n < 32) return 0;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) block(i);
  if (i == n) return n;
  // The last block ends with the row, or one pixel before it where halved chroma needs an
  // even start.
  const std::size_t last = halved ? (n - 32) & ~std::size_t{1} : n - 32;
  // For 101 pixels the block starts at 69, or at 68 with halved chroma, which answers 100. Pixels
  // converted twice get the same values, provided the output planes do not overlap the input.
  block(last);
  return last + 32;
}

}  // namespace yuv_rows
