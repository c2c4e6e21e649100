#include "engine/core/foundation/pool.h"

#include <cassert>
#include <cstring>

#include "engine/core/foundation/sys_heap.h"

namespace {

constexpr int kPuddlesSearched = 11;
constexpr std::uint32_t kBestFitSlack = 16;
// Sized blocks carry an 8-byte prefix (the size in its first word) so that the caller's
// address keeps the 8-byte alignment of every other block.
constexpr std::uint32_t kSizedPrefix = 8;
constexpr std::uint32_t kPuddleContextSize = 4096;

// Rounds a request up to the block granularity; 0 when it cannot be represented. An empty
// request takes one granule, so its free run header never lands on a neighbour.
std::uint64_t RoundRequest(std::uint64_t size) {
  std::uint64_t r = (size + 7) & ~std::uint64_t(7);
  if (r == 0) r = 8;
  return r;
}

FreeRun* RunAt(Puddle* p, std::uint32_t off) { return reinterpret_cast<FreeRun*>(p->data_start + off); }

std::uint32_t DataSize(const Puddle* p) { return static_cast<std::uint32_t>(p->data_end - p->data_start); }

bool WhollyFree(Puddle* p) {
  return p->free_head == 0 && RunAt(p, 0)->size == DataSize(p);
}

void MoveToHead(Pool* pool, Puddle* p) {
  if (pool->puddles.head == &p->link) return;
  ListRemove(&p->link);
  ListAddHead(&pool->puddles, &p->link);
}

Puddle* PuddleOf(ListNode* n) { return reinterpret_cast<Puddle*>(n); }

// Best fit with early stop; the block is cut from the end of the kept run.
void* TryPuddle(Puddle* p, std::uint32_t r) {
  std::uint32_t kept = kNoRun, kept_prev = kNoRun, prev = kNoRun;
  for (std::uint32_t off = p->free_head; off != kNoRun; prev = off, off = RunAt(p, off)->next) {
    FreeRun* run = RunAt(p, off);
    if (run->size < r) continue;
    if (kept == kNoRun || run->size < RunAt(p, kept)->size) {
      kept = off;
      kept_prev = prev;
    }
    if (RunAt(p, kept)->size <= std::uint64_t(r) + kBestFitSlack) break;
  }
  if (kept == kNoRun) return nullptr;
  FreeRun* run = RunAt(p, kept);
  p->free_bytes -= r;
  run->size -= r;
  char* block = p->data_start + kept + run->size;
  if (run->size == 0) {
    if (kept_prev == kNoRun)
      p->free_head = run->next;
    else
      RunAt(p, kept_prev)->next = run->next;
  }
  return block;
}

void ReleasePuddle(Pool* pool, Puddle* p) { pool->puddle_free(pool, p); }

// Makes a wholly free puddle's data area size bytes of what it was made with, one free run;
// the bytes it was made with beyond them are kept in reserved.
void Reshape(Puddle* p, std::uint32_t size) {
  const std::uint32_t made = DataSize(p) + p->reserved;
  p->data_end = p->data_start + size;
  p->reserved = made - size;
  p->free_head = 0;
  p->free_bytes = size;
  RunAt(p, 0)->next = kNoRun;
  RunAt(p, 0)->size = size;
}

std::uint32_t OrdinaryDataSize(const Pool* pool) { return pool->puddle_size & ~7u; }

// Releases the shelved puddles freed longest ago until the shelf holds at most most bytes.
void ShelfTrim(Pool* pool, std::uint64_t most) {
  PuddleShelf* shelf = pool->shelf;
  while (shelf->held > most) {
    Puddle* oldest = PuddleOf(ListRemTail(&shelf->puddles));
    shelf->held -= DataSize(oldest);
    ReleasePuddle(pool, oldest);
  }
}

// A wholly free puddle that was made for one large block goes on the shelf when there is one.
void ShelveOrRelease(Pool* pool, Puddle* p) {
  PuddleShelf* shelf = pool->shelf;
  Reshape(p, DataSize(p) + p->reserved);
  const std::uint32_t size = DataSize(p);
  if (!shelf || size <= OrdinaryDataSize(pool) || size > shelf->limit) {
    ReleasePuddle(pool, p);
    return;
  }
  ShelfTrim(pool, shelf->limit - size);
  ListAddHead(&shelf->puddles, &p->link);
  shelf->held += size;
}

// The shelved puddle that fits size best, no more than an eighth larger, off the shelf and cut
// to size (a picture whose size moves a little from frame to frame takes its last puddle
// again), or null.
Puddle* TakeShelved(Pool* pool, std::uint32_t size) {
  PuddleShelf* shelf = pool->shelf;
  if (!shelf) return nullptr;
  const std::uint64_t most = std::uint64_t(size) + size / 8;
  Puddle* best = nullptr;
  for (ListNode* n = shelf->puddles.head; n->next; n = n->next) {
    Puddle* p = PuddleOf(n);
    const std::uint32_t have = DataSize(p);
    if (have < size || have > most || (best && have >= DataSize(best))) continue;
    best = p;
    if (have == size) break;
  }
  if (!best) return nullptr;
  ListRemove(&best->link);
  shelf->held -= DataSize(best);
  Reshape(best, size);
  return best;
}

// The shelf may lie in the Pool's own blocks: it is emptied and let go first.
void ReleaseAllPuddles(Pool* pool) {
  PoolShelfEmpty(pool);
  pool->shelf = nullptr;
  while (ListNode* n = ListRemTail(&pool->puddles)) ReleasePuddle(pool, PuddleOf(n));
  if (pool->spare) {
    ReleasePuddle(pool, pool->spare);
    pool->spare = nullptr;
  }
}

}  // namespace

Puddle* PuddleAlloc(Pool* pool, std::uint32_t data_size) {
  const std::uint64_t total = sizeof(Puddle) + std::uint64_t(data_size);
  void* raw;
  if (pool->parent) {
    if (total > 0xFFFFFFF0u) return nullptr;
    raw = PoolAlloc(pool->parent, static_cast<std::uint32_t>(total), pool->flags);
  } else {
    raw = SysAlloc(total, 0);
  }
  if (!raw) return nullptr;
  auto* p = static_cast<Puddle*>(raw);
  p->link.next = p->link.prev = nullptr;
  p->data_start = reinterpret_cast<char*>(p + 1);
  p->data_end = p->data_start + data_size;
  p->free_head = 0;
  p->reserved = 0;
  p->free_bytes = data_size;
  FreeRun* run = RunAt(p, 0);
  run->next = kNoRun;
  run->size = data_size;
  return p;
}

void PuddleFree(Pool* pool, Puddle* puddle) {
  if (pool->parent)
    PoolFree(pool->parent, puddle, static_cast<std::uint32_t>(sizeof(Puddle) + DataSize(puddle) + puddle->reserved));
  else
    SysFree(puddle);
}

Pool* PoolCreate(Pool* parent, std::uint32_t puddle_size, std::uint32_t flags) {
  void* raw = parent ? PoolAlloc(parent, sizeof(Pool), MEM_ZERO) : SysAlloc(sizeof(Pool), MEM_ZERO);
  if (!raw) return nullptr;
  auto* pool = static_cast<Pool*>(raw);
  ListInit(&pool->puddles);
  pool->spare = nullptr;
  pool->puddle_size = puddle_size;
  pool->flags = flags & ~1u;
  pool->parent = parent;
  pool->puddle_alloc = PuddleAlloc;
  pool->puddle_free = PuddleFree;
  pool->shelf = nullptr;
  return pool;
}

void PoolDelete(Pool* pool) {
  if (!pool) return;
  ReleaseAllPuddles(pool);
  if (pool->parent)
    PoolFree(pool->parent, pool, sizeof(Pool));
  else
    SysFree(pool);
}

void PoolReset(Pool* pool) { ReleaseAllPuddles(pool); }

void* PoolAlloc(Pool* pool, std::uint32_t size, std::uint32_t flags) {
  const std::uint64_t r64 = RoundRequest(size);
  if (r64 > 0xFFFFFFF8u) return nullptr;
  const auto r = static_cast<std::uint32_t>(r64);

  void* block = nullptr;
  int tried = 0;
  for (ListNode* n = pool->puddles.head; n->next && tried < kPuddlesSearched; n = n->next, ++tried) {
    Puddle* p = PuddleOf(n);
    if (p->free_bytes < r) continue;
    block = TryPuddle(p, r);
    if (block) {
      MoveToHead(pool, p);
      break;
    }
  }
  if (!block) {
    Puddle* p = nullptr;
    if (r < OrdinaryDataSize(pool)) {
      if (pool->spare) {
        p = pool->spare;
        pool->spare = nullptr;
      } else {
        p = pool->puddle_alloc(pool, OrdinaryDataSize(pool));
      }
    } else {
      p = TakeShelved(pool, r);
      if (!p) p = pool->puddle_alloc(pool, r);
    }
    if (!p) return nullptr;
    ListAddHead(&pool->puddles, &p->link);
    block = TryPuddle(p, r);
  }
  if (flags & MEM_ZERO) std::memset(block, 0, size);
  return block;
}

void PoolFree(Pool* pool, void* block, std::uint32_t size) {
  if (!block) return;
  char* b = static_cast<char*>(block);
  Puddle* p = nullptr;
  for (ListNode* n = pool->puddles.head; n->next; n = n->next) {
    Puddle* q = PuddleOf(n);
    if (q->data_start <= b && b < q->data_end) {
      p = q;
      break;
    }
  }
  const std::uint64_t r64 = RoundRequest(size);
  if (!p || r64 > std::uint64_t(p->data_end - b) || ((b - p->data_start) & 7) != 0) {
    assert(!"PoolFree: block does not belong to this pool");
    return;
  }
  const auto r = static_cast<std::uint32_t>(r64);
  const auto off = static_cast<std::uint32_t>(b - p->data_start);
  p->free_bytes += r;

  // Insert by address: find the last run that begins before the block.
  std::uint32_t prev = kNoRun;
  std::uint32_t next = p->free_head;
  while (next != kNoRun && next < off + r) {
    prev = next;
    next = RunAt(p, next)->next;
  }
  FreeRun* run = RunAt(p, off);
  run->size = r;
  run->next = next;
  if (prev == kNoRun)
    p->free_head = off;
  else
    RunAt(p, prev)->next = off;

  // Merge with the following run, then with the preceding one.
  if (next != kNoRun && next == off + r) {
    run->size += RunAt(p, next)->size;
    run->next = RunAt(p, next)->next;
  }
  if (prev != kNoRun && prev + RunAt(p, prev)->size == off) {
    RunAt(p, prev)->size += run->size;
    RunAt(p, prev)->next = run->next;
  }

  if (WhollyFree(p)) {
    ListRemove(&p->link);
    if (!pool->spare && p->free_bytes <= pool->puddle_size)
      pool->spare = p;
    else
      ShelveOrRelease(pool, p);
  } else {
    MoveToHead(pool, p);
  }
}

void PoolShelfAttach(Pool* pool, PuddleShelf* shelf, std::uint64_t limit) {
  PoolShelfEmpty(pool);
  ListInit(&shelf->puddles);
  shelf->held = 0;
  shelf->limit = limit;
  pool->shelf = shelf;
}

void PoolShelfLimit(Pool* pool, std::uint64_t limit) {
  if (!pool->shelf) return;
  pool->shelf->limit = limit;
  ShelfTrim(pool, limit);
}

void PoolShelfEmpty(Pool* pool) {
  PuddleShelf* shelf = pool->shelf;
  if (!shelf) return;
  while (ListNode* n = ListRemTail(&shelf->puddles)) ReleasePuddle(pool, PuddleOf(n));
  shelf->held = 0;
}

void* PoolAllocSized(Pool* pool, std::uint32_t size, std::uint32_t flags) {
  const std::uint64_t n = std::uint64_t(size) + kSizedPrefix;
  if (n > 0xFFFFFFF0u) return nullptr;
  auto* raw = static_cast<char*>(PoolAlloc(pool, static_cast<std::uint32_t>(n), flags));
  if (!raw) return nullptr;
  const auto stored = static_cast<std::uint32_t>(n);
  std::memcpy(raw, &stored, sizeof stored);
  return raw + kSizedPrefix;
}

static std::uint32_t StoredSize(const void* block) {
  std::uint32_t stored;
  std::memcpy(&stored, static_cast<const char*>(block) - kSizedPrefix, sizeof stored);
  return stored;
}

std::uint32_t PoolSizedLength(const void* block) { return StoredSize(block) - kSizedPrefix; }

void PoolFreeSized(Pool* pool, void* block) {
  if (!block) return;
  PoolFree(pool, static_cast<char*>(block) - kSizedPrefix, StoredSize(block));
}

void* PoolReallocSized(Pool* pool, void* block, std::uint32_t size, std::uint32_t flags) {
  if (!block) return PoolAllocSized(pool, size, flags);
  const std::uint64_t n = std::uint64_t(size) + kSizedPrefix;
  if (n > 0xFFFFFFF0u) return nullptr;
  const std::uint32_t old = StoredSize(block);
  if (old == n) return block;
  if (old > n) flags &= ~MEM_ZERO;
  void* fresh = PoolAllocSized(pool, size, flags);
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, (old < n ? old : static_cast<std::uint32_t>(n)) - kSizedPrefix);
  PoolFreeSized(pool, block);
  return fresh;
}

void PoolContextCreate(PoolContext* ctx, Pool* pool) {
  ctx->owned = 0;
  ctx->pool = pool;
  if (!pool) {
    ctx->pool = PoolCreate(nullptr, kPuddleContextSize, 0);
    ctx->owned = ctx->pool != nullptr;
  }
}

void PoolContextDestroy(PoolContext* ctx) {
  if (ctx->owned) PoolDelete(ctx->pool);
  ctx->pool = nullptr;
  ctx->owned = 0;
}

void* PoolContextAllocSized(PoolContext* ctx, std::uint32_t size, std::uint32_t flags) {
  void* b = ctx->pool ? PoolAllocSized(ctx->pool, size, flags) : nullptr;
  if (!b) PoolContextFail(ctx);
  return b;
}

void* PoolContextReallocSized(PoolContext* ctx, void* block, std::uint32_t size, std::uint32_t flags) {
  void* b = ctx->pool ? PoolReallocSized(ctx->pool, block, size, flags) : nullptr;
  if (!b) PoolContextFail(ctx);
  return b;
}

void PoolContextFail(PoolContext*) { throw PoolContextJump{}; }
