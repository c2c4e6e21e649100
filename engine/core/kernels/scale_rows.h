// Row members of the scalers, shared by scale.cpp (SSE2) and its AVX2 twin. Columns are
// scaled in strips of kScaleStrip; a strip's taps hold, per destination column, the two
// source columns it samples (already kept inside the source) and its 8-bit fraction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

constexpr int kScaleStrip = 1024;
constexpr int kScaleWindows = 4;

// Neighbouring destination columns sample a short run of source bytes: up to four 16-byte
// windows from base, read whole and shuffled into place (0x80 picks nothing). A nearest
// chunk picks one byte for each of 16 columns; a bilinear chunk picks the pair (left,
// right) for each of 8 columns.
struct ScaleChunk {
  std::int32_t base;  // first byte of the windows; -1 when the run is too long or the row too short
  std::int32_t windows;
  std::uint8_t control[kScaleWindows][16];
};
constexpr int kNearestChunk = 16;
constexpr int kBilinearChunk = 8;

struct ScaleTaps {
  std::int32_t left[kScaleStrip];
  std::int32_t right[kScaleStrip];
  std::uint16_t fraction[kScaleStrip];
  std::int32_t weights[kScaleStrip];  // (256 - fraction) | fraction << 16
  ScaleChunk chunks[kScaleStrip / kBilinearChunk];
};

namespace scale_rows {
void HorizontalAvx2(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint16_t* out);
// The horizontal passes of two rows at once.
void HorizontalPairAvx2(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n,
                        std::uint16_t* out0, std::uint16_t* out1);
// Output bytes of n columns straight from source rows s0 (top) and s1 (bottom).
void BilinearRowsAvx2(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n, std::uint32_t fy,
                      std::uint8_t* out);
void VerticalAvx2(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n, std::uint8_t* out);
void NearestAvx2(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint8_t* out);
}  // namespace scale_rows

namespace {

// p00 x 256 + (p01 - p00) x fx, at most 65280.
ORV_VEC_INLINE void HorizontalTail(const std::uint8_t* s, const ScaleTaps& taps, int j, int n, std::uint16_t* out) {
  for (; j < n; ++j) {
    const std::int32_t p0 = s[taps.left[j]], p1 = s[taps.right[j]];
    out[j] = static_cast<std::uint16_t>(p0 * 256 + (p1 - p0) * taps.fraction[j]);
  }
}

ORV_VEC_INLINE void VerticalTail(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int j, int n,
                                 std::uint8_t* out) {
  const auto f = static_cast<std::int32_t>(fy);
  for (; j < n; ++j) {
    const std::int32_t t = top[j], b = bottom[j];
    out[j] = static_cast<std::uint8_t>((t * 256 + (b - t) * f) >> 16);
  }
}

// (t x 256 + (b - t) x fy) >> 16 in 16-bit lanes: with t = 256 th + tl and b = 256 bh + bl,
// the sum is 256 A + B where A = th (256 - fy) + bh fy and B = tl (256 - fy) + bl fy, both at
// most 65280, and the result is (A + (B >> 8)) >> 8, which never exceeds 65535.
template <class V>
ORV_VEC_INLINE typename V::T VerticalVec(typename V::T t, typename V::T b, typename V::T w_top, typename V::T w_bottom) {
  const auto low = V::Set16(0xFF);
  const auto a = V::Add16(V::Mul16(V::template Srl16<8>(t), w_top), V::Mul16(V::template Srl16<8>(b), w_bottom));
  const auto c = V::Add16(V::Mul16(V::And(t, low), w_top), V::Mul16(V::And(b, low), w_bottom));
  return V::template Srl16<8>(V::Add16(a, V::template Srl16<8>(c)));
}

template <class V>
ORV_VEC_INLINE void VerticalRow(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n,
                                std::uint8_t* out) {
  constexpr int kLanes = V::kBytes / 2;
  int j = 0;
  if (fy == 0) {
    for (; j + 2 * kLanes <= n; j += 2 * kLanes) {
      const auto lo = V::template Srl16<8>(V::Load(top + j));
      const auto hi = V::template Srl16<8>(V::Load(top + j + kLanes));
      V::Store(out + j, V::PackU16Seq(lo, hi));
    }
  } else {
    const auto w_top = V::Set16(static_cast<int>(256 - fy)), w_bottom = V::Set16(static_cast<int>(fy));
    for (; j + 2 * kLanes <= n; j += 2 * kLanes) {
      const auto lo = VerticalVec<V>(V::Load(top + j), V::Load(bottom + j), w_top, w_bottom);
      const auto hi = VerticalVec<V>(V::Load(top + j + kLanes), V::Load(bottom + j + kLanes), w_top, w_bottom);
      V::Store(out + j, V::PackU16Seq(lo, hi));
    }
  }
  VerticalTail(top, bottom, fy, j, n, out);
}

}  // namespace
