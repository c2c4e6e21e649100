/*
 * Interleaves the separate colour planes into packed 24- or 32-bit pixels and splits them again.
 * The public members only choose direction, row order and fourth-byte treatment; four row drivers
 * check the arguments, pick a row function for the active SIMD level and walk the rectangle. When
 * the rows touch in both picture and buffer, a driver folds them into a single long row. The SSE2
 * functions work in blocks of 16 pixels and leave rows the block runner declines to the scalar
 * loops.
 */
#include <emmintrin.h>

#include <cstddef>

#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/rgb_convert_rows.h"
#include "engine/core/kernels/simd_level.h"
#include "engine/core/kernels/simd_vec.h"

namespace {

using Pack32Fn = void (*)(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                          std::uint8_t* out, std::size_t n);
using Pack24Fn = void (*)(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, std::uint8_t* out,
                          std::size_t n);
using Unpack32Fn = void (*)(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                            std::size_t n);
using Unpack24Fn = void (*)(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::size_t n);

// What becomes of byte 3 of a packed pixel: set to 255, left as the buffer has it, or taken from
// the alpha plane.
enum Fourth { kOpaque, kKeep, kAlpha };

// The parameter a is read only for kAlpha; the other two variants accept null there.
template <Fourth kFourth>
void Pack32Scalar(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                  std::uint8_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    out[0] = b[i];
    out[1] = g[i];
    out[2] = r[i];
    if (kFourth == kOpaque) out[3] = 255;
    if (kFourth == kAlpha) out[3] = a[i];
  }
}

void Pack24Scalar(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, std::uint8_t* out,
                  std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, out += 3) {
    out[0] = b[i];
    out[1] = g[i];
    out[2] = r[i];
  }
}

// A null a means the fourth byte is dropped and no alpha is written.
void Unpack32Scalar(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                    std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, in += 4) {
    b[i] = in[0];
    g[i] = in[1];
    r[i] = in[2];
    if (a) a[i] = in[3];
  }
}

void Unpack24Scalar(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, in += 3) {
    b[i] = in[0];
    g[i] = in[1];
    r[i] = in[2];
  }
}

// Unaligned access is needed because a rectangle may start at any column and a 24-bit or padded
// buffer row at any byte.
inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Turns 16 pixels at a time into 64 packed bytes by interleaving twice: bytes first, then byte
// pairs. Repeating a block over pixels already done gives the same bytes, so blocks may overlap in
// the output.
template <Fourth kFourth>
void Pack32Sse2(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r, const std::uint8_t* a,
                std::uint8_t* out, std::size_t n) {
  // On a little-endian dword the top byte is the fourth one in memory, so this mask selects byte 3
  // of each pixel.
  const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  auto block = [&](std::size_t i) {
    const __m128i vb = Load(b + i), vg = Load(g + i), vr = Load(r + i);
    // For kKeep the fourth byte must be zero here, since the buffer's own byte is ORed in below.
    const __m128i va = kFourth == kAlpha ? Load(a + i) : kFourth == kOpaque ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    // The first step gives b0 g0 b1 g1 and r0 a0 r1 a1; joining 16-bit pairs then gives b0 g0 r0
    // a0, b1 g1 r1 a1. The four results hold pixels 0-3, 4-7, 8-11 and 12-15 in order.
    const __m128i bg_lo = _mm_unpacklo_epi8(vb, vg), bg_hi = _mm_unpackhi_epi8(vb, vg);
    const __m128i ra_lo = _mm_unpacklo_epi8(vr, va), ra_hi = _mm_unpackhi_epi8(vr, va);
    __m128i o[4] = {_mm_unpacklo_epi16(bg_lo, ra_lo), _mm_unpackhi_epi16(bg_lo, ra_lo), _mm_unpacklo_epi16(bg_hi, ra_hi),
                    _mm_unpackhi_epi16(bg_hi, ra_hi)};
    std::uint8_t* d = out + 4 * i;
    for (int k = 0; k < 4; ++k) {
      // The store covers whole pixels, so the old fourth byte is read first and written back
      // unchanged.
      if (kFourth == kKeep) o[k] = _mm_or_si128(o[k], _mm_and_si128(Load(d + 16 * k), fourth));
      Store(d + 16 * k, o[k]);
    }
  };
  // A true result has to mean that all n pixels are done, as nothing follows it; on false the
  // scalar loop converts the row from pixel 0.
  if (!RunOverlappedBlocks(n, 16, block)) Pack32Scalar<kFourth>(b, g, r, a, out, n);
}

template <bool kWithAlpha>
void Unpack32Sse2Impl(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                      std::size_t n) {
  const __m128i low = _mm_set1_epi32(0xFF);
  auto block = [&](std::size_t i) {
    const std::uint8_t* s = in + 4 * i;
    const __m128i v[4] = {Load(s), Load(s + 16), Load(s + 32), Load(s + 48)};
    // Isolates one byte of each of 16 pixels. Bytes 10 20 30 40 in hex load as 0x40302010, and a
    // shift of 16 with the mask leaves 0x30, the red. The count goes through a register because it
    // is a run-time argument of the lambda.
    auto channel = [&](int shift) {
      __m128i w[4];
      for (int k = 0; k < 4; ++k) w[k] = _mm_and_si128(_mm_srl_epi32(v[k], _mm_cvtsi32_si128(shift)), low);
      // Both narrowing steps saturate, but after masking the values are 0 to 255 and pass through
      // exactly, in pixel order.
      return _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3]));
    };
    Store(b + i, channel(0));
    Store(g + i, channel(8));
    Store(r + i, channel(16));
    if (kWithAlpha) Store(a + i, channel(24));
  };
  if (!RunOverlappedBlocks(n, 16, block)) Unpack32Scalar(in, b, g, r, kWithAlpha ? a : nullptr, n);
}

// Tests for alpha once per row, so the block loop carries no such branch.
void Unpack32Sse2(const std::uint8_t* in, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r, std::uint8_t* a,
                  std::size_t n) {
  if (a)
    Unpack32Sse2Impl<true>(in, b, g, r, a, n);
  else
    Unpack32Sse2Impl<false>(in, b, g, r, a, n);
}

// The 24-bit layouts need byte shuffles that SSE2 lacks; its member is the plain loop.
constexpr Pack32Fn kPack32Opaque[kSimdLevels] = {Pack32Scalar<kOpaque>, Pack32Sse2<kOpaque>, rgb_rows::Pack32OpaqueAvx2};
// Each table is indexed by SimdLevelActive and so must list its functions in the order scalar,
// SSE2, AVX2.
constexpr Pack32Fn kPack32Keep[kSimdLevels] = {Pack32Scalar<kKeep>, Pack32Sse2<kKeep>, rgb_rows::Pack32KeepAvx2};
constexpr Pack32Fn kPack32Alpha[kSimdLevels] = {Pack32Scalar<kAlpha>, Pack32Sse2<kAlpha>, rgb_rows::Pack32AlphaAvx2};
constexpr Pack24Fn kPack24[kSimdLevels] = {Pack24Scalar, Pack24Scalar, rgb_rows::Pack24Avx2};
constexpr Unpack32Fn kUnpack32[kSimdLevels] = {Unpack32Scalar, Unpack32Sse2, rgb_rows::Unpack32Avx2};
constexpr Unpack24Fn kUnpack24[kSimdLevels] = {Unpack24Scalar, Unpack24Scalar, rgb_rows::Unpack24Avx2};

// Alpha is demanded only when the conversion uses it, so a picture with just the three colour
// planes still converts to and from plain RGB.
bool HasPlanes(const Picture* pic, bool alpha) {
  return pic && pic->planes[PLANE_INDEX_RED] && pic->planes[PLANE_INDEX_GREEN] && pic->planes[PLANE_INDEX_BLUE] &&
         (!alpha || pic->planes[PLANE_INDEX_ALPHA]);
}

// Rows of the rectangle lie back to back in the planes and in a top-down buffer: one long
// row does them all.
bool Contiguous(const Picture* pic, std::int32_t width, std::int32_t stride, int bpp, bool bottom_up) {
  // Bottom-up buffers are excluded because their rows run opposite to the planes'. For 640 pixels
  // of 4 bytes the stride must be exactly 2560; padding after a row rules folding out. The product
  // is taken in 64 bits.
  return !bottom_up && pic->width == width && static_cast<std::int64_t>(stride) == static_cast<std::int64_t>(width) * bpp;
}

// Buffer row of rectangle row r.
inline std::ptrdiff_t BufferRow(std::int32_t r, std::int32_t height, bool bottom_up, std::int32_t stride) {
  // With height 4, bottom-up row 0 lands in buffer row 3 and row 3 in buffer row 0. Widening
  // before the multiplication keeps the offset from overflowing 32 bits.
  return static_cast<std::ptrdiff_t>(bottom_up ? height - 1 - r : r) * stride;
}

// Shared by all 32-bit packing members; the table passed in settles what happens to the fourth
// byte. On a null picture or buffer, a missing plane or an empty size the buffer stays untouched.
void Pack32Rows(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::uint8_t* buffer, std::int32_t stride, bool bottom_up, const Pack32Fn* table) {
  // The table's address tells whether alpha is wanted, so another table that reads alpha would
  // have to be recognised here too, or its rows would receive a null pointer.
  const bool alpha = table == kPack32Alpha;
  if (!HasPlanes(pic, alpha) || !buffer || width <= 0 || height <= 0) return;
  const Pack32Fn row = table[SimdLevelActive()];
  if (Contiguous(pic, width, stride, 4, bottom_up)) {
    // A 640 x 480 rectangle becomes one row of 307200 pixels; height 1 then makes the loop run
    // once, at buffer offset 0.
    width *= height;
    height = 1;
  }
  for (std::int32_t r = 0; r < height; ++r) {
    row(PictureAt(pic, PLANE_INDEX_BLUE, x, y + r), PictureAt(pic, PLANE_INDEX_GREEN, x, y + r),
        PictureAt(pic, PLANE_INDEX_RED, x, y + r), alpha ? PictureAt(pic, PLANE_INDEX_ALPHA, x, y + r) : nullptr,
        buffer + BufferRow(r, height, bottom_up, stride), static_cast<std::size_t>(width));
  }
}

// The 24-bit counterpart, with one table and no alpha. In a bottom-up buffer of 3 rows with stride
// 16, the rectangle's first row goes to offset 32.
void Pack24Rows(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::uint8_t* buffer, std::int32_t stride, bool bottom_up) {
  if (!HasPlanes(pic, false) || !buffer || width <= 0 || height <= 0) return;
  const Pack24Fn row = kPack24[SimdLevelActive()];
  if (Contiguous(pic, width, stride, 3, bottom_up)) {
    width *= height;
    height = 1;
  }
  for (std::int32_t r = 0; r < height; ++r) {
    row(PictureAt(pic, PLANE_INDEX_BLUE, x, y + r), PictureAt(pic, PLANE_INDEX_GREEN, x, y + r),
        PictureAt(pic, PLANE_INDEX_RED, x, y + r), buffer + BufferRow(r, height, bottom_up, stride),
        static_cast<std::size_t>(width));
  }
}

// The alpha flag does two jobs: it makes the alpha plane compulsory, and it decides whether the
// row function gets a pointer to that plane or null. If alpha is asked for and the plane is
// absent, the colours are not converted either.
void Unpack32Rows(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height, bool bottom_up, bool alpha) {
  if (!HasPlanes(pic, alpha) || !buffer || width <= 0 || height <= 0) return;
  const Unpack32Fn row = kUnpack32[SimdLevelActive()];
  if (Contiguous(pic, width, stride, 4, bottom_up)) {
    width *= height;
    height = 1;
  }
  for (std::int32_t r = 0; r < height; ++r) {
    row(buffer + BufferRow(r, height, bottom_up, stride), PictureAt(pic, PLANE_INDEX_BLUE, x, y + r),
        PictureAt(pic, PLANE_INDEX_GREEN, x, y + r), PictureAt(pic, PLANE_INDEX_RED, x, y + r),
        alpha ? PictureAt(pic, PLANE_INDEX_ALPHA, x, y + r) : nullptr, static_cast<std::size_t>(width));
  }
}

// Folding needs a stride of exactly 3 * width, so rows padded to a rounder size are converted one
// by one.
void Unpack24Rows(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height, bool bottom_up) {
  if (!HasPlanes(pic, false) || !buffer || width <= 0 || height <= 0) return;
  const Unpack24Fn row = kUnpack24[SimdLevelActive()];
  if (Contiguous(pic, width, stride, 3, bottom_up)) {
    width *= height;
    height = 1;
  }
  for (std::int32_t r = 0; r < height; ++r) {
    row(buffer + BufferRow(r, height, bottom_up, stride), PictureAt(pic, PLANE_INDEX_BLUE, x, y + r),
        PictureAt(pic, PLANE_INDEX_GREEN, x, y + r), PictureAt(pic, PLANE_INDEX_RED, x, y + r),
        static_cast<std::size_t>(width));
  }
}

}  // namespace

void PlanesToRgb24TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint8_t* buffer, std::int32_t stride) {
  Pack24Rows(pic, x, y, width, height, buffer, stride, false);
}
void PlanesToRgb24BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride) {
  Pack24Rows(pic, x, y, width, height, buffer, stride, true);
}
// Uses the keep table, so alpha already in the buffer survives a redraw of the colours.
void PlanesToRgb32TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint8_t* buffer, std::int32_t stride) {
  Pack32Rows(pic, x, y, width, height, buffer, stride, false, kPack32Keep);
}
void PlanesToRgb32BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride) {
  Pack32Rows(pic, x, y, width, height, buffer, stride, true, kPack32Keep);
}
void PlanesToRgb32OpaqueTopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::uint8_t* buffer, std::int32_t stride) {
  Pack32Rows(pic, x, y, width, height, buffer, stride, false, kPack32Opaque);
}
void PlanesToArgb32TopDown(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t* buffer, std::int32_t stride) {
  Pack32Rows(pic, x, y, width, height, buffer, stride, false, kPack32Alpha);
}
void PlanesToArgb32BottomUp(const Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::uint8_t* buffer, std::int32_t stride) {
  Pack32Rows(pic, x, y, width, height, buffer, stride, true, kPack32Alpha);
}

void Rgb24ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  Unpack24Rows(buffer, stride, pic, x, y, width, height, false);
}
void Rgb24ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height) {
  Unpack24Rows(buffer, stride, pic, x, y, width, height, true);
}
void Rgb32ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  // The last two arguments are bottom_up and alpha, in that order; with alpha false the picture's
  // alpha plane keeps its contents.
  Unpack32Rows(buffer, stride, pic, x, y, width, height, false, false);
}
void Rgb32ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height) {
  Unpack32Rows(buffer, stride, pic, x, y, width, height, true, false);
}
void Argb32ToPlanesTopDown(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height) {
  Unpack32Rows(buffer, stride, pic, x, y, width, height, false, true);
}
void Argb32ToPlanesBottomUp(const std::uint8_t* buffer, std::int32_t stride, Picture* pic, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height) {
  Unpack32Rows(buffer, stride, pic, x, y, width, height, true, true);
}
