/*
 * Exercises render programs, which are byte buffers of ops that run in order over a small stack of
 * pictures. Tests append ops with the emit functions, run the program, and give the resulting
 * picture back through ProgramReleasePicture, while counters in the test ops show how many ran and
 * how many pictures were released. When a program is bound to a cache, its op bytes serve as the
 * key, so the tests also check the exact bytes written. Failure cases require that no picture is
 * left on the stack and that each is released once.
 */
#include "engine/core/programs/render_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/programs/picture_ops.h"
#include "engine/core/programs/quad_map.h"
#include "engine/core/programs/render_cache.h"
#include "engine/core/programs/render_test_ops.h"

namespace {

using namespace render_test;

using ProgramTest = RenderTest;

// Reads a 32-bit word in machine order by copying, so the address need not be aligned.
std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TEST_F(ProgramTest, BufferStartsAtItsSizesAndGrowsKeepingTheOps) {
  struct Case {
    std::uint32_t first;
    std::uint32_t capacity;
  };
  // The first append allocates the larger of 272 and the argument size plus 16: 300 gives 316, and
  // 256 lands on 272 exactly. The length counts the arguments and the 8-byte op head, but not the
  // end word behind them.
  for (const Case c : {Case{20, 272}, Case{300, 316}, Case{0, 272}, Case{256, 272}}) {
    SCOPED_TRACE(c.first);
    RenderProgram* program = ProgramCreate(nullptr, nullptr);
    ASSERT_NE(program, nullptr);
    std::vector<std::uint8_t> args(c.first, 0x5A);
    ASSERT_NE(ProgramAppendOp(program, kNothing, args.data(), c.first), nullptr);
    EXPECT_EQ(program->capacity, c.capacity);
    EXPECT_EQ(program->length, c.first + 8);
    ProgramFree(program);
  }

  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  std::vector<std::uint8_t> before;
  for (std::uint32_t i = 0; i < 40; ++i) {
    std::vector<std::uint8_t> args(4 * (i % 7), static_cast<std::uint8_t>(i));
    const std::uint32_t length = program->length, capacity = program->capacity;
    const std::uint32_t n = static_cast<std::uint32_t>(args.size());
    std::uint8_t* at = ProgramAppendOp(program, kNothing, args.data(), n);
    ASSERT_NE(at, nullptr);
    if (capacity != 0) {
      // The buffer grows when the new op plus 16 bytes no longer fits, and then gets 272 bytes
      // beyond the length and arguments. It first happens at i = 13: 248 + 24 + 16 = 288 exceeds
      // 272, so the capacity becomes 248 + 24 + 272 = 544.
      const std::uint32_t want = length + n + 16 > capacity ? length + n + 272 : capacity;
      EXPECT_EQ(program->capacity, want);
    }
    // The returned address is that of the copied arguments, just past the length and id words. It
    // holds until an append that moves the buffer.
    EXPECT_EQ(at, program->begin + length + 8);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), program->begin)) << "op " << i;
    // A zero word follows the last op after every append. It marks the end for a run and is
    // overwritten by the next op's head.
    EXPECT_EQ(Word(program->begin + program->length), 0u);
    before.assign(program->begin, program->begin + program->length);
  }
  ProgramClear(program);
  EXPECT_EQ(program->length, 0u);
  EXPECT_EQ(Word(program->begin), 0u);
  EXPECT_EQ(ProgramRunCached(program, 0), nullptr);
  ProgramFree(program);
}

TEST_F(ProgramTest, AppendRefusesIdsThatAreInvalidOrTaken) {
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  // Appending once ties the id to its execute function. Clearing the program removes the op but
  // not that tie, so the same id with another function is refused below.
  ASSERT_NE(ProgramAppendOp(program, kNothing, nullptr, 0), nullptr);
  ProgramClear(program);
  EXPECT_EQ(ProgramAppendOp(program, RenderOpKind{0, NothingExecute}, nullptr, 0), nullptr);
  // The limit itself is already out of range, so valid ids lie below it.
  EXPECT_EQ(ProgramAppendOp(program, RenderOpKind{RENDER_OP_LIMIT, NothingExecute}, nullptr, 0), nullptr);
  EXPECT_EQ(ProgramAppendOp(program, RenderOpKind{kNothing.id, FailExecute}, nullptr, 0), nullptr);
  EXPECT_EQ(ProgramAppendOp(program, RenderOpKind{RENDER_OP_FIRST_EXTRA + 9, nullptr}, nullptr, 0), nullptr);
  // None of the refused appends may leave a partly written op behind.
  EXPECT_EQ(program->length, 0u);
  ProgramFree(program);
}

TEST_F(ProgramTest, RunLeavesTheResultAndReleasesOnFailure) {
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  EXPECT_EQ(ProgramRunUncached(program, 0), nullptr) << "a program without ops";

  ASSERT_TRUE(EmitPush(program, 4, 3));
  Picture* p = ProgramRunUncached(program, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 4);
  EXPECT_EQ(p->height, 3);
  EXPECT_EQ(p->owner, program->pool);
  ProgramReleasePicture(program, p);
  EXPECT_EQ(g_released, 1);

  // The second of three ops fails: the first one's picture is released, the third never runs.
  ProgramClear(program);
  g_executed = g_released = 0;
  ASSERT_TRUE(EmitPush(program, 4, 3));
  ASSERT_NE(ProgramAppendOp(program, kFail, nullptr, 0), nullptr);
  ASSERT_TRUE(EmitPush(program, 4, 3));
  EXPECT_EQ(ProgramRunCached(program, 0), nullptr);
  // The push and the failing op count as executed, and the third op would have made it 3.
  EXPECT_EQ(g_executed, 2);
  EXPECT_EQ(g_released, 1);
  // The stack fills downwards, so top equals the slot count when it is empty. A run has to restore
  // that whether it succeeds or fails, or the next run would start with fewer slots.
  EXPECT_EQ(program->top, kProgramStackSlots);

  // Ops that succeed but leave nothing make no result; ops that leave two give the top one
  // and release the other.
  ProgramClear(program);
  g_released = 0;
  ASSERT_NE(ProgramAppendOp(program, kNothing, nullptr, 0), nullptr);
  EXPECT_EQ(ProgramRunUncached(program, 0), nullptr);
  ProgramClear(program);
  ASSERT_TRUE(EmitPush(program, 1, 1));
  ASSERT_TRUE(EmitPush(program, 2, 2));
  p = ProgramRunUncached(program, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(g_released, 1);
  ProgramReleasePicture(program, p);
  EXPECT_EQ(program->top, kProgramStackSlots);
  ProgramFree(program);
}

TEST_F(ProgramTest, StackRefusesANinthPictureAndPopsCheckBoth) {
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  // One push more than there are slots. The last picture has been made but has nowhere to go, so
  // the run must release it along with those already stacked.
  for (int i = 0; i < kProgramStackSlots + 1; ++i) ASSERT_TRUE(EmitPush(program, 2, 2));
  EXPECT_EQ(ProgramRunUncached(program, 0), nullptr);
  EXPECT_EQ(g_released, kProgramStackSlots + 1) << "the refused picture and the eight on the stack";
  EXPECT_EQ(program->top, kProgramStackSlots);

  // Ops that pop a destination and then a source, on a stack holding one picture.
  using Emitter = void (*)(RenderProgram*);
  // Each of these ops takes two pictures. With one on the stack the first pop succeeds and the
  // second does not, so the op itself has to release what it already took.
  const Emitter emitters[] = {
      [](RenderProgram* p) { ASSERT_TRUE(ScaleIntoEmit(p)); },
      [](RenderProgram* p) { ASSERT_TRUE(ScaleIntoEmitDraft(p)); },
      [](RenderProgram* p) {
        QuadMapOp op{};
        op.kernel = QUAD_KERNEL_FULL;
        ASSERT_NE(ProgramAppendOp(p, RenderOpKind{RENDER_OP_QUAD_MAP, QuadMapExecute}, &op, sizeof op), nullptr);
      },
  };
  for (const Emitter emit : emitters) {
    ProgramClear(program);
    g_released = 0;
    ASSERT_TRUE(EmitPush(program, 3, 3));
    emit(program);
    EXPECT_EQ(ProgramRunUncached(program, 0), nullptr);
    // Exactly one: 0 would mean the popped picture was lost, 2 that it was released twice.
    EXPECT_EQ(g_released, 1);
  }
  ProgramFree(program);
}

TEST_F(ProgramTest, CachedRunsLookUpBeforeRunningAndStoreAfter) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  ASSERT_NE(cache, nullptr);
  RenderProgram* program = ProgramCreate(nullptr, cache);
  ASSERT_NE(program, nullptr);
  // The program's Pool is a child of the cache's, so freeing the cache at the end takes the
  // program along and there is no ProgramFree here.
  EXPECT_EQ(program->own_pool->parent, cache->pool);
  ASSERT_TRUE(EmitPush(program, 10, 10));

  Picture* first = ProgramRunCached(program, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner, cache->pool) << "a bound program's pictures live in the cache";
  ASSERT_NE(first->cache_node, nullptr);
  EXPECT_EQ(first->cache_node->users, 1);
  // 10 x 10 pixels in three planes.
  EXPECT_EQ(cache->bytes_in_use, 300u);

  Picture* again = ProgramRunCached(program, 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(g_executed, 1) << "a hit runs no op";
  // Each run that returns the cached picture adds a user, so the caller owes one release per run,
  // not one per picture.
  EXPECT_EQ(first->cache_node->users, 2);
  ProgramReleasePicture(program, again);
  ProgramReleasePicture(program, first);
  EXPECT_EQ(first->cache_node->users, 0);
  EXPECT_EQ(g_released, 0) << "a cached picture stays until evicted";

  // Unbound, or run with flags 0: no lookup, no store.
  ProgramSetCache(program, nullptr);
  Picture* plain = ProgramRunCached(program, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->cache_node, nullptr);
  EXPECT_EQ(g_executed, 2);
  ProgramReleasePicture(program, plain);
  EXPECT_EQ(g_released, 1);
  // ProgramSetCache returns the cache bound before the call, here none because the program had
  // just been unbound.
  EXPECT_EQ(ProgramSetCache(program, cache), nullptr);
  Picture* uncached = ProgramRunUncached(program, 0);
  EXPECT_NE(uncached, first);
  EXPECT_EQ(uncached->cache_node, nullptr);
  ProgramReleasePicture(program, uncached);

  EXPECT_EQ(RenderCacheMakeRoom(cache, -1), 1);
  // The two uncached pictures went when they were given back, and the cached one goes now with its
  // eviction.
  EXPECT_EQ(g_released, 3);
  RenderCacheFree(cache);
}

TEST_F(ProgramTest, SubProgramEmbedsTheSourceAndKeepsTwoEntries) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  RenderProgram* source = ProgramCreate(nullptr, cache);
  // Being made like the source, the layer is bound to the same cache, so both the source's picture
  // and the layer's result can be kept there.
  RenderProgram* layer = ProgramCreateLike(source, nullptr);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->cache, cache);
  ASSERT_TRUE(EmitPush(source, 8, 8));
  // The source ends in a 5 x 5 picture: the 8 x 8 one is scaled into this new one. The width tells
  // its result from the layer's 4 x 4 later on.
  ASSERT_TRUE(NewPictureEmit(source, 5, 5, 0));
  ASSERT_TRUE(ScaleIntoEmit(source));
  ASSERT_TRUE(SubProgramEmit(layer, source));
  ASSERT_TRUE(ScaleEmitDraft(layer, 4, 4));

  const std::uint32_t sub_length = Word(layer->begin);
  EXPECT_EQ(sub_length, 8 + source->length + 8) << "op head + cache word + ops + end word";
  EXPECT_EQ(Word(layer->begin + 4), std::uint32_t(RENDER_OP_SUB_PROGRAM));
  // The embedded cache is written as its id rather than as a pointer. Ids are not reused, so these
  // bytes cannot come to mean another cache later.
  EXPECT_EQ(Word(layer->begin + 8), cache->id);
  EXPECT_EQ(0, std::memcmp(layer->begin + 12, source->begin, source->length));

  Picture* placed = ProgramRunCached(layer, 0);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->width, 4);
  EXPECT_EQ(g_executed, 1);
  // The test op ran once for both programs: running the layer stored the source's picture under
  // the source's own ops, so this run is a hit.
  Picture* decoded = ProgramRunCached(source, 0);
  ASSERT_NE(decoded, nullptr) << "the source picture is cached under the source's ops";
  EXPECT_EQ(decoded->width, 5);
  EXPECT_EQ(g_executed, 1);
  ProgramReleasePicture(source, decoded);
  ProgramReleasePicture(layer, placed);

  // A new geometry over the same source takes the source from the cache.
  ProgramClear(layer);
  ASSERT_TRUE(SubProgramEmit(layer, source));
  ASSERT_TRUE(ScaleEmitDraft(layer, 3, 3));
  placed = ProgramRunCached(layer, 0);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->width, 3);
  // The layer's bytes have changed, so its own lookup misses, but the embedded ops are the same as
  // before and hit.
  EXPECT_EQ(g_executed, 1);
  ProgramReleasePicture(layer, placed);

  // Embedded ops without a cache of their own run uncached.
  ProgramSetCache(source, nullptr);
  ProgramClear(layer);
  ASSERT_TRUE(SubProgramEmit(layer, source));
  EXPECT_EQ(Word(layer->begin + 8), 0u);
  RenderCacheFree(cache);
}

TEST_F(ProgramTest, SubProgramRefusesEmbeddedOpsThatOverrunIt) {
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  struct Case {
    const char* what;
    std::vector<std::uint32_t> words;  // cache word, then the embedded ops
  };
  // An op's length includes its 8-byte head. The first case is a proper 16-byte op with no zero
  // word after it, the second claims 64 bytes where 20 remain, the third claims 4, and the last
  // lacks even the cache word.
  const Case cases[] = {
      {"no end word", {0, 16, kPush.id, 2, 2}},
      {"op longer than the rest", {0, 64, kPush.id, 2, 2, 0}},
      {"op shorter than its head", {0, 4, 0}},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramClear(program);
    ASSERT_NE(ProgramAppendOp(program, RenderOpKind{RENDER_OP_SUB_PROGRAM, SubProgramExecute}, c.words.data(),
                              std::uint32_t(c.words.size() * 4)),
              nullptr);
    EXPECT_EQ(ProgramRunUncached(program, 0), nullptr);
    // The embedded ops are checked as a whole before any of them runs. In the first case the push
    // is well formed, yet it must not execute.
    EXPECT_EQ(g_executed, 0);
  }
  ProgramFree(program);
}

TEST_F(ProgramTest, PictureAllocationFollowsPlanesAndFlags) {
  Pool* pool = PoolCreate(nullptr, 4096, 0);
  RenderProgram* program = ProgramCreate(pool, nullptr);
  ASSERT_NE(program, nullptr);
  // A program made in the caller's Pool has none of its own, and its pictures are allocated from
  // that same Pool.
  EXPECT_EQ(program->own_pool, nullptr);
  EXPECT_EQ(ProgramPicturePool(program), pool);

  Picture* colour = ProgramNewColourPicture(program, 6, 4, 0);
  ASSERT_NE(colour, nullptr);
  // Marks the model picture, so the zero check below also shows that no pixels are copied into the
  // new one.
  colour->planes[PLANE_INDEX_RED][0] = 9;
  Picture* like = ProgramNewPictureLike(program, colour, 6, 4, PROGRAM_NEW_CLEAR);
  ASSERT_NE(like, nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(like->planes[i], nullptr);
    // 6 x 4 gives 24 bytes in each plane.
    for (int k = 0; k < 24; ++k) EXPECT_EQ(like->planes[i][k], 0) << "plane " << i;
  }
  EXPECT_EQ(like->release, ProgramPictureFree);
  EXPECT_EQ(like->owner, pool);

  Picture* grey = ProgramNewGreyPicture(program, 3, 3);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->kind, PICTURE_GREY);
  // Grey pictures have a release function of their own, so a picture must be given back through
  // its release field and not by calling one function for all.
  EXPECT_EQ(grey->release, ProgramGreyPictureFree);
  Picture* grey_like = ProgramNewPictureLike(program, grey, 3, 3, 0);
  EXPECT_NE(grey_like->planes[0], nullptr);
  // Made like a grey picture, the new one has plane 0 only.
  EXPECT_EQ(grey_like->planes[1], nullptr);

  EXPECT_EQ(ProgramSetPlanes(program, colour, PLANE_ALPHA, PLANE_ALPHA | PLANES_CLEAR_ALPHA), 1);
  ASSERT_NE(colour->planes[0], nullptr);
  // Index 23 is the last byte of the 6 x 4 plane, so the added alpha plane was cleared to its end.
  EXPECT_EQ(colour->planes[0][23], 0);
  EXPECT_EQ(ProgramNewPicture(program, 40000, 2, PLANES_COLOUR, 0), nullptr);

  // Pictures go first, then the program, and the Pool last because it holds the memory of both.
  for (Picture* p : {colour, like, grey, grey_like}) ProgramReleasePicture(program, p);
  ProgramFree(program);
  PoolDelete(pool);
}

TEST_F(ProgramTest, ProgramsKeepToTheirPools) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  // Lends the cache's Pool but does not bind the cache, so runs of this program neither look up
  // nor store. A Pool passed explicitly takes precedence over the cache's, as the next program
  // shows.
  RenderProgram* in_cache = ProgramCreateUncached(nullptr, cache);
  EXPECT_EQ(in_cache->pool, cache->pool);
  EXPECT_EQ(in_cache->cache, nullptr);
  RenderProgram* in_pool = ProgramCreateUncached(pool, cache);
  EXPECT_EQ(in_pool->pool, pool);
  RenderProgram* own = ProgramCreateUncached(nullptr, nullptr);
  ASSERT_NE(own->own_pool, nullptr);
  // The Pool comes from the argument and the cache from the model program, which has none. This
  // program is not freed by hand, as it goes with the Pool.
  RenderProgram* like = ProgramCreateLike(own, pool);
  EXPECT_EQ(like->pool, pool);
  EXPECT_EQ(like->cache, nullptr);
  ProgramFree(own);
  ProgramFree(in_pool);  // lives in the caller's Pool: nothing to free
  PoolDelete(pool);
  RenderCacheFree(cache);  // takes the program made in its Pool along
}

TEST_F(ProgramTest, NewPictureOpsWriteEveryByteAndAllocate) {
  RenderProgram* program = ProgramCreate(nullptr, nullptr);
  ASSERT_TRUE(NewPictureEmitMask(program, 7, 5, PLANE_ALPHA | PLANE_BLUE, PROGRAM_NEW_CLEAR));
  // The words are the op's length of 24, its id, width, height, planes and flags, then the end
  // word. Every byte matters because the ops are the cache key: a byte left unset would make equal
  // programs miss each other's entries.
  const std::uint32_t expect[] = {8 + 16, RENDER_OP_NEW_PICTURE, 7, 5, PLANE_ALPHA | PLANE_BLUE, 1, 0};
  EXPECT_EQ(0, std::memcmp(program->begin, expect, sizeof expect));
  Picture* p = ProgramRunUncached(program, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->planes[0], nullptr);
  EXPECT_EQ(p->planes[1], nullptr);
  // 7 x 5 is 35 bytes, so index 34 is the last one of the blue plane.
  EXPECT_EQ(p->planes[3][34], 0);
  ProgramReleasePicture(program, p);

  ProgramClear(program);
  // The last argument is written to the op unchanged, and the op still runs with this arbitrary
  // value.
  ASSERT_TRUE(NewGreyPictureEmit(program, 2, 9, 0xABCD));
  const std::uint32_t grey[] = {8 + 12, RENDER_OP_NEW_GREY_PICTURE, 2, 9, 0xABCD, 0};
  EXPECT_EQ(0, std::memcmp(program->begin, grey, sizeof grey));
  p = ProgramRunUncached(program, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, PICTURE_GREY);
  ProgramReleasePicture(program, p);

  ProgramClear(program);
  // Appending does not check the size. The op is accepted here and fails only when it runs.
  ASSERT_TRUE(NewPictureEmit(program, 0x10000, 5, 0));
  EXPECT_EQ(ProgramRunUncached(program, 0), nullptr) << "a size no picture can have fails the op";
  ProgramFree(program);
}

}  // namespace
