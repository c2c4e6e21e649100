// Row members of the YUV 4:2:2 converters, shared by yuv_convert.cpp (SSE2) and its AVX2
// twin. Rows are counted in pixel pairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

namespace yuv_rows {
void EncodeYuy2Avx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs);
void EncodeUyvyAvx2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                    std::size_t pairs);
void DecodeYuy2Avx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs);
void DecodeUyvyAvx2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs);
struct YcbcrCoefficients;
// Planar rows; chroma at half width when halved. Answers how many pixels it converted (whole
// blocks); the rest of the row is the caller's.
std::size_t YcbcrRowAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, bool halved,
                         const YcbcrCoefficients& k, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t n);
}  // namespace yuv_rows

// YCbCr to RGB in 16-bit steps, 6 fraction bits: with Y' = (Y - y_offset) x 64 and
// C = (Cb - 128) x 64, D = (Cr - 128) x 64,
//   luma  = Y' + M(Y', y_frac) + 32
//   red   = luma + [D + M(D, r_frac)]
//   green = luma + [M(C, g_cb) + M(D, g_cr)]
//   blue  = luma + [(Cb - 128) x b_whole + M(C, b_frac)]
// where M(a, k) = (a k + 16384) >> 15, each sum saturated to 16 bits, and the channel is the
// sum >> 6 clamped to 0..255. The bracketed chroma terms are shared by the pixels of one
// chroma sample. The fractions are the matrix's coefficients less their whole parts, in
// units of 2^-15. Saturation only ever touches sums far outside 0..255 x 64.
struct yuv_rows::YcbcrCoefficients {
  std::int16_t y_offset;
  std::int16_t y_frac;
  std::int16_t r_frac;
  std::int16_t g_cb;
  std::int16_t g_cr;
  std::int16_t b_whole;  // 64 x the whole part of blue's Cb factor
  std::int16_t b_frac;
};

namespace yuv_rows {
// The factors of luma, red's Cr, green's Cb and Cr and blue's Cb of each matrix, in studio
// range (Y 16..235, chroma 16..240) and in full range.
// BT.601 studio: 1.164383, 1.596027, -0.391762, -0.812968, 2.017232.
inline constexpr YcbcrCoefficients kStudioRange{16, 5387, 19530, -12837, -26639, 128, 565};
// BT.601 full: 1, 1.402, -0.344136, -0.714136, 1.772.
inline constexpr YcbcrCoefficients kFullRange{0, 0, 13173, -11277, -23401, 64, 25297};
// BT.709 studio: 1.164383, 1.792741, -0.213249, -0.532909, 2.112402.
inline constexpr YcbcrCoefficients kStudioRange709{16, 5387, 25977, -6988, -17462, 128, 3683};
// BT.709 full: 1, 1.5748, -0.187324, -0.468124, 1.8556.
inline constexpr YcbcrCoefficients kFullRange709{0, 0, 18835, -6138, -15340, 64, 28036};
// BT.2020 (non-constant luminance) studio: 1.164383, 1.678674, -0.187326, -0.650424, 2.141772.
inline constexpr YcbcrCoefficients kStudioRange2020{16, 5387, 22239, -6138, -21313, 128, 4646};
// BT.2020 full: 1, 1.4746, -0.164553, -0.571353, 1.8814.
inline constexpr YcbcrCoefficients kFullRange2020{0, 0, 15552, -5392, -18722, 64, 28882};
}  // namespace yuv_rows

namespace {

// Green's offset is (gCr + gCb) >> 16 with gCr = -0.71414 x 65536 x (Cr - 128) and gCb =
// -0.34414 x 65536 x (Cb - 128), each a single-precision product truncated toward zero. Over
// all 65536 chroma pairs that equals (-1497660 (Cr - 128) - 721713 (Cb - 128)) >> 21 exactly,
// the integer form used here (the tests hold every input against the float terms). Split as
// 2048 hi + lo, each factor fits a signed 16-bit multiplier.
constexpr std::int32_t kGreenCr = -1497660;
constexpr std::int32_t kGreenCb = -721713;
constexpr std::int32_t kGreenCrHi = -732, kGreenCrLo = 1476;
constexpr std::int32_t kGreenCbHi = -353, kGreenCbLo = 1231;
static_assert(kGreenCrHi * 2048 + kGreenCrLo == kGreenCr && kGreenCbHi * 2048 + kGreenCbLo == kGreenCb);

// One pair, as the plain members and the tails of the fast ones convert it.
ORV_VEC_INLINE void EncodePair(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                               bool uyvy) {
  const std::int32_t y0 = (19595 * r[0] + 38470 * g[0] + 7471 * b[0] + 32768) >> 16;
  const std::int32_t y1 = (19595 * r[1] + 38470 * g[1] + 7471 * b[1] + 32768) >> 16;
  const std::int32_t ra = (r[0] + r[1]) >> 1, ga = (g[0] + g[1]) >> 1, ba = (b[0] + b[1]) >> 1;
  const std::int32_t cb = (-11059 * ra - 21709 * ga + 32768 * ba + 8421375) >> 16;
  const std::int32_t cr = (32768 * ra - 27439 * ga - 5329 * ba + 8421375) >> 16;
  const int yi = uyvy ? 1 : 0, ci = uyvy ? 0 : 1;
  out[yi] = static_cast<std::uint8_t>(y0);
  out[yi + 2] = static_cast<std::uint8_t>(y1);
  out[ci] = static_cast<std::uint8_t>(cb);
  out[ci + 2] = static_cast<std::uint8_t>(cr);
}

ORV_VEC_INLINE std::uint8_t Clamp255(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

ORV_VEC_INLINE void DecodePair(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, bool uyvy) {
  const int yi = uyvy ? 1 : 0, ci = uyvy ? 0 : 1;
  const std::int32_t vb = in[ci] - 128, vr = in[ci + 2] - 128;
  const std::int32_t dr = (91881 * vr) >> 16;
  const std::int32_t db = (116130 * vb) >> 16;
  const std::int32_t dg = (kGreenCr * vr + kGreenCb * vb) >> 21;
  for (int k = 0; k < 2; ++k) {
    const std::int32_t y = in[yi + 2 * k];
    r[k] = Clamp255(y + dr);
    g[k] = Clamp255(y + dg);
    b[k] = Clamp255(y + db);
  }
}

// Instruction-set specific pieces of the fast members: copies of the even or odd 16-bit
// value of each 32-bit pair into both halves.
ORV_VEC_INLINE __m128i DupEven16(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0); }
ORV_VEC_INLINE __m128i DupOdd16(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xF5), 0xF5); }
// Puts two packs of half-blocks back in pixel order (nothing to do within one lane).
ORV_VEC_INLINE __m128i PackOrder(__m128i v) { return v; }
ORV_VEC_INLINE void StorePair(std::uint8_t* out, __m128i lo, __m128i hi) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
}
#if defined(__AVX2__)
ORV_VEC_INLINE __m256i DupEven16(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4, 5,
                                                 8, 9, 8, 9, 12, 13, 12, 13));
}
ORV_VEC_INLINE __m256i DupOdd16(__m256i v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                                                 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
}
ORV_VEC_INLINE __m256i PackOrder(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }
ORV_VEC_INLINE void StorePair(std::uint8_t* out, __m256i lo, __m256i hi) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
}
#endif

// Y of V::kBytes / 2 pixels held as 16-bit values: (19595 R + 38470 G + 7471 B + 32768) >> 16,
// with 38470 G split in two halves so every factor fits a signed 16-bit multiplier.
template <class V>
ORV_VEC_INLINE typename V::T Luma16(typename V::T r, typename V::T g, typename V::T b) {
  const auto c_rg = V::Set32(19595 | (19235 << 16));
  const auto c_gb = V::Set32(19235 | (7471 << 16));
  const auto round = V::Set32(32768);
  const auto lo = V::Add32(V::Add32(V::Madd16(V::Lo16(r, g), c_rg), V::Madd16(V::Lo16(g, b), c_gb)), round);
  const auto hi = V::Add32(V::Add32(V::Madd16(V::Hi16(r, g), c_rg), V::Madd16(V::Hi16(g, b), c_gb)), round);
  return V::PackS32(V::template Srl32<16>(lo), V::template Srl32<16>(hi));
}

// Chroma of pairs held as 16-bit pair averages: c_first x a + 32768 x b + c_second x c, with
// the 32768 split in two halves of 16384.
template <class V>
ORV_VEC_INLINE typename V::T Chroma16(typename V::T a, typename V::T b, typename V::T c, int c_first, int c_second) {
  const auto k_ab = V::Set32(static_cast<int>((static_cast<std::uint32_t>(c_first) & 0xFFFFu) | (16384u << 16)));
  const auto k_bc = V::Set32(static_cast<int>(16384u | (static_cast<std::uint32_t>(c_second) << 16)));
  const auto round = V::Set32(8421375);
  const auto lo = V::Add32(V::Add32(V::Madd16(V::Lo16(a, b), k_ab), V::Madd16(V::Lo16(b, c), k_bc)), round);
  const auto hi = V::Add32(V::Add32(V::Madd16(V::Hi16(a, b), k_ab), V::Madd16(V::Hi16(b, c), k_bc)), round);
  return V::PackS32(V::template Srl32<16>(lo), V::template Srl32<16>(hi));
}

template <class V, bool kUyvy>
ORV_VEC_INLINE void EncodeRow(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                              std::size_t pairs) {
  constexpr std::size_t kPixels = V::kBytes;
  const std::size_t n = 2 * pairs;
  const auto zero = V::Zero();
  const auto low = V::Set16(0x00FF);
  auto block = [&](std::size_t i) {
    const auto vr = V::Load(r + i), vg = V::Load(g + i), vb = V::Load(b + i);
    // Luma of the low and high half of each lane.
    const auto y_lo = Luma16<V>(V::Lo8(vr, zero), V::Lo8(vg, zero), V::Lo8(vb, zero));
    const auto y_hi = Luma16<V>(V::Hi8(vr, zero), V::Hi8(vg, zero), V::Hi8(vb, zero));
    const auto y = V::PackU16(y_lo, y_hi);
    // Pair averages, one 16-bit value per pair.
    const auto ra = V::template Srl16<1>(V::Add16(V::And(vr, low), V::template Srl16<8>(vr)));
    const auto ga = V::template Srl16<1>(V::Add16(V::And(vg, low), V::template Srl16<8>(vg)));
    const auto ba = V::template Srl16<1>(V::Add16(V::And(vb, low), V::template Srl16<8>(vb)));
    // Cb from (R, B, G) and Cr from (G, R, B) so that 32768 falls on the middle term.
    const auto cb = Chroma16<V>(ra, ba, ga, -11059, -21709);
    const auto cr = Chroma16<V>(ga, ra, ba, -27439, -5329);
    const auto cbcr = V::Lo8(V::PackU16(cb, cb), V::PackU16(cr, cr));
    if (kUyvy)
      StorePair(out + 2 * i, V::Lo8(cbcr, y), V::Hi8(cbcr, y));
    else
      StorePair(out + 2 * i, V::Lo8(y, cbcr), V::Hi8(y, cbcr));
  };
  // Blocks hold whole pairs, so a last block placed to end with the row starts on a pair.
  if (RunOverlappedBlocks(n, kPixels, block)) return;
  for (std::size_t i = 0; i < n; i += 2) EncodePair(r + i, g + i, b + i, out + 2 * i, kUyvy);
}

// Colour offsets of V::kBytes / 2 pixels from their packed 16-bit words (luma in one byte,
// chroma in the other), added to luma.
template <class V, bool kUyvy>
ORV_VEC_INLINE void DecodeHalf(typename V::T packed, typename V::T& r, typename V::T& g, typename V::T& b) {
  const auto low = V::Set16(0x00FF);
  const auto y = kUyvy ? V::template Srl16<8>(packed) : V::And(packed, low);
  // Words Cb - 128, Cr - 128 alternating.
  const auto c = V::Sub16(kUyvy ? V::And(packed, low) : V::template Srl16<8>(packed), V::Set16(128));
  // 116130 = 2 x 65536 - 14942 and 91881 = 65536 + 26345: the floors come out of one
  // multiply-high per word.
  const auto blue_red = V::Add16(V::Mul16(c, V::Set32(2 | (1 << 16))), V::MulHiS16(c, V::Set32(static_cast<int>((static_cast<std::uint32_t>(-14942) & 0xFFFFu) | (26345u << 16)))));
  // Each 32-bit pair of words is (Cb - 128, Cr - 128): two multiply-adds give the green sum.
  const auto k_hi = V::Set32(static_cast<int>((static_cast<std::uint32_t>(kGreenCbHi) & 0xFFFFu) |
                                              (static_cast<std::uint32_t>(kGreenCrHi) << 16)));
  const auto k_lo = V::Set32(static_cast<int>(static_cast<std::uint32_t>(kGreenCbLo) | (static_cast<std::uint32_t>(kGreenCrLo) << 16)));
  const auto green = V::template Sra32<21>(V::Add32(V::template Sll32<11>(V::Madd16(c, k_hi)), V::Madd16(c, k_lo)));
  const auto green_px = DupEven16(green);
  r = V::Add16(y, DupOdd16(blue_red));
  g = V::Add16(y, green_px);
  b = V::Add16(y, DupEven16(blue_red));
}

template <class V, bool kUyvy>
ORV_VEC_INLINE void DecodeRow(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                              std::size_t pairs) {
  constexpr std::size_t kPixels = V::kBytes;
  const std::size_t n = 2 * pairs;
  auto block = [&](std::size_t i) {
    typename V::T r0, g0, b0, r1, g1, b1;
    DecodeHalf<V, kUyvy>(V::Load(in + 2 * i), r0, g0, b0);
    DecodeHalf<V, kUyvy>(V::Load(in + 2 * i + V::kBytes), r1, g1, b1);
    V::Store(r + i, PackOrder(V::PackU16(r0, r1)));
    V::Store(g + i, PackOrder(V::PackU16(g0, g1)));
    V::Store(b + i, PackOrder(V::PackU16(b0, b1)));
  };
  if (RunOverlappedBlocks(n, kPixels, block)) return;
  for (std::size_t i = 0; i < n; i += 2) DecodePair(in + 2 * i, r + i, g + i, b + i, kUyvy);
}

// The same steps for one pixel, as the plain member and the tails of the fast one take them.
ORV_VEC_INLINE std::int32_t Sat16(std::int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
ORV_VEC_INLINE std::int32_t Frac15(std::int32_t a, std::int32_t k) { return (a * k + 16384) >> 15; }
ORV_VEC_INLINE void YcbcrPixel(std::int32_t y, std::int32_t cb, std::int32_t cr, const yuv_rows::YcbcrCoefficients& k,
                               std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
  const std::int32_t yy = (y - k.y_offset) * 64, c = (cb - 128) * 64, d = (cr - 128) * 64;
  const std::int32_t red = Sat16(d + Frac15(d, k.r_frac));
  const std::int32_t green = Sat16(Frac15(c, k.g_cb) + Frac15(d, k.g_cr));
  const std::int32_t blue = Sat16((cb - 128) * k.b_whole + Frac15(c, k.b_frac));
  const std::int32_t luma = Sat16(Sat16(yy + Frac15(yy, k.y_frac)) + 32);
  *r = Clamp255(Sat16(luma + red) >> 6);
  *g = Clamp255(Sat16(luma + green) >> 6);
  *b = Clamp255(Sat16(luma + blue) >> 6);
}

}  // namespace
