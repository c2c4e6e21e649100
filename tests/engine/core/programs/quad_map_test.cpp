/*
 * Checks the quad mapping kernels, their subdivided form, the soft border and the program op that
 * runs them. Kernel tests draw the same quad with the slow reference in ref and with the real
 * kernel, each on its own copy of one starting destination, and the pictures must come out alike.
 * Op tests go through a fixture: source pictures are supplied first, the quad op is added after
 * them, the program is run, and the returned picture is checked and released. The random
 * generators have fixed seeds, so a failing trial can be repeated by its number.
 */
#include "engine/core/programs/quad_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "engine/core/foundation/band_workers.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/programs/render_test_ops.h"
#include "sanitizer.h"

namespace {

using namespace render_test;

// 1.0 in 16.16 fixed point, the unit of corner, clip and source coordinates here.
constexpr std::int32_t kOne = 65536;

// The quad mapper written straight from its rules, one pixel at a time: the sides walked
// row by row, the row's source positions as "value at step m + 1", the sample clamped into
// the source, the bilinear formula with the neighbours' indices held inside the picture.
namespace ref {

using I = std::int64_t;
// Rounds down for negative values too, with Frac as the matching remainder: -1 gives Int -1 and
// Frac 65535, so Int * 65536 + Frac is always the value again.
I Int(I v) { return v >> 16; }
I Frac(I v) { return v & 65535; }

// Says which planes Pixel reads and writes; plane 0 is alpha and planes 1 to 3 are colour.
enum class Kind { kColour, kBlend, kAlpha, kColourAlpha };

// One edge chain of the quad on its way down from the top corner. Map keeps two, which start at
// the same corner and walk the corner indices in opposite directions.
struct SideState {
  int dir;
  // Corner from which the next call of Look starts searching.
  int next;
  // Rows still to be drawn with the present side; at 0 Map asks Look for another one.
  I rows;
  // Destination x and source u, v on the side at the present row, then what each gains per row.
  I x, u, v, sx, su, sv;
};

// Gives the step per row and the value one row after the start, not at the start. For q from 0 to
// 10.0 with y from 0 to 5.0, k is 5, step is 2.0 and first is 2.0. k counts whole rows only, so
// the second term of step corrects for the true height k + fb - fa to first order. Both factors
// are shifted by 8 first, which keeps the product in 16.16.
void Interp(I qa, I qb, I fa, I fb, I k, I* first, I* step) {
  const I d = qb - qa;
  *step = d / k + ((d >> 8) * ((fa - fb) >> 8)) / (k * k);
  *first = qa - ((d >> 8) * (fa >> 8)) / k + *step;
}

// Finds the next side that leads down from s.next and sets up its values for row. On false, rows
// is 0 but x, u and v keep their old values; Map goes on using them and asks again after each row.
bool Look(SideState& s, const QuadCorners& P, const QuadCorners& Q, I row, bool first_setup) {
  int a = s.next;
  // Four tries take in each corner once, so a quad without a usable side ends the search instead
  // of circling for ever.
  for (int n = 0; n < 4; ++n) {
    const int b = (a + s.dir + 4) % 4;
    const I ay = P.p[a].y, by = P.p[b].y;
    // y grows downwards, so this side climbs. next moves past it, and a later call begins at its
    // far corner.
    if (by < ay) {
      s.next = b;
      s.rows = 0;
      return false;
    }
    // A side that ends before row + 1 has no row left to give, and a level one at or above that
    // line has no height to divide by. For row 3 a side ending at 3.9 is passed over, while one
    // from 2.0 to 4.0 is taken.
    if (by < (row + 1) * kOne || (by == ay && ay <= (row + 1) * kOne)) {
      a = b;
      continue;
    }
    // Counts the row boundaries crossed, not the height: 1.9 to 3.1 gives 2. A side lying wholly
    // inside one later row gives 0, raised to 1 because Interp divides by k.
    const I k = std::max<I>(Int(by) - Int(ay), 1);
    Interp(P.p[a].x, P.p[b].x, Frac(ay), Frac(by), k, &s.x, &s.sx);
    Interp(Q.p[a].x, Q.p[b].x, Frac(ay), Frac(by), k, &s.u, &s.su);
    Interp(Q.p[a].y, Q.p[b].y, Frac(ay), Frac(by), k, &s.v, &s.sv);
    s.rows = k;
    s.next = b;
    // The first side may start above the clip, so its values are brought down to row. Later calls
    // come just as the previous side runs out and need no such catching up.
    if (first_setup && row > Int(ay)) {
      const I skip = row - Int(ay);
      for (I i = 0; i < skip; ++i) {
        s.x += s.sx;
        s.u += s.su;
        s.v += s.sv;
      }
      // Stays at least 1: the side was accepted because it reaches row + 1, so k is at least skip
      // + 1.
      s.rows -= skip;
    }
    return true;
  }
  s.next = a;
  s.rows = 0;
  return false;
}

// Nearest sample or a blend of four neighbours, with positions outside the source held at its
// edge.
std::uint8_t Sample(const Picture* s, int plane, I u, I v, bool bilinear) {
  // Clamping comes before the split into index and fraction. At the upper limit the fraction is 0,
  // so the neighbour past the edge has no weight; px still has to hold its index inside the plane
  // because it is read anyway.
  u = std::clamp<I>(u, 0, I(s->width - 1) * kOne);
  v = std::clamp<I>(v, 0, I(s->height - 1) * kOne);
  const int x = int(u >> 16), y = int(v >> 16);
  auto px = [&](int xx, int yy) {
    return int(s->planes[plane][std::size_t(std::min(yy, s->height - 1)) * s->width + std::min(xx, s->width - 1)]);
  };
  if (!bilinear) return std::uint8_t(px(x, y));
  // Only the top 8 bits of the fraction are used as weight. Between 100 and 200 at half way, fx is
  // 128 and top is 25600 + 12800 = 38400; with equal rows the result is 38400 * 256 >> 16 = 150.
  const int fx = int((u >> 8) & 255), fy = int((v >> 8) & 255);
  const int top = px(x, y) * 256 + (px(x + 1, y) - px(x, y)) * fx;
  const int bottom = px(x, y + 1) * 256 + (px(x + 1, y + 1) - px(x, y + 1)) * fx;
  return std::uint8_t((top * 256 + (bottom - top) * fy) >> 16);
}

// Writes one destination pixel by the rule of kind. The planes that kind touches must exist in
// both pictures, since there is no check for a missing one.
void Pixel(Kind kind, bool bilinear, const Picture* s, Picture* d, int col, int row, I u, I v) {
  auto at = [&](int plane) -> std::uint8_t& { return d->planes[plane][std::size_t(row) * d->width + col]; };
  switch (kind) {
    case Kind::kColour:
      for (int i = 1; i < 4; ++i) at(i) = Sample(s, i, u, v, bilinear);
      break;
    case Kind::kAlpha:
      at(0) = Sample(s, 0, u, v, bilinear);
      break;
    case Kind::kBlend: {
      const int a = Sample(s, 0, u, v, bilinear);
      if (a == 0) break;
      // The weight is a / 256, not a / 255, and the shift rounds down for negative differences as
      // well. Each plane reads its own old value, so drawing the same pixel twice gives a
      // different result from drawing it once.
      for (int i = 1; i < 4; ++i) at(i) = std::uint8_t(at(i) + (((Sample(s, i, u, v, bilinear) - at(i)) * a) >> 8));
      break;
    }
    case Kind::kColourAlpha: {
      const std::uint8_t a = Sample(s, 0, u, v, bilinear);
      // Alpha is written before the zero test, so a transparent sample clears the alpha but leaves
      // the colour as it was.
      at(0) = a;
      if (a == 0) break;
      for (int i = 1; i < 4; ++i) at(i) = Sample(s, i, u, v, bilinear);
      break;
    }
  }
}

// Draws the quad P of D from the quad Q of S, inside clip. Corners with the same index belong
// together, and P has to run clockwise on screen: then the chain with direction -1 is the left
// side and the one with +1 the right.
void Map(Kind kind, bool bilinear, const Picture* S, const QuadCorners& Q, Picture* D, const QuadCorners& P,
         const FixedRect& clip) {
  // The clip is cut to the destination here, and the column and row bounds below rest on it;
  // without this a large clip would let Pixel write outside the planes.
  const I kx0 = std::max<I>(clip.left, 0), ky0 = std::max<I>(clip.top, 0);
  const I kx1 = std::min<I>(clip.right, I(D->width) * kOne), ky1 = std::min<I>(clip.bottom, I(D->height) * kOne);
  int T = 0, B = 0;
  // The comparisons are strict, so among corners of equal height the lowest index wins. This fixes
  // where both chains start when the top edge is level.
  for (int i = 1; i < 4; ++i) {
    if (P.p[i].y < P.p[T].y) T = i;
    if (P.p[i].y > P.p[B].y) B = i;
  }
  I minx = INT64_MAX, maxx = INT64_MIN, miny = INT64_MAX, maxy = INT64_MIN;
  for (const QuadPoint& p : P.p) {
    minx = std::min<I>(minx, p.x);
    maxx = std::max<I>(maxx, p.x);
    miny = std::min<I>(miny, p.y);
    maxy = std::max<I>(maxy, p.y);
  }
  // Quick way out for a box wholly outside the clip or without height. A box that only touches the
  // clip passes and is left to the row and column limits.
  if (minx > kx1 || miny > ky1 || maxx < kx0 || maxy < ky0 || P.p[T].y == P.p[B].y) return;
  // Rows run from y0 up to but not including y1. A quad from 3.0 to slightly over 3.0 gives 3 for
  // both and draws nothing.
  const I y0 = Int(std::max<I>(P.p[T].y, ky0)), y1 = Int(std::min<I>(P.p[B].y, ky1));
  if (y0 >= y1) return;
  SideState L{-1, T, 0, 0, 0, 0, 0, 0, 0}, R{+1, T, 0, 0, 0, 0, 0, 0, 0};
  if (!Look(L, P, Q, y0, true) || !Look(R, P, Q, y0, true)) return;
  for (I row = y0; row < y1; ++row) {
    // Whole columns between the sides. It is zero or negative where the sides meet or have
    // crossed, so counter-clockwise parts stay empty; the sides are still advanced, as they may
    // open again further down.
    const I n = Int(R.x) - Int(L.x);
    if (n > 0) {
      // Clipping moves only the first column. m is still counted from the side itself, so the
      // samples do not shift: with L.x at -2.0 and the clip at 0, column 0 has m = 2.
      const I skip = std::max<I>(Int(kx0) - Int(L.x), 0);
      // The right side's own column is left out: sides at 2.5 and 6.25 draw columns 2 to 5. A
      // right side beyond the clip stops one column before the clip edge.
      const I last = R.x > kx1 ? Int(kx1) - 1 : Int(R.x) - 1;
      const I du = R.u - L.u, dv = R.v - L.v;
      // The same rule as Interp, applied across the row: n whole columns stand in for the true
      // width, with a correction for the two fractions.
      const I su = du / n + ((du >> 8) * ((Frac(L.x) - Frac(R.x)) >> 8)) / (n * n);
      const I sv = dv / n + ((dv >> 8) * ((Frac(L.x) - Frac(R.x)) >> 8)) / (n * n);
      const I bu = L.u - ((du >> 8) * (Frac(L.x) >> 8)) / n, bv = L.v - ((dv >> 8) * (Frac(L.x) >> 8)) / n;
      for (I col = Int(L.x) + skip; col <= last; ++col) {
        const I m = col - Int(L.x);
        // The position is taken one step on. With 4 columns from x 0 and u from 0 to 4.0, column 0
        // samples u = 1.0.
        Pixel(kind, bilinear, S, D, int(col), int(row), bu + (m + 1) * su, bv + (m + 1) * sv);
      }
    }
    for (SideState* s : {&L, &R}) {
      if (s->rows > 0) {
        s->x += s->sx;
        s->u += s->su;
        s->v += s->sv;
        --s->rows;
      }
      // The result is not needed: after a failed search the side stands still and is searched for
      // again after the next row.
      if (s->rows == 0) Look(*s, P, Q, row + 1, false);
    }
  }
}

// Point n eighths of the way from a to b. Dividing before multiplying drops the remainder: over a
// distance of 12 units, n = 8 gives 8, not 12, so the last grid line can end up to 7 units short
// of b. The difference is taken in 64 bits because two ends of the 32-bit range lie too far apart
// for 32.
QuadPoint Step(const QuadPoint& a, const QuadPoint& b, int n) {
  return {std::int32_t(a.x + (I(b.x) - a.x) / 8 * n), std::int32_t(a.y + (I(b.y) - a.y) / 8 * n)};
}

// Cuts both quads into 8 x 8 cells and maps each pair on its own. Cells are drawn strip by strip,
// and where a folded quad makes them overlap the later one is drawn over the earlier, so the order
// is part of the expected picture.
void Subdivide(Kind kind, bool bilinear, const Picture* S, const QuadCorners& Q, Picture* D, const QuadCorners& P,
               const FixedRect& clip) {
  for (int i = 0; i < 8; ++i) {
    // The lower points of strip i are computed just like the upper points of strip i + 1, so
    // neighbours share their edge exactly. Both lambdas keep the corner order of the quad, which
    // Map needs to tell left from right.
    auto strip = [&](const QuadCorners& c) {
      return QuadCorners{{Step(c.p[0], c.p[3], i), Step(c.p[1], c.p[2], i), Step(c.p[1], c.p[2], i + 1),
                          Step(c.p[0], c.p[3], i + 1)}};
    };
    const QuadCorners qs = strip(Q), ps = strip(P);
    for (int j = 0; j < 8; ++j) {
      auto cell = [&](const QuadCorners& s) {
        return QuadCorners{{Step(s.p[0], s.p[1], j), Step(s.p[0], s.p[1], j + 1), Step(s.p[3], s.p[2], j + 1),
                            Step(s.p[3], s.p[2], j)}};
      };
      Map(kind, bilinear, S, cell(qs), D, cell(ps), clip);
    }
  }
}

}  // namespace ref

// Pairs a kernel with the reference rule it must follow and with the planes its pictures need.
struct Kernel {
  const char* name;
  QuadKernelFn fn;
  ref::Kind kind;
  bool bilinear;
  PlaneMask src, dst;
};

// The plane masks have to fit the kind: blending reads source alpha but has no destination alpha,
// while ColourAlpha needs it on both sides.
const Kernel kKernels[] = {
    {"Colour", QuadMapColour, ref::Kind::kColour, true, PLANES_COLOUR, PLANES_COLOUR},
    {"ColourDraft", QuadMapColourDraft, ref::Kind::kColour, false, PLANES_COLOUR, PLANES_COLOUR},
    {"ColourBlend", QuadMapColourBlend, ref::Kind::kBlend, true, PLANES_ALL, PLANES_COLOUR},
    {"ColourBlendDraft", QuadMapColourBlendDraft, ref::Kind::kBlend, false, PLANES_ALL, PLANES_COLOUR},
    {"Alpha", QuadMapAlpha, ref::Kind::kAlpha, true, PLANE_ALPHA, PLANE_ALPHA},
    {"AlphaDraft", QuadMapAlphaDraft, ref::Kind::kAlpha, false, PLANE_ALPHA, PLANE_ALPHA},
    {"ColourAlpha", QuadMapColourAlpha, ref::Kind::kColourAlpha, true, PLANES_ALL, PLANES_ALL},
    {"ColourAlphaDraft", QuadMapColourAlphaDraft, ref::Kind::kColourAlpha, false, PLANES_ALL, PLANES_ALL},
};

// Corners go clockwise from the top left when x0 < x1 and y0 < y1. Exchanging just one pair of
// limits turns the order round and makes a mirrored quad.
QuadCorners Rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Ends at the last pixel's own position, not one past it, so an 8 pixel wide source spans 0 to
// 7.0.
QuadCorners WholeSource(const Picture* s) { return Rect(0, 0, (s->width - 1) * kOne, (s->height - 1) * kOne); }

// Both limits can come up, and lo must not exceed hi. The sum is done in 64 bits before it is
// narrowed, so hi itself has to fit in 32.
std::int32_t RandomIn(std::mt19937& rng, std::int64_t lo, std::int64_t hi) {
  return std::int32_t(lo + std::int64_t(rng() % std::uint64_t(hi - lo + 1)));
}

// Corners of the kinds that matter: rotated and scaled rectangles, any four points, points
// far out or at the ends of the word, flat and collinear ones, mirrored (counter-clockwise)
// orders.
QuadCorners RandomCorners(std::mt19937& rng, int dw, int dh, bool bounded = false) {
  // The kinds without points from the far ends of the word, for callers whose destination may take
  // its size from the corners.
  static const int kBounded[] = {0, 1, 4, 5};
  QuadCorners c;
  switch (bounded ? kBounded[rng() % 4] : int(rng() % 6)) {
    case 0: {  // a rotated rectangle around a point of the destination
      const double a = (rng() % 6283) / 1000.0, sx = 1 + rng() % (2 * dw), sy = 1 + rng() % (2 * dh);
      const double cx = rng() % (dw + 1), cy = rng() % (dh + 1);
      const double dx[4] = {-0.5, 0.5, 0.5, -0.5}, dy[4] = {-0.5, -0.5, 0.5, 0.5};
      for (int i = 0; i < 4; ++i) {
        c.p[i].x = std::int32_t((cx + std::cos(a) * dx[i] * sx - std::sin(a) * dy[i] * sy) * kOne);
        c.p[i].y = std::int32_t((cy + std::sin(a) * dx[i] * sx + std::cos(a) * dy[i] * sy) * kOne);
      }
      break;
    }
    case 1:  // any four points near the destination
      for (QuadPoint& p : c.p) p = {RandomIn(rng, -4LL * dw * kOne, 5LL * dw * kOne), RandomIn(rng, -4LL * dh * kOne, 5LL * dh * kOne)};
      break;
    case 2:  // anywhere in the word
      for (QuadPoint& p : c.p) p = {std::int32_t(rng()), std::int32_t(rng())};
      break;
    case 3: {  // ends of the word
      const std::int32_t ends[] = {INT32_MIN, INT32_MAX, 0, -1, kOne, INT32_MAX - kOne};
      for (QuadPoint& p : c.p) p = {ends[rng() % 6], ends[rng() % 6]};
      break;
    }
    case 4: {  // flat or collinear
      // Heights differ by at most 3 / 65536 of a row, yet 65535 and 65536 lie on different sides
      // of a row boundary. Such quads can therefore still cover one row.
      const std::int32_t y = RandomIn(rng, 0, dh * kOne);
      for (QuadPoint& p : c.p) p = {RandomIn(rng, -kOne, (dw + 1) * kOne), rng() % 2 ? y : y + RandomIn(rng, 0, 3)};
      break;
    }
    default:  // an axis-aligned rectangle, sometimes mirrored
      c = Rect(RandomIn(rng, -dw * kOne, dw * kOne), RandomIn(rng, -dh * kOne, dh * kOne), RandomIn(rng, 0, 2 * dw * kOne),
               RandomIn(rng, 0, 2 * dh * kOne));
      // Exchanging corners 1 and 3 reverses the direction round the rectangle without moving it.
      if (rng() % 2) std::swap(c.p[1], c.p[3]);
      break;
  }
  return c;
}

// Gives the whole source in 8 of 12 cases, points up to one pixel outside it in 3, and points
// anywhere in the word in 1.
QuadCorners RandomSourceQuad(std::mt19937& rng, int sw, int sh) {
  if (rng() % 3) return Rect(0, 0, (sw - 1) * kOne, (sh - 1) * kOne);
  QuadCorners q;
  const bool wild = rng() % 4 == 0;
  for (QuadPoint& p : q.p)
    p = wild ? QuadPoint{std::int32_t(rng()), std::int32_t(rng())}
             : QuadPoint{RandomIn(rng, -kOne, std::int64_t(sw) * kOne), RandomIn(rng, -kOne, std::int64_t(sh) * kOne)};
  return q;
}

// The right and bottom limits are not drawn themselves, so the first case leaves the last column
// and row alone and the second the last two. For a one pixel destination the second is an empty
// clip, and the default may also come out reversed or reach past the picture.
FixedRect RandomClip(std::mt19937& rng, int dw, int dh) {
  switch (rng() % 3) {
    case 0:
      return {0, 0, (dw - 1) * kOne, (dh - 1) * kOne};
    case 1:
      return {0, 0, (dw - 2) * kOne, (dh - 2) * kOne};
    default:
      return {RandomIn(rng, -3 * kOne, dw * kOne), RandomIn(rng, -3 * kOne, dh * kOne),
              RandomIn(rng, 0, (dw + 3) * kOne), RandomIn(rng, 0, (dh + 3) * kOne)};
  }
}

// A random source and destination for the kernel, and what the reference draws on that
// destination.
struct MapPictures {
  TightPicture src;
  // Stays as it was before drawing, so that each kernel run can start from a copy of it.
  TightPicture dst;
  TightPicture want;
};

MapPictures RandomMapPictures(std::mt19937& rng, const Kernel& k, int sw, int sh, int dw, int dh,
                              const QuadCorners& quad, const QuadCorners& corners, const FixedRect& clip) {
  TightPicture src(sw, sh, k.src), dst(dw, dh, k.dst);
  src.Randomize(rng);
  // Comes after Randomize because it replaces the alpha bytes. Evenly random bytes would be 0 in
  // only about one pixel of 256, and alpha 0 has its own branch in the blending kinds.
  if (k.src & PLANE_ALPHA) FillMaskRuns(src.plane(0), src.Bytes(), rng);
  dst.Randomize(rng);
  MapPictures m{src, dst, dst};
  ref::Map(k.kind, k.bilinear, m.src.get(), quad, m.want.get(), corners, clip);
  return m;
}

// Every kernel at every instruction-set tier against the reference on tight planes (any read
// or write outside a plane is an AddressSanitizer report in the sanitizer build), over quads
// of every kind, 1 x 1 sources and destinations included.
TEST(QuadMapKernels, MatchTheReferenceOnRandomQuads) {
  std::mt19937 rng(112);
  for (int trial = 0; trial < 1500; ++trial) {
    // Trial 0 meets all four conditions and maps a 1 x 1 source onto a 1 x 1 destination; after
    // that the single-pixel sizes mostly come one at a time.
    const int sw = trial % 9 == 0 ? 1 : 1 + int(rng() % 48), sh = trial % 13 == 0 ? 1 : 1 + int(rng() % 40);
    const int dw = trial % 17 == 0 ? 1 : 1 + int(rng() % 70), dh = trial % 19 == 0 ? 1 : 1 + int(rng() % 50);
    const QuadCorners corners = RandomCorners(rng, dw, dh);
    const QuadCorners quad = RandomSourceQuad(rng, sw, sh);
    const FixedRect clip = RandomClip(rng, dw, dh);
    for (const Kernel& k : kKernels) {
      SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
      const MapPictures m = RandomMapPictures(rng, k, sw, sh, dw, dh, quad, corners, clip);
      ForEachLevel([&](int) {
        // A fresh copy for each level, since blending depends on what the destination held.
        TightPicture got(m.dst);
        k.fn(m.src.get(), &quad, got.get(), &corners, &clip);
        ASSERT_EQ(FirstDifference(got.get(), m.want.get()), "");
      });
      // The ASSERT above leaves only the lambda, so the test has to stop here by itself.
      if (HasFatalFailure()) return;
    }
  }
}

// Maps large enough to be drawn in row bands: every kernel gives the reference's pixels with
// one band worker and with eight.
TEST(QuadMapKernels, LargeMapsDrawTheSameInBands) {
  std::mt19937 rng(1408);
  const int dw = 643, dh = 411, sw = 301, sh = 207;
  for (int trial = 0; trial < 4; ++trial) {
    QuadCorners corners = RandomCorners(rng, dw, dh);
    // The first two trials replace the random corners with a rectangle wider than the destination
    // that covers rows 5 to 408, so at least these offer a large area to split.
    if (trial < 2) corners = Rect(-kOne * 3, kOne * 5, (dw + 4) * kOne, (dh - 2) * kOne);
    const QuadCorners quad = RandomSourceQuad(rng, sw, sh);
    const FixedRect clip = RandomClip(rng, dw, dh);
    for (const Kernel& k : kKernels) {
      SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
      const MapPictures m = RandomMapPictures(rng, k, sw, sh, dw, dh, quad, corners, clip);
      for (int workers : {1, 8}) {
        BandWorkersSet(workers);
        TightPicture got(m.dst);
        k.fn(m.src.get(), &quad, got.get(), &corners, &clip);
        // EXPECT rather than ASSERT, so a mismatch does not leave the loop before the worker
        // setting is put back to 0 below.
        EXPECT_EQ(FirstDifference(got.get(), m.want.get()), "") << workers << " band workers";
      }
      BandWorkersSet(0);
    }
  }
}

// Runs 200 random quads through the 8 x 8 cell path, with the draft form on even trials and the
// full one on odd trials.
TEST(QuadMapKernels, SubdivisionMatchesTheReference) {
  std::mt19937 rng(1121);
  for (int trial = 0; trial < 200; ++trial) {
    const int sw = 1 + int(rng() % 40), sh = 1 + int(rng() % 40), dw = 1 + int(rng() % 60), dh = 1 + int(rng() % 60);
    const QuadCorners corners = RandomCorners(rng, dw, dh);
    const QuadCorners quad = RandomSourceQuad(rng, sw, sh);
    const FixedRect clip = RandomClip(rng, dw, dh);
    const bool full = trial % 2;
    SCOPED_TRACE(trial);
    TightPicture src(sw, sh, PLANES_ALL), dst(dw, dh, PLANES_ALL);
    src.Randomize(rng);
    dst.Randomize(rng);
    // Taken before either side draws, so the reference and the real code start from the same
    // bytes.
    TightPicture want(dst);
    ref::Subdivide(ref::Kind::kColourAlpha, full, src.get(), quad, want.get(), corners, clip);
    QuadMapSubdivide(full ? QUAD_KERNEL_FULL : QUAD_KERNEL_DRAFT, src.get(), &quad, dst.get(), &corners, &clip);
    ASSERT_EQ(FirstDifference(dst.get(), want.get()), "");
  }
}

// The kernel is chosen by the planes of both pictures and by quality. The last three pairs ask for
// a plane the source lacks or mix colour with alpha alone, and must give no kernel at either
// quality.
TEST(QuadMapKernels, KernelFollowsThePlanesPresent) {
  struct Case {
    PlaneMask src, dst;
    QuadKernelFn full, draft;
  };
  const Case cases[] = {
      {PLANES_COLOUR, PLANES_COLOUR, QuadMapColour, QuadMapColourDraft},
      {PLANES_ALL, PLANES_COLOUR, QuadMapColourBlend, QuadMapColourBlendDraft},
      {PLANE_ALPHA, PLANE_ALPHA, QuadMapAlpha, QuadMapAlphaDraft},
      {PLANES_ALL, PLANES_ALL, QuadMapColourAlpha, QuadMapColourAlphaDraft},
      {PLANES_COLOUR, PLANES_ALL, nullptr, nullptr},
      {PLANE_ALPHA, PLANES_ALL, nullptr, nullptr},
      {PLANES_COLOUR, PLANE_ALPHA, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TightPicture s(2, 2, c.src), d(2, 2, c.dst);
    EXPECT_EQ(QuadKernelFor(s.get(), d.get(), true), c.full);
    EXPECT_EQ(QuadKernelFor(s.get(), d.get(), false), c.draft);
  }
}

// 255 over 0 gives 255 * 255 >> 8 = 254. 0 over 255 adds -65025 >> 8, which rounds down to -255
// and gives 0, so the error shows in one direction only.
TEST(QuadMapKernels, BlendIsNotAnExactCopyAtFullAlpha) {
  TightPicture src(4, 4, PLANES_ALL), dst(4, 4, PLANES_COLOUR);
  src.Fill(0, 255);
  for (int i = 1; i < 4; ++i) src.Fill(i, i == 1 ? 255 : 0);
  dst.Fill(1, 0);
  dst.Fill(2, 255);
  dst.Fill(3, 255);
  // The quad covers columns and rows 1 to 3, which leaves pixel (0, 0) to show the old value.
  const QuadCorners q = WholeSource(src.get()), p = Rect(kOne, kOne, 4 * kOne, 4 * kOne);
  const FixedRect clip{0, 0, 4 * kOne, 4 * kOne};
  QuadMapColourBlend(src.get(), &q, dst.get(), &p, &clip);
  EXPECT_EQ(dst.at(1, 2, 2), 254) << "255 over 0";
  EXPECT_EQ(dst.at(2, 2, 2), 0) << "0 over 255";
  EXPECT_EQ(dst.at(2, 0, 0), 255) << "outside the quad";
}

TEST(QuadMapKernels, ColourStaysWhereTheAlphaSampleIsZero) {
  TightPicture src(3, 3, PLANES_ALL), dst(3, 3, PLANES_ALL);
  for (int i = 1; i < 4; ++i) src.Fill(i, 200);
  // The only source pixel with alpha; the check of pixel (2, 1) counts on the others being 0 from
  // construction.
  src.at(0, 1, 1) = 90;
  for (int i = 0; i < 4; ++i) dst.Fill(i, 7);
  // Two columns span source 0 to 2.0, a step of 1.0. Column 1 samples at 1.0 and column 2 at 2.0,
  // and rows do the same, so pixel (1, 1) gets source pixel (1, 1).
  const QuadCorners q = WholeSource(src.get()), p = Rect(kOne, kOne, 3 * kOne, 3 * kOne);
  const FixedRect clip{0, 0, 3 * kOne, 3 * kOne};
  QuadMapColourAlphaDraft(src.get(), &q, dst.get(), &p, &clip);
  EXPECT_EQ(dst.at(0, 1, 1), 90);
  EXPECT_EQ(dst.at(1, 1, 1), 200);
  EXPECT_EQ(dst.at(0, 2, 1), 0) << "alpha 0 is written";
  EXPECT_EQ(dst.at(1, 2, 1), 7) << "colour under alpha 0 is kept";
}

TEST(QuadMapKernels, DegenerateQuadsDrawNothing) {
  // Each case stops at a different point of the reference: equal top and bottom, no positive width
  // between the sides, a box right of the clip, a box above it, and equal first and last row.
  const QuadCorners cases[] = {
      Rect(2 * kOne, 5 * kOne, 20 * kOne, 5 * kOne),                           // flat
      {{{2 * kOne, 2 * kOne}, {2 * kOne, 20 * kOne}, {20 * kOne, 20 * kOne}, {20 * kOne, 2 * kOne}}},  // mirrored
      Rect(40 * kOne, 2 * kOne, 60 * kOne, 20 * kOne),                         // right of the clip
      Rect(2 * kOne, -30 * kOne, 20 * kOne, -kOne),                            // above it
      Rect(2 * kOne, 3 * kOne, 20 * kOne, 3 * kOne + 100),                     // within one row
  };
  for (const QuadCorners& p : cases) {
    for (const Kernel& k : kKernels) {
      SCOPED_TRACE(k.name);
      TightPicture src(8, 8, k.src), dst(24, 24, k.dst);
      std::mt19937 rng(7);
      src.Randomize(rng);
      dst.Randomize(rng);
      TightPicture before(dst);
      const QuadCorners q = WholeSource(src.get());
      const FixedRect clip{0, 0, 23 * kOne, 23 * kOne};
      k.fn(src.get(), &q, dst.get(), &p, &clip);
      EXPECT_EQ(FirstDifference(dst.get(), before.get()), "");
    }
  }
}

// Holds one program per test. Tests that run several cases clear it before each one, so that ops
// from the last case are not run again.
class QuadMapOpTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    program_ = ProgramCreate(nullptr, nullptr);
  }
  void TearDown() override { ProgramFree(program_); }

  // Fills the planes that exist with bytes that depend on the seed and on which planes there are.
  // The same arguments therefore give the same picture, which lets tests compare two runs.
  Picture* Make(std::int32_t w, std::int32_t h, PlaneMask planes, std::uint32_t seed) {
    Picture* p = CountedPicture(program_, w, h, planes);
    std::mt19937 rng(seed);
    for (int i = 0; i < 4; ++i)
      if (p->planes[i])
        for (std::int32_t k = 0; k < w * h; ++k) p->planes[i][k] = static_cast<std::uint8_t>(rng());
    return p;
  }
  // Rows lie directly after each other, so the width is also the distance between rows.
  std::uint8_t At(const Picture* p, int plane, int x, int y) { return p->planes[plane][y * p->width + x]; }

  RenderProgram* program_ = nullptr;
};

// The full-quality op puts each source pixel on its own place (the corners moved by +1.0
// and the evaluation one unit on cancel out); the draft op lands one pixel up and left.
// With the clip two pixels short, the last two columns and rows are never drawn.
TEST_F(QuadMapOpTest, IdentityPlacementOfFullAndDraft) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "draft");
    ProgramClear(program_);
    Picture* src = Make(20, 15, PLANES_COLOUR, 3);
    TightPicture before(20, 15, PLANES_COLOUR);
    // Copied before the run because the run releases the source; the release count below checks
    // that too.
    PictureCopyPlanes(src, 0, 0, before.get(), 0, 0, 20, 15, PLANES_ALL);
    const QuadCorners corners = Rect(0, 0, 19 * kOne, 14 * kOne);
    ASSERT_TRUE(EmitSupply(program_, src));
    ASSERT_TRUE((full ? QuadMapEmit : QuadMapEmitDraft)(program_, 20, 15, nullptr, nullptr, &corners, 0, nullptr, 0,
                                                        0));
    Picture* out = ProgramRunUncached(program_, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, 20);
    ASSERT_EQ(out->height, 15);
    EXPECT_EQ(out->planes[0], nullptr);
    EXPECT_EQ(g_released, 1);
    // Full: the quad starts at 1.0 and column 1 samples source 1, its own place. Draft: the quad
    // starts at 0 and column 0 samples source 1, hence the shift.
    const int first = full ? 1 : 0, shift = full ? 0 : 1;
    for (int i = 1; i < 4; ++i)
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool drawn = x >= first && y >= first && x <= 17 && y <= 12;
          ASSERT_EQ(At(out, i, x, y), drawn ? before.at(i, x + shift, y + shift) : 0) << x << ", " << y;
        }
    ProgramReleasePicture(program_, out);
    // The count was also open to the release of the result, and the next case again expects
    // exactly 1 after its run.
    g_released = 0;
  }
}

TEST_F(QuadMapOpTest, OpaqueSourceGetsRingsOfAlphaAndIsBlendedOntoTheFill) {
  Picture* src = Make(10, 10, PLANES_COLOUR, 4);
  TightPicture before(10, 10, PLANES_COLOUR);
  PictureCopyPlanes(src, 0, 0, before.get(), 0, 0, 10, 10, PLANES_ALL);
  const QuadCorners corners = Rect(0, 0, 9 * kOne, 9 * kOne);
  const std::uint32_t fill = 0x00804020;  // alpha 0x20, red 0x40, green 0x80, blue 0
  ASSERT_TRUE(EmitSupply(program_, src));
  ASSERT_TRUE(QuadMapEmit(program_, 12, 12, nullptr, nullptr, &corners, 1, &fill, PLANES_ALL, 0));
  Picture* out = ProgramRunUncached(program_, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->planes[0], nullptr);
  // Work alpha by source column: outer ring 0, next 128, inside 255; placed one to one.
  const int ring[10] = {0, 128, 255, 255, 255, 255, 255, 255, 128, 0};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool drawn = x >= 1 && y >= 1 && x <= 9 && y <= 9;
      // The work alpha replaces the filled alpha rather than mixing with it, so the outer ring
      // turns 0x20 into 0.
      const int a = drawn ? std::min(ring[x], ring[y]) : 0x20;
      ASSERT_EQ(At(out, 0, x, y), a) << x << ", " << y;
      for (int i = 1; i < 4; ++i) {
        const int d = (fill >> (8 * i)) & 255;
        // With a fill of 128, a source of 200 and alpha 128, this gives 128 + (72 * 128 >> 8) =
        // 164. Where the alpha is 0 the fill colour stays although its alpha was overwritten.
        const int want = drawn && a ? d + (((before.at(i, x, y) - d) * a) >> 8) : d;
        ASSERT_EQ(At(out, i, x, y), want) << "plane " << i << " at " << x << ", " << y;
      }
    }
  ProgramReleasePicture(program_, out);
}

// The fraction is a 16.16 share of the picture's size: 6554 is about a tenth, so the ramp on 100
// columns takes up about ten at each side.
TEST(QuadMapSoftBorder, RampRowsAndLimits) {
  struct Case {
    std::int32_t size;
    std::int32_t fraction;
    std::vector<int> row;  // alpha from the left edge along the middle row
  };
  const Case cases[] = {
      {100, 6554, {0, 0, 0, 0, 0, 55, 110, 165, 221, 255, 255, 255}},
      {40, 3277, {0, 170, 255, 255}},
      {10, 3 * kOne, {0, 128, 192, 255, 255}},  // as wide as half the picture: half less one
      {3, kOne, {255, 255, 255}},              // no room for a border
      {2, kOne, {255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TightPicture work(c.size, c.size, PLANE_ALPHA);
    QuadMapOp op{};
    op.soft_x = op.soft_y = c.fraction;
    // Nothing fills the work picture first, so the 255 expected inside the border has to come from
    // this call.
    QuadMapSoftBorder(&op, work.get(), 1);
    // The middle row lies clear of the top and bottom ramps, so only the horizontal ramp shows.
    for (std::size_t x = 0; x < c.row.size(); ++x) EXPECT_EQ(work.at(0, int(x), c.size / 2), c.row[x]) << x;
    for (std::size_t x = 0; x < c.row.size(); ++x)
      EXPECT_EQ(work.at(0, c.size - 1 - int(x), c.size / 2), c.row[x]) << "mirrored " << x;
  }

  // Zero mode keeps the values inside and clears the band; negative fractions make none.
  TightPicture grey(20, 12, PLANE_ALPHA);
  grey.Fill(0, 77);
  QuadMapOp op{};
  // A tenth of 20 columns puts column 1 in the band and column 2 outside it. The negative vertical
  // fraction leaves row 0 untouched.
  op.soft_x = kOne / 10;
  op.soft_y = -kOne;
  QuadMapSoftBorder(&op, grey.get(), 0);
  EXPECT_EQ(grey.at(0, 1, 6), 0);
  EXPECT_EQ(grey.at(0, 2, 6), 77);
  EXPECT_EQ(grey.at(0, 18, 6), 0);
  EXPECT_EQ(grey.at(0, 10, 0), 77);
}

TEST_F(QuadMapOpTest, SoftBorderOfTheOpRampsThePlacedAlpha) {
  Picture* src = Make(100, 100, PLANES_COLOUR, 5);
  const QuadCorners corners = Rect(0, 0, 99 * kOne, 99 * kOne);
  const std::int32_t soft[2] = {6554, 6554};
  ASSERT_TRUE(EmitSupply(program_, src));
  // The source has no alpha, so the ramp goes into work alpha made for the op and reaches the
  // destination through the mapping.
  ASSERT_TRUE(QuadMapEmit(program_, 100, 100, nullptr, soft, &corners, 1, nullptr, 0, QUAD_SWITCH_SOFT));
  Picture* out = ProgramRunUncached(program_, 0);
  ASSERT_NE(out, nullptr);
  // Placed one to one; column 0 is not drawn and stays clear.
  const int row[] = {0, 0, 0, 0, 0, 55, 110, 165, 221, 255, 255, 255};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(out, 0, x, 50), row[x]) << x;
  ProgramReleasePicture(program_, out);
}

TEST_F(QuadMapOpTest, SourceQuadIsLimitedToTheSource) {
  // A source quad reaching past the source maps like the quad held at its edges.
  const QuadCorners corners = Rect(2 * kOne, 3 * kOne, 30 * kOne, 25 * kOne);
  QuadCorners far{{{-5 * kOne, -kOne}, {900 * kOne, INT32_MIN}, {INT32_MAX, 40 * kOne}, {-kOne, INT32_MAX}}};
  // Each coordinate of far is held separately to 0 to 15.0 across and 0 to 11.0 down: (900.0,
  // INT32_MIN) becomes (15.0, 0).
  QuadCorners held{{{0, 0}, {15 * kOne, 0}, {15 * kOne, 11 * kOne}, {0, 11 * kOne}}};
  Picture* results[2];
  for (int i = 0; i < 2; ++i) {
    ProgramClear(program_);
    ASSERT_TRUE(EmitSupply(program_, Make(16, 12, PLANES_ALL, 6)));
    ASSERT_TRUE(QuadMapEmit(program_, 40, 30, i ? &held : &far, nullptr, &corners, 1, nullptr, 0, 0));
    // The first result is kept while the program is cleared and run again, so both can be compared
    // before either is released.
    results[i] = ProgramRunUncached(program_, 0);
    ASSERT_NE(results[i], nullptr);
  }
  EXPECT_EQ(FirstDifference(results[0], results[1]), "");
  for (Picture* p : results) ProgramReleasePicture(program_, p);
}

// Reads the stored bytes back and checks which values come from arguments and which are set when
// an argument is null.
TEST_F(QuadMapOpTest, EmittersWriteTheRecord) {
  const QuadCorners corners = Rect(3 * kOne, 4 * kOne, 50 * kOne, 60 * kOne);
  const QuadCorners source = Rect(kOne, kOne, 5 * kOne, 6 * kOne);
  const std::int32_t soft[2] = {100, 200};
  const std::uint32_t fill = 0xFFFFFFFF;
  struct Case {
    bool full;
    const QuadCorners* source;
    const std::int32_t* soft;
    int alpha;
    const std::uint32_t* fill;
    std::uint32_t switches;
    std::uint16_t flags;
  };
  // Comparing rows shows how flags build up: 0x200 is in the full cases and not in the draft ones,
  // and asking for alpha adds 0x08.
  const Case cases[] = {
      {true, nullptr, nullptr, 0, nullptr, 0, 0x216},
      {true, nullptr, nullptr, 1, nullptr, 0, 0x21E},
      {false, nullptr, nullptr, 1, nullptr, 0, 0x1E},
      {true, &source, soft, 1, &fill, 3, 0x21E | 0x40 | 0x20 | 0x80 | 0x100},
      {false, nullptr, soft, 0, nullptr, 1, 0x16 | 0x40},
  };
  for (const Case& c : cases) {
    ProgramClear(program_);
    ASSERT_TRUE((c.full ? QuadMapEmit : QuadMapEmitDraft)(program_, 64, 48, c.source, c.soft, &corners, c.alpha,
                                                          c.fill, PLANES_ALL, c.switches));
    // Two words stand before the record, the first 108 and the second the op's kind. Copying them
    // out avoids relying on the buffer's alignment.
    std::uint32_t head[2];
    std::memcpy(head, program_->begin, 8);
    EXPECT_EQ(head[0], 108u);
    EXPECT_EQ(head[1], std::uint32_t(RENDER_OP_QUAD_MAP));
    QuadMapOp op;
    std::memcpy(&op, program_->begin + 8, sizeof op);
    EXPECT_EQ(op.kernel, c.full ? QUAD_KERNEL_FULL : QUAD_KERNEL_DRAFT);
    EXPECT_EQ(op.flags, c.flags);
    // Without a fill colour the planes are stored as 0 even though PLANES_ALL was passed.
    EXPECT_EQ(op.fill_planes, c.fill ? PLANES_ALL : 0u);
    EXPECT_EQ(op.fill_colour, c.fill ? fill : 0u);
    EXPECT_EQ(op.rect_x0, 0);
    // The rectangle ends at the last pixel, so a width of 64 is stored as 63.0.
    EXPECT_EQ(op.rect_x1, 63 * kOne);
    EXPECT_EQ(op.rect_y1, 47 * kOne);
    EXPECT_EQ(op.soft_x, c.soft ? 100 : 0);
    EXPECT_EQ(op.source.p[2].y, c.source ? 6 * kOne : 0);
    const std::int32_t shift = c.full ? kOne : 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(op.corners.p[i].x, corners.p[i].x + shift);
      EXPECT_EQ(op.corners.p[i].y, corners.p[i].y + shift);
    }
  }
}

TEST_F(QuadMapOpTest, MadeDestinationTakesItsSizeFromTheCorners) {
  QuadMapOp op{};
  op.kernel = QUAD_KERNEL_DRAFT;
  op.flags = QUAD_MAKES_DEST | QUAD_DEST_ALPHA;
  // Each fraction pushes the box outwards. x runs from just over -2 to just over 10, rounded to -2
  // and 11, giving 14 columns; y runs from 1 to just over 7, rounded to 1 and 8, giving 8 rows.
  op.corners = {{{-2 * kOne + 5, 3 * kOne}, {10 * kOne + 1, kOne}, {9 * kOne, 7 * kOne + 300}, {0, 6 * kOne}}};
  ASSERT_TRUE(EmitSupply(program_, Make(5, 5, PLANES_COLOUR, 8)));
  ASSERT_NE(ProgramAppendOp(program_, RenderOpKind{RENDER_OP_QUAD_MAP, QuadMapExecute}, &op, sizeof op), nullptr);
  Picture* out = ProgramRunUncached(program_, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width, 11 - (-2) + 1);
  EXPECT_EQ(out->height, 8 - 1 + 1);
  // The source has colour only, so this plane comes from the alpha flag.
  EXPECT_NE(out->planes[0], nullptr);
  ProgramReleasePicture(program_, out);
}

// A made destination is cleared only where the mapping leaves it, so whatever its memory held
// before must not show: the same op on memory left all 0 and all 255 by an earlier picture
// gives the same picture, over ops of every path (fill, work alpha, soft border, cells).
TEST_F(QuadMapOpTest, MadeDestinationDoesNotShowWhatItsMemoryHeld) {
  std::mt19937 rng(1123);
  const PlaneMask planes[] = {PLANES_COLOUR, PLANES_ALL, PLANE_ALPHA};
  int reused = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    QuadMapOp op{};
    op.kernel = 1 + rng() % 2;
    // The mask lets bits 1 to 9 vary, then two flags are forced: the op makes its destination and
    // takes the size from the rectangle, so the size is known to be dw x dh.
    op.flags = std::uint16_t((rng() & 0x3FE) | QUAD_MAKES_DEST | QUAD_SIZE_FROM_RECT);
    op.fill_planes = std::uint16_t(rng() & 15);
    op.fill_colour = rng();
    const int dw = 2 + int(rng() % 40), dh = 2 + int(rng() % 40);
    op.rect_x1 = (dw - 1) * kOne;
    op.rect_y1 = (dh - 1) * kOne;
    op.corners = RandomCorners(rng, dw, dh, true);
    const int sw = 1 + int(rng() % 30), sh = 1 + int(rng() % 30);
    op.source = RandomSourceQuad(rng, sw, sh);
    op.soft_x = RandomIn(rng, 0, kOne / 4);
    op.soft_y = RandomIn(rng, 0, kOne / 4);
    const PlaneMask src_planes = planes[rng() % 3];
    const std::uint32_t seed = rng();
    // The planes the op's destination will have. The earlier picture needs the same planes and
    // size, or its memory would be unlikely to be handed out again.
    PlaneMask made = (op.flags & QUAD_DEST_ALPHA) ? PLANE_ALPHA : 0;
    made |= src_planes;
    std::vector<std::uint8_t> outs[2];
    for (const std::uint8_t held : {0, 255}) {
      ProgramClear(program_);
      ASSERT_TRUE(EmitSupply(program_, Make(sw, sh, src_planes, seed)));
      // Made after the source picture, so the source cannot take the memory that is released here
      // for the destination.
      Picture* dirty = ProgramNewPicture(program_, dw, dh, made, 0);
      ASSERT_NE(dirty, nullptr);
      PictureFillPlanes(dirty, PLANES_ALL, held);
      // Noted before the release, and later compared as an address only.
      const std::uint8_t* dirty_plane = dirty->planes[PLANE_INDEX_ALPHA] ? dirty->planes[0] : dirty->planes[1];
      ProgramReleasePicture(program_, dirty);
      ASSERT_NE(ProgramAppendOp(program_, RenderOpKind{RENDER_OP_QUAD_MAP, QuadMapExecute}, &op, sizeof op), nullptr);
      Picture* out = ProgramRunUncached(program_, 0);
      ASSERT_NE(out, nullptr);
      if ((out->planes[PLANE_INDEX_ALPHA] ? out->planes[0] : out->planes[1]) == dirty_plane) ++reused;
      for (int i = 0; i < 4; ++i)
        if (out->planes[i]) outs[held ? 1 : 0].insert(outs[held ? 1 : 0].end(), out->planes[i], out->planes[i] + dw * dh);
      ProgramReleasePicture(program_, out);
    }
    ASSERT_EQ(outs[0], outs[1]);
  }
  // The pictures took the memory the earlier ones left (else the comparison shows nothing).
  // The sanitizer's allocator holds freed blocks back before handing them out again, so there
  // the memory is taken again too seldom to count; the comparison still runs.
#if !defined(ORV_ADDRESS_SANITIZER)
  EXPECT_GT(reused, 200);
#else
  static_cast<void>(reused);
#endif
}

// Op records of every shape, corners and fractions anywhere: the op either fails cleanly or
// leaves a picture; nothing is read or written outside a plane (sanitizer build).
TEST_F(QuadMapOpTest, SurvivesRandomRecords) {
  std::mt19937 rng(1122);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    ProgramClear(program_);
    const PlaneMask planes[] = {PLANES_COLOUR, PLANES_ALL, PLANE_ALPHA};
    QuadMapOp op{};
    op.kernel = 1 + rng() % 2;
    op.flags = std::uint16_t(rng() & 0x3FE);
    op.fill_planes = std::uint16_t(rng() & 15);
    op.fill_colour = rng();
    const int dw = 1 + int(rng() % 50), dh = 1 + int(rng() % 50);
    // Sizes a picture cannot have, but never one too big to allocate in a test.
    const std::int32_t beyond[] = {INT32_MAX, INT32_MIN, -5 * kOne, 32767 * kOne};
    op.rect_x1 = rng() % 8 ? (dw - 1) * kOne : beyond[rng() % 4];
    op.rect_y1 = rng() % 8 ? (dh - 1) * kOne : beyond[rng() % 4];
    // Here the corners decide how much is allocated, so they are kept to the bounded kinds;
    // otherwise points at the ends of the word would ask for a huge picture.
    const bool sized_by_corners = (op.flags & QUAD_MAKES_DEST) && !(op.flags & QUAD_SIZE_FROM_RECT);
    op.corners = RandomCorners(rng, dw, dh, sized_by_corners);
    const int sw = 1 + int(rng() % 30), sh = 1 + int(rng() % 30);
    op.source = RandomSourceQuad(rng, sw, sh);
    op.soft_x = rng() % 3 ? RandomIn(rng, -kOne, kOne) : std::int32_t(rng());
    op.soft_y = rng() % 3 ? RandomIn(rng, -kOne, kOne) : std::int32_t(rng());
    // An op that draws on a given destination takes two pictures, the source supplied first and
    // the destination after it. One that makes its own takes just the source, supplied by the
    // second call.
    if (!(op.flags & QUAD_MAKES_DEST)) {
      ASSERT_TRUE(EmitSupply(program_, Make(sw, sh, planes[rng() % 3], rng())));
    }
    ASSERT_TRUE(EmitSupply(program_, Make(op.flags & QUAD_MAKES_DEST ? sw : dw, op.flags & QUAD_MAKES_DEST ? sh : dh,
                                          planes[rng() % 3], rng())));
    ASSERT_NE(ProgramAppendOp(program_, RenderOpKind{RENDER_OP_QUAD_MAP, QuadMapExecute}, &op, sizeof op), nullptr);
    // No picture is an accepted outcome, since some records ask for sizes that cannot exist.
    if (Picture* out = ProgramRunUncached(program_, 0)) ProgramReleasePicture(program_, out);
    // The stack is empty when top equals the slot count, so a failed op must also leave no picture
    // behind on it.
    ASSERT_EQ(program_->top, kProgramStackSlots);
  }
}

}  // namespace
