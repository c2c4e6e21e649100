/*
 * Blends colour through a mask, either on separate planes or on interleaved 32-bit pixels. The
 * plane entry points meet in one routine that gathers row pointers and calls a row function picked
 * by the active SIMD level; the interleaved ones pass the mask through a ramp first. Outside the
 * alpha-aware blend, whether a pixel is copied or calculated depends on its group of four, counted
 * from the row's left edge, so the scalar, vector and single-pixel paths must use the same
 * grouping to give equal bytes.
 */
#include "engine/core/kernels/mask_blend.h"

#include "engine/core/kernels/mask_blend_rows.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using OntoFn = void (*)(const BlendRows& rows, const std::uint8_t* m, std::size_t n);
using AlphaAwareFn = void (*)(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n);

// Rounding n down to a multiple of 4 marks where groups end and single pixels begin: for n = 10
// that is 8.
void OntoScalar(const BlendRows& rows, const std::uint8_t* m, std::size_t n) { OntoTail(rows, m, 0, n & ~std::size_t(3), n); }

// No group boundary is passed because this blend decides pixel by pixel.
void AlphaAwareScalar(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  AlphaAwareTail(rows, m, alpha, 0, n);
}

void OntoSse2(const BlendRows& rows, const std::uint8_t* m, std::size_t n) { OntoRow<Vec128>(rows, m, 0, n); }
void AlphaAwareSse2(const BlendRows& rows, const std::uint8_t* m, std::uint8_t* alpha, std::size_t n) {
  AlphaAwareRow<Vec128>(rows, m, alpha, n);
}

// SimdLevelActive() indexes these tables directly, so the entries must stay in the order scalar,
// SSE2, AVX2.
constexpr OntoFn kOnto[kSimdLevels] = {OntoScalar, OntoSse2, blend_rows::OntoAvx2};
constexpr AlphaAwareFn kAlphaAware[kSimdLevels] = {AlphaAwareScalar, AlphaAwareSse2, blend_rows::AlphaAwareAvx2};

// ---- Rows of 32-bit pixels ----

using BgraOntoFn = void (*)(std::uint8_t* o, const std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* mask,
                            const std::uint8_t* ramp, std::size_t n);

// The ramped mask bytes of the group of four from pixel i, the first in the lowest byte.
std::uint32_t GroupAlpha(const std::uint8_t* mask, const std::uint8_t* ramp, std::size_t i) {
  // Ramped bytes 0, 128, 255, 254 give 0xFEFF8000. Four mask bytes are read from i, so i + 3 must
  // lie inside the row.
  return std::uint32_t(ramp[mask[i]]) | std::uint32_t(ramp[mask[i + 1]]) << 8 |
         std::uint32_t(ramp[mask[i + 2]]) << 16 | std::uint32_t(ramp[mask[i + 3]]) << 24;
}

// Every byte at least 254: the group takes the source.
bool GroupSolid(std::uint32_t alpha) { return (alpha | 0x01010101u) == 0xFFFFFFFFu; }

// One pixel: the source's colour bytes, or the blend (which keeps d where m is 0); alpha 255.
void BgraPixel(std::uint8_t* o, const std::uint8_t* d, const std::uint8_t* s, std::uint8_t m, bool take_source) {
  // Taking the source differs from blending with m = 255: for d = 0 and s = 255 the formula gives
  // 65025 >> 8 = 254. The choice therefore comes from the caller, which knows the group.
  for (int c = 0; c < 3; ++c) o[c] = take_source ? s[c] : BlendByte(d[c], s[c], m);
  o[3] = 255;
}

// From pixel i (a multiple of 4) to the end of the row.
void BgraOntoFrom(std::uint8_t* o, const std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* mask,
                  const std::uint8_t* ramp, std::size_t i, std::size_t n) {
  const std::size_t n4 = n & ~std::size_t(3);
  for (; i < n4; i += 4) {
    const std::uint32_t alpha = GroupAlpha(mask, ramp, i);
    // The decision holds for the whole group, so a pixel with m = 255 beside one with m = 100 is
    // blended, not copied.
    const bool solid = GroupSolid(alpha);
    for (std::size_t k = 0; k < 4; ++k)
      BgraPixel(o + 4 * (i + k), d + 4 * (i + k), s + 4 * (i + k), static_cast<std::uint8_t>(alpha >> (8 * k)), solid);
  }
  // Pixels after the last whole group are judged by their own mask byte.
  for (; i < n; ++i) {
    const std::uint8_t m = ramp[mask[i]];
    BgraPixel(o + 4 * i, d + 4 * i, s + 4 * i, m, m >= 254);
  }
}

void BgraOntoScalar(std::uint8_t* o, const std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* mask,
                    const std::uint8_t* ramp, std::size_t n) {
  BgraOntoFrom(o, d, s, mask, ramp, 0, n);
}

// A group of four pixels is one 16-byte vector, so the wider tier has nothing to add.
void BgraOntoSse2(std::uint8_t* o, const std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* mask,
                  const std::uint8_t* ramp, std::size_t n) {
  using V = Vec128;
  const std::size_t n4 = n & ~std::size_t(3);
  const auto zero = V::Zero();
  const auto k256 = V::Set16(256);
  const auto opaque = V::Set32(static_cast<int>(0xFF000000u));
  for (std::size_t i = 0; i < n4; i += 4) {
    const std::uint32_t alpha = GroupAlpha(mask, ramp, i);
    // Both inputs are loaded before the store, which lets o be the same row as d.
    const auto vd = V::Load(d + 4 * i), vs = V::Load(s + 4 * i);
    V::T result;
    if (alpha == 0) {
      // An untouched group still has to be stored, since o may be another row than d and its alpha
      // bytes must become 255.
      result = vd;
    } else if (GroupSolid(alpha)) {
      result = vs;
    } else {
      // Each pixel's mask byte spread over its four bytes.
      auto vm = _mm_cvtsi32_si128(static_cast<int>(alpha));
      // Bytes m0 m1 m2 m3 are first doubled to m0 m0 m1 m1 m2 m2 m3 m3, then doubled again as
      // 16-bit units.
      vm = V::Lo16(V::Lo8(vm, vm), V::Lo8(vm, vm));
      const auto m_lo = V::Lo8(vm, zero), m_hi = V::Hi8(vm, zero);
      // The weights are widened to 16 bits because 256 - m is 256 for m = 0, which a byte cannot
      // hold. The alpha bytes are blended too, but the OR below replaces them.
      result = BlendVec<V>(vd, vs, m_lo, m_hi, V::Sub16(k256, m_lo), V::Sub16(k256, m_hi));
    }
    V::Store(o + 4 * i, V::Or(result, opaque));
  }
  // Starting at n4 skips the group loop there and leaves at most three pixels.
  BgraOntoFrom(o, d, s, mask, ramp, n4, n);
}

constexpr BgraOntoFn kBgraOnto[kSimdLevels] = {BgraOntoScalar, BgraOntoSse2, BgraOntoSse2};

// The colour planes selected by bits 1-3 and present in both Pictures.
int ColourPlanes(PlaneMask planes, const Picture* src, const Picture* dst, int* index) {
  // The indices are packed without gaps: red and blue alone give 1, 3 and a count of 2. Plane 0 is
  // not looked at, even if its bit is set.
  int count = 0;
  for (int i = PLANE_INDEX_RED; i <= PLANE_INDEX_BLUE; ++i)
    if (PlaneSelected(planes, i, src, dst)) index[count++] = i;
  return count;
}

void Blend(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx, std::int32_t my,
           Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes,
           bool alpha_aware) {
  if (!src || !mask || !dst || !mask->planes[PLANE_INDEX_ALPHA] || width <= 0 || height <= 0) return;
  int index[3];
  BlendRows rows{};
  rows.count = ColourPlanes(planes, src, dst, index);
  const int level = SimdLevelActive();
  // Whole rows back to back in all three planes, with groups of four that tile each row: the
  // groups of one long row are the same.
  const bool groups_tile = alpha_aware || width % 4 == 0;
  // At width 6 a merged row would group the last two pixels of one row with the first two of the
  // next, so such rows stay separate. The alpha-aware blend has no groups and can merge at any
  // width.
  if (groups_tile && src->width == width && mask->width == width && dst->width == width) {
    width *= height;
    height = 1;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    for (int p = 0; p < rows.count; ++p) {
      rows.dst[p] = PictureAt(dst, index[p], dx, dy + y);
      rows.src[p] = PictureAt(src, index[p], sx, sy + y);
    }
    const std::uint8_t* m = PictureAt(mask, PLANE_INDEX_ALPHA, mx, my + y);
    // The alpha-aware row runs even without a colour plane, because the destination alpha still
    // has to rise to m. The plain blend would have nothing to write.
    if (alpha_aware)
      kAlphaAware[level](rows, m, PictureAt(dst, PLANE_INDEX_ALPHA, dx, dy + y), static_cast<std::size_t>(width));
    else if (rows.count > 0)
      kOnto[level](rows, m, static_cast<std::size_t>(width));
  }
}

}  // namespace

void PictureBlendOnto(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, PlaneMask planes) {
  Blend(src, mask, sx, sy, mx, my, dst, dx, dy, width, height, planes, false);
}

void PictureBlendMasked(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                        std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                        std::int32_t height, std::uint32_t flags) {
  // dst is tested here because its planes are read before Blend makes its own null check.
  const bool alpha_aware = (flags & 1) && dst && dst->planes[PLANE_INDEX_ALPHA];
  // The flags double as the plane mask: 15 asks for the alpha-aware blend of three colours, 14 for
  // the plain one. Bit 0 selects no plane, as the colour planes start at bit 1.
  Blend(src, mask, sx, sy, mx, my, dst, dx, dy, width, height, flags, alpha_aware);
}

void BgraBlendOntoOpaqueRow(std::uint8_t* dst, const std::uint8_t* d, const std::uint8_t* s,
                            const std::uint8_t* mask, const std::uint8_t* ramp, std::int32_t pixels) {
  if (pixels <= 0) return;
  kBgraOnto[SimdLevelActive()](dst, d, s, mask, ramp, static_cast<std::size_t>(pixels));
}

void BgraBlendOntoOpaquePixel(std::uint8_t* dst, const std::uint8_t* d, const std::uint8_t* s,
                              const std::uint8_t* mask, const std::uint8_t* ramp, std::int32_t x,
                              std::int32_t pixels) {
  // For pixels = 10, x = 6 belongs to the group starting at 4 and takes its byte 2, while x = 9
  // lies past the last whole group and follows its own mask byte. The mask is indexed from the row
  // start, but dst, d and s already point at the pixel.
  if (x < (pixels & ~3)) {
    const std::uint32_t alpha = GroupAlpha(mask, ramp, static_cast<std::size_t>(x & ~3));
    BgraPixel(dst, d, s, static_cast<std::uint8_t>(alpha >> (8 * (x & 3))), GroupSolid(alpha));
    return;
  }
  const std::uint8_t m = ramp[mask[x]];
  BgraPixel(dst, d, s, m, m >= 254);
}
