/*
 * Reverses a row of bytes in blocks of 32 with AVX2, then finishes the remainder singly.
 */
#include "engine/core/kernels/picture_copy_rows.h"

namespace copy_rows {

void ReverseAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  const __m256i reverse_lane =
      _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  std::size_t j = 0;
  for (; j + 32 <= n; j += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - j - 32));
    // The byte shuffle stays within each 128-bit half, so the permute must then exchange the
    // halves.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse_lane), 0x4E));
  }
  for (; j < n; ++j) d[j] = s[n - 1 - j];
}

}  // namespace copy_rows
