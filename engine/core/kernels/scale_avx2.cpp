/*
 * Computes the horizontal, vertical and nearest passes of the scalers with AVX2. Source bytes are
 * gathered by shuffling the 16-byte windows that BuildChunk prepared, and the bilinear passes then
 * weight them in pairs; chunks with a negative base are read column by column with equal results,
 * so both kinds can mix in a row. The chunks must have been built for the pass that reads them.
 * Horizontal passes may write beyond n up to a whole chunk, whereas the passes that produce bytes
 * stop at n, because their output can be the destination picture itself.
 */
#include "engine/core/kernels/scale_rows.h"

namespace scale_rows {
namespace {

// The 16 bytes chunk c picks from its kWindows windows of row s.
template <int kWindows>
inline __m128i PickFrom(const std::uint8_t* s, const ScaleChunk& c) {
  // base must not be negative here; BuildChunk then has all windows inside the row, so the 16-byte
  // loads stay in bounds.
  const std::uint8_t* w = s + c.base;
  __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.control[0])));
  for (int k = 1; k < kWindows; ++k)
    v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16 * k)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.control[k]))));
  return v;
}

// The same picks from two rows, each control read once.
template <int kWindows>
inline void PickPairFrom(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleChunk& c, __m128i* v0, __m128i* v1) {
  // A byte that belongs to another window shuffles to 0, so starting from zero and ORing each
  // window in gives the complete picks.
  __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
  for (int k = 0; k < kWindows; ++k) {
    const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.control[k]));
    a = _mm_or_si128(a, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + c.base + 16 * k)), control));
    b = _mm_or_si128(b, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + c.base + 16 * k)), control));
  }
  *v0 = a;
  *v1 = b;
}

inline void PickPair(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleChunk& c, __m128i* v0, __m128i* v1) {
  // Passing the count as a template argument gives the loop a fixed length. BuildChunk stores 1 to
  // 4, so the default case means 4.
  switch (c.windows) {
    case 1: return PickPairFrom<1>(s0, s1, c, v0, v1);
    case 2: return PickPairFrom<2>(s0, s1, c, v0, v1);
    case 3: return PickPairFrom<3>(s0, s1, c, v0, v1);
    default: return PickPairFrom<4>(s0, s1, c, v0, v1);
  }
}

inline __m128i Pick(const std::uint8_t* s, const ScaleChunk& c) {
  switch (c.windows) {
    case 1: return PickFrom<1>(s, c);
    case 2: return PickFrom<2>(s, c);
    case 3: return PickFrom<3>(s, c);
    default: return PickFrom<4>(s, c);
  }
}

// p00 (256 - fx) + p01 fx of the 8 pairs picked by chunk c, as 32-bit values.
inline __m256i Interpolate(const std::uint8_t* s, const ScaleChunk& c, const std::int32_t* weights) {
  // Widening to 16 bits lines up each left and right pair with the two halves of one weight. The
  // pair 10, 20 with weights 192 and 64 gives 1920 + 1280 = 3200, which is 12.5 times 256.
  return _mm256_madd_epi16(_mm256_cvtepu8_epi16(Pick(s, c)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
}

}  // namespace

void HorizontalAvx2(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint16_t* out) {
  // The cache rows hold whole chunks, so a last partial chunk is done whole.
  int j = 0;
  // Runs while the second chunk has at least one column. With n at 12 it writes columns 0 to 15;
  // with n at 20 the last four columns are left to the loop below.
  for (; j + kBilinearChunk < n; j += 2 * kBilinearChunk) {
    const ScaleChunk& a = taps.chunks[j / kBilinearChunk];
    const ScaleChunk& b = taps.chunks[j / kBilinearChunk + 1];
    // The first unusable chunk ends the two-chunk loop for good; the loop below tests chunks
    // singly and finishes the row.
    if (a.base < 0 || b.base < 0) break;
    const __m256i ta = Interpolate(s, a, taps.weights + j), tb = Interpolate(s, b, taps.weights + j + kBilinearChunk);
    // The pack works within 128-bit halves and leaves the order a low, b low, a high, b high; the
    // permute swaps the middle two to restore column order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_permute4x64_epi64(_mm256_packus_epi32(ta, tb), 0xD8));
  }
  for (; j < n; j += kBilinearChunk) {
    const ScaleChunk& c = taps.chunks[j / kBilinearChunk];
    const int end = j + kBilinearChunk < n ? j + kBilinearChunk : n;
    if (c.base < 0) {
      HorizontalTail(s, taps, j, end, out);
      continue;
    }
    const __m256i t = Interpolate(s, c, taps.weights + j);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                     _mm_packus_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1)));
  }
}

void HorizontalPairAvx2(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n,
                        std::uint16_t* out0, std::uint16_t* out1) {
  // The cache rows hold whole chunks, so a last partial chunk is done whole.
  for (int j = 0; j < n; j += kBilinearChunk) {
    const ScaleChunk& c = taps.chunks[j / kBilinearChunk];
    if (c.base < 0) {
      const int end = j + kBilinearChunk < n ? j + kBilinearChunk : n;
      HorizontalTail(s0, taps, j, end, out0);
      HorizontalTail(s1, taps, j, end, out1);
      continue;
    }
    __m128i p0, p1;
    PickPair(s0, s1, c, &p0, &p1);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.weights + j));
    const __m256i t0 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(p0), w);
    const __m256i t1 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(p1), w);
    // Packing the two halves of one vector keeps column order without a permute. Eight values are
    // stored even for a short last chunk, so both outputs need room for n rounded up to a multiple
    // of 8.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out0 + j),
                     _mm_packus_epi32(_mm256_castsi256_si128(t0), _mm256_extracti128_si256(t0, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out1 + j),
                     _mm_packus_epi32(_mm256_castsi256_si128(t1), _mm256_extracti128_si256(t1, 1)));
  }
}

void BilinearRowsAvx2(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n, std::uint32_t fy,
                      std::uint8_t* out) {
  const __m256i w_top = _mm256_set1_epi32(static_cast<int>(256 - fy)), w_bottom = _mm256_set1_epi32(static_cast<int>(fy));
  for (int j = 0; j < n; j += kBilinearChunk) {
    const ScaleChunk& c = taps.chunks[j / kBilinearChunk];
    const int end = j + kBilinearChunk < n ? j + kBilinearChunk : n;
    if (c.base < 0) {
      for (int k = j; k < end; ++k) {
        const std::int32_t fx = taps.fraction[k], l = taps.left[k], r = taps.right[k];
        // Same value as the vector path. Pairs 10, 20 and 30, 40 with fx 128 give t 3840 and b
        // 8960; with fy 64 the next line yields (983040 + 5120 * 64) >> 16 = 20.
        const std::int32_t t = s0[l] * 256 + (s0[r] - s0[l]) * fx, b = s1[l] * 256 + (s1[r] - s1[l]) * fx;
        out[k] = static_cast<std::uint8_t>((t * 256 + (b - t) * static_cast<std::int32_t>(fy)) >> 16);
      }
      continue;
    }
    __m128i p0, p1;
    PickPair(s0, s1, c, &p0, &p1);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.weights + j));
    const __m256i t0 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(p0), w);
    const __m256i t1 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(p1), w);
    // (top (256 - fy) + bottom fy) >> 16 in 32 bits: both rows are at most 65280.
    const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(t0, w_top), _mm256_mullo_epi32(t1, w_bottom)), 16);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    // The values are at most 255, so neither pack saturates; the eight results sit in the low
    // half, repeated in the high one.
    const __m128i bytes = _mm_packus_epi16(words, words);
    // A short last chunk goes through a buffer, since bytes past n in the destination lie outside
    // the area to be written.
    if (end - j == kBilinearChunk) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), bytes);
    } else {
      alignas(16) std::uint8_t last[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(last), bytes);
      for (int k = j; k < end; ++k) out[k] = last[k - j];
    }
  }
}

void VerticalAvx2(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n, std::uint8_t* out) {
  VerticalRow<Vec256>(top, bottom, fy, n, out);
}

void NearestAvx2(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint8_t* out) {
  int j = 0;
  // Only full chunks are shuffled, because 16 bytes are stored at once; up to 15 remaining columns
  // are copied singly.
  for (; j + kNearestChunk <= n; j += kNearestChunk) {
    const ScaleChunk& c = taps.chunks[j / kNearestChunk];
    if (c.base < 0) {
      for (int k = j; k < j + kNearestChunk; ++k) out[k] = s[taps.left[k]];
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), Pick(s, c));
  }
  for (; j < n; ++j) out[j] = s[taps.left[j]];
}

}  // namespace scale_rows
