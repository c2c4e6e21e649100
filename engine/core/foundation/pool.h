// Memory pools: large blocks (puddles) from which small 8-byte-granular blocks are carved.
// Everything taken from a Pool goes away with it (PoolDelete) or when it is emptied
// (PoolReset). A Pool lives on the process heap or inside a parent Pool.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/foundation/list.h"

struct Pool;
struct Puddle;
struct PuddleShelf;

using PuddleAllocFn = Puddle* (*)(Pool* pool, std::uint32_t data_size);
using PuddleFreeFn = void (*)(Pool* pool, Puddle* puddle);

struct Pool {
  Puddle* spare;           // one wholly free puddle kept for reuse, or null
  ListHeader puddles;      // most recently used first
  std::uint32_t puddle_size;
  std::uint32_t flags;     // bit 0 cleared; no bit has an effect
  Pool* parent;            // null: the process heap
  PuddleAllocFn puddle_alloc;
  PuddleFreeFn puddle_free;
  PuddleShelf* shelf;      // large puddles kept for reuse, or null
};

// A free run inside a puddle's data area. Offsets from the data start keep the run header
// at 8 bytes, the block granularity, on every word size.
struct FreeRun {
  std::uint32_t next;  // offset of the next run, kNoRun for none
  std::uint32_t size;  // bytes, a multiple of 8
};
constexpr std::uint32_t kNoRun = 0xFFFFFFFFu;

struct Puddle {
  ListNode link;
  std::uint32_t free_head;  // offset of the first free run, kNoRun for none
  std::uint32_t reserved;   // bytes made beyond data_end (a shelved puddle taken for less)
  char* data_start;
  char* data_end;
  std::uint64_t free_bytes;
};
static_assert(sizeof(Puddle) % 8 == 0);

Pool* PoolCreate(Pool* parent, std::uint32_t puddle_size, std::uint32_t flags);
void PoolDelete(Pool* pool);
void PoolReset(Pool* pool);
// A block of size bytes (rounded up to a multiple of 8), 8-byte aligned; flags bit 0
// zero-fills the requested bytes. Null when no puddle can be obtained.
void* PoolAlloc(Pool* pool, std::uint32_t size, std::uint32_t flags);
// Gives a block back; size is the size it was allocated with. A block that no puddle of
// the Pool holds is refused (and asserts in debug builds).
void PoolFree(Pool* pool, void* block, std::uint32_t size);

// Blocks that remember their size in a prefix, so they can be freed and resized alone.
void* PoolAllocSized(Pool* pool, std::uint32_t size, std::uint32_t flags);
void PoolFreeSized(Pool* pool, void* block);
// Resizes a sized block (allocates when block is null); zero-fills the grown part when
// flags bit 0 is set. Null, with the old block untouched, on failure.
void* PoolReallocSized(Pool* pool, void* block, std::uint32_t size, std::uint32_t flags);
// The size a sized block was asked with.
std::uint32_t PoolSizedLength(const void* block);

Puddle* PuddleAlloc(Pool* pool, std::uint32_t data_size);
void PuddleFree(Pool* pool, Puddle* puddle);

// A shelf of the puddles a Pool made for single large blocks (above its puddle size). When
// such a block is freed its puddle stays on the shelf, most recently freed first, and the
// next large block of that size, or up to an eighth smaller, takes it again (the closest
// fit): pictures and work planes of one frame size, and layers whose size moves a little from
// frame to frame, are taken and given back frame after frame, and their memory stays with the
// Pool instead of going back to the system and faulting in afresh. The shelf holds at most limit
// bytes of puddle data; the puddles freed longest ago leave it first.
struct PuddleShelf {
  ListHeader puddles;
  std::uint64_t held;
  std::uint64_t limit;
};

// Gives the Pool the shelf, empty, which the caller keeps alive while the Pool has it (it may
// lie in the Pool's own blocks). PoolDelete and PoolReset empty it and take it off the Pool.
void PoolShelfAttach(Pool* pool, PuddleShelf* shelf, std::uint64_t limit);
// Releases every puddle on the Pool's shelf; nothing without a shelf.
void PoolShelfEmpty(Pool* pool);
// Sets the shelf's limit, releasing the puddles freed longest ago until it holds no more;
// nothing without a shelf.
void PoolShelfLimit(Pool* pool, std::uint64_t limit);

// Jump-out contexts: code that runs under PoolContextCatch allocates through the context and
// leaves at once, back to the arming point, on the first failure. Only memory of the
// context's Pool may be held across such a jump.
struct PoolContext {
  Pool* pool;  // null: the context is unusable
  int owned;   // the context made the Pool itself and deletes it in PoolContextDestroy
};

struct PoolContextJump {};

// Stores pool in the context, or makes a new Pool for it when pool is null.
void PoolContextCreate(PoolContext* ctx, Pool* pool);
// Deletes the Pool when the context made it.
void PoolContextDestroy(PoolContext* ctx);
void* PoolContextAllocSized(PoolContext* ctx, std::uint32_t size, std::uint32_t flags);
void* PoolContextReallocSized(PoolContext* ctx, void* block, std::uint32_t size, std::uint32_t flags);
[[noreturn]] void PoolContextFail(PoolContext* ctx);

// Runs work under the context: 1 when it finished, 0 when the context has no Pool or the
// work jumped out.
template <class Work>
int PoolContextCatch(PoolContext* ctx, Work&& work) {
  if (!ctx || !ctx->pool) return 0;
  try {
    std::forward<Work>(work)();
    return 1;
  } catch (const PoolContextJump&) {
    return 0;
  }
}
