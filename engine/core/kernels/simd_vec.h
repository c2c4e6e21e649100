// Vector traits shared by the pixel kernels' fast members. A kernel written once against
// these traits is instantiated with Vec128 (SSE2, the x86-64 baseline) in its own source
// file and with Vec256 in its *_avx2.cpp twin, which alone is compiled for AVX2.
//
// Everything here has internal linkage: the AVX2 twins are compiled with other code
// generation, so no out-of-line copy of these helpers may ever be shared between the two.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define ORV_VEC_INLINE inline __attribute__((always_inline))

namespace {

struct Vec128 {
  using T = __m128i;
  static constexpr int kBytes = 16;
  static ORV_VEC_INLINE T Load(const void* p) { return _mm_loadu_si128(static_cast<const T*>(p)); }
  static ORV_VEC_INLINE void Store(void* p, T v) { _mm_storeu_si128(static_cast<T*>(p), v); }
  static ORV_VEC_INLINE T Zero() { return _mm_setzero_si128(); }
  static ORV_VEC_INLINE T Set8(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static ORV_VEC_INLINE T Set16(int w) { return _mm_set1_epi16(static_cast<short>(w)); }
  static ORV_VEC_INLINE T Set32(int d) { return _mm_set1_epi32(d); }
  static ORV_VEC_INLINE T MinU8(T a, T b) { return _mm_min_epu8(a, b); }
  static ORV_VEC_INLINE T MaxU8(T a, T b) { return _mm_max_epu8(a, b); }
  static ORV_VEC_INLINE T And(T a, T b) { return _mm_and_si128(a, b); }
  static ORV_VEC_INLINE T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static ORV_VEC_INLINE T Or(T a, T b) { return _mm_or_si128(a, b); }
  static ORV_VEC_INLINE T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static ORV_VEC_INLINE T Eq8(T a, T b) { return _mm_cmpeq_epi8(a, b); }
  static ORV_VEC_INLINE T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
  static ORV_VEC_INLINE T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static ORV_VEC_INLINE T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static ORV_VEC_INLINE T Add32(T a, T b) { return _mm_add_epi32(a, b); }
  static ORV_VEC_INLINE T Sub32(T a, T b) { return _mm_sub_epi32(a, b); }
  static ORV_VEC_INLINE T SubSatU8(T a, T b) { return _mm_subs_epu8(a, b); }
  static ORV_VEC_INLINE T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static ORV_VEC_INLINE T MulHiS16(T a, T b) { return _mm_mulhi_epi16(a, b); }
  static ORV_VEC_INLINE T Madd16(T a, T b) { return _mm_madd_epi16(a, b); }
  template <int n> static ORV_VEC_INLINE T Srl16(T a) { return _mm_srli_epi16(a, n); }
  template <int n> static ORV_VEC_INLINE T Srl32(T a) { return _mm_srli_epi32(a, n); }
  template <int n> static ORV_VEC_INLINE T Sra32(T a) { return _mm_srai_epi32(a, n); }
  template <int n> static ORV_VEC_INLINE T Sll32(T a) { return _mm_slli_epi32(a, n); }
  // Within each 128-bit lane, like the instructions (the traits' users only pair these so
  // that lanes come back in order).
  static ORV_VEC_INLINE T Lo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
  static ORV_VEC_INLINE T Hi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
  static ORV_VEC_INLINE T Lo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
  static ORV_VEC_INLINE T Hi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
  static ORV_VEC_INLINE T PackU16(T a, T b) { return _mm_packus_epi16(a, b); }
  static ORV_VEC_INLINE T PackS32(T a, T b) { return _mm_packs_epi32(a, b); }
  // PackU16 of two vectors that hold consecutive runs of 16-bit values, in run order.
  static ORV_VEC_INLINE T PackU16Seq(T a, T b) { return _mm_packus_epi16(a, b); }
  // Bytes selected by mask (all ones) from a, else from b.
  static ORV_VEC_INLINE T Select(T mask, T a, T b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  static ORV_VEC_INLINE bool AllZero(T a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF; }
  // One byte per 32-bit lane: kBytes / 4 bytes from p widened, and narrowed back (lanes hold
  // 0..255).
  static ORV_VEC_INLINE T LoadBytes32(const std::uint8_t* p) {
    std::int32_t word;
    __builtin_memcpy(&word, p, 4);
    const T zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  }
  static ORV_VEC_INLINE void StoreBytes32(std::uint8_t* p, T a) {
    const T packed = _mm_packus_epi16(_mm_packs_epi32(a, a), a);
    const std::int32_t word = _mm_cvtsi128_si32(packed);
    __builtin_memcpy(p, &word, 4);
  }
  // The 32-bit words at base + offset for each lane's byte offset.
  static ORV_VEC_INLINE T Gather32(const std::uint8_t* base, T offsets) {
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<T*>(at), offsets);
    std::int32_t w[4];
    for (int i = 0; i < 4; ++i) __builtin_memcpy(&w[i], base + at[i], 4);
    return _mm_setr_epi32(w[0], w[1], w[2], w[3]);
  }
};

#if defined(__AVX2__)
struct Vec256 {
  using T = __m256i;
  static constexpr int kBytes = 32;
  static ORV_VEC_INLINE T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
  static ORV_VEC_INLINE void Store(void* p, T v) { _mm256_storeu_si256(static_cast<T*>(p), v); }
  static ORV_VEC_INLINE T Zero() { return _mm256_setzero_si256(); }
  static ORV_VEC_INLINE T Set8(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static ORV_VEC_INLINE T Set16(int w) { return _mm256_set1_epi16(static_cast<short>(w)); }
  static ORV_VEC_INLINE T Set32(int d) { return _mm256_set1_epi32(d); }
  static ORV_VEC_INLINE T MinU8(T a, T b) { return _mm256_min_epu8(a, b); }
  static ORV_VEC_INLINE T MaxU8(T a, T b) { return _mm256_max_epu8(a, b); }
  static ORV_VEC_INLINE T And(T a, T b) { return _mm256_and_si256(a, b); }
  static ORV_VEC_INLINE T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  static ORV_VEC_INLINE T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static ORV_VEC_INLINE T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static ORV_VEC_INLINE T Eq8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
  static ORV_VEC_INLINE T Eq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
  static ORV_VEC_INLINE T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static ORV_VEC_INLINE T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static ORV_VEC_INLINE T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
  static ORV_VEC_INLINE T Sub32(T a, T b) { return _mm256_sub_epi32(a, b); }
  static ORV_VEC_INLINE T SubSatU8(T a, T b) { return _mm256_subs_epu8(a, b); }
  static ORV_VEC_INLINE T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static ORV_VEC_INLINE T MulHiS16(T a, T b) { return _mm256_mulhi_epi16(a, b); }
  static ORV_VEC_INLINE T Madd16(T a, T b) { return _mm256_madd_epi16(a, b); }
  template <int n> static ORV_VEC_INLINE T Srl16(T a) { return _mm256_srli_epi16(a, n); }
  template <int n> static ORV_VEC_INLINE T Srl32(T a) { return _mm256_srli_epi32(a, n); }
  template <int n> static ORV_VEC_INLINE T Sra32(T a) { return _mm256_srai_epi32(a, n); }
  template <int n> static ORV_VEC_INLINE T Sll32(T a) { return _mm256_slli_epi32(a, n); }
  static ORV_VEC_INLINE T Lo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
  static ORV_VEC_INLINE T Hi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
  static ORV_VEC_INLINE T Lo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
  static ORV_VEC_INLINE T Hi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
  static ORV_VEC_INLINE T PackU16(T a, T b) { return _mm256_packus_epi16(a, b); }
  static ORV_VEC_INLINE T PackS32(T a, T b) { return _mm256_packs_epi32(a, b); }
  static ORV_VEC_INLINE T PackU16Seq(T a, T b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
  static ORV_VEC_INLINE T Select(T mask, T a, T b) { return _mm256_blendv_epi8(b, a, mask); }
  static ORV_VEC_INLINE bool AllZero(T a) { return _mm256_testz_si256(a, a) != 0; }
  static ORV_VEC_INLINE T LoadBytes32(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static ORV_VEC_INLINE void StoreBytes32(std::uint8_t* p, T a) {
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
  }
  // Eight loads: the gather instruction measured slower than them on the processors we run on.
  static ORV_VEC_INLINE T Gather32(const std::uint8_t* base, T offsets) {
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<T*>(at), offsets);
    std::int32_t w[8];
    for (int i = 0; i < 8; ++i) __builtin_memcpy(&w[i], base + at[i], 4);
    return _mm256_setr_epi32(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  }
};
#endif

// Runs block(i) over every whole block of a row of n elements (at least one block), the last
// one placed to end with the row. It may cover elements done already, so only members whose
// output does not feed their input (fresh buffers, not in place) may use it. Rows shorter than
// a block are left to the caller (the answer is false).
template <class Block>
ORV_VEC_INLINE bool RunOverlappedBlocks(std::size_t n, std::size_t width, Block block) {
  if (n < width) return false;
  std::size_t i = 0;
  for (; i + width <= n; i += width) block(i);
  if (i < n) block(n - width);
  return true;
}

}  // namespace
