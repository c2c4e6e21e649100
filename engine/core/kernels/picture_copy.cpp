/*
 * Copies rectangles between pictures in four orientations through one routine, with mirror and
 * flip as independent bits. A plain copy hands the whole rectangle to PlaneCopy. The others go row
 * by row: flip chooses the source row, and mirror chooses a byte-reversing function picked by the
 * active SIMD level. Rectangles are not clipped, so they must lie inside both pictures.
 */
#include "engine/core/kernels/picture_copy.h"

#include "engine/core/kernels/picture_copy_rows.h"
#include "engine/core/kernels/plane_ops.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using ReverseRowFn = void (*)(std::uint8_t* d, const std::uint8_t* s, std::size_t n);

void ReverseScalar(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) d[j] = s[n - 1 - j];
}

// Source and destination must not overlap, since blocks are stored before the rest of the source
// is read.
void ReverseSse2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  std::size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    // Blocks come from the end of the source. With n = 20 the one block reads s[4..19] into
    // d[0..15], and the tail loop puts s[3] down to s[0] into d[16..19].
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - j - 16));
    // SSE2 has no general byte shuffle, so the reversal takes three steps: the four 32-bit words,
    // the 16-bit halves in each, then the bytes in each half. The leading bytes go from 12 13 14
    // 15 to 14 15 12 13 to 15 14 13 12.
    v = _mm_shuffle_epi32(v, 0x1B);
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), v);
  }
  for (; j < n; ++j) d[j] = s[n - 1 - j];
}

// Indexed by SimdLevelActive(), so the order of entries must match its levels.
constexpr ReverseRowFn kReverse[kSimdLevels] = {ReverseScalar, ReverseSse2, copy_rows::ReverseAvx2};

// Separate bits, so both together give the half turn.
enum CopyFlags { kMirror = 1, kFlip = 2 };

// One copy routine for the four orientations. A mirrored copy of a single column and a
// flipped copy of a single row are plain copies of it: the destination is always written.
void CopyOriented(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                  std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask, int how) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  const ReverseRowFn reverse = kReverse[SimdLevelActive()];
  for (int i = 0; i < 4; ++i) {
    if (!PlaneSelected(mask, i, src, dst)) continue;
    if (how == 0) {
      PlaneCopy(PictureAt(dst, i, dx, dy), dst->width, PictureAt(src, i, sx, sy), src->width, width, height);
      continue;
    }
    for (std::int32_t y = 0; y < height; ++y) {
      // With sy = 10 and height = 4, a flip reads rows 13, 12, 11, 10 while the destination runs
      // downwards.
      const std::int32_t from = (how & kFlip) ? sy + height - 1 - y : sy + y;
      const std::uint8_t* s = PictureAt(src, i, sx, from);
      std::uint8_t* d = PictureAt(dst, i, dx, dy + y);
      if (how & kMirror)
        reverse(d, s, static_cast<std::size_t>(width));
      else
        PlaneCopy(d, width, s, width, width, 1);
    }
  }
}

}  // namespace

void PictureCopyPlanes(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                       std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask) {
  CopyOriented(src, sx, sy, dst, dx, dy, width, height, mask, 0);
}

void PictureCopyRect(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, const PixelRect* rect,
                     PlaneMask mask) {
  if (!rect) return;
  // Right and bottom are inclusive: left 2 and right 5 make width 4. A right edge of left - 1
  // gives width 0, and CopyOriented returns without writing.
  CopyOriented(src, sx, sy, dst, rect->left, rect->top, rect->right - rect->left + 1, rect->bottom - rect->top + 1,
               mask, 0);
}

void PictureCopyMirrored(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                         std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask) {
  CopyOriented(src, sx, sy, dst, dx, dy, width, height, mask, kMirror);
}

void PictureCopyFlipped(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                        std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask) {
  CopyOriented(src, sx, sy, dst, dx, dy, width, height, mask, kFlip);
}

void PictureCopyRotated180(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                           std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask) {
  CopyOriented(src, sx, sy, dst, dx, dy, width, height, mask, kMirror | kFlip);
}
