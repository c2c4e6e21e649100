// The render cache: result Pictures of render programs kept under the programs' op bytes,
// counted against a capacity and evicted by age of last use when a store goes over it.
// Users of a cached Picture keep it alive; an entry without users stays until evicted.
#pragma once

#include <cstdint>

#include "engine/core/foundation/avl_tree.h"
#include "engine/core/foundation/pool.h"

struct Pool;
struct Picture;
struct RenderCache;

// The longest key a cache takes; longer keys are never cached (a lookup misses, a store
// keeps nothing), since a cut key could match the result of different ops.
constexpr std::uint32_t kRenderCacheKeyMax = 8190;
constexpr std::uint32_t kRenderCacheDefaultCapacity = 1000000;

using RenderCacheLookupFn = Picture* (*)(RenderCache* cache, const std::uint8_t* key, std::uint32_t length);
using RenderCacheReleaseFn = void (*)(RenderCache* cache, Picture* picture);
using RenderCacheStoreFn = void (*)(RenderCache* cache, Picture* picture, const std::uint8_t* key,
                                    std::uint32_t length);

// Key blocks, as the tree and the key buffer hold them: a u16 length, then the bytes.
constexpr std::uint32_t kKeyBlockHead = 2;

struct RenderCache {
  RenderCacheLookupFn lookup;
  RenderCacheReleaseFn release;
  RenderCacheStoreFn store;
  Pool* pool;                   // 4096-byte puddles: the record, nodes, keys, cached Pictures
  AvlTree tree;                 // nodes in key order (RenderCacheCompareKeys)
  std::uint64_t bytes_in_use;   // sum of the counted sizes of the cached Pictures
  std::uint32_t capacity;
  std::uint32_t slack;          // capacity / 8: stores evict this much below the capacity
  std::uint32_t id;             // the cache's word in sub-program ops; never 0, never reused
  // Frame-sized planes that were given back, kept for the next picture of their size: at most
  // the slack and what the cached Pictures leave of the capacity, so that cached and kept
  // bytes together stay within the capacity and the slack.
  PuddleShelf shelf;
  std::uint8_t key_buffer[kKeyBlockHead + kRenderCacheKeyMax];  // lookups build their key here
};

struct RenderCacheNode {
  AvlNode avl;           // avl.key is the key block
  RenderCache* cache;
  std::uint8_t* key;     // the key block, a sized block of the cache's Pool
  Picture* picture;      // its cache_node points back here
  std::uint16_t users;   // holders of the Picture right now
  std::uint8_t history;  // bit k: used k eviction passes ago
};

RenderCache* RenderCacheCreate(Pool* parent, std::uint32_t capacity);
void RenderCacheFree(RenderCache* cache);
// The live cache with this id, or null (0, or a cache already freed).
RenderCache* RenderCacheFromId(std::uint32_t id);

Picture* RenderCacheLookup(RenderCache* cache, const std::uint8_t* key, std::uint32_t length);
void RenderCacheRelease(RenderCache* cache, Picture* picture);
void RenderCacheStore(RenderCache* cache, Picture* picture, const std::uint8_t* key, std::uint32_t length);
// Frees entries without users, oldest use first, until bytes in use dropped by amount (all
// of them, and the planes kept for reuse, when amount is negative). 1 when bytes in use ended
// at or below the target.
int RenderCacheMakeRoom(RenderCache* cache, std::int64_t amount);

RenderCacheNode* RenderCacheInsert(RenderCache* cache, Picture* picture, const std::uint8_t* key,
                                   std::uint32_t length);
RenderCacheNode* RenderCacheFind(RenderCache* cache, const std::uint8_t* key_block);
void RenderCacheEvictNode(RenderCache* cache, RenderCacheNode* node);
int RenderCacheCompareKeys(AvlTree* tree, void* a, void* b);

// Width x height x the number of planes present; guard margins are not counted.
std::uint64_t RenderCachePictureSize(const Picture* picture);
