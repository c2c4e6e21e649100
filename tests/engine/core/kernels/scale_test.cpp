#include "engine/core/kernels/scale.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/kernels/pixel_reference.h"

namespace {

constexpr std::int32_t kOne = 65536;

using ScaleFn = void (*)(const Picture*, const FixedRect*, Picture*, const FixedRect*, const FixedRect*);

struct Member {
  const char* name;
  ScaleFn fn;
  ref::ScaleKind kind;
  PlaneMask src_planes, dst_planes;
};

const Member kMembers[] = {
    {"Scale", PictureScale, ref::ScaleKind::kColour, PLANES_COLOUR, PLANES_COLOUR},
    {"ScaleAlpha", PictureScaleAlpha, ref::ScaleKind::kAlpha, PLANE_ALPHA, PLANE_ALPHA},
    {"ScaleKeyed", PictureScaleKeyed, ref::ScaleKind::kKeyed, PLANES_ALL, PLANES_ALL},
    {"ScaleBlend", PictureScaleBlend, ref::ScaleKind::kBlend, PLANES_ALL, PLANES_COLOUR},
    {"ScaleDraft", PictureScaleDraft, ref::ScaleKind::kDraftColour, PLANES_COLOUR, PLANES_COLOUR},
    {"ScaleAlphaDraft", PictureScaleAlphaDraft, ref::ScaleKind::kDraftAlpha, PLANE_ALPHA, PLANE_ALPHA},
};

std::int32_t RandomFixed(std::mt19937& rng, int lo, int hi) {
  return lo * kOne + static_cast<std::int32_t>(rng() % (std::uint32_t(hi - lo) * kOne + 1));
}

// Random rectangles (up, down, mirrored spans, partly outside the source, clips that skip
// columns and rows or reach past the destination) on tight planes, every member, every tier.
TEST(Scale, MembersMatchReference) {
  std::mt19937 rng(125);
  for (int trial = 0; trial < 500; ++trial) {
    const int sw = 1 + rng() % (trial % 7 == 0 ? 600 : 70), sh = 1 + rng() % 12;
    const int dw = 1 + rng() % (trial % 50 == 0 ? 2300 : trial % 5 == 0 ? 700 : 70), dh = 1 + rng() % 12;
    FixedRect sr{RandomFixed(rng, -1, sw / 2), RandomFixed(rng, -1, sh / 2), RandomFixed(rng, sw / 2, sw + 1),
                 RandomFixed(rng, sh / 2, sh + 1)};
    if (trial % 11 == 0) std::swap(sr.left, sr.right);
    const FixedRect dr{RandomFixed(rng, -2, dw / 2), RandomFixed(rng, -2, dh / 2), RandomFixed(rng, dw / 2, dw + 2),
                       RandomFixed(rng, dh / 2, dh + 2)};
    const FixedRect clip = trial % 3 == 0 ? FixedRect{0, 0, (dw - 1) * kOne, (dh - 1) * kOne}
                                          : FixedRect{RandomFixed(rng, -1, dw / 2), RandomFixed(rng, -1, dh / 2),
                                                      RandomFixed(rng, dw / 3, dw + 3), RandomFixed(rng, dh / 3, dh + 3)};
    for (const Member& m : kMembers) {
      SCOPED_TRACE(m.name);
      TightPicture src(sw, sh, m.src_planes), dst(dw, dh, m.dst_planes);
      src.Randomize(rng);
      if (m.src_planes & PLANE_ALPHA) FillMaskRuns(src.plane(0), src.Bytes(), rng);
      dst.Randomize(rng);
      TightPicture want(dst);
      ref::Scale(m.kind, src.get(), sr, want.get(), dr, clip);
      ForEachLevel([&](int) {
        TightPicture got(dst);
        m.fn(src.get(), &sr, got.get(), &dr, &clip);
        ASSERT_EQ(FirstDifference(got.get(), want.get()), "")
            << "trial " << trial << " src " << sw << "x" << sh << " dst " << dw << "x" << dh;
      });
    }
  }
}

// A source of 10 x (row) + column pixels along one row.
TightPicture Gradient(int w, int h, PlaneMask planes) {
  TightPicture p(w, h, planes);
  for (int i = 0; i < 4; ++i)
    if (p.plane(i))
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(i, x, y) = static_cast<std::uint8_t>((10 * y + x) & 0xFF);
  return p;
}

TEST(Scale, SetUpCases) {
  TightPicture src = Gradient(100, 10, PLANES_ALL);
  // Destination column i samples at (i + 1) x step; a clip that starts at column 3 skips
  // three columns and starts sampling four steps into the span.
  {
    TightPicture dst(100, 1, PLANES_ALL);
    dst.Fill(1, 0xEE);
    const FixedRect sr{0, 0, 9 * kOne, 0}, dr{0, 0, 9 * kOne, 1 * kOne}, clip{3 * kOne, 0, 50 * kOne, 1 * kOne};
    PictureScale(src.get(), &sr, dst.get(), &dr, &clip);
    EXPECT_EQ(dst.at(1, 2, 0), 0xEE);
    for (int x = 3; x < 9; ++x) EXPECT_EQ(dst.at(1, x, 0), x + 1) << x;
    EXPECT_EQ(dst.at(1, 9, 0), 0xEE);
  }
  // Left and right with the same integer part write nothing (the set-up divides by 1).
  for (const Member& m : kMembers) {
    TightPicture dst(20, 20, PLANES_ALL);
    dst.Fill(0, 0xEE);
    dst.Fill(1, 0xEE);
    TightPicture before(dst);
    const FixedRect sr{0, 0, 50 * kOne, 5 * kOne}, dr{2 * kOne + 100, 0, 2 * kOne + 60000, 10 * kOne},
        clip{0, 0, 19 * kOne, 19 * kOne};
    m.fn(src.get(), &sr, dst.get(), &dr, &clip);
    EXPECT_EQ(FirstDifference(dst.get(), before.get()), "") << m.name;
  }
  // A draft scale of 320 x 240 to 160 x 120 as the scale op sets it up.
  {
    TightPicture big = Gradient(320, 240, PLANES_COLOUR), small(160, 120, PLANES_COLOUR);
    const FixedRect sr{0, 0, 319 * kOne, 239 * kOne}, dr{0, 0, 159 * kOne, 119 * kOne};
    PictureScaleDraft(big.get(), &sr, small.get(), &dr, &dr);
    // Column i samples at (i + 1) x 319 / 159 and row j at (j + 1) x 239 / 119, in 16.16.
    const std::int64_t step_x = 319 * kOne / 159, step_y = 239 * kOne / 119;
    for (int y : {0, 7, 118})
      for (int x : {0, 1, 80, 158}) {
        const std::int64_t sx = (x + 1) * step_x >> 16, sy = (y + 1) * step_y >> 16;
        EXPECT_EQ(small.at(1, x, y), (10 * sy + sx) & 0xFF) << x << "," << y;
      }
  }
}

// Samples beyond the last source column or row take the edge: every destination pixel of
// the clip is written and no read leaves the source.
TEST(Scale, EdgeSamplesAreClamped) {
  TightPicture src = Gradient(100, 10, PLANES_ALL);
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    // 99 columns stepping 1.0: the last samples at column 99, whose right neighbour does
    // not exist.
    TightPicture dst(99, 1, PLANES_ALL);
    dst.Fill(0, 0xEE);
    dst.Fill(1, 0xEE);
    const FixedRect sr{0, 0, 99 * kOne, 0}, dr{0, 0, 99 * kOne, 1 * kOne}, clip{0, 0, 99 * kOne, 1 * kOne};
    m.fn(src.get(), &sr, dst.get(), &dr, &clip);
    const int plane = m.dst_planes & PLANE_RED ? 1 : 0;
    if (m.kind != ref::ScaleKind::kBlend) {
      EXPECT_EQ(dst.at(plane, 98, 0), 99);
    }
  }
  // Rows: a clip that skips three of nine rows still samples rows 4..9, and the last one's
  // lower neighbour is row 9 itself.
  TightPicture dst(1, 9, PLANES_ALL);
  dst.Fill(1, 0xEE);
  const FixedRect sr{0, 0, 0, 9 * kOne}, dr{0, 0, 1 * kOne, 9 * kOne}, clip{0, 3 * kOne, 1 * kOne, 20 * kOne};
  PictureScale(src.get(), &sr, dst.get(), &dr, &clip);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(dst.at(1, 0, y), 0xEE);
  for (int y = 3; y < 9; ++y) EXPECT_EQ(dst.at(1, 0, y), 10 * (y + 1)) << y;
}

TEST(Scale, KeyedAndBlendFollowTheSampledAlpha) {
  TightPicture src(4, 4, PLANES_ALL), dst(4, 4, PLANES_ALL);
  for (int i = 1; i < 4; ++i) src.Fill(i, 200);
  const std::uint8_t alpha[4] = {0, 0, 128, 255};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.at(0, x, y) = alpha[x];
  for (int i = 1; i < 4; ++i) dst.Fill(i, 100);
  dst.Fill(0, 77);
  // Identity mapping: destination column i samples source column i.
  const FixedRect sr{-kOne, -kOne, 3 * kOne, 3 * kOne}, dr{0, 0, 4 * kOne, 4 * kOne}, clip{0, 0, 4 * kOne, 4 * kOne};
  TightPicture keyed(dst), blend(dst);
  PictureScaleKeyed(src.get(), &sr, keyed.get(), &dr, &clip);
  PictureScaleBlend(src.get(), &sr, blend.get(), &dr, &clip);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(keyed.at(0, x, 2), alpha[x]);
    EXPECT_EQ(keyed.at(2, x, 2), alpha[x] ? 200 : 100) << x;
    EXPECT_EQ(blend.at(0, x, 2), 77);
    EXPECT_EQ(blend.at(2, x, 2), 100 + ((100 * alpha[x]) >> 8)) << x;
  }
}

}  // namespace
