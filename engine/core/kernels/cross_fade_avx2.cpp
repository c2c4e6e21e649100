/*
 * Fades byte rows 32 at a time for the widest tier, then hands what is left to the 16-byte row
 * code, which also does the single bytes. Both entry points share one template, and its flag
 * decides whether every fourth byte is forced to 255.
 */
#include "engine/core/kernels/cross_fade_rows.h"

namespace fade_rows {

namespace {

// (a (255 - w8) + b w8 + 128) >> 8: with the pixels biased to signed bytes (x - 128) one
// multiply-add of the byte pair (255 - w8, w8) gives that sum less 32768 without overflow.
template <bool kOpaque>
void Fade(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t weight) {
  const std::size_t n4 = n & ~std::size_t(3);
  const int w8 = weight >> 8;
  // The low byte of each pair weighs a and the high byte weighs b, matching the order in which the
  // unpacks interleave them.
  const __m256i weights = _mm256_set1_epi16(static_cast<short>((255 - w8) | (w8 << 8)));
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  // Removing the bias takes 128 x 255 = 32640, and the rounding 128 brings it to 32768. For a =
  // 100, b = 200 and w8 = 128 the multiply-add gives 5660, the sum is 38428 and the result 150.
  const __m256i k32768 = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i opaque = _mm256_set1_epi32(kOpaque ? static_cast<int>(0xFF000000u) : 0);
  auto block = [&](std::size_t i) {
    const __m256i va = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), bias);
    const __m256i vb = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), bias);
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(va, vb)), k32768), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(va, vb)), k32768), 8);
    // Unpack and pack both work within 128-bit halves, so the bytes return to their original order
    // without a permute.
    const __m256i faded = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), kOpaque ? _mm256_or_si256(faded, opaque) : faded);
  };
  std::size_t i = 0;
  for (; i + 64 <= n4; i += 64) {
    block(i);
    block(i + 32);
  }
  for (; i + 32 <= n4; i += 32) block(i);
  // Starting at i keeps the groups of four aligned with the row start. The last n % 4 bytes take
  // the full 16-bit weight there.
  FadeRow<Vec128, kOpaque>(d, a, b, i, n, weight);
}

}  // namespace

void FadeAvx2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t weight) {
  Fade<false>(d, a, b, n, weight);
}

void FadeOpaqueAvx2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint16_t weight) {
  Fade<true>(d, a, b, n, weight);
}

}  // namespace fade_rows
