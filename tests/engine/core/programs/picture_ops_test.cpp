/*
 * Runs the picture ops through a real render program and compares the result with values worked
 * out here or built from the pixel kernels. A typical test clears the program, emits a supply op
 * that puts a filled picture on the stack, emits the op under test, then runs. Ops may write in
 * place or release their input, so expected values come from a heap copy taken before the run.
 * Tests hand the picture a run returns back to its program, and g_released shows whether the op
 * itself let go of its input. The last two tests cover an empty stack and the exact words that
 * emitters write.
 */
#include "engine/core/programs/picture_ops.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/picture_tile.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/core/kernels/scale.h"
#include "engine/core/programs/render_cache.h"
#include "engine/core/programs/render_test_ops.h"

namespace {

using namespace render_test;

// 1.0 in 16.16 fixed point: n * kOne is pixel position n in a FixedRect, and kOne / 4 is the
// fraction 0.25 in the margins of the tiles op.
constexpr std::int32_t kOne = 65536;

class PictureOpsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The second argument is the render cache. Without one the supplied pictures stay uncached,
    // which is what lets ops such as the edge fix change them in place.
    program_ = ProgramCreate(nullptr, nullptr);
    ASSERT_NE(program_, nullptr);
  }
  void TearDown() override { ProgramFree(program_); }

  // A counted picture of the program's Pool with random planes.
  Picture* Make(std::int32_t w, std::int32_t h, PlaneMask planes) {
    Picture* p = CountedPicture(program_, w, h, planes);
    // One run of w * h bytes per plane relies on rows that follow each other without padding.
    // Planes the mask left out are null and are skipped.
    for (int i = 0; i < 4; ++i)
      if (p->planes[i])
        for (std::int32_t k = 0; k < w * h; ++k) p->planes[i][k] = static_cast<std::uint8_t>(rng_());
    return p;
  }
  Picture* MakeGrey(std::int32_t w, std::int32_t h) {
    // A grey picture keeps its samples in planes[0], the slot that holds alpha in a colour
    // picture. It comes from the program and not from CountedPicture.
    Picture* p = ProgramNewGreyPicture(program_, w, h);
    for (std::int32_t k = 0; k < w * h; ++k) p->planes[0][k] = static_cast<std::uint8_t>(rng_());
    return p;
  }
  // A heap copy of a picture, to compare with after the op changed or freed it.
  TightPicture Copy(const Picture* p) {
    PlaneMask planes = 0;
    // Plane i has mask bit 1 << i, so the mask is rebuilt from the planes that exist: planes 1 to
    // 3 alone give binary 1110.
    for (int i = 0; i < 4; ++i)
      if (p->planes[i]) planes |= 1u << i;
    TightPicture t(p->width, p->height, planes);
    PictureCopyPlanes(p, 0, 0, t.get(), 0, 0, p->width, p->height, PLANES_ALL);
    return t;
  }
  // The caller owns the picture it gets and passes it to Release. A run that fails returns null.
  Picture* Run() { return ProgramRunUncached(program_, 0); }
  void Release(Picture* p) { ProgramReleasePicture(program_, p); }

  RenderProgram* program_ = nullptr;
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 rng_{1114};
};

TEST_F(PictureOpsTest, FillSetsEachSelectedPlaneToItsByte) {
  struct Case {
    const char* what;
    bool grey;
    std::uint32_t colour;
    PlaneMask planes;
    std::uint8_t want[4];
  };
  // Plane i takes byte i of the colour word, lowest byte first: 0x40302010 puts 0x20, 0x30 and
  // 0x40 in planes 1 to 3. The value 255 has only byte 0 set, so it is black on a picture without
  // alpha and 255 on a one-plane picture. Entries of want for absent planes are not compared.
  const Case cases[] = {
      {"colour picture, 255 over all planes: black", false, 255, PLANES_ALL, {0, 0, 0, 0}},
      {"one-plane picture: 255", true, 255, PLANES_ALL, {255, 0, 0, 0}},
      {"each plane its byte", false, 0x40302010, PLANES_ALL, {0, 0x20, 0x30, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramClear(program_);
    Picture* p = c.grey ? MakeGrey(9, 4) : Make(9, 4, PLANES_COLOUR);
    ASSERT_TRUE(EmitSupply(program_, p));
    ASSERT_TRUE(FillEmit(program_, &c.colour, c.planes));
    Picture* out = Run();
    ASSERT_EQ(out, p);
    for (int i = 0; i < 4; ++i) {
      if (!p->planes[i]) continue;
      for (int k = 0; k < 36; ++k) ASSERT_EQ(p->planes[i][k], c.want[i]) << "plane " << i;
    }
    Release(out);
  }
  // Planes outside the mask keep their values.
  ProgramClear(program_);
  Picture* p = Make(5, 5, PLANES_ALL);
  TightPicture before = Copy(p);
  const std::uint32_t colour = 0x01010101;
  ASSERT_TRUE(EmitSupply(program_, p));
  ASSERT_TRUE(FillEmit(program_, &colour, PLANE_GREEN));
  Picture* out = Run();
  EXPECT_EQ(0, std::memcmp(out->planes[1], before.plane(1), 25));
  // Green is plane 2, and index 24 is the last of its 25 pixels.
  EXPECT_EQ(out->planes[2][24], 1);
  Release(out);
}

TEST_F(PictureOpsTest, LuminanceMakesGreyAndPassesGreyThrough) {
  Picture* grey = MakeGrey(6, 6);
  ASSERT_TRUE(EmitSupply(program_, grey));
  ASSERT_TRUE(LuminanceEmit(program_));
  // The same pointer comes back: a grey input is neither copied nor replaced.
  EXPECT_EQ(Run(), grey);
  Release(grey);

  ProgramClear(program_);
  Picture* colour = Make(7, 3, PLANES_ALL);
  TightPicture before = Copy(colour);
  ASSERT_TRUE(EmitSupply(program_, colour));
  ASSERT_TRUE(LuminanceEmit(program_));
  Picture* out = Run();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->kind, PICTURE_GREY);
  EXPECT_EQ(g_released, 1) << "the colour picture is released";
  // The weights 2, 5 and 1 add up to 8, so the shift by 3 keeps 255, 255, 255 at 255. The result
  // is rounded down: 200, 100, 40 gives 940 >> 3 = 117.
  for (int k = 0; k < 21; ++k)
    ASSERT_EQ(out->planes[0][k], (2 * before.plane(1)[k] + 5 * before.plane(2)[k] + before.plane(3)[k]) >> 3);
  Release(out);
}

TEST_F(PictureOpsTest, EdgeFixCopiesTheRowsAndColumnsInside) {
  const std::int32_t margins[4] = {3, 3, 3, 3};
  Picture* p = Make(200, 150, PLANES_ALL);
  TightPicture before = Copy(p);
  ASSERT_TRUE(EmitSupply(program_, p));
  ASSERT_TRUE(EdgeFixEmit(program_, nullptr, PLANE_ALPHA | PLANE_RED, 0, margins));
  Picture* out = Run();
  ASSERT_EQ(out, p) << "an uncached picture is fixed in place";
  auto at = [&](int i, int x, int y) { return out->planes[i][y * 200 + x]; };
  for (int i : {0, 1}) {
    for (int y = 0; y < 150; ++y) {
      // Clamping states the whole rule: rows 0 to 2 repeat row 3 and rows 147 to 149 repeat row
      // 146. With columns clamped the same way, each corner block takes one pixel, such as (3, 3)
      // at the top left.
      const int row = std::clamp(y, 3, 146);
      for (int x = 0; x < 200; ++x) {
        const int col = std::clamp(x, 3, 196);
        ASSERT_EQ(at(i, x, y), before.at(i, col, row)) << "plane " << i << " at " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(0, std::memcmp(out->planes[2], before.plane(2), 30000)) << "unselected planes keep their values";
  Release(out);

  // Margins equal to or above the size are skipped; the off switch leaves the picture be.
  struct Case {
    std::int32_t margins[4];
    std::uint32_t off;
  };
  // On a 20 x 10 picture the first case has margins equal to the width and height, the second has
  // usable margins but the off word set, and the third has a negative margin. Each must leave
  // every pixel as it was.
  for (const Case& c : {Case{{20, 10, 20, 10}, 0}, Case{{3, 3, 3, 3}, 1}, Case{{0, 0, -5, 0}, 0}}) {
    ProgramClear(program_);
    Picture* q = Make(20, 10, PLANES_COLOUR);
    TightPicture kept = Copy(q);
    ASSERT_TRUE(EmitSupply(program_, q));
    ASSERT_TRUE(EdgeFixEmit(program_, nullptr, PLANES_ALL, c.off, c.margins));
    Picture* same = Run();
    EXPECT_EQ(FirstDifference(same, kept.get()), "");
    Release(same);
  }
}

TEST_F(PictureOpsTest, EdgeFixWorksOnACopyOfACachedPicture) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  const std::int32_t margins[4] = {2, 2, 2, 2};
  RenderProgram* inner = ProgramCreate(nullptr, cache);
  ASSERT_TRUE(EmitPush(inner, 120, 110));
  RenderProgram* layer = ProgramCreateLike(inner, nullptr);
  // The layer runs inner as a sub-program, so the edge fix receives the picture that inner keeps
  // in the cache.
  ASSERT_TRUE(SubProgramEmit(layer, inner));
  ASSERT_TRUE(EdgeFixEmit(layer, nullptr, PLANES_ALL, 0, margins));

  // Give the cached source picture a pattern the edge fix would change.
  Picture* shared = ProgramRunCached(inner, 0);
  ASSERT_NE(shared->cache_node, nullptr);
  // This must come after inner's run and before the layer's, so that the layer finds the pattern
  // in the cached picture. Neighbouring columns differ by 1 modulo 256, so a copied edge is
  // visible.
  for (int k = 0; k < 120 * 110; ++k) shared->planes[1][k] = static_cast<std::uint8_t>(k);
  TightPicture before = Copy(shared);

  Picture* fixed = ProgramRunCached(layer, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_NE(fixed, shared);
  EXPECT_EQ(FirstDifference(shared, before.get()), "") << "the shared picture is untouched";
  // Pixel (2, 2) is number 2 * 120 + 2 = 242, so the corner changes from 0 to 242 in the copy. The
  // next check takes a pixel far from the margins, which keeps its value.
  EXPECT_EQ(fixed->planes[1][0], before.at(1, 2, 2));
  EXPECT_EQ(fixed->planes[1][120 * 50 + 60], before.at(1, 60, 50));
  // The use that remains is the one this test got from its own cached run of inner.
  EXPECT_EQ(shared->cache_node->users, 1) << "the layer run gave its use back";
  Release(fixed);
  Release(shared);
  RenderCacheFree(cache);
}

TEST_F(PictureOpsTest, InvertCopiesOrWorksInPlace) {
  for (const std::uint32_t copy : {1u, 0u}) {
    SCOPED_TRACE(copy);
    ProgramClear(program_);
    Picture* p = Make(11, 7, PLANES_ALL);
    TightPicture before = Copy(p);
    ASSERT_TRUE(EmitSupply(program_, p));
    ASSERT_TRUE(InvertEmit(program_, PLANES_COLOUR, copy));
    Picture* out = Run();
    ASSERT_NE(out, nullptr);
    // With copy set, the op makes a new picture and releases its input; without it, the input
    // itself comes back. Alpha is outside the mask and stays as it was in both cases.
    EXPECT_EQ(out == p, copy == 0);
    EXPECT_EQ(g_released, copy ? 1 : 0);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 77; ++k)
        ASSERT_EQ(out->planes[i][k], i == 0 ? before.plane(0)[k] : 255 - before.plane(i)[k]) << "plane " << i;
    Release(out);
    // The copying round runs first and leaves a count behind, while the in-place round expects 0.
    g_released = 0;
  }
}

TEST_F(PictureOpsTest, TilesSizesAndPassThrough) {
  struct Case {
    const char* what;
    std::int32_t w, h;
    std::uint32_t across, down;
    std::int32_t want_w, want_h;
  };
  // A tile is the picture size divided by the count, rounded down, and at least 16 where the count
  // is above 1. So 100 / 3 gives 33 and a width of 99, while 20 / 4 gives 5, raised to 16, and a
  // width of 64.
  const Case cases[] = {
      {"3 across on 100: 33-pixel tiles", 100, 40, 3, 1, 99, 40},
      {"4 across on 20: at least 16 pixels", 20, 30, 4, 1, 64, 30},
      {"2 down on 10: at least 16 pixels", 50, 10, 1, 2, 50, 32},
      {"0 counts as 1, with a flip", 30, 20, 0, 0, 30, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramClear(program_);
    ASSERT_TRUE(EmitSupply(program_, Make(c.w, c.h, PLANES_COLOUR)));
    // Flip is 1 here because a single tile without a flip would pass straight through and the last
    // case would test nothing.
    ASSERT_TRUE(TilesEmit(program_, PLANES_ALL, nullptr, c.across, c.down, 1, 0, 0));
    Picture* out = Run();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, c.want_w);
    EXPECT_EQ(out->height, c.want_h);
    Release(out);
  }

  // One tile and no flip: the picture stays on the stack as it is, margins or not.
  ProgramClear(program_);
  Picture* p = Make(30, 20, PLANES_COLOUR);
  TightPicture before = Copy(p);
  const std::int32_t margins[4] = {kOne / 4, kOne / 4, kOne / 4, kOne / 4};
  ASSERT_TRUE(EmitSupply(program_, p));
  // The column and row toggles of 1 and 2 do not count as a flip, so they do not make the op do
  // any work either.
  ASSERT_TRUE(TilesEmit(program_, PLANES_ALL, margins, 1, 1, 0, 1, 2));
  EXPECT_EQ(Run(), p);
  EXPECT_EQ(FirstDifference(p, before.get()), "");
  Release(p);
}

// The tiles op's result built from the kernels: resample inside the margins, then tile.
TightPicture ExpectedTiles(const Picture* src, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, std::int32_t tw, std::int32_t th, std::int32_t tx, std::int32_t ty,
                           std::uint32_t flip, std::uint32_t ct, std::uint32_t rt, PlaneMask planes) {
  // The working picture is one pixel larger each way than a tile. The scale is set up over tw + 1
  // by th + 1, but the clip and the tiling use only tw by th.
  TightPicture work(tw + 1, th + 1, planes);
  const FixedRect sr{left * kOne, top * kOne, (src->width - right) * kOne, (src->height - bottom) * kOne};
  const FixedRect dr{0, 0, (tw + 1) * kOne, (th + 1) * kOne}, clip{0, 0, tw * kOne, th * kOne};
  // The blend writes the colour planes only, so alpha needs a pass of its own.
  if (planes == PLANES_ALL) {
    PictureScaleBlend(src, &sr, work.get(), &dr, &clip);
    PictureScaleAlpha(src, &sr, work.get(), &dr, &clip);
  } else {
    PictureScale(src, &sr, work.get(), &dr, &clip);
  }
  TightPicture out(tw * tx, th * ty, planes);
  PictureTile(work.get(), out.get(), tw, th, PLANES_ALL, tx, ty, flip, ct, rt);
  return out;
}

TEST_F(PictureOpsTest, TilesResampleInsideTheMarginsThenTile) {
  struct Case {
    const char* what;
    std::int32_t w, h;
    PlaneMask planes;
    std::int32_t margins[4];
    std::uint32_t across, down, flip, column_toggle, row_toggle;
    std::int32_t left, top, right, bottom;  // the margins in pixels the op takes
  };
  // Margins are fractions of the picture size and the pixel count is rounded down: kOne / 10 is
  // 6553, times 30 is 196590, just under 3.0, which gives 2. For the same reason a fifth of 30
  // gives 5, not 6.
  const Case cases[] = {
      {"one tile, flipped, margins cropped", 40, 30, PLANES_COLOUR, {kOne / 8, kOne / 10, 0, kOne / 5}, 1, 1, 2, 0, 0,
       5, 2, 0, 5},
      {"three-quarter margin limited to half", 40, 30, PLANES_COLOUR, {3 * kOne / 4, 0, 0, 0}, 1, 1, 1, 0, 0, 20, 0, 0,
       0},
      {"negative margins count as 0", 40, 30, PLANES_COLOUR, {-kOne, 0, 0, -5}, 2, 2, 0, 1, 2, 0, 0, 0, 0},
      {"colour and alpha: blended colour, resampled alpha", 64, 48, PLANES_ALL, {0, 0, 0, 0}, 3, 2, 3, 1, 1, 0, 0, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramClear(program_);
    Picture* p = Make(c.w, c.h, c.planes);
    TightPicture before = Copy(p);
    ASSERT_TRUE(EmitSupply(program_, p));
    ASSERT_TRUE(TilesEmit(program_, PLANES_ALL, c.margins, c.across, c.down, c.flip, c.column_toggle, c.row_toggle));
    Picture* out = Run();
    ASSERT_NE(out, nullptr);
    const std::int32_t tx = c.across ? c.across : 1, ty = c.down ? c.down : 1;
    // The op's own size rule again: 40 x 30 in 2 by 2 tiles gives 20 x 15, raised to 20 x 16. A
    // count of 1 keeps the full size, however small.
    std::int32_t tw = c.w / tx, th = c.h / ty;
    if (tx > 1) tw = std::max(tw, 16);
    if (ty > 1) th = std::max(th, 16);
    TightPicture want = ExpectedTiles(before.get(), c.left, c.top, c.right, c.bottom, tw, th, tx, ty, c.flip,
                                      c.column_toggle, c.row_toggle, c.planes);
    EXPECT_EQ(FirstDifference(out, want.get()), "");
    EXPECT_EQ(g_released, 1);
    Release(out);
    g_released = 0;
  }
}

TEST_F(PictureOpsTest, ScaleMakesTheTargetOrPassesThrough) {
  // Same size: nothing is scaled.
  Picture* p = Make(40, 30, PLANES_COLOUR);
  ASSERT_TRUE(EmitSupply(program_, p));
  ASSERT_TRUE(ScaleEmit(program_, 40, 30, 0));
  EXPECT_EQ(Run(), p);
  Release(p);

  struct Case {
    const char* what;
    bool draft;
    std::int32_t sw, sh, dw, dh;
    PlaneMask planes;
  };
  const Case cases[] = {
      {"full, colour", false, 40, 30, 73, 21, PLANES_COLOUR},
      {"full, colour and alpha", false, 50, 50, 20, 90, PLANES_ALL},
      {"draft 320 x 240 to 160 x 120", true, 320, 240, 160, 120, PLANES_COLOUR},
      {"draft, alpha", true, 33, 17, 66, 34, PLANE_ALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramClear(program_);
    Picture* src = Make(c.sw, c.sh, c.planes);
    TightPicture before = Copy(src);
    ASSERT_TRUE(EmitSupply(program_, src));
    ASSERT_TRUE(c.draft ? ScaleEmitDraft(program_, c.dw, c.dh) : ScaleEmit(program_, c.dw, c.dh, 0));
    Picture* out = Run();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, c.dw);
    ASSERT_EQ(out->height, c.dh);
    TightPicture want(c.dw, c.dh, c.planes);
    const FixedRect sr{0, 0, (c.sw - 1) * kOne, (c.sh - 1) * kOne};
    // Red stands for all three colour planes, since the cases have either all of them or none.
    // Colour and alpha go through separate kernels.
    const bool colour = c.planes & PLANE_RED, alpha = c.planes & PLANE_ALPHA;
    if (c.draft) {
      const FixedRect dr{0, 0, (c.dw - 1) * kOne, (c.dh - 1) * kOne};
      if (colour) PictureScaleDraft(before.get(), &sr, want.get(), &dr, &dr);
      if (alpha) PictureScaleAlphaDraft(before.get(), &sr, want.get(), &dr, &dr);
    } else {
      // The full kernel's rectangle starts at 1 and its clip ends at size - 2, while the draft
      // uses 0 to size - 1 for both. The destination corners must agree with the words checked in
      // EmittersWriteTheirRecords.
      const FixedRect dr{kOne, kOne, c.dw * kOne, c.dh * kOne};
      const FixedRect clip{0, 0, (c.dw - 2) * kOne, (c.dh - 2) * kOne};
      if (colour) PictureScale(before.get(), &sr, want.get(), &dr, &clip);
      if (alpha) PictureScaleAlpha(before.get(), &sr, want.get(), &dr, &clip);
    }
    EXPECT_EQ(FirstDifference(out, want.get()), "");
    Release(out);
  }
}

TEST_F(PictureOpsTest, ScaleIntoGivesAnOpaqueSourceAnAlphaThatFadesAtItsEdge) {
  struct Case {
    std::int32_t sw, sh;
  };
  for (const Case c : {Case{12, 9}, Case{1, 9}, Case{12, 1}}) {
    SCOPED_TRACE(std::to_string(c.sw) + " x " + std::to_string(c.sh));
    ProgramClear(program_);
    Picture* src = Make(c.sw, c.sh, PLANES_COLOUR);
    TightPicture before = Copy(src);
    Picture* dst = Make(24, 18, PLANES_ALL);
    TightPicture want = Copy(dst);
    ASSERT_TRUE(EmitSupply(program_, src));
    // Order matters: the source is supplied first and the destination last, on top of it. The
    // destination is then written in place and returned.
    ASSERT_TRUE(EmitSupply(program_, dst));
    ASSERT_TRUE(ScaleIntoEmit(program_));
    Picture* out = Run();
    ASSERT_EQ(out, dst);

    TightPicture with_alpha(c.sw, c.sh, PLANES_ALL);
    PictureCopyPlanes(before.get(), 0, 0, with_alpha.get(), 0, 0, c.sw, c.sh, PLANES_COLOUR);
    with_alpha.Fill(0, 255);
    // Only the outermost ring of the source turns transparent: 12 x 9 keeps 10 x 7 opaque pixels.
    // A source one pixel wide or high would be all ring, so it stays opaque throughout.
    if (c.sw > 1 && c.sh > 1)
      for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x)
          if (x == 0 || y == 0 || x == c.sw - 1 || y == c.sh - 1) with_alpha.at(0, x, y) = 0;
    const FixedRect sr{0, 0, (c.sw - 1) * kOne, (c.sh - 1) * kOne};
    // The right edge is exclusive, so column 23 keeps the destination's old bytes. That is why
    // want starts as a copy of dst and not as an empty picture.
    const FixedRect dr{0, 0, 23 * kOne, 17 * kOne};
    PictureScale(with_alpha.get(), &sr, want.get(), &dr, &dr);
    PictureScaleAlpha(with_alpha.get(), &sr, want.get(), &dr, &dr);
    EXPECT_EQ(FirstDifference(out, want.get()), "");
    Release(out);
  }
}

TEST_F(PictureOpsTest, OpsOnAnEmptyStackFail) {
  using Emitter = int (*)(RenderProgram*);
  const Emitter emitters[] = {
      [](RenderProgram* p) { return FillEmit(p, nullptr, PLANES_ALL); },
      [](RenderProgram* p) { return LuminanceEmit(p); },
      [](RenderProgram* p) { return EdgeFixEmit(p, nullptr, PLANES_ALL, 0, nullptr); },
      [](RenderProgram* p) { return InvertEmit(p, PLANES_ALL, 1); },
      [](RenderProgram* p) { return TilesEmit(p, PLANES_ALL, nullptr, 2, 2, 0, 0, 0); },
      [](RenderProgram* p) { return ScaleEmit(p, 10, 10, 1); },
      [](RenderProgram* p) { return ScaleIntoEmitDraft(p); },
  };
  for (const Emitter emit : emitters) {
    ProgramClear(program_);
    // Emitting succeeds because it only writes a record; the missing input shows up when the
    // program runs.
    ASSERT_TRUE(emit(program_));
    EXPECT_EQ(Run(), nullptr);
  }
}

TEST_F(PictureOpsTest, EmittersWriteTheirRecords) {
  // Clearing first puts the new record at the start of the program, where it is read back word by
  // word. A record opens with its size in bytes, these two words included, and its id: fill has
  // two words of its own, so its size is 16.
  auto record = [&](auto&& emit, std::uint32_t id, std::vector<std::uint32_t> words) {
    ProgramClear(program_);
    ASSERT_TRUE(emit());
    std::vector<std::uint32_t> got(words.size() + 2);
    std::memcpy(got.data(), program_->begin, got.size() * 4);
    words.insert(words.begin(), {std::uint32_t(8 + 4 * words.size()), id});
    EXPECT_EQ(got, words);
  };
  const std::uint32_t colour = 0x11223344, word = 77;
  const std::int32_t margins[4] = {1, 2, 3, 4};
  record([&] { return FillEmit(program_, &colour, 6); }, RENDER_OP_FILL, {0x11223344, 6});
  record([&] { return LuminanceEmit(program_); }, RENDER_OP_LUMINANCE, {0});
  // The stored order differs from the argument order: the word, the four margins, the off switch,
  // then the planes. The next call shows that a null word and null margins are stored as zeros.
  record([&] { return EdgeFixEmit(program_, &word, 15, 1, margins); }, RENDER_OP_EDGE_FIX, {77, 1, 2, 3, 4, 1, 15});
  record([&] { return EdgeFixEmit(program_, nullptr, 1, 0, nullptr); }, RENDER_OP_EDGE_FIX, {0, 0, 0, 0, 0, 0, 1});
  record([&] { return InvertEmit(program_, 14, 1); }, RENDER_OP_INVERT, {14, 1});
  // Counts and toggles are packed: 0x00020003 is 2 down in the high half and 3 across in the low
  // half, and the last word has the row toggle 2 above the ones of flip and column toggle.
  record([&] { return TilesEmit(program_, 15, margins, 3, 2, 1, 1, 2); }, RENDER_OP_TILES,
         {1, 2, 3, 4, 15, 3, 0x00020003, 0x00020101});
  record([&] { return ScaleEmit(program_, 300, 200, 1); }, RENDER_OP_SCALE,
         {SCALE_KERNEL_FULL, 30, 0, 0, 0, 0, 0x10000, 0x10000, 300u << 16, 200u << 16});
  // The draft stores its far corner as size - 1, so 160 x 120 becomes 159 and 119 in 16.16, where
  // the full scale stores 300 and 200 unchanged.
  record([&] { return ScaleEmitDraft(program_, 160, 120); }, RENDER_OP_SCALE,
         {SCALE_KERNEL_DRAFT, 4, 0, 0, 0, 0, 0, 0, 159u << 16, 119u << 16});
  // No size is known when this is emitted, so the rectangles are zero and the run takes them from
  // the two pictures on the stack.
  record([&] { return ScaleIntoEmit(program_); }, RENDER_OP_SCALE, {SCALE_KERNEL_FULL, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

}  // namespace
