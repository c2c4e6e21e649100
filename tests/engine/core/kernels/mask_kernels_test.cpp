#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/kernels/border_shade.h"
#include "engine/core/kernels/cross_fade.h"
#include "engine/core/kernels/edge_fix.h"
#include "engine/core/kernels/luminance.h"
#include "engine/core/kernels/mask_blend.h"
#include "engine/core/kernels/mask_mix.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/kernels/pixel_reference.h"
#include "engine/core/kernels/plane_fill.h"

namespace {

// A random rectangle of width w inside three pictures of random sizes; one time in four the
// pictures are exactly as wide as the rectangle, so that its rows lie back to back.
struct Layout {
  int w, h, sx, sy, mx, my, dx, dy, sw, sh, mw, mh, dw, dh;
};

Layout RandomLayout(std::mt19937& rng, int w) {
  Layout l{};
  const int pad = rng() % 4 == 0 ? 0 : 5;
  l.w = w;
  l.h = 1 + rng() % 4;
  l.sw = w + rng() % (pad + 1);
  l.sh = l.h + rng() % 2;
  l.mw = w + rng() % (pad + 1);
  l.mh = l.h + rng() % 2;
  l.dw = w + rng() % (pad + 1);
  l.dh = l.h + rng() % 2;
  l.sx = rng() % (l.sw - w + 1);
  l.sy = rng() % (l.sh - l.h + 1);
  l.mx = rng() % (l.mw - w + 1);
  l.my = rng() % (l.mh - l.h + 1);
  l.dx = rng() % (l.dw - w + 1);
  l.dy = rng() % (l.dh - l.h + 1);
  return l;
}

TightPicture RandomMask(std::mt19937& rng, int w, int h) {
  TightPicture m(w, h, PLANE_ALPHA);
  FillMaskRuns(m.plane(0), m.Bytes(), rng);
  return m;
}

// Widths 1..67 and longer rows, odd offsets, random plane selections and mask runs.
TEST(MaskBlend, OntoAndAlphaAwareMatchReference) {
  std::mt19937 rng(124);
  for (int trial = 0; trial < 400; ++trial) {
    const int w = trial < 134 ? 1 + trial / 2 : 1 + rng() % 200;
    const Layout l = RandomLayout(rng, w);
    const PlaneMask planes = rng() % 16;
    TightPicture src(l.sw, l.sh, rng() % 4 ? PLANES_ALL : PLANE_RED | PLANE_BLUE);
    TightPicture dst(l.dw, l.dh, rng() % 4 ? PLANES_ALL : PLANES_COLOUR);
    src.Randomize(rng);
    dst.Randomize(rng);
    // The destination alpha decides between formula and copy: give it zeros too.
    if (dst.plane(0)) FillMaskRuns(dst.plane(0), dst.Bytes(), rng);
    const TightPicture mask = RandomMask(rng, l.mw, l.mh);

    TightPicture want_onto(dst), want_masked(dst);
    ref::BlendOnto(src.get(), mask.get(), l.sx, l.sy, l.mx, l.my, want_onto.get(), l.dx, l.dy, l.w, l.h, planes);
    if ((planes & 1) && dst.plane(0))
      ref::BlendAlphaAware(src.get(), mask.get(), l.sx, l.sy, l.mx, l.my, want_masked.get(), l.dx, l.dy, l.w, l.h, planes);
    else
      ref::BlendOnto(src.get(), mask.get(), l.sx, l.sy, l.mx, l.my, want_masked.get(), l.dx, l.dy, l.w, l.h, planes);

    ForEachLevel([&](int) {
      TightPicture onto(dst), masked(dst);
      PictureBlendOnto(src.get(), mask.get(), l.sx, l.sy, l.mx, l.my, onto.get(), l.dx, l.dy, l.w, l.h, planes);
      ASSERT_EQ(FirstDifference(onto.get(), want_onto.get()), "") << "onto w " << w << " planes " << planes;
      PictureBlendMasked(src.get(), mask.get(), l.sx, l.sy, l.mx, l.my, masked.get(), l.dx, l.dy, l.w, l.h, planes);
      ASSERT_EQ(FirstDifference(masked.get(), want_masked.get()), "") << "masked w " << w << " flags " << planes;
    });
  }
}

// One row of 32-bit B, G, R, A pixels as colour planes, and colour planes back as such a row
// with every alpha byte 255.
TightPicture PlanarRow(const std::vector<std::uint8_t>& bgra) {
  const auto w = static_cast<std::int32_t>(bgra.size() / 4);
  TightPicture planes(w, 1, PLANES_COLOUR);
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) planes.at(PLANE_INDEX_BLUE - c, x, 0) = bgra[4 * x + c];
  return planes;
}

std::vector<std::uint8_t> OpaqueRow(const TightPicture& planes) {
  std::vector<std::uint8_t> bgra(4 * planes.Bytes());
  for (std::size_t x = 0; x < planes.Bytes(); ++x) {
    for (int c = 0; c < 3; ++c) bgra[4 * x + c] = planes.plane(PLANE_INDEX_BLUE - c)[x];
    bgra[4 * x + 3] = 255;
  }
  return bgra;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::uint8_t& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// Rows of 32-bit pixels against the planar blend of the same bytes, whole and pixel by pixel,
// and in place, with the mask through a random ramp (runs of 0, 254, 255 and others).
TEST(MaskBlend, BgraRowsMatchThePlanarBlend) {
  std::mt19937 rng(808);
  for (int trial = 0; trial < 300; ++trial) {
    const int w = trial < 134 ? 1 + trial / 2 : 1 + rng() % 300;
    const auto n = static_cast<std::size_t>(w);
    const std::vector<std::uint8_t> d = RandomBytes(rng, 4 * n), src = RandomBytes(rng, 4 * n);
    const std::vector<std::uint8_t> mask = RandomBytes(rng, n);
    std::uint8_t ramp[256];
    FillMaskRuns(ramp, sizeof ramp, rng);

    TightPicture planar = PlanarRow(d), ramped(w, 1, PLANE_ALPHA);
    for (int x = 0; x < w; ++x) ramped.at(0, x, 0) = ramp[mask[x]];
    ref::BlendOnto(PlanarRow(src).get(), ramped.get(), 0, 0, 0, 0, planar.get(), 0, 0, w, 1, PLANES_COLOUR);
    const std::vector<std::uint8_t> want = OpaqueRow(planar);

    ForEachLevel([&](int) {
      std::vector<std::uint8_t> row(4 * n), pixels(4 * n), in_place(d);
      BgraBlendOntoOpaqueRow(row.data(), d.data(), src.data(), mask.data(), ramp, w);
      ASSERT_EQ(row, want) << "w " << w;
      BgraBlendOntoOpaqueRow(in_place.data(), in_place.data(), src.data(), mask.data(), ramp, w);
      ASSERT_EQ(in_place, want) << "in place, w " << w;
      for (int x = 0; x < w; ++x)
        BgraBlendOntoOpaquePixel(pixels.data() + 4 * x, d.data() + 4 * x, src.data() + 4 * x, mask.data(), ramp, x, w);
      ASSERT_EQ(pixels, want) << "by pixel, w " << w;
    });
  }
}

TEST(MaskBlend, GivenRows) {
  ForEachLevel([](int) {
    // A mask of all 255 copies the source; all 128 over black under white gives 127.
    for (int w : {5, 40}) {
      TightPicture src(w, 2, PLANES_COLOUR), dst(w, 2, PLANES_COLOUR), mask(w, 2, PLANE_ALPHA);
      for (int i = 1; i < 4; ++i) src.Fill(i, 255);
      mask.Fill(0, 255);
      PictureBlendOnto(src.get(), mask.get(), 0, 0, 0, 0, dst.get(), 0, 0, w, 2, PLANES_COLOUR);
      EXPECT_EQ(FirstDifference(dst.get(), src.get()), "");
      for (int i = 1; i < 4; ++i) dst.Fill(i, 0);
      mask.Fill(0, 128);
      PictureBlendOnto(src.get(), mask.get(), 0, 0, 0, 0, dst.get(), 0, 0, w, 2, PLANES_COLOUR);
      for (int x = 0; x < w; ++x) EXPECT_EQ(dst.at(2, x, 1), 127);
    }
    // Mask 255, 255, 255, 100, 255: the first four are one mixed group and all take the
    // formula (254 for black under white), the fifth is copied.
    TightPicture src(5, 1, PLANES_COLOUR), dst(5, 1, PLANES_COLOUR), mask(5, 1, PLANE_ALPHA);
    for (int i = 1; i < 4; ++i) src.Fill(i, 255);
    const std::uint8_t m[5] = {255, 255, 255, 100, 255};
    std::memcpy(mask.plane(0), m, 5);
    PictureBlendOnto(src.get(), mask.get(), 0, 0, 0, 0, dst.get(), 0, 0, 5, 1, PLANES_COLOUR);
    const std::uint8_t want[5] = {254, 254, 254, 99, 255};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.at(1, x, 0), want[x]) << x;

    // Alpha-aware over a destination alpha of 0: the source colour wherever the mask is not
    // 0, and the alpha raised to the mask.
    TightPicture d2(4, 1, PLANES_ALL), s2(4, 1, PLANES_COLOUR), m2(4, 1, PLANE_ALPHA);
    for (int i = 1; i < 4; ++i) {
      s2.Fill(i, 200);
      d2.Fill(i, 10);
    }
    const std::uint8_t mm[4] = {0, 1, 128, 255};
    std::memcpy(m2.plane(0), mm, 4);
    PictureBlendMasked(s2.get(), m2.get(), 0, 0, 0, 0, d2.get(), 0, 0, 4, 1, PLANES_ALL);
    const std::uint8_t colour[4] = {10, 200, 200, 200};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(d2.at(3, x, 0), colour[x]) << x;
      EXPECT_EQ(d2.at(0, x, 0), mm[x]) << x;
    }
  });
}

TEST(MaskMix, ColourPicturesRampAlphaAndLut) {
  std::mt19937 rng(1240);
  const std::uint16_t levels[] = {32768, 0, 65535, 20000};
  const std::uint16_t contrasts[] = {0, 32768, 65535, 1234};
  for (int trial = 0; trial < 60; ++trial) {
    const Layout l = RandomLayout(rng, 1 + rng() % 40);
    const std::uint16_t level = levels[trial % 4], contrast = contrasts[(trial / 4) % 4];
    const std::uint32_t flags = rng() % 16, colour = static_cast<std::uint32_t>(rng());
    std::uint8_t table[256];
    for (auto& t : table) t = static_cast<std::uint8_t>(rng());
    TightPicture a(l.sw, l.sh, PLANES_ALL), b(l.sw, l.sh, PLANES_ALL), dst(l.dw, l.dh, PLANES_ALL);
    a.Randomize(rng);
    b.Randomize(rng);
    dst.Randomize(rng);
    const TightPicture mask = RandomMask(rng, l.mw, l.mh);

    for (const std::uint8_t* weights : {static_cast<const std::uint8_t*>(nullptr), static_cast<const std::uint8_t*>(table)}) {
      TightPicture want(dst), got(dst);
      ref::MixColour(a.get(), l.sx, l.sy, mask.get(), l.mx, l.my, want.get(), l.dx, l.dy, l.w, l.h, weights, level,
                     contrast, flags, colour);
      PictureMixColour(a.get(), l.sx, l.sy, mask.get(), l.mx, l.my, got.get(), l.dx, l.dy, l.w, l.h, weights, level,
                       contrast, flags, colour);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "colour trial " << trial;
    }
    {
      TightPicture want(dst), got(dst);
      ref::MixPictures(a.get(), l.sx, l.sy, mask.get(), l.mx, l.my, b.get(), l.sx, l.sy, want.get(), l.dx, l.dy, l.w, l.h,
                       table, level, contrast, flags);
      PictureMixPictures(a.get(), l.sx, l.sy, mask.get(), l.mx, l.my, b.get(), l.sx, l.sy, got.get(), l.dx, l.dy, l.w,
                         l.h, table, level, contrast, flags);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "pictures trial " << trial;
    }
    {
      TightPicture want(dst), got(dst);
      std::uint8_t ramp[256], dbl[256];
      ref::Ramps(level, contrast, ramp, dbl);
      for (int y = 0; y < l.h; ++y)
        for (int x = 0; x < l.w; ++x) {
          if (flags & 1) want.at(0, l.dx + x, l.dy + y) = ramp[mask.at(0, l.mx + x, l.my + y)];
          for (int i = 1; i < 4; ++i)
            if ((flags >> i) & 1) want.at(i, l.dx + x, l.dy + y) = a.at(i, l.sx + x, l.sy + y);
        }
      PictureCopyRampAlpha(a.get(), l.sx, l.sy, mask.get(), l.mx, l.my, got.get(), l.dx, l.dy, l.w, l.h, level,
                           contrast, flags);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "ramp alpha trial " << trial;
    }
    {
      std::uint8_t t[4][256];
      for (auto& row : t)
        for (auto& v : row) v = static_cast<std::uint8_t>(rng());
      TightPicture want(dst), got(dst);
      // Tables come in the order red, green, blue, alpha.
      const int plane_of_table[4] = {1, 2, 3, 0};
      for (int k = 0; k < 4; ++k) {
        const int i = plane_of_table[k];
        if (!((flags >> i) & 1)) continue;
        for (int y = 0; y < l.h; ++y)
          for (int x = 0; x < l.w; ++x) want.at(i, l.dx + x, l.dy + y) = t[k][a.at(i, l.sx + x, l.sy + y)];
      }
      PictureMapLut(a.get(), l.sx, l.sy, got.get(), l.dx, l.dy, l.w, l.h, flags, t[0], t[1], t[2], t[3]);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "lut trial " << trial;
    }
  }
}

// Level 32768, contrast 0, no table, flags 14: the colour where the mask is 0, the source
// where it is 254 or more, colour + ((source - colour) x mask) >> 8 in between; in place.
TEST(MaskMix, GivenColourMix) {
  TightPicture pic(6, 1, PLANES_COLOUR), mask(6, 1, PLANE_ALPHA);
  const std::uint8_t m[6] = {0, 1, 100, 253, 254, 255};
  std::memcpy(mask.plane(0), m, 6);
  for (int i = 1; i < 4; ++i) pic.Fill(i, 200);
  PictureMixColour(pic.get(), 0, 0, mask.get(), 0, 0, pic.get(), 0, 0, 6, 1, nullptr, 32768, 0, 14, 0x00FF0A00);
  auto want = [&](int c, int x) { return m[x] == 0 ? c : m[x] >= 254 ? 200 : c + (((200 - c) * m[x]) >> 8); };
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(pic.at(1, x, 0), want(0x0A, x)) << x;
    EXPECT_EQ(pic.at(2, x, 0), want(0xFF, x)) << x;
    EXPECT_EQ(pic.at(3, x, 0), want(0x00, x)) << x;
  }
  EXPECT_EQ(pic.at(2, 2, 0), 233);  // 255 + ((-55 x 100) >> 8): the shift rounds down
}

TEST(CrossFade, MatchesReference) {
  std::mt19937 rng(1241);
  for (int trial = 0; trial < 300; ++trial) {
    const int w = trial < 134 ? 1 + trial / 2 : 1 + rng() % 300;
    const Layout l = RandomLayout(rng, w);
    const std::uint16_t weight = trial % 5 == 0 ? 0 : trial % 5 == 1 ? 65535 : static_cast<std::uint16_t>(rng());
    const PlaneMask planes = rng() % 16;
    TightPicture a(l.sw, l.sh, PLANES_ALL), b(l.mw, l.mh, PLANES_ALL), dst(l.dw, l.dh, rng() % 3 ? PLANES_ALL : PLANES_COLOUR);
    a.Randomize(rng);
    b.Randomize(rng);
    dst.Randomize(rng);
    TightPicture want(dst);
    ref::CrossFade(a.get(), l.sx, l.sy, b.get(), l.mx, l.my, want.get(), l.dx, l.dy, l.w, l.h, weight, planes);
    ForEachLevel([&](int) {
      TightPicture got(dst);
      PictureCrossFade(a.get(), l.sx, l.sy, b.get(), l.mx, l.my, got.get(), l.dx, l.dy, l.w, l.h, weight, planes);
      ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "w " << w << " weight " << weight;
    });
  }
}

// Rows of 32-bit pixels against the planar fade of the same bytes, whole and pixel by pixel.
TEST(CrossFade, BgraRowsMatchThePlanarFade) {
  std::mt19937 rng(1242);
  for (int trial = 0; trial < 300; ++trial) {
    const int w = trial < 134 ? 1 + trial / 2 : 1 + rng() % 300;
    const auto n = static_cast<std::size_t>(w);
    const std::uint16_t weight = trial % 7 == 0 ? 1 : static_cast<std::uint16_t>(rng());
    const std::vector<std::uint8_t> a = RandomBytes(rng, 4 * n), b = RandomBytes(rng, 4 * n);
    TightPicture planar(w, 1, PLANES_COLOUR);
    ref::CrossFade(PlanarRow(a).get(), 0, 0, PlanarRow(b).get(), 0, 0, planar.get(), 0, 0, w, 1, weight, PLANES_ALL);
    const std::vector<std::uint8_t> want = OpaqueRow(planar);
    ForEachLevel([&](int) {
      std::vector<std::uint8_t> row(4 * n), pixels(4 * n);
      BgraCrossFadeOpaqueRow(row.data(), a.data(), b.data(), w, weight);
      ASSERT_EQ(row, want) << "w " << w << " weight " << weight;
      for (int x = 0; x < w; ++x)
        BgraCrossFadeOpaquePixel(pixels.data() + 4 * x, a.data() + 4 * x, b.data() + 4 * x, x, w, weight);
      ASSERT_EQ(pixels, want) << "by pixel, w " << w << " weight " << weight;
    });
  }
}

TEST(CrossFade, GivenRows) {
  ForEachLevel([](int) {
    // Weight 0 over a row of 6: the groups give (255 x 255 + 128) >> 8 = 254, the rest 255.
    TightPicture a(6, 1, PLANE_RED), b(6, 1, PLANE_RED), d(6, 1, PLANE_RED);
    a.Fill(1, 255);
    PictureCrossFade(a.get(), 0, 0, b.get(), 0, 0, d.get(), 0, 0, 6, 1, 0, PLANES_ALL);
    const std::uint8_t want[6] = {254, 254, 254, 254, 255, 255};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(1, x, 0), want[x]) << x;
    // Weight 65535 gives b up to rounding.
    b.Fill(1, 100);
    PictureCrossFade(a.get(), 0, 0, b.get(), 0, 0, d.get(), 0, 0, 6, 1, 65535, PLANES_ALL);
    for (int x = 0; x < 6; ++x) EXPECT_NEAR(d.at(1, x, 0), 100, 1) << x;
  });
}

TEST(PlaneKernels, FillInvertLuminance) {
  TightPicture pic(5, 3, PLANES_COLOUR);
  PictureFillPlanes(pic.get(), PLANES_ALL, 255);  // the absent alpha plane is skipped
  for (int i = 1; i < 4; ++i) EXPECT_EQ(pic.at(i, 4, 2), 255);
  PictureFillRect(pic.get(), PLANES_ALL, 0x30201000, 1, 1, 3, 1);
  EXPECT_EQ(pic.at(1, 1, 1), 0x10);
  EXPECT_EQ(pic.at(2, 3, 1), 0x20);
  EXPECT_EQ(pic.at(3, 2, 1), 0x30);
  EXPECT_EQ(pic.at(3, 4, 1), 255);
  EXPECT_EQ(pic.at(3, 2, 0), 255);

  PictureInvertPlanes(pic.get(), 1, 1, pic.get(), 1, 1, 3, 1, PLANE_RED | PLANE_BLUE);
  EXPECT_EQ(pic.at(1, 2, 1), 255 - 0x10);
  EXPECT_EQ(pic.at(2, 2, 1), 0x20);
  EXPECT_EQ(pic.at(3, 2, 1), 255 - 0x30);

  // Luminance: white gives 255, pure red 63; random pixels follow (2 R + 5 G + B) >> 3.
  TightPicture colour(4, 1, PLANES_COLOUR), grey(4, 1, PLANE_ALPHA);
  for (int i = 1; i < 4; ++i) colour.at(i, 0, 0) = 255;
  colour.at(1, 1, 0) = 255;
  colour.at(1, 2, 0) = 10;
  colour.at(2, 2, 0) = 20;
  colour.at(3, 2, 0) = 30;
  PictureLuminance(colour.get(), 0, 0, grey.get(), 0, 0, 4, 1);
  EXPECT_EQ(grey.at(0, 0, 0), 255);
  EXPECT_EQ(grey.at(0, 1, 0), 63);
  EXPECT_EQ(grey.at(0, 2, 0), (20 + 100 + 30) >> 3);
  EXPECT_EQ(grey.at(0, 3, 0), 0);
}

TEST(PlaneKernels, BorderShadeBands) {
  struct Case {
    int left, top, right, bottom;
  };
  const Case cases[] = {{1, 1, 1, 1}, {0, 2, 0, 0}, {3, 0, 0, 1}, {0, 0, 0, 0}, {9, 1, 0, 0}, {0, 0, 2, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.top) + " " + std::to_string(c.right) + " " +
                 std::to_string(c.bottom));
    // Rectangle (2, 1) size 5 x 4 inside a 9 x 6 picture; bands wider than the rectangle stop at it.
    TightPicture pic(9, 6, PLANES_ALL);
    pic.Fill(0, 1);
    pic.Fill(2, 1);
    PictureBorderShade(pic.get(), 2, 1, c.left, c.top, c.right, c.bottom, 0x00090007, 5, 4, PLANE_ALPHA | PLANE_GREEN);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) {
        const int rx = x - 2, ry = y - 1;
        const bool inside = rx >= 0 && rx < 5 && ry >= 0 && ry < 4;
        const bool band = inside && (ry < c.top || ry >= 4 - c.bottom || rx < c.left || rx >= 5 - c.right);
        EXPECT_EQ(pic.at(0, x, y), band ? 7 : 1) << x << "," << y;
        EXPECT_EQ(pic.at(2, x, y), band ? 9 : 1) << x << "," << y;
        EXPECT_EQ(pic.at(1, x, y), 0);
      }
  }
}

TEST(PlaneKernels, EdgeFix) {
  // Counts (2, 0, 0, 0) on 10, 20, 30, 40 give 30, 30, 30, 40.
  TightPicture row(4, 1, PLANE_ALPHA);
  const std::uint8_t v[4] = {10, 20, 30, 40};
  std::memcpy(row.plane(0), v, 4);
  EdgeFixPicture(row.get(), PLANES_ALL, 2, 0, 0, 0, nullptr);
  const std::uint8_t want[4] = {30, 30, 30, 40};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(row.at(0, x, 0), want[x]);

  // All four sides on a picture of distinct pixels: rows first (whole rows), then columns,
  // so corners take the fixed rows' values; counts that leave nothing to copy are skipped.
  const int w = 7, h = 6;
  TightPicture pic(w, h, PLANE_RED | PLANE_BLUE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.at(1, x, y) = pic.at(3, x, y) = static_cast<std::uint8_t>(10 * y + x);
  TightPicture blue_before(pic);
  EdgeFixPicture(pic.get(), PLANE_RED, 1, 2, 2, 1, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sy = std::clamp(y, 2, h - 2), sx = std::clamp(x, 1, w - 3);
      EXPECT_EQ(pic.at(1, x, y), 10 * sy + sx) << x << "," << y;
    }
  EXPECT_EQ(FirstDifference(pic.get(), pic.get()), "");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(pic.at(3, x, y), blue_before.at(3, x, y));

  // With a clip the working area shrinks; columns are still fixed in every row.
  TightPicture clipped(w, h, PLANE_ALPHA);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) clipped.at(0, x, y) = static_cast<std::uint8_t>(10 * y + x);
  const PixelRect clip{2, 1, 40, 3};
  EdgeFixPicture(clipped.get(), PLANES_ALL, 1, 1, 1, 1, &clip);
  EXPECT_EQ(clipped.at(0, 0, 1), 20);   // row 1 took row 2; column 2 took column 3 after it
  EXPECT_EQ(clipped.at(0, 2, 1), 23);
  EXPECT_EQ(clipped.at(0, 4, 3), 24);   // row 3 took row 2
  EXPECT_EQ(clipped.at(0, 6, 0), 5);    // right edge: the clip ends at the picture's last column
  EXPECT_EQ(clipped.at(0, 2, 5), 53);   // rows outside the clip: only the columns change
  EXPECT_EQ(clipped.at(0, 1, 5), 51);

  // Counts at or beyond the size are skipped.
  TightPicture small(3, 2, PLANE_ALPHA);
  for (int k = 0; k < 6; ++k) small.plane(0)[k] = static_cast<std::uint8_t>(k);
  EdgeFixPicture(small.get(), PLANES_ALL, 3, 2, 4, 3, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(small.plane(0)[k], k);
}

}  // namespace
