#include "engine/core/programs/quad_map_kernels.h"

#include <algorithm>

#include "engine/core/foundation/band_workers.h"
#include "engine/core/kernels/simd_level.h"
#include "engine/core/programs/quad_map_rows.h"

namespace {

// Edge and row set-ups are formed in 64 bits: corner differences and the squared row counts
// of large quads do not fit 32. Along a side the values stay near the corners' range, so the
// running sums never leave 64 bits.
using Fix = std::int64_t;

constexpr Fix kOne = 65536;

Fix Int(Fix v) { return v >> 16; }
Fix Frac(Fix v) { return v & 0xFFFF; }

// The step of a value that goes from qa to qb over k rows (or columns) whose ends have the
// fractions fa and fb, and its value at the first of them (evaluated one unit below the
// start, as every row and column takes the value at its far corner).
struct Interp {
  Fix first;
  Fix step;
};

Interp SetUp(Fix qa, Fix qb, Fix fa, Fix fb, Fix k) {
  const Fix d = qb - qa;
  const Fix step = d / k + ((d >> 8) * ((fa - fb) >> 8)) / (k * k);
  return {qa - ((d >> 8) * (fa >> 8)) / k + step, step};
}

// One side of the outline: the edge it walks and the values along it.
struct Side {
  int dir;    // -1: left side (vertices of decreasing index), +1: right side
  int next;   // the vertex the side goes on from when its edge is used up
  Fix rows;   // rows the edge still serves
  Fix x, u, v;
  Fix sx, su, sv;

  void Advance(Fix n) {
    x += sx * n;
    u += su * n;
    v += sv * n;
  }
};

// Looks for the side's edge that serves row y. An edge that ends above row y + 1 (or a flat
// one at or above it) is passed over; an edge that turns upward stops the search: the side
// keeps its values, and the search goes on from that edge's end on the next row. false when
// no edge was set up.
bool FindEdge(Side* s, const QuadCorners& P, const QuadCorners& Q, Fix y, bool first) {
  const Fix limit = (y + 1) * kOne;
  for (int tries = 0; tries < 4; ++tries) {
    const int a = s->next, b = (a + s->dir) & 3;
    const Fix ya = P.p[a].y, yb = P.p[b].y;
    s->next = b;
    if (yb < ya) break;
    if (yb < limit || (yb == ya && ya <= limit)) continue;
    const Fix k = std::max<Fix>(Int(yb) - Int(ya), 1);
    const Interp x = SetUp(P.p[a].x, P.p[b].x, Frac(ya), Frac(yb), k);
    const Interp u = SetUp(Q.p[a].x, Q.p[b].x, Frac(ya), Frac(yb), k);
    const Interp v = SetUp(Q.p[a].y, Q.p[b].y, Frac(ya), Frac(yb), k);
    s->x = x.first;
    s->u = u.first;
    s->v = v.first;
    s->sx = x.step;
    s->su = u.step;
    s->sv = v.step;
    s->rows = k;
    // A clipped top: the first edges start at the first row drawn.
    if (first && y > Int(ya)) {
      s->Advance(y - Int(ya));
      s->rows -= y - Int(ya);
    }
    return true;
  }
  s->rows = 0;
  return false;
}

void NextRow(Side* s, const QuadCorners& P, const QuadCorners& Q, Fix y) {
  if (s->rows > 0) {
    s->Advance(1);
    --s->rows;
  }
  if (s->rows == 0) FindEdge(s, P, Q, y + 1, false);
}

// One row's run of pixels: count columns from x, source position (u, v) at the first, moving
// by (du, dv) per column.
struct Span {
  std::int32_t y;
  std::int32_t x;
  std::int32_t count;
  Fix u, v, du, dv;
};

template <class RowFn>
void Scan(const QuadCorners& P, const QuadCorners& Q, const FixedRect& clip, std::int32_t dst_width,
          std::int32_t dst_height, RowFn&& row) {
  const Fix kx0 = std::max<Fix>(clip.left, 0), ky0 = std::max<Fix>(clip.top, 0);
  const Fix kx1 = std::min<Fix>(clip.right, Fix(dst_width) * kOne);
  const Fix ky1 = std::min<Fix>(clip.bottom, Fix(dst_height) * kOne);
  int top = 0, bottom = 0;
  Fix min_x = P.p[0].x, max_x = P.p[0].x, min_y = P.p[0].y, max_y = P.p[0].y;
  for (int i = 1; i < 4; ++i) {
    if (P.p[i].y < P.p[top].y) top = i;
    if (P.p[i].y > P.p[bottom].y) bottom = i;
    min_x = std::min<Fix>(min_x, P.p[i].x);
    max_x = std::max<Fix>(max_x, P.p[i].x);
    min_y = std::min<Fix>(min_y, P.p[i].y);
    max_y = std::max<Fix>(max_y, P.p[i].y);
  }
  if (min_x > kx1 || min_y > ky1 || max_x < kx0 || max_y < ky0) return;
  if (P.p[top].y == P.p[bottom].y) return;
  const Fix first_row = Int(std::max<Fix>(P.p[top].y, ky0));
  const Fix end_row = Int(std::min<Fix>(P.p[bottom].y, ky1));
  if (first_row >= end_row) return;

  Side left{-1, top, 0, 0, 0, 0, 0, 0, 0};
  Side right{+1, top, 0, 0, 0, 0, 0, 0, 0};
  if (!FindEdge(&left, P, Q, first_row, true) || !FindEdge(&right, P, Q, first_row, true)) return;

  const Fix clip_first = Int(kx0), clip_last = Int(kx1) - 1;
  for (Fix y = first_row; y < end_row; ++y) {
    const Fix xl = left.x, xr = right.x;
    const Fix n = Int(xr) - Int(xl);
    if (n > 0) {
      const Fix first = std::max(Int(xl), clip_first);
      const Fix last = xr > kx1 ? clip_last : Int(xr) - 1;
      if (first <= last) {
        const Interp u = SetUp(left.u, right.u, Frac(xl), Frac(xr), n);
        const Interp v = SetUp(left.v, right.v, Frac(xl), Frac(xr), n);
        const Fix skipped = first - Int(xl);
        row(Span{static_cast<std::int32_t>(y), static_cast<std::int32_t>(first),
                 static_cast<std::int32_t>(last - first + 1), u.first + skipped * u.step,
                 v.first + skipped * v.step, u.step, v.step});
      }
    }
    NextRow(&left, P, Q, y);
    NextRow(&right, P, Q, y);
  }
}

using Kind = QuadKind;

struct Source {
  const std::uint8_t* planes[4];
  std::int32_t width;
  Fix u_max, v_max;
  std::int32_t last_x, last_y;
  // The row member of the active tier, and the last source position down to which it may
  // read whole words at every tap (-1: none).
  QuadRunFn run;
  Fix run_v_max;
};

Fix FloorDiv(Fix a, Fix b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Narrows [*lo, *hi) to the steps j at which q + j x dq lies within 0..max.
void KeepWithin(Fix q, Fix dq, Fix max, Fix* lo, Fix* hi) {
  if (dq == 0) {
    if (q < 0 || q > max) *hi = *lo;
  } else if (dq > 0) {
    *lo = std::max(*lo, -FloorDiv(q, dq));
    *hi = std::min(*hi, FloorDiv(max - q, dq) + 1);
  } else {
    *lo = std::max(*lo, -FloorDiv(max - q, -dq));
    *hi = std::min(*hi, FloorDiv(q, -dq) + 1);
  }
}

// Where one pixel samples: the offset of its top-left neighbour, the steps to the right and
// lower neighbours (0 on the last column and row, whose weights are then 0), the fractions.
struct Tap {
  std::uint32_t at;
  std::uint32_t right;
  std::uint32_t down;
  std::int32_t fx;
  std::int32_t fy;
};

template <bool kBilinear>
inline Tap Locate(const Source& s, Fix u, Fix v) {
  const auto x = static_cast<std::int32_t>(u >> 16), y = static_cast<std::int32_t>(v >> 16);
  Tap t;
  t.at = static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(s.width) + static_cast<std::uint32_t>(x);
  if constexpr (kBilinear) {
    t.right = x < s.last_x ? 1u : 0u;
    t.down = y < s.last_y ? static_cast<std::uint32_t>(s.width) : 0u;
    t.fx = static_cast<std::int32_t>((u >> 8) & 255);
    t.fy = static_cast<std::int32_t>((v >> 8) & 255);
  } else {
    t.right = t.down = 0;
    t.fx = t.fy = 0;
  }
  return t;
}

template <bool kBilinear>
inline std::int32_t Sample(const std::uint8_t* plane, const Tap& t) {
  const std::uint8_t* p = plane + t.at;
  if constexpr (!kBilinear) {
    return p[0];
  } else {
    const std::int32_t p00 = p[0], p01 = p[t.right], p10 = p[t.down], p11 = p[t.down + t.right];
    const std::int32_t top = p00 * 256 + (p01 - p00) * t.fx;
    const std::int32_t bottom = p10 * 256 + (p11 - p10) * t.fx;
    return (top * 256 + (bottom - top) * t.fy) >> 16;
  }
}

// The row member of a tier, or null for the plain one.
QuadRunFn QuadRunFor(int level, QuadKind kind, bool bilinear) {
  static constexpr QuadRunFn kSse2[8] = {
      QuadRunBlocks<Vec128, Kind::kColour, false>,      QuadRunBlocks<Vec128, Kind::kColour, true>,
      QuadRunBlocks<Vec128, Kind::kColourBlend, false>, QuadRunBlocks<Vec128, Kind::kColourBlend, true>,
      QuadRunBlocks<Vec128, Kind::kAlpha, false>,       QuadRunBlocks<Vec128, Kind::kAlpha, true>,
      QuadRunBlocks<Vec128, Kind::kColourAlpha, false>, QuadRunBlocks<Vec128, Kind::kColourAlpha, true>,
  };
  const int index = QuadRunIndex(kind, bilinear);
  switch (level) {
    case SIMD_SCALAR:
      return nullptr;
    case SIMD_SSE2:
      return kSse2[index];
    default:
      return quad_rows::kAvx2[index];
  }
}

template <Kind kKind, bool kBilinear>
void DrawSpan(const Source& s, Picture* dst, const Span& span) {
  // Plane pointers in locals: byte stores cannot change them, so they stay in registers.
  const std::uint8_t* const sa = s.planes[0];
  const std::uint8_t* const sr = s.planes[1];
  const std::uint8_t* const sg = s.planes[2];
  const std::uint8_t* const sb = s.planes[3];
  auto row = [&](int i) { return dst->planes[i] ? PictureAt(dst, i, span.x, span.y) : nullptr; };
  std::uint8_t* const oa = row(0);
  std::uint8_t* const orr = row(1);
  std::uint8_t* const og = row(2);
  std::uint8_t* const ob = row(3);

  auto pixel = [&](int j, const Tap& t) {
    if constexpr (kKind == Kind::kColour) {
      orr[j] = static_cast<std::uint8_t>(Sample<kBilinear>(sr, t));
      og[j] = static_cast<std::uint8_t>(Sample<kBilinear>(sg, t));
      ob[j] = static_cast<std::uint8_t>(Sample<kBilinear>(sb, t));
    } else if constexpr (kKind == Kind::kAlpha) {
      oa[j] = static_cast<std::uint8_t>(Sample<kBilinear>(sa, t));
    } else {
      const std::int32_t a = Sample<kBilinear>(sa, t);
      if constexpr (kKind == Kind::kColourAlpha) oa[j] = static_cast<std::uint8_t>(a);
      if (a == 0) return;
      const std::int32_t r = Sample<kBilinear>(sr, t), g = Sample<kBilinear>(sg, t), b = Sample<kBilinear>(sb, t);
      if constexpr (kKind == Kind::kColourBlend) {
        const std::int32_t dr = orr[j], dg = og[j], db = ob[j];
        orr[j] = static_cast<std::uint8_t>(dr + (((r - dr) * a) >> 8));
        og[j] = static_cast<std::uint8_t>(dg + (((g - dg) * a) >> 8));
        ob[j] = static_cast<std::uint8_t>(db + (((b - db) * a) >> 8));
      } else {
        orr[j] = static_cast<std::uint8_t>(r);
        og[j] = static_cast<std::uint8_t>(g);
        ob[j] = static_cast<std::uint8_t>(b);
      }
    }
  };

  if (s.run) {
    // The steps the row member may draw form one range (positions move in a straight line);
    // the pixels before and after it are drawn here, with their positions kept inside.
    Fix lo = 0, hi = span.count;
    KeepWithin(span.u, span.du, s.u_max, &lo, &hi);
    KeepWithin(span.v, span.dv, s.run_v_max, &lo, &hi);
    auto clamped = [&](Fix from, Fix to) {
      for (Fix j = from; j < to; ++j)
        pixel(static_cast<int>(j), Locate<kBilinear>(s, std::clamp<Fix>(span.u + j * span.du, 0, s.u_max),
                                                     std::clamp<Fix>(span.v + j * span.dv, 0, s.v_max)));
    };
    if (lo >= hi) lo = hi = span.count;
    clamped(0, lo);
    QuadRun run{{sa, sr, sg, sb},
                s.width,
                {oa ? oa + lo : nullptr, orr ? orr + lo : nullptr, og ? og + lo : nullptr, ob ? ob + lo : nullptr},
                static_cast<std::int32_t>(hi - lo),
                static_cast<std::uint32_t>(span.u + lo * span.du),
                static_cast<std::uint32_t>(span.v + lo * span.dv),
                static_cast<std::uint32_t>(span.du),
                static_cast<std::uint32_t>(span.dv)};
    clamped(lo + s.run(run), span.count);
    return;
  }

  const Fix last_u = span.u + span.du * (span.count - 1), last_v = span.v + span.dv * (span.count - 1);
  const bool inside = span.u >= 0 && span.u <= s.u_max && last_u >= 0 && last_u <= s.u_max && span.v >= 0 &&
                      span.v <= s.v_max && last_v >= 0 && last_v <= s.v_max;
  if (inside) {
    // Positions move in a straight line: with both ends inside the source every one is, and
    // all of them fit 32 bits.
    std::uint32_t u = static_cast<std::uint32_t>(span.u), v = static_cast<std::uint32_t>(span.v);
    const auto du = static_cast<std::uint32_t>(span.count > 1 ? span.du : 0);
    const auto dv = static_cast<std::uint32_t>(span.count > 1 ? span.dv : 0);
    for (int j = 0; j < span.count; ++j, u += du, v += dv) pixel(j, Locate<kBilinear>(s, Fix(u), Fix(v)));
    return;
  }
  Fix u = span.u, v = span.v;
  for (int j = 0; j < span.count; ++j, u += span.du, v += span.dv)
    pixel(j, Locate<kBilinear>(s, std::clamp<Fix>(u, 0, s.u_max), std::clamp<Fix>(v, 0, s.v_max)));
}

// Maps of fewer pixels are drawn on the calling thread; bands hold at least this many rows.
constexpr std::int64_t kBandPixels = 1 << 16;
constexpr std::int32_t kBandRows = 32;

// Spans are drawn this many at a time, from a buffer on the stack: a map allocates nothing.
constexpr std::int32_t kChunkSpans = 256;

// Bands draw rows in any order: no source plane may be a destination plane.
bool Banded(const Picture* src, const Picture* dst) {
  for (const std::uint8_t* d : dst->planes)
    for (const std::uint8_t* p : src->planes)
      if (d && d == p) return false;
  return true;
}

template <Kind kKind, bool kBilinear>
void Map(const Picture* src, const QuadCorners* src_quad, Picture* dst, const QuadCorners* dst_corners,
         const FixedRect* clip) {
  if (!src || !src_quad || !dst || !dst_corners || !clip || src->width <= 0 || src->height <= 0) return;
  constexpr PlaneMask planes =
      kKind == Kind::kColour ? PLANES_COLOUR : kKind == Kind::kAlpha ? PLANE_ALPHA : PLANES_ALL;
  // The blend reads the source's alpha but writes only the destination's colour planes.
  constexpr PlaneMask dst_planes = kKind == Kind::kColourBlend ? PLANES_COLOUR : planes;
  for (int i = 0; i < 4; ++i)
    if ((((planes >> i) & 1) && !src->planes[i]) || (((dst_planes >> i) & 1) && !dst->planes[i])) return;
  // Whole-word taps need a source 3 pixels wide, and rows below the last one read (one for
  // the nearest sample, two for the bilinear one).
  const std::int32_t word_rows = src->height - (kBilinear ? 2 : 1);
  const bool words = src->width >= 3 && word_rows > 0;
  Source s{{src->planes[0], src->planes[1], src->planes[2], src->planes[3]},
           src->width,
           Fix(src->width - 1) * kOne,
           Fix(src->height - 1) * kOne,
           src->width - 1,
           src->height - 1,
           words ? QuadRunFor(SimdLevelActive(), kKind, kBilinear) : nullptr,
           Fix(word_rows) * kOne - 1};
  // Large maps are drawn in row bands on the band workers: the scan, which carries its edges
  // from row to row, runs alone and hands its spans on a chunk at a time; each span draws
  // only its own row.
  if (!Banded(src, dst)) {
    Scan(*dst_corners, *src_quad, *clip, dst->width, dst->height,
         [&](const Span& span) { DrawSpan<kKind, kBilinear>(s, dst, span); });
    return;
  }
  Span spans[kChunkSpans];
  std::int32_t count = 0;
  std::int64_t pixels = 0;
  auto draw = [&] {
    BandsFor(count, pixels < kBandPixels ? count : kBandRows, [&](std::int32_t begin, std::int32_t end) {
      for (std::int32_t i = begin; i < end; ++i) DrawSpan<kKind, kBilinear>(s, dst, spans[i]);
    });
    count = 0;
    pixels = 0;
  };
  Scan(*dst_corners, *src_quad, *clip, dst->width, dst->height, [&](const Span& span) {
    spans[count++] = span;
    pixels += span.count;
    if (count == kChunkSpans) draw();
  });
  if (count > 0) draw();
}

}  // namespace

void QuadMapColour(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p, const FixedRect* k) {
  Map<Kind::kColour, true>(s, q, d, p, k);
}
void QuadMapColourDraft(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                        const FixedRect* k) {
  Map<Kind::kColour, false>(s, q, d, p, k);
}
void QuadMapColourBlend(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                        const FixedRect* k) {
  Map<Kind::kColourBlend, true>(s, q, d, p, k);
}
void QuadMapColourBlendDraft(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                             const FixedRect* k) {
  Map<Kind::kColourBlend, false>(s, q, d, p, k);
}
void QuadMapAlpha(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p, const FixedRect* k) {
  Map<Kind::kAlpha, true>(s, q, d, p, k);
}
void QuadMapAlphaDraft(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                       const FixedRect* k) {
  Map<Kind::kAlpha, false>(s, q, d, p, k);
}
void QuadMapColourAlpha(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                        const FixedRect* k) {
  Map<Kind::kColourAlpha, true>(s, q, d, p, k);
}
void QuadMapColourAlphaDraft(const Picture* s, const QuadCorners* q, Picture* d, const QuadCorners* p,
                             const FixedRect* k) {
  Map<Kind::kColourAlpha, false>(s, q, d, p, k);
}

QuadKernelFn QuadKernelFor(const Picture* src, const Picture* dst, bool full_quality) {
  const int key = (src->planes[PLANE_INDEX_RED] ? 1 : 0) + (dst->planes[PLANE_INDEX_RED] ? 2 : 0) +
                  (src->planes[PLANE_INDEX_ALPHA] ? 4 : 0) + (dst->planes[PLANE_INDEX_ALPHA] ? 8 : 0);
  switch (key) {
    case 3:
      return full_quality ? QuadMapColour : QuadMapColourDraft;
    case 7:
      return full_quality ? QuadMapColourBlend : QuadMapColourBlendDraft;
    case 12:
      return full_quality ? QuadMapAlpha : QuadMapAlphaDraft;
    case 15:
      return full_quality ? QuadMapColourAlpha : QuadMapColourAlphaDraft;
    default:
      return nullptr;
  }
}

PlaneMask QuadKernelOverwrites(const Picture* src, const Picture* dst) {
  if (src->width <= 0 || src->height <= 0) return 0;
  const QuadKernelFn kernel = QuadKernelFor(src, dst, true);
  if (kernel == QuadMapColour) return PLANES_COLOUR;
  if (kernel == QuadMapAlpha || kernel == QuadMapColourAlpha) return PLANE_ALPHA;
  return 0;
}

void QuadMapRows(const QuadCorners* dst_corners, const FixedRect* clip, std::int32_t dst_width,
                 std::int32_t dst_height, QuadRowFn row, void* context) {
  // The source positions along the sides play no part in which pixels are drawn.
  Scan(*dst_corners, *dst_corners, *clip, dst_width, dst_height,
       [&](const Span& span) { row(context, span.y, span.x, span.count); });
}

void QuadMapKernelFull(const Picture* src, const QuadCorners* src_quad, Picture* dst, const QuadCorners* dst_corners,
                       const FixedRect* clip) {
  if (QuadKernelFn kernel = QuadKernelFor(src, dst, true)) kernel(src, src_quad, dst, dst_corners, clip);
}

void QuadMapKernelDraft(const Picture* src, const QuadCorners* src_quad, Picture* dst,
                        const QuadCorners* dst_corners, const FixedRect* clip) {
  if (QuadKernelFn kernel = QuadKernelFor(src, dst, false)) kernel(src, src_quad, dst, dst_corners, clip);
}
