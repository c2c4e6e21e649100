// Row members of the mask blends, shared by mask_blend.cpp (SSE2) and its AVX2 twin. The
// colour planes of one row are blended in one pass over the mask: up to three pairs of
// destination and source rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

struct BlendRows {
  std::uint8_t* dst[3];
  const std::uint8_t* src[3];
  int count;
};

namespace blend_rows {
void OntoAvx2(const BlendRows& rows, const std::uint8_t* m, std::size_t n);
void AlphaAwareAvx2(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n);
}  // namespace blend_rows

namespace {

ORV_VEC_INLINE std::uint8_t BlendByte(std::int32_t d, std::int32_t s, std::int32_t m) {
  return static_cast<std::uint8_t>(d + ((m * (s - d)) >> 8));
}

// The rule of one pixel outside whole groups.
ORV_VEC_INLINE std::uint8_t BlendPixel(std::uint8_t d, std::uint8_t s, std::uint8_t m) {
  return m == 0 ? d : m >= 254 ? s : BlendByte(d, s, m);
}

// Whole groups from index i up to n4, then the per-pixel rule up to n.
ORV_VEC_INLINE void OntoTail(const BlendRows& rows, const std::uint8_t* m, std::size_t i, std::size_t n4,
                             std::size_t n) {
  for (; i < n4; i += 4) {
    const bool clear = (m[i] | m[i + 1] | m[i + 2] | m[i + 3]) == 0;
    if (clear) continue;
    const bool solid = m[i] >= 254 && m[i + 1] >= 254 && m[i + 2] >= 254 && m[i + 3] >= 254;
    for (int p = 0; p < rows.count; ++p)
      for (std::size_t k = i; k < i + 4; ++k) rows.dst[p][k] = solid ? rows.src[p][k] : BlendByte(rows.dst[p][k], rows.src[p][k], m[k]);
  }
  for (; i < n; ++i)
    for (int p = 0; p < rows.count; ++p) rows.dst[p][i] = BlendPixel(rows.dst[p][i], rows.src[p][i], m[i]);
}

// The alpha-aware rule from pixel i to n.
ORV_VEC_INLINE void AlphaAwareTail(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t i,
                                   std::size_t n) {
  for (; i < n; ++i) {
    const std::uint8_t mi = m[i];
    if (mi == 0) continue;
    const bool take_src = mi >= 254 || alpha[i] == 0;
    for (int p = 0; p < rows.count; ++p)
      rows.dst[p][i] = take_src ? rows.src[p][i] : BlendByte(rows.dst[p][i], rows.src[p][i], mi);
    if (mi > alpha[i]) alpha[i] = mi;
  }
}

// d + ((m (s - d)) >> 8) equals (d (256 - m) + s m) >> 8, whose terms stay within 16 bits.
template <class V>
ORV_VEC_INLINE typename V::T BlendVec(typename V::T d, typename V::T s, typename V::T m_lo, typename V::T m_hi,
                                      typename V::T inv_lo, typename V::T inv_hi) {
  const auto zero = V::Zero();
  const auto lo = V::template Srl16<8>(V::Add16(V::Mul16(V::Lo8(d, zero), inv_lo), V::Mul16(V::Lo8(s, zero), m_lo)));
  const auto hi = V::template Srl16<8>(V::Add16(V::Mul16(V::Hi8(d, zero), inv_hi), V::Mul16(V::Hi8(s, zero), m_hi)));
  return V::PackU16(lo, hi);
}

// From pixel begin (a multiple of 4) to the end of the row.
template <class V>
ORV_VEC_INLINE void OntoRow(const BlendRows& rows, const std::uint8_t* m, std::size_t begin, std::size_t n) {
  const std::size_t n4 = n & ~std::size_t(3);
  const auto zero = V::Zero();
  const auto ones = V::Set8(-1);
  const auto k254 = V::Set8(254);
  const auto k256 = V::Set16(256);
  std::size_t i = begin;
  for (; i + V::kBytes <= n4; i += V::kBytes) {
    const auto vm = V::Load(m + i);
    if (V::AllZero(vm)) continue;
    // Groups of four whose mask bytes are all at least 254 take the source.
    const auto solid = V::Eq32(V::Eq8(V::MaxU8(vm, k254), vm), ones);
    if (V::AllZero(V::Xor(solid, ones))) {
      for (int p = 0; p < rows.count; ++p) V::Store(rows.dst[p] + i, V::Load(rows.src[p] + i));
      continue;
    }
    const auto m_lo = V::Lo8(vm, zero), m_hi = V::Hi8(vm, zero);
    const auto inv_lo = V::Sub16(k256, m_lo), inv_hi = V::Sub16(k256, m_hi);
    for (int p = 0; p < rows.count; ++p) {
      const auto s = V::Load(rows.src[p] + i);
      const auto blended = BlendVec<V>(V::Load(rows.dst[p] + i), s, m_lo, m_hi, inv_lo, inv_hi);
      V::Store(rows.dst[p] + i, V::Select(solid, s, blended));
    }
  }
  OntoTail(rows, m, i, n4, n);
}

template <class V>
ORV_VEC_INLINE void AlphaAwareRow(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  const auto zero = V::Zero();
  const auto k253 = V::Set8(253);
  const auto k256 = V::Set16(256);
  std::size_t i = 0;
  for (; i + V::kBytes <= n; i += V::kBytes) {
    const auto vm = V::Load(m + i);
    if (V::AllZero(vm)) continue;
    const auto va = V::Load(alpha + i);
    // The source is taken where m is not 0 and (m >= 254 or the destination alpha is 0).
    const auto m_zero = V::Eq8(vm, zero);
    const auto m_high = V::AndNot(V::Eq8(V::SubSatU8(vm, k253), zero), V::Set8(-1));
    const auto take_src = V::AndNot(m_zero, V::Or(m_high, V::Eq8(va, zero)));
    const auto m_lo = V::Lo8(vm, zero), m_hi = V::Hi8(vm, zero);
    const auto inv_lo = V::Sub16(k256, m_lo), inv_hi = V::Sub16(k256, m_hi);
    for (int p = 0; p < rows.count; ++p) {
      const auto s = V::Load(rows.src[p] + i);
      const auto blended = BlendVec<V>(V::Load(rows.dst[p] + i), s, m_lo, m_hi, inv_lo, inv_hi);
      V::Store(rows.dst[p] + i, V::Select(take_src, s, blended));
    }
    V::Store(alpha + i, V::MaxU8(va, vm));
  }
  AlphaAwareTail(rows, m, alpha, i, n);
}

}  // namespace
