// Row members of the quad mapper, shared by quad_map_kernels.cpp (SSE2) and its AVX2 twin.
// A member draws a run of one destination row whose source positions all lie where whole
// 32-bit words may be read at every tap: inside the source, and (bilinear) on rows above its
// last two, (nearest) above its last one, on sources at least 3 pixels wide. In that range a
// tap on the last column has the fraction 0, so reading its right neighbour from the next row
// changes nothing; the members compute the plain member's formulas as exact integer
// identities, so every pixel comes out the same.
#pragma once

#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

enum class QuadKind { kColour, kColourBlend, kAlpha, kColourAlpha };

struct QuadRun {
  const std::uint8_t* src[4];  // the source's planes (alpha, red, green, blue)
  std::int32_t width;          // the source's stride
  std::uint8_t* dst[4];        // the destination's planes at the run's first pixel
  std::int32_t count;
  std::uint32_t u, v, du, dv;  // the first pixel's source position and the step per pixel, 16.16
};

// Draws the run's whole blocks of lanes and answers how many pixels that was; the caller
// draws the rest.
using QuadRunFn = std::int32_t (*)(const QuadRun& run);

// The AVX2 members by kind and quality (QuadRunIndex).
namespace quad_rows {
extern const QuadRunFn kAvx2[8];
}  // namespace quad_rows

constexpr int QuadRunIndex(QuadKind kind, bool bilinear) { return static_cast<int>(kind) * 2 + (bilinear ? 1 : 0); }

namespace {

// One plane's samples at the lanes' taps: at is the offset of the top-left neighbour, wx and
// wy the weight pairs (256 - f) | f << 16 across and down.
//
// The plain member's p00 x 256 + (p01 - p00) x fx is p00 (256 - fx) + p01 fx: one multiply-add
// of the pair (p00, p01). Its (top x 256 + (bottom - top) x fy) >> 16 is, with top = 256 th +
// tl and bottom = 256 bh + bl, (256 A + B) >> 16 = (A + (B >> 8)) >> 8, where A = th (256 - fy)
// + bh fy and B = tl (256 - fy) + bl fy are multiply-adds of byte pairs.
template <class V, bool kBilinear>
ORV_VEC_INLINE typename V::T QuadSample(const std::uint8_t* plane, std::int32_t stride, typename V::T at,
                                        typename V::T wx, typename V::T wy) {
  const auto low = V::Set32(0xFF);
  const auto top = V::Gather32(plane, at);
  if constexpr (!kBilinear) {
    return V::And(top, low);
  } else {
    const auto second = V::Set32(0xFF00);
    const auto bottom = V::Gather32(plane + stride, at);
    const auto t = V::Madd16(V::Or(V::And(top, low), V::template Sll32<8>(V::And(top, second))), wx);
    const auto b = V::Madd16(V::Or(V::And(bottom, low), V::template Sll32<8>(V::And(bottom, second))), wx);
    const auto a = V::Madd16(V::Or(V::template Srl32<8>(t), V::template Sll32<8>(V::And(b, second))), wy);
    const auto c = V::Madd16(V::Or(V::And(t, low), V::template Sll32<16>(V::And(b, low))), wy);
    return V::template Srl32<8>(V::Add32(a, V::template Srl32<8>(c)));
  }
}

template <class V, QuadKind kKind, bool kBilinear>
std::int32_t QuadRunBlocks(const QuadRun& r) {
  using T = typename V::T;
  constexpr int kLanes = V::kBytes / 4;
  const std::int32_t blocks = r.count / kLanes;
  if (blocks == 0) return 0;
  alignas(32) std::uint32_t u0[kLanes], v0[kLanes];
  for (int i = 0; i < kLanes; ++i) {
    u0[i] = r.u + static_cast<std::uint32_t>(i) * r.du;
    v0[i] = r.v + static_cast<std::uint32_t>(i) * r.dv;
  }
  T u = V::Load(u0), v = V::Load(v0);
  const T du = V::Set32(static_cast<int>(r.du * kLanes)), dv = V::Set32(static_cast<int>(r.dv * kLanes));
  // Rows are below 32768 and the stride at most 32767: one 16-bit product per lane.
  const T stride = V::Set32(r.width);
  const T low = V::Set32(0xFF), full = V::Set32(256), zero = V::Zero();
  std::uint8_t* const oa = r.dst[0];
  std::uint8_t* const orr = r.dst[1];
  std::uint8_t* const og = r.dst[2];
  std::uint8_t* const ob = r.dst[3];
  std::uint8_t* const out[3] = {orr, og, ob};
  for (std::int32_t k = 0; k < blocks; ++k, u = V::Add32(u, du), v = V::Add32(v, dv)) {
    const std::int32_t j = k * kLanes;
    const T at = V::Add32(V::Madd16(V::template Srl32<16>(v), stride), V::template Srl32<16>(u));
    T wx = zero, wy = zero;
    if constexpr (kBilinear) {
      const T fx = V::And(V::template Srl32<8>(u), low), fy = V::And(V::template Srl32<8>(v), low);
      wx = V::Or(V::Sub32(full, fx), V::template Sll32<16>(fx));
      wy = V::Or(V::Sub32(full, fy), V::template Sll32<16>(fy));
    }
    auto sample = [&](int plane) { return QuadSample<V, kBilinear>(r.src[plane], r.width, at, wx, wy); };
    if constexpr (kKind == QuadKind::kColour) {
      for (int c = 0; c < 3; ++c) V::StoreBytes32(out[c] + j, sample(c + 1));
    } else if constexpr (kKind == QuadKind::kAlpha) {
      V::StoreBytes32(oa + j, sample(0));
    } else {
      const T a = sample(0);
      if constexpr (kKind == QuadKind::kColourAlpha) V::StoreBytes32(oa + j, a);
      if (V::AllZero(a)) continue;
      if constexpr (kKind == QuadKind::kColourBlend) {
        // d + (((s - d) x a) >> 8): s - d is a 16-bit value in the low half of its lane and a
        // has a high half of 0, so the multiply-add is the signed product. a = 0 leaves d.
        for (int c = 0; c < 3; ++c) {
          const T d = V::LoadBytes32(out[c] + j);
          V::StoreBytes32(out[c] + j, V::Add32(d, V::template Sra32<8>(V::Madd16(V::Sub32(sample(c + 1), d), a))));
        }
      } else {
        // Colour only where the alpha sample is not 0.
        const T keep = V::Eq32(a, zero);
        const bool any_kept = !V::AllZero(keep);
        for (int c = 0; c < 3; ++c) {
          const T s = sample(c + 1);
          V::StoreBytes32(out[c] + j, any_kept ? V::Select(keep, V::LoadBytes32(out[c] + j), s) : s);
        }
      }
    }
  }
  return blocks * kLanes;
}

}  // namespace
