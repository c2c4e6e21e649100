// Row members of the plane operations, shared by plane_ops.cpp (SSE2) and its AVX2 twin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

namespace plane_rows {
void MinAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n);
void MaxAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n);
}  // namespace plane_rows

namespace {

// d is both an operand and the result. With 32-byte vectors a row of 100 bytes takes one round of
// 64, one of 32 and then 4 single bytes, so nothing past n is read or written. The unnamed
// namespace gives each including source its own copy, which keeps code built for AVX2 from being
// linked into the SSE2 path.
template <class V, bool kMax>
ORV_VEC_INLINE void MinMaxRow(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 * V::kBytes <= n; i += 2 * V::kBytes) {
    auto a0 = V::Load(d + i), b0 = V::Load(s + i);
    auto a1 = V::Load(d + i + V::kBytes), b1 = V::Load(s + i + V::kBytes);
    V::Store(d + i, kMax ? V::MaxU8(a0, b0) : V::MinU8(a0, b0));
    V::Store(d + i + V::kBytes, kMax ? V::MaxU8(a1, b1) : V::MinU8(a1, b1));
  }
  for (; i + V::kBytes <= n; i += V::kBytes) {
    auto a = V::Load(d + i), b = V::Load(s + i);
    V::Store(d + i, kMax ? V::MaxU8(a, b) : V::MinU8(a, b));
  }
  for (; i < n; ++i) d[i] = kMax ? (d[i] > s[i] ? d[i] : s[i]) : (d[i] < s[i] ? d[i] : s[i]);
}

}  // namespace
