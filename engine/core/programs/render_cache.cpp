/*
 * Keeps finished Pictures in a tree ordered by key block, so that equal op bytes get their Picture
 * back instead of being drawn again. A lookup or a store counts one user on the node and a release
 * takes it off; making room evicts only nodes without users. Inserting and evicting both adjust
 * the byte count and then the shelf limit, so the two stay in step. A table of live caches turns
 * the id held in op bytes back into a cache.
 */
#include "engine/core/programs/render_cache.h"

#include <cstring>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/kernels/picture.h"

namespace {

constexpr std::uint32_t kCachePuddle = 4096;
// An entry used just now has bit 0 set; five shifts move it to 32, clear of the low five bits in
// kRecentUses. Eight passes are thus enough to reach every entry without users.
constexpr int kEvictionPasses = 8;
constexpr int kEvictionBatch = 32;
// Entries used during the last five history shifts are kept by a pass.
constexpr std::uint8_t kRecentUses = 0x1F;

// Live caches by id. Op bytes name a cache by its id so that keys hold no addresses; ids
// count up and are never given out twice, so a stale id finds nothing.
constexpr int kCacheSlots = 64;
struct CacheSlot {
  std::uint32_t id;
  RenderCache* cache;
};
CacheSlot g_slots[kCacheSlots];
std::uint32_t g_last_id = 0;

// Takes the first free slot; false when all 64 are taken, which makes RenderCacheCreate fail. The
// counter steps over 0, the id that stands for no cache.
bool Register(RenderCache* cache) {
  for (CacheSlot& slot : g_slots) {
    if (slot.cache) continue;
    if (++g_last_id == 0) ++g_last_id;
    slot = {g_last_id, cache};
    cache->id = g_last_id;
    return true;
  }
  return false;
}

void Unregister(const RenderCache* cache) {
  for (CacheSlot& slot : g_slots)
    if (slot.cache == cache) slot = {0, nullptr};
}

std::uint16_t KeyLength(const void* block) {
  std::uint16_t n;
  std::memcpy(&n, block, sizeof n);
  return n;
}

// Callers check length against kRenderCacheKeyMax first, so the cast to 16 bits loses nothing. key
// may be null when length is 0.
void WriteKeyBlock(std::uint8_t* block, const std::uint8_t* key, std::uint32_t length) {
  const auto n = static_cast<std::uint16_t>(length);
  std::memcpy(block, &n, sizeof n);
  if (length) std::memcpy(block + kKeyBlockHead, key, length);
}

RenderCacheNode* RenderCacheNewNode(RenderCache* cache) {
  return static_cast<RenderCacheNode*>(PoolAlloc(cache->pool, sizeof(RenderCacheNode), MEM_ZERO));
}

// The shelf keeps the slack and whatever the cached Pictures leave of the capacity: cached and
// kept bytes together stay within the capacity and the slack, as with a full cache and a shelf
// of the slack, while a cache that is not full lends the shelf the rest.
void FitShelf(RenderCache* cache) {
  // With a capacity of 1000000, a slack of 125000 and 900000 bytes in use the shelf may hold
  // 225000. Over the capacity only the slack is left; the test keeps the subtraction from
  // wrapping.
  const std::uint64_t left = cache->capacity > cache->bytes_in_use ? cache->capacity - cache->bytes_in_use : 0;
  PoolShelfLimit(cache->pool, left + cache->slack);
}

// The node must be out of the tree already, as its key block goes first. The Picture's back
// pointer is cleared before its release function runs, so that the dying node can't be reached
// through it.
void RenderCacheFreeNode(RenderCache* cache, RenderCacheNode* node) {
  PoolFreeSized(cache->pool, node->key);
  Picture* picture = node->picture;
  if (picture) {
    picture->cache_node = nullptr;
    if (picture->release) picture->release(picture);
  }
  PoolFree(cache->pool, node, sizeof(RenderCacheNode));
}

}  // namespace

std::uint64_t RenderCachePictureSize(const Picture* picture) {
  std::uint64_t planes = 0;
  for (const std::uint8_t* p : picture->planes) planes += p != nullptr;
  return static_cast<std::uint64_t>(picture->width) * static_cast<std::uint64_t>(picture->height) * planes;
}

// Shorter keys sort before longer ones and bytes count only between equal lengths, so the order is
// not alphabetical: 12 bytes against 20 gives -8.
int RenderCacheCompareKeys(AvlTree*, void* a, void* b) {
  const int la = KeyLength(a), lb = KeyLength(b);
  if (la != lb) return la - lb;
  const auto* pa = static_cast<const std::uint8_t*>(a) + kKeyBlockHead;
  const auto* pb = static_cast<const std::uint8_t*>(b) + kKeyBlockHead;
  for (int i = 0; i < la; ++i)
    if (pa[i] != pb[i]) return int(pa[i]) - int(pb[i]);
  return 0;
}

// The record lives in the Pool created here, so deleting that Pool undoes a failed start.
RenderCache* RenderCacheCreate(Pool* parent, std::uint32_t capacity) {
  Pool* pool = PoolCreate(parent, kCachePuddle, 0);
  if (!pool) return nullptr;
  auto* cache = static_cast<RenderCache*>(PoolAlloc(pool, sizeof(RenderCache), MEM_ZERO));
  if (!cache || !Register(cache)) {
    PoolDelete(pool);
    return nullptr;
  }
  cache->lookup = RenderCacheLookup;
  cache->release = RenderCacheRelease;
  cache->store = RenderCacheStore;
  cache->pool = pool;
  AvlInit(&cache->tree, RenderCacheCompareKeys);
  cache->capacity = capacity ? capacity : kRenderCacheDefaultCapacity;
  cache->slack = cache->capacity >> 3;
  // FitShelf needs capacity and slack filled in; it raises the limit from 0 to 1125000 for the
  // default capacity.
  PoolShelfAttach(pool, &cache->shelf, 0);
  FitShelf(cache);
  return cache;
}

// The id is withdrawn before the Pool goes, since the slot points at a record inside it. Release
// functions are not called one by one for Pictures still cached.
void RenderCacheFree(RenderCache* cache) {
  if (!cache) return;
  Unregister(cache);
  PoolDelete(cache->pool);
}

RenderCache* RenderCacheFromId(std::uint32_t id) {
  if (id == 0) return nullptr;
  for (const CacheSlot& slot : g_slots)
    if (slot.id == id) return slot.cache;
  return nullptr;
}

// A node key above the wanted one sends the walk left; null or the header ends it. The cast back
// works because avl is the first member of RenderCacheNode.
RenderCacheNode* RenderCacheFind(RenderCache* cache, const std::uint8_t* key_block) {
  AvlTree* tree = &cache->tree;
  AvlNode* const header = &tree->header;
  for (AvlNode* n = AvlRoot(tree); n && n != header;) {
    const int c = RenderCacheCompareKeys(tree, n->key, const_cast<std::uint8_t*>(key_block));
    if (c == 0) return reinterpret_cast<RenderCacheNode*>(n);
    n = c > 0 ? n->left : n->right;
  }
  return nullptr;
}

// A hit adds a user that the caller must give back through RenderCacheRelease. The key buffer is
// shared, so its block is good only until the next lookup.
Picture* RenderCacheLookup(RenderCache* cache, const std::uint8_t* key, std::uint32_t length) {
  if (!cache || length > kRenderCacheKeyMax || (length && !key)) return nullptr;
  WriteKeyBlock(cache->key_buffer, key, length);
  RenderCacheNode* node = RenderCacheFind(cache, cache->key_buffer);
  if (!node) return nullptr;
  node->history |= 1;
  ++node->users;
  return node->picture;
}

// A cached Picture only loses a user and stays for later lookups; one without a node is freed at
// once. A count of 0 stays 0 instead of wrapping to 65535.
void RenderCacheRelease(RenderCache*, Picture* picture) {
  if (!picture || !picture->release) return;
  if (RenderCacheNode* node = picture->cache_node) {
    if (node->users) --node->users;
    return;
  }
  picture->release(picture);
}

// The new node has no users and an empty history; RenderCacheStore fills those in. On null the
// Picture is unchanged and still the caller's.
RenderCacheNode* RenderCacheInsert(RenderCache* cache, Picture* picture, const std::uint8_t* key,
                                   std::uint32_t length) {
  if (length > kRenderCacheKeyMax || (length && !key)) return nullptr;
  auto* block = static_cast<std::uint8_t*>(PoolAllocSized(cache->pool, length + kKeyBlockHead, 0));
  if (!block) return nullptr;
  RenderCacheNode* node = RenderCacheNewNode(cache);
  if (!node) {
    PoolFreeSized(cache->pool, block);
    return nullptr;
  }
  WriteKeyBlock(block, key, length);
  node->key = block;
  node->avl.key = block;
  node->cache = cache;
  if (AvlInsert(&cache->tree, &node->avl, nullptr)) {
    // An equal key is cached already; the Picture stays with its holder.
    PoolFreeSized(cache->pool, block);
    PoolFree(cache->pool, node, sizeof(RenderCacheNode));
    return nullptr;
  }
  node->picture = picture;
  picture->cache_node = node;
  cache->bytes_in_use += RenderCachePictureSize(picture);
  FitShelf(cache);
  return node;
}

// The caller becomes the first user of a stored Picture, so the eviction at the end can't take the
// one just stored.
void RenderCacheStore(RenderCache* cache, Picture* picture, const std::uint8_t* key, std::uint32_t length) {
  if (!cache || !picture || picture->cache_node || !picture->release) return;
  RenderCacheNode* node = RenderCacheInsert(cache, picture, key, length);
  if (!node) return;
  node->history |= 1;
  node->users = 1;
  // Asks for the excess plus the slack: at 1100000 bytes of 1000000 the amount is 225000 and the
  // target 875000, which leaves room for further stores before the next eviction.
  if (cache->bytes_in_use > cache->capacity)
    RenderCacheMakeRoom(cache, static_cast<std::int64_t>(cache->bytes_in_use - cache->capacity + cache->slack));
}

// The size is counted again here, so a Picture must keep its dimensions and planes while cached.
// The shelf limit rises before the planes are given back, to make room for them, and the tree lets
// go of the node before its key is freed.
void RenderCacheEvictNode(RenderCache* cache, RenderCacheNode* node) {
  cache->bytes_in_use -= RenderCachePictureSize(node->picture);
  FitShelf(cache);
  AvlRemove(&cache->tree, &node->avl);
  RenderCacheFreeNode(cache, node);
}

namespace {

// Evicts entries without users, oldest use first, until bytes in use reach target.
int EvictTo(RenderCache* cache, std::uint64_t target) {
  AvlTree* tree = &cache->tree;
  for (int pass = 0; pass < kEvictionPasses; ++pass) {
    for (AvlNode* n = AvlWalk(tree, nullptr); n; n = AvlNext(tree, n)) {
      auto* node = reinterpret_cast<RenderCacheNode*>(n);
      node->history = static_cast<std::uint8_t>(node->history << 1);
    }
    for (;;) {
      // Gathered first and evicted after, since removing a node during the walk would pull it from
      // under AvlNext. The walk starts afresh for the next batch.
      RenderCacheNode* batch[kEvictionBatch];
      int found = 0;
      for (AvlNode* n = AvlWalk(tree, nullptr); n && found < kEvictionBatch; n = AvlNext(tree, n)) {
        auto* node = reinterpret_cast<RenderCacheNode*>(n);
        if (node->users == 0 && (node->history & kRecentUses) == 0) batch[found++] = node;
      }
      if (found == 0) break;
      for (int i = 0; i < found; ++i) {
        RenderCacheEvictNode(cache, batch[i]);
        if (cache->bytes_in_use <= target) return 1;
      }
    }
  }
  return cache->bytes_in_use <= target ? 1 : 0;
}

}  // namespace

int RenderCacheMakeRoom(RenderCache* cache, std::int64_t amount) {
  if (!cache) return 0;
  // An amount at or above the bytes in use would put the target below 0, so it falls through to
  // emptying, as a negative one does.
  if (amount >= 0 && static_cast<std::uint64_t>(amount) < cache->bytes_in_use)
    return EvictTo(cache, cache->bytes_in_use - static_cast<std::uint64_t>(amount));
  const int emptied = EvictTo(cache, 0);
  // Everything asked: the planes kept for reuse go back as well.
  if (amount < 0) PoolShelfEmpty(cache->pool);
  return emptied;
}
