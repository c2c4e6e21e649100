/*
 * Tests a linked list, the Pool allocator that keeps its puddles in such lists, the context that
 * turns a failed allocation into a jump out, and the zeroing heap calls. A Pool cuts blocks from
 * puddles, whose free bytes form a sorted list of runs stored in the free memory itself. When its
 * last block comes back, a puddle leaves the list and becomes the spare, goes to an attached
 * shelf, or is released. Plain blocks must be freed with the size they were requested with, while
 * sized blocks carry it in an 8-byte prefix.
 */
#include "engine/core/foundation/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "engine/core/foundation/list.h"
#include "engine/core/foundation/sys_heap.h"

namespace {

// The link has to stay the first member, because the walks below cast a ListNode pointer straight
// to a Node.
struct Node {
  ListNode link;
  int value;
};

std::vector<int> Forward(ListHeader* h) {
  std::vector<int> out;
  // The walk ends at the node whose next is null. That is the sentinel inside the header, not a
  // Node, so its value must not be read. In an empty list the head already points there.
  for (ListNode* n = h->head; n->next; n = n->next) out.push_back(reinterpret_cast<Node*>(n)->value);
  return out;
}

std::vector<int> Backward(ListHeader* h) {
  std::vector<int> out;
  for (ListNode* n = h->tailPred; n->prev; n = n->prev) out.push_back(reinterpret_cast<Node*>(n)->value);
  return out;
}

TEST(List, SentinelsAndOrder) {
  ListHeader h;
  ListInit(&h);
  EXPECT_TRUE(ListIsEmpty(&h));
  // This null ends both walks: the header acts as a node before the first and a node after the
  // last, and the two share this field.
  EXPECT_EQ(h.tail, nullptr);
  EXPECT_EQ(ListRemTail(&h), nullptr);

  Node a{{}, 1}, b{{}, 2}, c{{}, 3};
  ListAddTail(&h, &b.link);
  ListAddHead(&h, &a.link);
  ListAddTail(&h, &c.link);
  EXPECT_EQ(Forward(&h), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Backward(&h), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(a.link.prev, reinterpret_cast<ListNode*>(&h.head));
  EXPECT_EQ(c.link.next, reinterpret_cast<ListNode*>(&h.tail));

  // Removal takes only the node, since its neighbours, sentinels included, can be relinked without
  // the header.
  ListRemove(&b.link);
  EXPECT_EQ(Forward(&h), (std::vector<int>{1, 3}));
  EXPECT_EQ(ListRemTail(&h), &c.link);
  EXPECT_EQ(ListRemTail(&h), &a.link);
  EXPECT_TRUE(ListIsEmpty(&h));
  EXPECT_EQ(ListRemTail(&h), nullptr);
}

// Counts listed puddles only; the spare and shelved ones are not in this list.
int PuddleCount(Pool* pool) {
  int n = 0;
  for (ListNode* l = pool->puddles.head; l->next; l = l->next) ++n;
  return n;
}

// At least one puddle must be listed, otherwise this returns the sentinel cast to a Puddle.
Puddle* FirstPuddle(Pool* pool) { return reinterpret_cast<Puddle*>(pool->puddles.head); }

// Every puddle's free list is sorted, 8-granular, never touching, and adds up to its free
// byte count; returns the free runs of all puddles for further checks.
void CheckPuddles(Pool* pool) {
  // A failed ASSERT leaves only this function, and the calling test goes on.
  for (ListNode* l = pool->puddles.head; l->next; l = l->next) {
    auto* p = reinterpret_cast<Puddle*>(l);
    std::uint64_t sum = 0;
    std::uint32_t last_end = 0;
    bool first = true;
    for (std::uint32_t off = p->free_head; off != kNoRun;) {
      FreeRun run;
      // Runs lie in raw puddle memory at an offset from data_start, so the header is copied out
      // instead of being read through a cast pointer.
      std::memcpy(&run, p->data_start + off, sizeof run);
      ASSERT_EQ(off % 8, 0u);
      ASSERT_EQ(run.size % 8, 0u);
      ASSERT_GT(run.size, 0u);
      // The sum is taken in 64 bits so that a bad offset or size cannot wrap and pass.
      ASSERT_LE(off + std::uint64_t(run.size), std::uint64_t(p->data_end - p->data_start));
      if (!first) {
        // Equality fails too: a run that starts where the last one ended should have been merged
        // with it.
        ASSERT_GT(off, last_end) << "runs touch or overlap";
      }
      first = false;
      last_end = off + run.size;
      sum += run.size;
      off = run.next;
    }
    ASSERT_EQ(sum, p->free_bytes);
    ASSERT_FALSE(p->free_head == 0 && sum == std::uint64_t(p->data_end - p->data_start))
        << "a wholly free puddle stays in the list";
  }
}

TEST(Pool, SameSizeReusesTheSparePuddle) {
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  ASSERT_NE(pool, nullptr);
  void* a = PoolAlloc(pool, 40, 0);
  Puddle* first = FirstPuddle(pool);
  PoolFree(pool, a, 40);
  // Emptying the puddle parks it as the spare, which the next allocation takes before a new puddle
  // is made.
  EXPECT_EQ(pool->spare, first);
  EXPECT_EQ(PuddleCount(pool), 0);
  void* b = PoolAlloc(pool, 40, 0);
  EXPECT_EQ(FirstPuddle(pool), first);
  EXPECT_EQ(pool->spare, nullptr);
  EXPECT_EQ(a, b);
  // Blocks come from the end of the run.
  EXPECT_EQ(static_cast<char*>(b), first->data_end - 40);
  PoolDelete(pool);
}

TEST(Pool, LargeRequestsGetTheirOwnPuddle) {
  Pool* pool = PoolCreate(nullptr, 1020, 0);
  void* small = PoolAlloc(pool, 8, 0);
  Puddle* ordinary = FirstPuddle(pool);
  // 1020 is not a multiple of 8, so the puddle has 1016 data bytes.
  EXPECT_EQ(ordinary->data_end - ordinary->data_start, 1016);
  // The first puddle has 1008 bytes left, too few for this block.
  void* big = PoolAlloc(pool, 1016, 0);
  Puddle* own = FirstPuddle(pool);
  EXPECT_NE(own, ordinary);
  EXPECT_EQ(own->data_end - own->data_start, 1016);
  EXPECT_EQ(PuddleCount(pool), 2);
  PoolFree(pool, big, 1016);
  EXPECT_EQ(pool->spare, own) << "a freed puddle no larger than the puddle size becomes the spare";
  // Freeing the last block of a puddle while a spare exists releases it.
  PoolFree(pool, small, 8);
  EXPECT_EQ(pool->spare, own);
  EXPECT_EQ(PuddleCount(pool), 0);
  // A request above the puddle size gets a puddle that is never kept as the spare.
  PoolReset(pool);
  // The reset has cleared the spare, so a null spare after the free can only mean that this puddle
  // was not kept.
  void* huge = PoolAlloc(pool, 5000, 0);
  PoolFree(pool, huge, 5000);
  EXPECT_EQ(pool->spare, nullptr);
  PoolDelete(pool);
}

// Counts the puddles a Pool gives back to where it took them from.
int g_released = 0;
// Stands in for the Pool's puddle_free hook and passes the call on, so the memory is still
// released. The counter is global and has to be set to zero by the test that uses it.
void CountingPuddleFree(Pool* pool, Puddle* puddle) {
  ++g_released;
  PuddleFree(pool, puddle);
}

TEST(Pool, TheShelfKeepsLargePuddlesForTheirSize) {
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  pool->puddle_free = CountingPuddleFree;
  g_released = 0;
  PuddleShelf shelf;
  // The limit is 12,288 bytes, and the sums below are measured against it.
  PoolShelfAttach(pool, &shelf, 3 * 4096);

  // Freed large blocks stay on the shelf, most recent first; small ones never go there.
  void* a = PoolAlloc(pool, 4096, 0);
  void* b = PoolAlloc(pool, 4096, 0);
  void* c = PoolAlloc(pool, 8192, 0);
  PoolFree(pool, a, 4096);
  PoolFree(pool, b, 4096);
  EXPECT_EQ(g_released, 0);
  EXPECT_EQ(shelf.held, 2u * 4096);
  void* small = PoolAlloc(pool, 40, 0);
  PoolFree(pool, small, 40);
  EXPECT_EQ(shelf.held, 2u * 4096);

  // The same size takes the puddle freed last.
  EXPECT_EQ(PoolAlloc(pool, 4096, MEM_ZERO), b);
  EXPECT_EQ(static_cast<char*>(b)[0], 0) << "a shelved block is still cleared when asked";
  EXPECT_EQ(shelf.held, 4096u);
  // A size more than an eighth smaller does not take one; a size up to an eighth smaller does,
  // and its puddle goes back to the shelf whole.
  void* d = PoolAlloc(pool, 3000, 0);
  EXPECT_NE(d, a);
  EXPECT_EQ(shelf.held, 4096u);
  void* e = PoolAlloc(pool, 3648, 0);
  EXPECT_EQ(e, a);
  EXPECT_EQ(shelf.held, 0u);
  CheckPuddles(pool);
  PoolFree(pool, e, 3648);
  // The puddle counts with its full 4096 bytes again, not the 3648 that were in use.
  EXPECT_EQ(shelf.held, 4096u);
  EXPECT_EQ(PoolAlloc(pool, 4096, 0), a) << "the whole puddle again";
  PoolFree(pool, a, 4096);

  // Over the limit the puddles freed longest ago are released.
  PoolFree(pool, c, 8192);
  // 12,288 bytes is exactly the limit, so nothing is released yet.
  EXPECT_EQ(shelf.held, 8192u + 4096u);
  // Adding 3000 would make 15,288. Dropping a's 4096 brings the shelf down to 11,192, so one
  // release is enough.
  PoolFree(pool, d, 3000);
  EXPECT_EQ(g_released, 1) << "a's puddle, the oldest, made room";
  EXPECT_EQ(shelf.held, 8192u + 3000u);
  // A block larger than the whole shelf is released at once.
  void* huge = PoolAlloc(pool, 4 * 4096, 0);
  PoolFree(pool, huge, 4 * 4096);
  EXPECT_EQ(g_released, 2);
  // A lower limit releases the oldest until the shelf is within it.
  PoolShelfLimit(pool, 4000);
  // c's puddle was shelved before d's and goes first. The 3000 bytes left are within 4000, so d's
  // stays.
  EXPECT_EQ(g_released, 3) << "c's puddle";
  EXPECT_EQ(shelf.held, 3000u);
  PoolShelfLimit(pool, 3 * 4096);

  // Reset empties the shelf and takes it off the Pool.
  PoolFree(pool, b, 4096);
  // The earlier releases are set apart, so the checks below count only what the reset and the last
  // free give back.
  const int before = g_released;
  PoolReset(pool);
  EXPECT_EQ(g_released, before + 3) << "b's and d's puddles and the spare";
  EXPECT_EQ(pool->shelf, nullptr);
  // 4096 is above the puddle size of 1024, so this puddle cannot become the spare either.
  void* f = PoolAlloc(pool, 4096, 0);
  PoolFree(pool, f, 4096);
  EXPECT_EQ(g_released, before + 4) << "without a shelf a large puddle goes back at once";
  PoolDelete(pool);
}

// A shelved puddle taken for a smaller block goes back to its parent Pool at its whole size.
TEST(Pool, ACutPuddleGoesBackWhole) {
  Pool* parent = PoolCreate(nullptr, 1 << 16, 0);
  Pool* pool = PoolCreate(parent, 512, 0);
  PuddleShelf shelf;
  PoolShelfAttach(pool, &shelf, 1 << 20);
  void* big = PoolAlloc(pool, 8000, 0);
  PoolFree(pool, big, 8000);
  // 7200 is within an eighth of 8000, so the shelved puddle is taken.
  void* cut = PoolAlloc(pool, 7200, 0);
  EXPECT_EQ(cut, big);
  PoolDelete(pool);
  // Returned as 7200 bytes, the puddle would leave 800 missing from the parent's runs, and the
  // parent's own puddle would never count as empty.
  EXPECT_EQ(PuddleCount(parent), 0) << "the parent has all its bytes back";
  EXPECT_NE(parent->spare, nullptr);
  PoolDelete(parent);
}

TEST(Pool, AShelfInsideItsOwnPoolGoesWithIt) {
  Pool* parent = PoolCreate(nullptr, 8192, 0);
  Pool* pool = PoolCreate(parent, 512, 0);
  // The shelf lives in a block of the Pool it serves, so PoolDelete has to be done with the shelf
  // before it releases the puddle holding it.
  auto* shelf = static_cast<PuddleShelf*>(PoolAlloc(pool, sizeof(PuddleShelf), 0));
  PoolShelfAttach(pool, shelf, 1 << 20);
  void* big = PoolAlloc(pool, 3000, 0);
  PoolFree(pool, big, 3000);
  EXPECT_EQ(shelf->held, 3000u);
  PoolDelete(pool);
  CheckPuddles(parent);
  PoolDelete(parent);
}

TEST(Pool, AdjacentFreesMergeInAnyOrder) {
  // All six orders together cover a block joining the run before it, the run after it, and both at
  // once, as the middle block does when freed last.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    Pool* pool = PoolCreate(nullptr, 4096, 0);
    // If the puddle emptied it would leave the list, and FirstPuddle below would have nothing to
    // return.
    void* keep = PoolAlloc(pool, 8, 0);  // keeps the puddle from emptying
    void* blocks[3];
    for (auto& b : blocks) b = PoolAlloc(pool, 24, 0);
    for (int i : order) PoolFree(pool, blocks[i], 24);
    Puddle* p = FirstPuddle(pool);
    FreeRun run;
    std::memcpy(&run, p->data_start + p->free_head, sizeof run);
    EXPECT_EQ(run.next, kNoRun);
    // The three blocks and the untouched rest form one run of 4088 bytes.
    EXPECT_EQ(run.size, 4096u - 8u);
    CheckPuddles(pool);
    PoolFree(pool, keep, 8);
    PoolDelete(pool);
  }
}

TEST(Pool, ZeroFillCoversTheRequestedBytesOnly) {
  Pool* pool = PoolCreate(nullptr, 256, 0);
  auto* a = static_cast<unsigned char*>(PoolAlloc(pool, 16, 0));
  std::memset(a, 0xAB, 16);
  PoolFree(pool, a, 16);
  // 13 bytes occupy a block of 16. The last three keep their old 0xAB, which shows that clearing
  // stops at the requested size, not the rounded one.
  auto* b = static_cast<unsigned char*>(PoolAlloc(pool, 13, MEM_ZERO));
  ASSERT_EQ(a, b);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(b[i], 0) << i;
  for (int i = 13; i < 16; ++i) EXPECT_EQ(b[i], 0xAB) << i;
  PoolDelete(pool);
}

TEST(Pool, SizedBlocks) {
  Pool* pool = PoolCreate(nullptr, 512, 0);
  auto* a = static_cast<unsigned char*>(PoolAllocSized(pool, 10, MEM_ZERO));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
  // The prefix keeps the requested 10, not the rounded size.
  EXPECT_EQ(PoolSizedLength(a), 10u);
  EXPECT_EQ(PoolReallocSized(pool, a, 10, 0), a) << "same size returns the very same block";
  // Different values in each byte let the check after the move notice bytes copied to the wrong
  // place.
  for (int i = 0; i < 10; ++i) a[i] = static_cast<unsigned char>(i + 1);

  auto* grown = static_cast<unsigned char*>(PoolReallocSized(pool, a, 30, MEM_ZERO));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grown[i], i + 1);
  for (int i = 10; i < 30; ++i) EXPECT_EQ(grown[i], 0);

  std::memset(grown, 0x5A, 30);
  auto* shrunk = static_cast<unsigned char*>(PoolReallocSized(pool, grown, 4, MEM_ZERO));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shrunk[i], 0x5A) << "shrinking never zero-fills";

  // A grow that cannot be served leaves the old block readable.
  EXPECT_EQ(PoolReallocSized(pool, shrunk, 0xFFFFFFF0u, 0), nullptr);
  EXPECT_EQ(shrunk[0], 0x5A);
  PoolFreeSized(pool, shrunk);
  PoolDelete(pool);
}

TEST(Pool, SizesNearTheWordLimitFail) {
  Pool* pool = PoolCreate(nullptr, 512, 0);
  // Rounding up adds 7, which wraps to a tiny size in 32 bits. 0xFFFFFFF9 is the smallest request
  // that does so. For a sized block the 8-byte prefix wraps first: 0xFFFFFFFD + 8 gives 5.
  EXPECT_EQ(PoolAlloc(pool, 0xFFFFFFFFu, 0), nullptr);
  EXPECT_EQ(PoolAlloc(pool, 0xFFFFFFF9u, 0), nullptr);
  EXPECT_EQ(PoolAllocSized(pool, 0xFFFFFFFDu, 0), nullptr);
  EXPECT_EQ(PuddleCount(pool), 0);
  PoolDelete(pool);
}

TEST(Pool, ResetEmptiesAndStaysUsable) {
  Pool* pool = PoolCreate(nullptr, 128, 0);
  // A puddle of 128 bytes holds five blocks of 24, so these need at least ten puddles. None is
  // freed singly; the reset has to release them all.
  for (int i = 0; i < 50; ++i) PoolAlloc(pool, 24, 0);
  void* x = PoolAlloc(pool, 8, 0);
  PoolFree(pool, x, 8);
  PoolReset(pool);
  EXPECT_EQ(PuddleCount(pool), 0);
  EXPECT_EQ(pool->spare, nullptr);
  EXPECT_NE(PoolAlloc(pool, 24, 0), nullptr);
  EXPECT_EQ(PuddleCount(pool), 1);
  PoolDelete(pool);
}

TEST(Pool, ChildPoolsLiveInTheirParent) {
  Pool* parent = PoolCreate(nullptr, 8192, 0);
  Pool* child = PoolCreate(parent, 512, 0);
  ASSERT_NE(child, nullptr);
  // These 4000 bytes fill several 512-byte puddles, each taken from the parent as an ordinary
  // block.
  for (int i = 0; i < 100; ++i) ASSERT_NE(PoolAlloc(child, 40, MEM_ZERO), nullptr);
  Puddle* parent_puddle = FirstPuddle(parent);
  EXPECT_LE(parent_puddle->data_start, reinterpret_cast<char*>(child));
  PoolDelete(child);
  CheckPuddles(parent);
  Pool* child2 = PoolCreate(parent, 512, 0);
  PoolAlloc(child2, 100, 0);
  PoolDelete(parent);  // frees the child with it
}

#ifdef NDEBUG
TEST(Pool, FreeOfAForeignBlockIsRefused) {
  Pool* a = PoolCreate(nullptr, 256, 0);
  Pool* b = PoolCreate(nullptr, 256, 0);
  void* x = PoolAlloc(a, 16, 0);
  // This gives b a puddle whose byte count can be compared. A free that accepted x would raise it
  // by 16.
  PoolAlloc(b, 16, 0);
  Puddle* pb = FirstPuddle(b);
  const std::uint64_t before = pb->free_bytes;
  PoolFree(b, x, 16);
  EXPECT_EQ(pb->free_bytes, before);
  CheckPuddles(b);
  PoolDelete(a);
  PoolDelete(b);
}
#endif

// Random allocations, frees and resizes against a shadow of the live blocks: contents stay
// intact, blocks never overlap, and every free list keeps its rules. The shadow is keyed by
// each block's first byte (a sized block's prefix), since an empty sized block's address is
// where the next block begins.
TEST(Pool, RandomOperationsAgainstAShadowModel) {
  for (std::uint32_t puddle_size : {256u, 1000u, 4096u}) {
    std::mt19937 rng(puddle_size);
    Pool* pool = PoolCreate(nullptr, puddle_size, 0);
    struct Live {
      unsigned char* user;
      std::uint32_t size;
      bool sized;
      unsigned char fill;
      // The bytes a block really takes: a sized block of 10 gives (10 + 8 + 7) & ~7 = 24. An empty
      // plain block still takes 8, so that it has an address of its own.
      std::uint32_t Span() const {
        std::uint32_t s = (size + (sized ? 8 : 0) + 7) & ~7u;
        return s ? s : 8;
      }
    };
    std::map<unsigned char*, Live> live;
    auto intact = [](const Live& l) {
      for (std::uint32_t i = 0; i < l.size; ++i)
        if (l.user[i] != l.fill) return false;
      return true;
    };
    auto add = [&](unsigned char* user, std::uint32_t size, bool sized, unsigned char fill) {
      Live l{user, size, sized, fill};
      unsigned char* start = user - (sized ? 8 : 0);
      // The live blocks are already known not to overlap, so checking the nearest one on each side
      // is enough.
      auto next = live.lower_bound(start);
      if (next != live.end()) {
        ASSERT_GE(next->first, start + l.Span());
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second.Span(), start);
      }
      std::memset(user, fill, size);
      live[start] = l;
    };
    for (int step = 0; step < 20000; ++step) {
      const int op = rng() % 10;
      if (op < 5 || live.empty()) {
        // About one request in eight may reach up to twice the puddle size and need a puddle of
        // its own. The rest are under 64 bytes, zero included.
        std::uint32_t size = (rng() % 8 == 0) ? rng() % (puddle_size * 2) : rng() % 64;
        bool sized = rng() % 2;
        bool zero = rng() % 2;
        auto* p = static_cast<unsigned char*>(sized ? PoolAllocSized(pool, size, zero) : PoolAlloc(pool, size, zero));
        ASSERT_NE(p, nullptr);
        if (zero) {
          for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
        }
        add(p, size, sized, static_cast<unsigned char>(rng()));
      } else {
        auto it = live.begin();
        std::advance(it, rng() % live.size());
        Live l = it->second;
        // The contents have to be checked before the free, as the Pool may write a run header into
        // freed memory.
        ASSERT_TRUE(intact(l));
        live.erase(it);
        // Values 5 to 7 free the block and 8 or 9 resize it. Plain blocks are always freed,
        // because only sized ones are resized here.
        if (op < 8 || !l.sized) {
          if (l.sized)
            PoolFreeSized(pool, l.user);
          else
            PoolFree(pool, l.user, l.size);
        } else {
          std::uint32_t size = rng() % 200;
          auto* p = static_cast<unsigned char*>(PoolReallocSized(pool, l.user, size, MEM_ZERO));
          ASSERT_NE(p, nullptr);
          // The old bytes must survive up to the smaller of the two sizes, and whatever a growing
          // block gains must read as zero.
          for (std::uint32_t i = 0; i < std::min(size, l.size); ++i) ASSERT_EQ(p[i], l.fill);
          for (std::uint32_t i = l.size; i < size; ++i) ASSERT_EQ(p[i], 0);
          add(p, size, true, l.fill);
        }
      }
      if (step % 500 == 0) {
        CheckPuddles(pool);
        for (auto& entry : live) ASSERT_TRUE(intact(entry.second));
      }
    }
    for (auto& entry : live) {
      const Live& l = entry.second;
      if (l.sized)
        PoolFreeSized(pool, l.user);
      else
        PoolFree(pool, l.user, l.size);
    }
    EXPECT_EQ(PuddleCount(pool), 0) << "every puddle empties when every block is back";
    PoolDelete(pool);
  }
}

// No result is checked on the way down, because a failed context call does not return here:
// control goes back to PoolContextCatch. Had the last call returned normally, a depth of 20 would
// give 20.
int DeepWork(PoolContext* ctx, int depth) {
  void* block = PoolContextAllocSized(ctx, 64, 0);
  if (depth == 0) {
    PoolContextReallocSized(ctx, block, 0xFFFFFFF0u, 0);  // cannot be served
    return 0;
  }
  return DeepWork(ctx, depth - 1) + 1;
}

TEST(PoolContext, FailureDeepInsideReturnsZeroAtTheArmingPoint) {
  PoolContext ctx;
  PoolContextCreate(&ctx, nullptr);
  ASSERT_NE(ctx.pool, nullptr);
  int reached = 0;
  EXPECT_EQ(PoolContextCatch(&ctx, [&] { reached = DeepWork(&ctx, 20); }), 0);
  // Still 0, because the jump skipped the assignment.
  EXPECT_EQ(reached, 0);
  // A body that runs to its end gives 1, which also shows that the context works again after a
  // failure.
  EXPECT_EQ(PoolContextCatch(&ctx, [&] { PoolContextAllocSized(&ctx, 8, 0); }), 1);
  EXPECT_EQ(PoolContextCatch(&ctx, [&] { PoolContextFail(&ctx); }), 0);
  PoolContextDestroy(&ctx);

  // Without a Pool the body must not run at all, and the result is the same 0 as for a failure.
  PoolContext unusable{nullptr, 0};
  bool ran = false;
  EXPECT_EQ(PoolContextCatch(&unusable, [&] { ran = true; }), 0);
  EXPECT_FALSE(ran);

  Pool* lent = PoolCreate(nullptr, 1024, 0);
  PoolContext borrowed;
  // A context given a Pool only borrows it, so destroying the context leaves the Pool alive.
  PoolContextCreate(&borrowed, lent);
  EXPECT_EQ(borrowed.pool, lent);
  PoolContextDestroy(&borrowed);
  PoolDelete(lent);  // still ours
}

TEST(SysHeap, ZeroedReallocZeroesTheGrownPart) {
  auto* p = static_cast<unsigned char*>(SysAllocZeroed(10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 7, 10);
  // The ten old bytes are kept and the 90 new ones must be zero, although realloc itself promises
  // nothing about them.
  p = static_cast<unsigned char*>(SysReallocZeroed(p, 100));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 7);
  for (int i = 10; i < 100; ++i) EXPECT_EQ(p[i], 0);
  EngineFree(p);
  EngineFree(nullptr);
  // The product exceeds SIZE_MAX, so the call has to fail instead of allocating a wrapped size.
  EXPECT_EQ(EngineCalloc(SIZE_MAX / 2, 4), nullptr);
  // With a null pointer this acts as a fresh allocation, and all 16 bytes count as grown.
  auto* q = static_cast<unsigned char*>(EngineRealloc(nullptr, 16));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0);
  EngineFree(q);
}

}  // namespace
