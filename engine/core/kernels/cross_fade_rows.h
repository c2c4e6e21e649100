// Row members of the cross-fade, shared by cross_fade.cpp (SSE2) and its AVX2 twin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

namespace fade_rows {
void FadeAvx2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t weight);
// Rows of 32-bit pixels, n a multiple of 16 bytes: every fourth byte (alpha) comes out 255.
void FadeOpaqueAvx2(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                    std::uint16_t weight);
}  // namespace fade_rows

namespace {

// Groups of four from index i up to n4, then the single pixels up to n.
ORV_VEC_INLINE void FadeTail(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t i,
                             std::size_t n4, std::size_t n, std::uint16_t weight) {
  const std::int32_t w8 = weight >> 8;
  for (; i < n4; ++i) d[i] = static_cast<std::uint8_t>((a[i] * (255 - w8) + b[i] * w8 + 128) >> 8);
  for (; i < n; ++i) d[i] = static_cast<std::uint8_t>(a[i] + (((b[i] - a[i]) * static_cast<std::int32_t>(weight)) >> 16));
}

// From pixel begin (a multiple of 4) to the end of the row. Opaque: rows of 32-bit pixels whose
// every fourth byte comes out 255, with begin and n multiples of the vector's bytes.
template <class V, bool kOpaque = false>
ORV_VEC_INLINE void FadeRow(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t begin,
                            std::size_t n, std::uint16_t weight) {
  const std::size_t n4 = n & ~std::size_t(3);
  const std::int32_t w8 = weight >> 8;
  const auto zero = V::Zero();
  const auto wa = V::Set16(255 - w8), wb = V::Set16(w8), round = V::Set16(128);
  const auto opaque = V::Set32(kOpaque ? static_cast<int>(0xFF000000u) : 0);
  std::size_t i = begin;
  // a (255 - w8) + b w8 + 128 is at most 65153: the sums stay within unsigned 16 bits.
  for (; i + V::kBytes <= n4; i += V::kBytes) {
    const auto va = V::Load(a + i), vb = V::Load(b + i);
    const auto lo = V::Add16(V::Add16(V::Mul16(V::Lo8(va, zero), wa), V::Mul16(V::Lo8(vb, zero), wb)), round);
    const auto hi = V::Add16(V::Add16(V::Mul16(V::Hi8(va, zero), wa), V::Mul16(V::Hi8(vb, zero), wb)), round);
    const auto faded = V::PackU16(V::template Srl16<8>(lo), V::template Srl16<8>(hi));
    V::Store(d + i, kOpaque ? V::Or(faded, opaque) : faded);
  }
  FadeTail(d, a, b, i, n4, n, weight);
}

}  // namespace
