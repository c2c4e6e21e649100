/*
 * Converts 32 pixels at a time between separate colour planes and packed 24- or 32-bit pixels.
 * AVX2 byte shuffles and unpacks stay within each 128-bit lane, so every routine pairs them with a
 * cross-lane permute that restores pixel order. The 24-bit routines share one set of shuffle
 * masks, built on first use. Rows that the block runner declines go through a plain loop from
 * pixel 0.
 */
#include <immintrin.h>

#include "engine/core/kernels/rgb_convert_rows.h"
#include "engine/core/kernels/simd_vec.h"

namespace rgb_rows {
namespace {

enum Fourth { kOpaque, kKeep, kAlpha };

inline __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The interleaving is bytes first, then byte pairs, which yields b g r and the fourth byte for
// each pixel, but with pixels 0-15 in the low lanes and 16-31 in the high ones.
template <Fourth kFourth>
void Pack32(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
            std::uint8_t* out, std::size_t n) {
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i low3 = _mm256_set1_epi32(0x00FFFFFF);
  auto block = [&](std::size_t i) {
    const __m256i vb = Load(b + i), vg = Load(g + i), vr = Load(r + i);
    const __m256i va = kFourth == kAlpha ? Load(a + i) : kFourth == kOpaque ? opaque : _mm256_setzero_si256();
    const __m256i bg_lo = _mm256_unpacklo_epi8(vb, vg), bg_hi = _mm256_unpackhi_epi8(vb, vg);
    const __m256i ra_lo = _mm256_unpacklo_epi8(vr, va), ra_hi = _mm256_unpackhi_epi8(vr, va);
    // Lane-wise results: q0 = pixels 0-3 | 16-19, q1 = 4-7 | 20-23, q2 = 8-11 | 24-27, q3 = 12-15 | 28-31.
    const __m256i q0 = _mm256_unpacklo_epi16(bg_lo, ra_lo), q1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
    const __m256i q2 = _mm256_unpacklo_epi16(bg_hi, ra_hi), q3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
    // Selector 0x20 joins the two low lanes and 0x31 the two high ones, giving pixels 0-7, 8-15,
    // 16-23 and 24-31 in store order.
    __m256i o[4] = {_mm256_permute2x128_si256(q0, q1, 0x20), _mm256_permute2x128_si256(q2, q3, 0x20),
                    _mm256_permute2x128_si256(q0, q1, 0x31), _mm256_permute2x128_si256(q2, q3, 0x31)};
    std::uint8_t* d = out + 4 * i;
    for (int k = 0; k < 4; ++k) {
      // The blend goes by the top bit of each mask byte: 0xFF takes the new colour byte, 0x00 the
      // byte already in the buffer.
      if (kFourth == kKeep) o[k] = _mm256_blendv_epi8(Load(d + 32 * k), o[k], low3);
      Store(d + 32 * k, o[k]);
    }
  };
  if (RunOverlappedBlocks(n, 32, block)) return;
  for (std::size_t i = 0; i < n; ++i) {
    out[4 * i] = b[i];
    out[4 * i + 1] = g[i];
    out[4 * i + 2] = r[i];
    if (kFourth == kOpaque) out[4 * i + 3] = 255;
    if (kFourth == kAlpha) out[4 * i + 3] = a[i];
  }
}

// Each 32-byte load holds 8 pixels, so a block of 32 pixels takes four loads and yields one full
// vector per plane.
template <bool kWithAlpha>
void Unpack32(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
              std::size_t n) {
  // Per lane of four pixels: blue x4, green x4, red x4, fourth x4; then the dword order
  // 0,4,1,5,2,6,3,7 gives [B0-7 G0-7 | R0-7 A0-7].
  const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13,
                                         2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  auto block = [&](std::size_t i) {
    const std::uint8_t* s = in + 4 * i;
    __m256i w[4];
    for (int k = 0; k < 4; ++k)
      w[k] = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load(s + 32 * k), group), order);
    // Pairing the 64-bit halves of w[0] and w[1] gives blue 0-15 in the low lane with red 0-15 in
    // the high lane, and likewise green with alpha.
    const __m256i br01 = _mm256_unpacklo_epi64(w[0], w[1]), ga01 = _mm256_unpackhi_epi64(w[0], w[1]);
    const __m256i br23 = _mm256_unpacklo_epi64(w[2], w[3]), ga23 = _mm256_unpackhi_epi64(w[2], w[3]);
    // Low lanes of the two pairs join to blue 0-31, high lanes to red 0-31; green and alpha come
    // out of the other pair the same way.
    Store(b + i, _mm256_permute2x128_si256(br01, br23, 0x20));
    Store(r + i, _mm256_permute2x128_si256(br01, br23, 0x31));
    Store(g + i, _mm256_permute2x128_si256(ga01, ga23, 0x20));
    if (kWithAlpha) Store(a + i, _mm256_permute2x128_si256(ga01, ga23, 0x31));
  };
  if (RunOverlappedBlocks(n, 32, block)) return;
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = in[4 * i];
    g[i] = in[4 * i + 1];
    r[i] = in[4 * i + 2];
    if (kWithAlpha) a[i] = in[4 * i + 3];
  }
}

// Shuffle masks between 16 planar pixels and their 48 packed bytes, per 128-bit lane: mask k
// of plane c moves plane bytes into packed block k (-1 leaves a zero).
struct Rgb24Masks {
  __m256i to_packed[3][3];    // [block][plane]
  __m256i from_packed[3][3];  // [plane][block]
};

// Computes both directions from one rule: packed byte n belongs to plane n % 3, pixel n / 3. The
// arrays are 32-byte aligned because the loads at the end require it.
Rgb24Masks MakeRgb24Masks() {
  alignas(32) std::int8_t tp[3][3][32];
  alignas(32) std::int8_t fp[3][3][32];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 16; ++j) {
        const int byte = 16 * k + j;  // packed byte within the 48-byte block
        // Byte 16, the first of block 1, has 16 % 3 = 1 and 16 / 3 = 5, so it is green of pixel 5.
        // The masks of the other two planes hold -1 there, and the zeros they produce let the
        // three shuffles be ORed together.
        const std::int8_t packed_src = byte % 3 == c ? static_cast<std::int8_t>(byte / 3) : -1;
        // Both halves get the same indices because the shuffle looks up each lane separately.
        tp[k][c][j] = tp[k][c][j + 16] = packed_src;
        // Plane byte j of plane c comes from packed byte 3j + c, which lies in block (3j+c)/16.
        const int from = 3 * j + c;
        // The reverse of the example above: green of pixel 5 comes from 3 * 5 + 1 = 16, which is
        // byte 0 of block 1.
        const std::int8_t plane_src = from / 16 == k ? static_cast<std::int8_t>(from % 16) : -1;
        fp[c][k][j] = fp[c][k][j + 16] = plane_src;
      }
  Rgb24Masks m;
  // The index a is a block for to_packed but a plane for from_packed, and c the other way round.
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      m.to_packed[a][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tp[a][c]));
      m.from_packed[a][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(fp[a][c]));
    }
  return m;
}

// Built once, on the first call, and valid until the program ends. The language makes this
// initialisation thread-safe, and no AVX instruction runs for it at program start.
const Rgb24Masks& Masks() {
  static const Rgb24Masks masks = MakeRgb24Masks();
  return masks;
}

}  // namespace

void Pack32OpaqueAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                      std::uint8_t* out, std::size_t n) {
  Pack32<kOpaque>(b, g, r, a, out, n);
}
void Pack32KeepAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                    std::uint8_t* out, std::size_t n) {
  Pack32<kKeep>(b, g, r, a, out, n);
}
void Pack32AlphaAvx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                     std::uint8_t* out, std::size_t n) {
  Pack32<kAlpha>(b, g, r, a, out, n);
}

// A null a selects the variant that drops the fourth byte.
void Unpack32Avx2(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                  std::size_t n) {
  if (a)
    Unpack32<true>(in, b, g, r, a, n);
  else
    Unpack32<false>(in, b, g, r, a, n);
}

void Pack24Avx2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, std::uint8_t* out, std::size_t n) {
  const Rgb24Masks& m = Masks();
  auto block = [&](std::size_t i) {
    // The low lanes hold pixels 0-15 and the high lanes 16-31; each lane is packed on its own into
    // 48 bytes.
    const __m256i p[3] = {Load(b + i), Load(g + i), Load(r + i)};
    __m256i o[3];
    for (int k = 0; k < 3; ++k)
      o[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(p[0], m.to_packed[k][0]),
                                             _mm256_shuffle_epi8(p[1], m.to_packed[k][1])),
                             _mm256_shuffle_epi8(p[2], m.to_packed[k][2]));
    // Lane 0 holds bytes 0-47 of the 96, lane 1 bytes 48-95.
    std::uint8_t* d = out + 3 * i;
    // o[k] holds packed bytes 16k to 16k + 15 in its low lane and the same range plus 48 in its
    // high lane. The stores therefore take the low lanes of o[0] and o[1], then low o[2] with high
    // o[0], then the high lanes of o[1] and o[2].
    Store(d, _mm256_permute2x128_si256(o[0], o[1], 0x20));
    Store(d + 32, _mm256_permute2x128_si256(o[2], o[0], 0x30));
    Store(d + 64, _mm256_permute2x128_si256(o[1], o[2], 0x31));
  };
  if (RunOverlappedBlocks(n, 32, block)) return;
  for (std::size_t i = 0; i < n; ++i) {
    out[3 * i] = b[i];
    out[3 * i + 1] = g[i];
    out[3 * i + 2] = r[i];
  }
}

void Unpack24Avx2(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::size_t n) {
  const Rgb24Masks& m = Masks();
  std::uint8_t* planes[3] = {b, g, r};
  auto block = [&](std::size_t i) {
    const std::uint8_t* s = in + 3 * i;
    // The loads cover bytes 0-31, 32-63 and 64-95. They are regrouped so that the low lanes hold
    // the 48 bytes of pixels 0-15 and the high lanes those of pixels 16-31, as the masks expect.
    const __m256i i0 = Load(s), i1 = Load(s + 32), i2 = Load(s + 64);
    // Lane 0 of block k: packed bytes 16k..16k+15; lane 1: 48 + 16k..
    const __m256i blk[3] = {_mm256_permute2x128_si256(i0, i1, 0x30), _mm256_permute2x128_si256(i0, i2, 0x21),
                            _mm256_permute2x128_si256(i1, i2, 0x30)};
    // Each plane gathers its bytes from all three blocks; every position is supplied by exactly
    // one of them and zero in the other two.
    for (int c = 0; c < 3; ++c)
      Store(planes[c] + i, _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blk[0], m.from_packed[c][0]),
                                                           _mm256_shuffle_epi8(blk[1], m.from_packed[c][1])),
                                           _mm256_shuffle_epi8(blk[2], m.from_packed[c][2])));
  };
  if (RunOverlappedBlocks(n, 32, block)) return;
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = in[3 * i];
    g[i] = in[3 * i + 1];
    r[i] = in[3 * i + 2];
  }
}

}  // namespace rgb_rows
