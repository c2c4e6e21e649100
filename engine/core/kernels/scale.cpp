/*
 * Resamples planes of one picture into a rectangle of another, bilinear or nearest, from 16.16
 * fixed-point positions. RunBilinear and RunNearest have SetUp reduce the rectangles to a column
 * axis and a row axis, and return without writing if nothing is left or a needed plane is missing.
 * The work then goes strip by strip, kScaleStrip columns wide: BuildTaps fixes the source columns
 * and weights once per strip, and the rows of the planes reuse them through function tables
 * indexed by SimdLevelActive. RowCache carries horizontal passes from one destination row to the
 * next, and holds only for the strip whose taps produced them.
 */
#include "engine/core/kernels/scale.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/kernels/scale_rows.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using HorizontalFn = void (*)(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint16_t* out);
using HorizontalPairFn = void (*)(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n,
                                  std::uint16_t* out0, std::uint16_t* out1);
using BilinearRowsFn = void (*)(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n,
                                std::uint32_t fy, std::uint8_t* out);
using VerticalFn = void (*)(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n,
                            std::uint8_t* out);
using NearestFn = void (*)(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint8_t* out);

// Runs the shared tail loop from column 0, so this tier and the leftover columns of the vector
// tiers use the same arithmetic.
void HorizontalScalar(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint16_t* out) {
  HorizontalTail(s, taps, 0, n, out);
}
void HorizontalPairScalar(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n,
                          std::uint16_t* out0, std::uint16_t* out1) {
  HorizontalTail(s0, taps, 0, n, out0);
  HorizontalTail(s1, taps, 0, n, out1);
}
void VerticalScalar(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n, std::uint8_t* out) {
  VerticalTail(top, bottom, fy, 0, n, out);
}
// Columns that do not fill two vectors go to VerticalTail, so n needs no rounding and nothing past
// out[n - 1] is written.
void VerticalSse2(const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t fy, int n, std::uint8_t* out) {
  VerticalRow<Vec128>(top, bottom, fy, n, out);
}
void NearestScalar(const std::uint8_t* s, const ScaleTaps& taps, int n, std::uint8_t* out) {
  for (int j = 0; j < n; ++j) out[j] = s[taps.left[j]];
}

// Byte shuffles need more than SSE2; its members of the horizontal and nearest passes are the
// plain ones.
constexpr HorizontalFn kHorizontal[kSimdLevels] = {HorizontalScalar, HorizontalScalar, scale_rows::HorizontalAvx2};
// Entries follow the level order scalar, SSE2, AVX2, as in the other tables. Only the AVX2 members
// read taps.chunks, so Bilinear and Nearest build chunks for that level alone; another member that
// reads them needs that condition widened.
constexpr HorizontalPairFn kHorizontalPair[kSimdLevels] = {HorizontalPairScalar, HorizontalPairScalar,
                                                           scale_rows::HorizontalPairAvx2};
constexpr VerticalFn kVertical[kSimdLevels] = {VerticalScalar, VerticalSse2, scale_rows::VerticalAvx2};
constexpr NearestFn kNearest[kSimdLevels] = {NearestScalar, NearestScalar, scale_rows::NearestAvx2};

// Both passes of two rows in one go, for the tiers without a member of their own: through
// rows of its own.
template <int kLevel>
void BilinearRowsVia(const std::uint8_t* s0, const std::uint8_t* s1, const ScaleTaps& taps, int n, std::uint32_t fy,
                     std::uint8_t* out) {
  // Sized for one strip, so n must not exceed kScaleStrip.
  std::uint16_t top[kScaleStrip], bottom[kScaleStrip];
  kHorizontalPair[kLevel](s0, s1, taps, n, top, bottom);
  kVertical[kLevel](top, bottom, fy, n, out);
}
constexpr BilinearRowsFn kBilinearRows[kSimdLevels] = {BilinearRowsVia<SIMD_SCALAR>, BilinearRowsVia<SIMD_SSE2>,
                                                       scale_rows::BilinearRowsAvx2};

// One axis of the set-up: which destination indices are written and where they sample.
struct Axis {
  std::int32_t first;  // first destination index written
  std::int32_t count;  // indices written
  std::int64_t pos;    // 16.16 source position of the first one
  // Negative when the source rectangle runs backwards, which mirrors the picture.
  std::int64_t step;   // 16.16 source distance between neighbours
};

// d_lo, d_hi: destination edges; c_lo, c_hi: clip edges; s_lo, s_hi: source edges (16.16).
// Writes are further kept inside 0..extent - 1, the destination Picture.
Axis AxisSetUp(std::int32_t d_lo, std::int32_t d_hi, std::int32_t c_lo, std::int32_t c_hi, std::int32_t s_lo,
               std::int32_t s_hi, std::int32_t extent) {
  // Shift and mask split an edge into its floor and a fraction of 0 to 65535, below zero too:
  // -0.25 is -16384, which gives -1 and 49152.
  const std::int32_t x0 = d_lo >> 16, x1 = d_hi >> 16;
  const std::int64_t f0 = d_lo & 0xFFFF, f1 = d_hi & 0xFFFF;
  // At least 1, so that the divisions below are defined when both edges fall in the same column;
  // the count still comes out as 0 then.
  const std::int64_t n = std::max<std::int64_t>(x1 - x0, 1);
  // Widened first, since the edges can be further apart than an int32 holds. For 8 source pixels
  // over destination 0.5 to 4.0, n is 4 and the plain step 2.0; f0 - f1 is 32768, so the second
  // term adds 2048 * 128 / 16 = 16384, or 0.25, giving 2.25.
  const std::int64_t span = static_cast<std::int64_t>(s_hi) - s_lo;
  // The second term corrects for the fractional ends of the destination.
  const std::int64_t step = span / n + ((span >> 8) * ((f0 - f1) >> 8)) / (n * n);
  const std::int32_t c0 = std::max(d_lo, c_lo) >> 16;
  // The end is exclusive and floored like the start, so two clips that share an edge leave no gap
  // and write no column twice.
  const std::int32_t c1 = c_hi < d_hi ? c_hi >> 16 : x1;
  Axis a;
  a.step = step;
  a.first = c0;
  a.pos = s_lo - ((f0 >> 8) * (span >> 8)) / n + (static_cast<std::int64_t>(c0 - x0) + 1) * step;
  std::int32_t end = std::min(c1, extent);
  // Columns before the picture are dropped by starting at 0 and moving pos on by as many steps:
  // with first at -3 it advances 3 steps, so column 0 keeps its sample.
  if (a.first < 0) {
    a.pos += static_cast<std::int64_t>(-a.first) * step;
    a.first = 0;
  }
  // The end can lie before first when the clip misses the destination; the count is then 0 and
  // SetUp returns false.
  a.count = std::max(end - a.first, 0);
  return a;
}

// Clamps in 64 bits before narrowing, so a position far outside the source cannot wrap back into
// it. The size must be at least 1, which SetUp ensures.
std::int32_t ClampIndex(std::int64_t v, std::int32_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, size - 1));
}

// Window shuffles of one chunk of columns first..first + count - 1 (count at most its size):
// the bytes it picks must lie within kScaleWindows windows that fit in the source row.
void BuildChunk(ScaleTaps* taps, int first, int count, int size, bool pairs, std::int32_t src_width) {
  ScaleChunk& c = taps->chunks[first / size];
  // The chunk stays marked unusable until its windows are known to fit; the AVX2 members then read
  // its columns one by one.
  c.base = -1;
  std::int32_t lo = taps->left[first], hi = taps->right[first];
  for (int j = first; j < first + count; ++j) {
    lo = std::min({lo, taps->left[j], taps->right[j]});
    hi = std::max({hi, taps->left[j], taps->right[j]});
  }
  // hi is inclusive: a run from 5 to 20 fits one window, while 5 to 21 needs two.
  const std::int32_t windows = (hi - lo) / 16 + 1;
  if (windows > kScaleWindows || src_width < 16 * windows) return;
  // Near the right edge the windows slide left so that whole 16-byte loads stay in the row. In a
  // row of 40 bytes with lo 30 and one window, base becomes 24, and bytes 24 to 39 still cover the
  // run.
  c.base = std::min(lo, src_width - 16 * windows);
  c.windows = windows;
  for (int k = 0; k < 16; ++k) {
    // Columns past the strip's end repeat the last one.
    const int j = first + std::min(pairs ? k / 2 : k, count - 1);
    // Even positions take left and odd ones right, the order in which the multiply-add meets the
    // two halves of weights.
    const std::int32_t index = (pairs && (k & 1)) ? taps->right[j] : taps->left[j];
    for (int w = 0; w < windows; ++w) {
      // A byte falls in exactly one window and gets 0x80 in the others, which shuffles to zero, so
      // the windows can be ORed together. With base 24 and two windows, index 45 is at 21 in
      // window 0, hence 0x80, and at 5 in window 1.
      const std::int32_t at = index - c.base - 16 * w;
      c.control[w][k] = static_cast<std::uint8_t>(at >= 0 && at < 16 ? at : 0x80);
    }
  }
}

// The layout of taps.chunks to build. It must match the pass that reads it: nearest chunks cover
// 16 columns and bilinear ones 8, so the same chunk index means different columns.
enum class Chunks { kNone, kNearest, kBilinear };

// Taps of count columns starting at pos.
void BuildTaps(ScaleTaps* taps, std::int64_t pos, std::int64_t step, int count, std::int32_t src_width,
               Chunks chunks) {
  for (int j = 0; j < count; ++j, pos += step) {
    // At pos 2.5 (0x28000) x is 2 and fx 128, so columns 2 and 3 count equally. At -0.5 x is -1,
    // both columns clamp to 0 and the fraction no longer matters.
    const std::int64_t x = pos >> 16;
    const auto fx = static_cast<std::uint16_t>((pos >> 8) & 0xFF);
    taps->left[j] = ClampIndex(x, src_width);
    taps->right[j] = ClampIndex(x + 1, src_width);
    taps->fraction[j] = fx;
    // Two 16-bit weights that add up to 256, the left one in the low half: fx 64 gives 192 and 64.
    taps->weights[j] = static_cast<std::int32_t>((256u - fx) | (std::uint32_t{fx} << 16));
  }
  if (chunks == Chunks::kNone) return;
  const bool pairs = chunks == Chunks::kBilinear;
  const int size = pairs ? kBilinearChunk : kNearestChunk;
  for (int first = 0; first < count; first += size)
    BuildChunk(taps, first, std::min(size, count - first), size, pairs, src_width);
}

// Asks for the source bytes a row of the strip will read, ahead of the row: a downscale jumps
// from row to row, too far for the processor to foresee.
void PrefetchSpan(const std::uint8_t* row, const ScaleTaps& taps, int n) {
  // Taps run in one direction along a strip, so its two ends bound the run; min and max allow for
  // a negative step.
  const std::int32_t lo = std::min(taps.left[0], taps.left[n - 1]);
  const std::int32_t hi = std::max(taps.right[0], taps.right[n - 1]);
  for (std::int32_t x = lo; x <= hi; x += 64) __builtin_prefetch(row + x);
  // Strides of 64 from lo can miss the cache line that holds hi: from 60 to 130 they touch only 60
  // and 124.
  __builtin_prefetch(row + hi);
}

// The two most recent horizontal passes of one plane, by source row.
struct RowCache {
  std::int32_t row[2];
  std::uint16_t data[2][kScaleStrip];

  // INT_MIN never equals a clamped row index, so both slots count as empty.
  void Reset() { row[0] = row[1] = INT_MIN; }

  // The horizontal passes of rows y0 and y1 (two different rows), both at once when neither
  // is held.
  void GetPair(HorizontalFn horizontal, HorizontalPairFn pair, const std::uint8_t* plane, std::int32_t stride,
               std::int32_t y0, std::int32_t y1, const ScaleTaps& taps, int n, const std::uint16_t** top,
               const std::uint16_t** bottom) {
    // Going from rows 4 and 5 to rows 5 and 6, row 5 is found in slot 1 and row 6 replaces row 4
    // in slot 0, so just one pass runs and top and bottom trade slots. Equal rows, as at a clamped
    // edge, take the lower path too, where the second lookup hits.
    if (y0 != y1 && row[0] != y0 && row[1] != y0 && row[0] != y1 && row[1] != y1) {
      pair(plane + static_cast<std::ptrdiff_t>(y0) * stride, plane + static_cast<std::ptrdiff_t>(y1) * stride, taps, n,
           data[0], data[1]);
      row[0] = y0;
      row[1] = y1;
      *top = data[0];
      *bottom = data[1];
      return;
    }
    *top = Get(horizontal, plane, stride, y0, y1, taps, n);
    *bottom = Get(horizontal, plane, stride, y1, y0, taps, n);
  }

  // The horizontal pass of source row y; never evicts the row keep.
  const std::uint16_t* Get(HorizontalFn horizontal, const std::uint8_t* plane, std::int32_t stride, std::int32_t y,
                           std::int32_t keep, const ScaleTaps& taps, int n) {
    if (row[0] == y) return data[0];
    if (row[1] == y) return data[1];
    // Sparing the slot of keep lets GetPair hold both pointers: the second lookup cannot overwrite
    // the row the first one returned.
    const int slot = row[0] == keep ? 1 : 0;
    horizontal(plane + static_cast<std::ptrdiff_t>(y) * stride, taps, n, data[slot]);
    row[slot] = y;
    return data[slot];
  }
};

// kKeyed and kBlend need the alpha plane among the sampled ones, since their colour planes read
// the alpha row it leaves behind.
enum Member { kPlain, kKeyed, kBlend };

struct Job {
  const Picture* src;
  Picture* dst;
  Axis cols;
  Axis rows;
};

bool SetUp(const Picture* src, const FixedRect* src_rect, const Picture* dst, const FixedRect* dst_rect,
           const FixedRect* clip, Job* job) {
  if (!src || !dst || !src_rect || !dst_rect || !clip || src->width <= 0 || src->height <= 0) return false;
  job->src = src;
  // The callers here pass a writable Picture, so the cast only restores what the parameter type
  // took away.
  job->dst = const_cast<Picture*>(dst);
  job->cols = AxisSetUp(dst_rect->left, dst_rect->right, clip->left, clip->right, src_rect->left, src_rect->right,
                        dst->width);
  job->rows = AxisSetUp(dst_rect->top, dst_rect->bottom, clip->top, clip->bottom, src_rect->top, src_rect->bottom,
                        dst->height);
  return job->cols.count > 0 && job->rows.count > 0;
}

// Bit i of the mask stands for planes[i]. p is read unchecked, so SetUp must have succeeded first.
bool HasPlanes(const Picture* p, PlaneMask planes) {
  for (int i = 0; i < 4; ++i)
    if (((planes >> i) & 1) && !p->planes[i]) return false;
  return true;
}

// Bilinear members. Planes sampled: plane 0 first for keyed and blend, then the colour ones.
void Bilinear(const Job& job, PlaneMask planes, Member member) {
  const int level = SimdLevelActive();
  const HorizontalFn horizontal = kHorizontal[level];
  const HorizontalPairFn horizontal_pair = kHorizontalPair[level];
  const BilinearRowsFn bilinear_rows = kBilinearRows[level];
  const VerticalFn vertical = kVertical[level];
  // Plane numbers in ascending order, which puts the alpha row in place before the colour planes
  // of the same destination row use it.
  int index[4];
  int count = 0;
  for (int i = 0; i < 4; ++i)
    if ((planes >> i) & 1) index[count++] = i;
  const Picture* src = job.src;
  Picture* dst = job.dst;
  ScaleTaps taps;
  RowCache cache[4];
  std::uint8_t alpha[kScaleStrip];
  std::uint8_t sample[kScaleStrip];
  // Steps below 2.0, negative ones included, go through the cache.
  const bool apart = job.rows.step >= 2 * 65536;
  for (std::int32_t c = 0; c < job.cols.count; c += kScaleStrip) {
    const int n = std::min<std::int32_t>(kScaleStrip, job.cols.count - c);
    // The strip's start is counted from the job's start; with an integer step this equals carrying
    // on from the previous strip, so no seam appears.
    BuildTaps(&taps, job.cols.pos + c * job.cols.step, job.cols.step, n, src->width,
              level == SIMD_AVX2 ? Chunks::kBilinear : Chunks::kNone);
    // Cached rows were computed with the previous strip's columns and would be wrong here.
    for (int p = 0; p < count; ++p) cache[p].Reset();
    std::int64_t pos = job.rows.pos;
    for (std::int32_t r = 0; r < job.rows.count; ++r, pos += job.rows.step) {
      const std::int64_t y = pos >> 16;
      const std::int32_t y0 = ClampIndex(y, src->height), y1 = ClampIndex(y + 1, src->height);
      const auto fy = static_cast<std::uint32_t>((pos >> 8) & 0xFF);
      const std::int32_t dy = job.rows.first + r, dx = job.cols.first + c;
      for (int p = 0; p < count; ++p) {
        const int i = index[p];
        // Blending does not require an alpha plane in the destination, so d can be null there;
        // that plane is then only sampled into alpha.
        std::uint8_t* d = dst->planes[i] ? PictureAt(dst, i, dx, dy) : nullptr;
        std::uint8_t* out = member == kPlain ? d : i == PLANE_INDEX_ALPHA ? alpha : sample;
        if (apart) {
          // Destination rows two or more source rows apart share no source row: both passes
          // at once, without the cache.
          bilinear_rows(src->planes[i] + static_cast<std::ptrdiff_t>(y0) * src->width,
                        src->planes[i] + static_cast<std::ptrdiff_t>(y1) * src->width, taps, n, fy, out);
          if (r + 1 < job.rows.count) {
            const std::int32_t next = ClampIndex((pos + job.rows.step) >> 16, src->height);
            PrefetchSpan(src->planes[i] + static_cast<std::ptrdiff_t>(next) * src->width, taps, n);
            PrefetchSpan(src->planes[i] + static_cast<std::ptrdiff_t>(ClampIndex(next + 1, src->height)) * src->width,
                         taps, n);
          }
        } else {
          const std::uint16_t *top, *bottom;
          cache[p].GetPair(horizontal, horizontal_pair, src->planes[i], src->width, y0, y1, taps, n, &top, &bottom);
          vertical(top, bottom, fy, n, out);
        }
        if (member == kPlain) continue;
        if (i == PLANE_INDEX_ALPHA) {
          if (member == kKeyed) std::memcpy(d, alpha, static_cast<std::size_t>(n));
          continue;
        }
        for (int j = 0; j < n; ++j) {
          if (member == kKeyed) {
            if (alpha[j] != 0) d[j] = sample[j];
          } else {
            // With d 100, s 200 and alpha 128 the term is 12800 >> 8 = 50, giving 150. A negative
            // product rounds downwards: d 1, s 0 and alpha 1 give -1, hence 0.
            d[j] = static_cast<std::uint8_t>(d[j] + (((sample[j] - d[j]) * alpha[j]) >> 8));
          }
        }
      }
    }
  }
}

// Takes the pixel at the floor of each position. Within a strip one plane is finished before the
// next, so previous_out points at the preceding destination row of the same plane and can be
// copied when the source row repeats, as it does in enlargements.
void Nearest(const Job& job, PlaneMask planes) {
  const int level = SimdLevelActive();
  const NearestFn nearest = kNearest[level];
  const Picture* src = job.src;
  Picture* dst = job.dst;
  ScaleTaps taps;
  for (std::int32_t c = 0; c < job.cols.count; c += kScaleStrip) {
    const int n = std::min<std::int32_t>(kScaleStrip, job.cols.count - c);
    BuildTaps(&taps, job.cols.pos + c * job.cols.step, job.cols.step, n, src->width,
              level == SIMD_AVX2 ? Chunks::kNearest : Chunks::kNone);
    for (int i = 0; i < 4; ++i) {
      if (!((planes >> i) & 1)) continue;
      std::int64_t pos = job.rows.pos;
      std::int32_t previous = INT_MIN;
      const std::uint8_t* previous_out = nullptr;
      for (std::int32_t r = 0; r < job.rows.count; ++r, pos += job.rows.step) {
        const std::int32_t y = ClampIndex(pos >> 16, src->height);
        std::uint8_t* d = PictureAt(dst, i, job.cols.first + c, job.rows.first + r);
        // Rows that sample the same source row are equal.
        if (y == previous) {
          std::memcpy(d, previous_out, static_cast<std::size_t>(n));
        } else {
          const std::uint8_t* row = src->planes[i] + static_cast<std::ptrdiff_t>(y) * src->width;
          // Clamping keeps the look-ahead of the last row inside the plane.
          PrefetchSpan(src->planes[i] + static_cast<std::ptrdiff_t>(ClampIndex((pos + job.rows.step) >> 16, src->height)) * src->width, taps, n);
          nearest(row, taps, n, d);
        }
        previous = y;
        previous_out = d;
      }
    }
  }
}

void RunBilinear(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                 const FixedRect* clip, PlaneMask planes, Member member) {
  Job job;
  const PlaneMask written = member == kBlend ? planes & PLANES_COLOUR : planes;
  // SetUp goes first because it checks the pointers that HasPlanes reads. One missing plane
  // cancels the whole call, before anything is written.
  if (!SetUp(src, src_rect, dst, dst_rect, clip, &job) || !HasPlanes(src, planes) || !HasPlanes(dst, written)) return;
  Bilinear(job, planes, member);
}

void RunNearest(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                const FixedRect* clip, PlaneMask planes) {
  Job job;
  if (!SetUp(src, src_rect, dst, dst_rect, clip, &job) || !HasPlanes(src, planes) || !HasPlanes(dst, planes)) return;
  Nearest(job, planes);
}

}  // namespace

void PictureScale(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                  const FixedRect* clip) {
  RunBilinear(src, src_rect, dst, dst_rect, clip, PLANES_COLOUR, kPlain);
}

void PictureScaleAlpha(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip) {
  RunBilinear(src, src_rect, dst, dst_rect, clip, PLANE_ALPHA, kPlain);
}

// The key is the interpolated alpha: halfway between 0 and 255 it is 127, so that pixel's colour
// is written.
void PictureScaleKeyed(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip) {
  RunBilinear(src, src_rect, dst, dst_rect, clip, PLANES_ALL, kKeyed);
}

void PictureScaleBlend(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip) {
  // Plane 0 is sampled for the weights but not written.
  RunBilinear(src, src_rect, dst, dst_rect, clip, PLANES_ALL, kBlend);
}

void PictureScaleDraft(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip) {
  RunNearest(src, src_rect, dst, dst_rect, clip, PLANES_COLOUR);
}

void PictureScaleAlphaDraft(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                            const FixedRect* clip) {
  RunNearest(src, src_rect, dst, dst_rect, clip, PLANE_ALPHA);
}
