#include "engine/core/kernels/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/contrast_table.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/picture_tile.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "engine/core/kernels/pixel_reference.h"
#include "engine/core/kernels/plane_ops.h"

namespace {

struct PoolDeleter {
  void operator()(Pool* p) const { PoolDelete(p); }
};
using PoolPtr = std::unique_ptr<Pool, PoolDeleter>;

PoolPtr NewPool(std::uint32_t puddle = 4096) { return PoolPtr(PoolCreate(nullptr, puddle, 0)); }

// Every byte of every puddle is free again.
bool PoolWhollyFree(Pool* pool) {
  for (ListNode* n = pool->puddles.head; n->next; n = n->next) {
    auto* p = reinterpret_cast<Puddle*>(n);
    if (p->free_bytes != static_cast<std::uint64_t>(p->data_end - p->data_start)) return false;
  }
  return true;
}

TEST(Picture, GuardedPlaneLayout) {
  auto pool = NewPool();
  // A 1 x 1 picture: a 9-byte block with the pixel in the middle.
  EXPECT_EQ(PictureGuardedPlaneBytes(1, 1), 9u);
  Picture* one = PictureNew(pool.get(), 1, 1, PLANE_RED | PLANES_CLEAR);
  ASSERT_NE(one, nullptr);
  one->planes[PLANE_INDEX_RED][0] = 7;
  const std::uint8_t* block = one->planes[PLANE_INDEX_RED] - 4;
  const std::uint8_t expected[9] = {0, 0, 0, 0, 7, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block, expected, 9), 0);
  PictureFree(pool.get(), one);

  // Larger: width + 3 guard bytes before the first pixel and width + 2 x height + 1 after the
  // last, all inside one cleared block, so a neighbourhood read of the rows above and below
  // stays inside it.
  Picture* p = PictureNew(pool.get(), 5, 3, PLANES_ALL | PLANES_CLEAR);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, PICTURE_PLANES);
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* plane = p->planes[i];
    std::memset(plane, 0xAB, 15);
    const std::uint8_t* b = plane - (5 + 3);
    for (int k = 0; k < 5 + 3; ++k) EXPECT_EQ(b[k], 0);
    for (int k = 0; k < 5 + 2 * 3 + 1; ++k) EXPECT_EQ(plane[15 + k], 0);
  }
  PictureFree(pool.get(), p);
  EXPECT_TRUE(PoolWhollyFree(pool.get()));
}

TEST(Picture, AllocationMasksAndFlags) {
  auto pool = NewPool();
  Picture* none = PictureNew(pool.get(), 8, 8, 0);
  ASSERT_NE(none, nullptr);
  for (auto* plane : none->planes) EXPECT_EQ(plane, nullptr);
  PictureFree(pool.get(), none);

  // Dirty the pool so that only a cleared plane reads as zero.
  Picture* dirty = PictureNew(pool.get(), 16, 16, PLANES_ALL);
  for (auto* plane : dirty->planes) std::memset(plane - 19, 0x5A, PictureGuardedPlaneBytes(16, 16));
  PictureFree(pool.get(), dirty);

  Picture* p = PictureNew(pool.get(), 16, 16, PLANES_ALL | PLANES_CLEAR_ALPHA);
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(p->planes[PLANE_INDEX_ALPHA][k], 0);
  int dirty_colour = 0;
  for (int i = 1; i < 4; ++i)
    for (int k = 0; k < 256; ++k) dirty_colour += p->planes[i][k] == 0x5A;
  EXPECT_GT(dirty_colour, 0) << "colour planes must not be cleared by the alpha flag";

  // Removing the alpha plane only; adding it back cleared.
  EXPECT_EQ(PictureSetPlanes(pool.get(), p, PLANE_ALPHA, 0), 1);
  EXPECT_EQ(p->planes[PLANE_INDEX_ALPHA], nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_NE(p->planes[i], nullptr);
  EXPECT_EQ(PictureSetPlanes(pool.get(), p, PLANE_ALPHA | PLANE_RED, PLANE_ALPHA | PLANE_RED | PLANES_CLEAR), 1);
  ASSERT_NE(p->planes[PLANE_INDEX_ALPHA], nullptr);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(p->planes[PLANE_INDEX_ALPHA][k], 0);
  PictureFree(pool.get(), p);

  Picture* grey = PictureNewGrey(pool.get(), 3, 2);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->kind, PICTURE_GREY);
  EXPECT_NE(grey->planes[0], nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(grey->planes[i], nullptr);
  PictureFreeGrey(pool.get(), grey);
  EXPECT_TRUE(PoolWhollyFree(pool.get()));
}

// Sizes from outside: the guarded block is computed in 64 bits and each side is limited to
// 32767 before anything is allocated.
TEST(Picture, SizeLimits) {
  struct Case {
    std::int32_t w, h;
    std::uint32_t bytes;
  };
  const Case cases[] = {
      {0, 0, 4},           {32767, 32767, 32769u * 32769u}, {32768, 1, 0}, {1, 32768, 0},
      {-1, 5, 0},          {5, -1, 0},                      {0x7FFFFFFF, 0x7FFFFFFF, 0},
      {65534, 65534, 0},  // 65536 x 65536 would wrap 32 bits to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(PictureGuardedPlaneBytes(c.w, c.h), c.bytes);
  }
  auto pool = NewPool();
  EXPECT_EQ(PictureNew(pool.get(), 32768, 2, PLANES_ALL), nullptr);
  EXPECT_EQ(PictureNew(pool.get(), 65534, 65534, PLANE_ALPHA), nullptr);
  EXPECT_EQ(PictureNew(pool.get(), -4, 2, 0), nullptr);
  EXPECT_EQ(PictureNewGrey(pool.get(), 2, 40000), nullptr);
  EXPECT_EQ(PictureNew(nullptr, 2, 2, PLANES_ALL), nullptr);
  EXPECT_TRUE(PoolWhollyFree(pool.get()));
}

// A Pool whose puddle supply runs dry after a number of puddles.
int g_puddles_left = 0;
Puddle* RationedPuddle(Pool* pool, std::uint32_t size) {
  if (g_puddles_left-- <= 0) return nullptr;
  return PuddleAlloc(pool, size);
}

TEST(Picture, FailedAllocationLeavesNothing) {
  for (int allowed = 0; allowed < 5; ++allowed) {
    SCOPED_TRACE("puddles allowed " + std::to_string(allowed));
    // Small puddles: the record shares one, each plane needs its own.
    auto pool = NewPool(128);
    pool->puddle_alloc = RationedPuddle;
    g_puddles_left = allowed;
    Picture* p = PictureNew(pool.get(), 20, 20, PLANES_ALL);
    if (allowed == 5) {
      ASSERT_NE(p, nullptr);
      PictureFree(pool.get(), p);
    } else {
      EXPECT_EQ(p, nullptr);
    }
    EXPECT_TRUE(PoolWhollyFree(pool.get()));

    g_puddles_left = allowed;
    Picture* q = PictureNewGrey(pool.get(), 20, 20);
    if (q) PictureFreeGrey(pool.get(), q);
    EXPECT_TRUE(PoolWhollyFree(pool.get()));
  }
  // Adding planes: the ones that fit are added, the answer says one failed.
  auto pool = NewPool(128);
  Picture* p = PictureNew(pool.get(), 20, 20, PLANE_RED);
  ASSERT_NE(p, nullptr);
  pool->puddle_alloc = RationedPuddle;
  g_puddles_left = 1;
  EXPECT_EQ(PictureSetPlanes(pool.get(), p, PLANES_ALL, PLANES_ALL), 0);
  int present = 0;
  for (auto* plane : p->planes) present += plane != nullptr;
  EXPECT_EQ(present, 2);
  PictureFree(pool.get(), p);
  EXPECT_TRUE(PoolWhollyFree(pool.get()));
}

TEST(PlaneOps, MatchPerByteRulesAtEveryTier) {
  std::mt19937 rng(122);
  for (int width = 1; width <= 67; ++width) {
    const int height = 1 + width % 4;
    for (int padded = 0; padded < 2; ++padded) {
      // Strides equal to the width take the one-block path; others go row by row.
      const int ds = width + padded * 3, ss = width + padded * 5;
      const std::size_t dbytes = std::size_t(ds) * (height - 1) + width, sbytes = std::size_t(ss) * (height - 1) + width;
      auto src = TightBuffer(sbytes);
      auto orig = TightBuffer(dbytes);
      for (std::size_t k = 0; k < sbytes; ++k) src[k] = static_cast<std::uint8_t>(rng());
      for (std::size_t k = 0; k < dbytes; ++k) orig[k] = static_cast<std::uint8_t>(rng());
      std::uint8_t table[256];
      for (auto& t : table) t = static_cast<std::uint8_t>(rng());
      ForEachLevel([&](int) {
        auto dst = TightBuffer(dbytes);
        for (int op = 0; op < 4; ++op) {
          std::memcpy(dst.get(), orig.get(), dbytes);
          switch (op) {
            case 0: PlaneCopy(dst.get(), ds, src.get(), ss, width, height); break;
            case 1: PlaneMin(dst.get(), ds, src.get(), ss, width, height); break;
            case 2: PlaneMax(dst.get(), ds, src.get(), ss, width, height); break;
            default: PlaneMap(dst.get(), ds, src.get(), ss, width, height, table); break;
          }
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < ds && std::size_t(y) * ds + x < dbytes; ++x) {
              const std::size_t k = std::size_t(y) * ds + x;
              const std::uint8_t d = orig[k];
              std::uint8_t want = d;
              if (x < width) {
                const std::uint8_t s = src[std::size_t(y) * ss + x];
                want = op == 0 ? s : op == 1 ? std::min(d, s) : op == 2 ? std::max(d, s) : table[s];
              }
              ASSERT_EQ(dst[k], want) << "op " << op << " width " << width << " at " << x << "," << y;
            }
        }
      });
    }
  }
  // Unsigned comparison: 200 is larger than 100.
  std::uint8_t a[20], b[20];
  std::memset(a, 200, 20);
  std::memset(b, 100, 20);
  PlaneMin(a, 20, b, 20, 20, 1);
  EXPECT_EQ(a[0], 100);
  EXPECT_EQ(a[19], 100);
  std::memset(a, 100, 20);
  std::memset(b, 200, 20);
  PlaneMax(a, 20, b, 20, 20, 1);
  EXPECT_EQ(a[17], 200);
}

TEST(PictureCopy, OrientedCopiesMatchReference) {
  std::mt19937 rng(1220);
  for (int trial = 0; trial < 300; ++trial) {
    const int sw = 1 + rng() % 70, sh = 1 + rng() % 6, dw = 1 + rng() % 70, dh = 1 + rng() % 6;
    const int w = 1 + rng() % std::min(sw, dw), h = 1 + rng() % std::min(sh, dh);
    const int sx = rng() % (sw - w + 1), sy = rng() % (sh - h + 1), dx = rng() % (dw - w + 1), dy = rng() % (dh - h + 1);
    const PlaneMask mask = rng() % 16;
    TightPicture src(sw, sh, PLANES_ALL), dst0(dw, dh, PLANE_ALPHA | PLANE_GREEN | PLANE_BLUE);
    src.Randomize(rng);
    dst0.Randomize(rng);
    for (int how = 0; how < 4; ++how) {
      const bool mirror = how & 1, flip = how & 2;
      TightPicture want(dst0);
      ref::CopyOriented(src.get(), sx, sy, want.get(), dx, dy, w, h, mask, mirror, flip);
      ForEachLevel([&](int) {
        TightPicture got(dst0);
        switch (how) {
          case 0: PictureCopyPlanes(src.get(), sx, sy, got.get(), dx, dy, w, h, mask); break;
          case 1: PictureCopyMirrored(src.get(), sx, sy, got.get(), dx, dy, w, h, mask); break;
          case 2: PictureCopyFlipped(src.get(), sx, sy, got.get(), dx, dy, w, h, mask); break;
          default: PictureCopyRotated180(src.get(), sx, sy, got.get(), dx, dy, w, h, mask); break;
        }
        ASSERT_EQ(FirstDifference(got.get(), want.get()), "") << "how " << how << " w " << w << " h " << h;
      });
    }
  }
}

// A mirrored or turned copy of a single column, and a flipped copy of a single row, still
// write the destination.
TEST(PictureCopy, SingleColumnAndRowAreCopied) {
  TightPicture src(1, 3, PLANE_RED), dst(1, 3, PLANE_RED);
  src.at(1, 0, 0) = 10;
  src.at(1, 0, 1) = 20;
  src.at(1, 0, 2) = 30;
  PictureCopyMirrored(src.get(), 0, 0, dst.get(), 0, 0, 1, 3, PLANES_ALL);
  EXPECT_EQ(dst.at(1, 0, 0), 10);
  EXPECT_EQ(dst.at(1, 0, 2), 30);
  dst.Fill(1, 0);
  PictureCopyRotated180(src.get(), 0, 0, dst.get(), 0, 0, 1, 3, PLANES_ALL);
  EXPECT_EQ(dst.at(1, 0, 0), 30);
  EXPECT_EQ(dst.at(1, 0, 2), 10);

  TightPicture row(3, 1, PLANE_RED), out(3, 1, PLANE_RED);
  row.at(1, 0, 0) = 1;
  row.at(1, 1, 0) = 2;
  row.at(1, 2, 0) = 3;
  PictureCopyFlipped(row.get(), 0, 0, out.get(), 0, 0, 3, 1, PLANES_ALL);
  EXPECT_EQ(out.at(1, 0, 0), 1);
  EXPECT_EQ(out.at(1, 2, 0), 3);
}

TEST(PictureTile, ModesAndToggles) {
  // A 2 x 2 tile with distinct pixels; mode 0, column toggle 1, row toggle 3 over 2 x 2 tiles:
  // plain and mirrored in the first row, turned and flipped in the second.
  TightPicture src(2, 2, PLANE_ALPHA), dst(4, 4, PLANE_ALPHA);
  src.at(0, 0, 0) = 1;
  src.at(0, 1, 0) = 2;
  src.at(0, 0, 1) = 3;
  src.at(0, 1, 1) = 4;
  PictureTile(src.get(), dst.get(), 2, 2, PLANES_ALL, 2, 2, 0, 1, 3);
  const std::uint8_t want[4][4] = {{1, 2, 2, 1}, {3, 4, 4, 3}, {4, 3, 3, 4}, {2, 1, 1, 2}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(0, x, y), want[y][x]) << x << "," << y;

  // Start mode 3 turns the first row's tile; row toggle 2 makes the next row's 3 ^ 2, mirrored.
  TightPicture d2(2, 4, PLANE_ALPHA);
  PictureTile(src.get(), d2.get(), 2, 2, PLANES_ALL, 1, 2, 3, 0, 2);
  const std::uint8_t want2[4][2] = {{4, 3}, {2, 1}, {2, 1}, {4, 3}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(d2.at(0, x, y), want2[y][x]) << x << "," << y;
}

TEST(ContrastTable, GivenRamps) {
  std::uint8_t ramp[256], dbl[256];
  ContrastSpec identity{32768, 0, ramp, dbl};
  ContrastTableBuild(&identity);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ramp[i], i);

  // Slope 2 around the middle.
  ContrastSpec steep{32768, 32768, ramp, dbl};
  ContrastTableBuild(&steep);
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(ramp[i], 0) << i;
  EXPECT_EQ(ramp[128], 128);
  for (int i = 192; i < 256; ++i) EXPECT_EQ(ramp[i], 255) << i;
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(dbl[i], 0) << i;
  for (int i = 128; i < 256; ++i) EXPECT_EQ(dbl[i], 255) << i;

  // Absent tables are not touched.
  ContrastSpec ramp_only{1000, 60000, ramp, nullptr};
  ContrastTableBuild(&ramp_only);
}

// For a sweep of levels and contrasts both tables rise monotonically.
TEST(ContrastTable, ShapesAcrossLevelsAndContrasts) {
  std::uint8_t ramp[256], dbl[256];
  for (int level = 0; level < 65536; level += 1031) {
    for (int contrast = 0; contrast < 65536; contrast += 4093) {
      ContrastSpec spec{static_cast<std::uint16_t>(level), static_cast<std::uint16_t>(contrast), ramp, dbl};
      ContrastTableBuild(&spec);
      for (int i = 1; i < 256; ++i) {
        ASSERT_GE(ramp[i], ramp[i - 1]) << level << " " << contrast << " " << i;
        ASSERT_GE(dbl[i], dbl[i - 1]) << level << " " << contrast << " " << i;
      }
    }
  }
  // The steepest setting is a step.
  ContrastSpec step{32768, 65535, ramp, nullptr};
  ContrastTableBuild(&step);
  int changes = 0;
  for (int i = 1; i < 256; ++i) changes += ramp[i] != ramp[i - 1];
  EXPECT_LE(changes, 2);
}

}  // namespace
