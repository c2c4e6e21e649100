#include <type_traits>

#include "engine/core/kernels/mask_blend_rows.h"

namespace blend_rows {
namespace {

// d + ((m (s - d)) >> 8) = ((256 - m) d + m s) >> 8. With the pixels biased to signed bytes
// (x - 128) one multiply-add of the byte pairs (256 - m, m) gives that sum less 32768 without
// overflow; m = 0 (whose weight 256 does not fit a byte) keeps d by selection. Whole blocks of
// 32 pixels up to n4; answers where it stopped.
template <int kPlanes>
std::size_t OntoBlocks(const BlendRows& rows, const std::uint8_t* m, std::size_t n4) {
  std::uint8_t* dst[kPlanes];
  const std::uint8_t* src[kPlanes];
  for (int p = 0; p < kPlanes; ++p) {
    dst[p] = rows.dst[p];
    src[p] = rows.src[p];
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i k254 = _mm256_set1_epi8(static_cast<char>(254));
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i k32768 = _mm256_set1_epi16(static_cast<short>(0x8000));
  std::size_t i = 0;
  for (; i + 32 <= n4; i += 32) {
    const __m256i vm = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + i));
    if (_mm256_testz_si256(vm, vm)) continue;
    // Groups of four whose mask bytes are all at least 254 take the source.
    const __m256i solid = _mm256_cmpeq_epi32(_mm256_cmpeq_epi8(_mm256_max_epu8(vm, k254), vm), ones);
    if (_mm256_testc_si256(solid, ones)) {
      for (int p = 0; p < kPlanes; ++p)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst[p] + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[p] + i)));
      continue;
    }
    const __m256i clear = _mm256_cmpeq_epi8(vm, zero);
    const __m256i inverse = _mm256_sub_epi8(zero, vm);
    const __m256i w_lo = _mm256_unpacklo_epi8(inverse, vm), w_hi = _mm256_unpackhi_epi8(inverse, vm);
    auto blend = [&](auto with_solid) {
      for (int p = 0; p < kPlanes; ++p) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst[p] + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[p] + i));
        const __m256i db = _mm256_xor_si256(d, bias), sb = _mm256_xor_si256(s, bias);
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(w_lo, _mm256_unpacklo_epi8(db, sb)), k32768), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(w_hi, _mm256_unpackhi_epi8(db, sb)), k32768), 8);
        __m256i out = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), d, clear);
        if (with_solid) out = _mm256_blendv_epi8(out, s, solid);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst[p] + i), out);
      }
    };
    // Solid groups beside others are rare (the far end of a soft edge).
    if (_mm256_testz_si256(solid, solid))
      blend(std::false_type{});
    else
      blend(std::true_type{});
  }
  return i;
}

}  // namespace

void OntoAvx2(const BlendRows& rows, const std::uint8_t* m, std::size_t n) {
  const std::size_t n4 = n & ~std::size_t(3);
  std::size_t i = 0;
  switch (rows.count) {
    case 1: i = OntoBlocks<1>(rows, m, n4); break;
    case 2: i = OntoBlocks<2>(rows, m, n4); break;
    case 3: i = OntoBlocks<3>(rows, m, n4); break;
    default: break;
  }
  OntoRow<Vec128>(rows, m, i, n);
}

void AlphaAwareAvx2(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  AlphaAwareRow<Vec256>(rows, m, alpha, n);
}

}  // namespace blend_rows
