/*
 * Exercises the render cache with figures worked out by hand, then with random operations checked
 * against a small second implementation, and ends with the memory budgets and the engine-wide
 * cache. Pictures come from the cache's own Pool and carry a release function that counts, so a
 * test can tell an eviction or a refused picture from memory that goes when the Pool does. A
 * successful store leaves the storer as one user of the entry, a lookup hit adds another, and
 * releases take them away. Only an entry without users can be evicted, so most tests store,
 * release and then ask for room.
 */
#include "engine/core/programs/render_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/engine_caches.h"

namespace {

using Key = std::vector<std::uint8_t>;

// Shared by the whole program because a release function has no context argument. The fixture
// zeroes it before each of its tests; a plain TEST, or a loop of rounds, has to do so itself.
int g_freed = 0;

// Counts first and then gives the picture back to the Pool named in its owner field, so owner must
// be set before the first release.
void CountedFree(Picture* p) {
  ++g_freed;
  PictureFree(p->owner, p);
}

// A picture of the cache's Pool with a counted release, as a bound program makes them.
Picture* NewPicture(RenderCache* cache, std::int32_t w, std::int32_t h, PlaneMask planes) {
  Picture* p = PictureNew(cache->pool, w, h, planes);
  p->owner = cache->pool;
  p->release = CountedFree;
  return p;
}

// Reports nothing about the outcome. Callers look at p->cache_node, which stays null when the
// cache did not take the picture.
void Store(RenderCache* cache, Picture* p, const Key& key) {
  RenderCacheStore(cache, p, key.data(), std::uint32_t(key.size()));
}

// The cached keys in tree order.
std::vector<Key> Keys(RenderCache* cache) {
  std::vector<Key> keys;
  for (AvlNode* n = AvlWalk(&cache->tree, nullptr); n; n = AvlNext(&cache->tree, n)) {
    // The cast relies on the tree node lying at the very start of RenderCacheNode; a field placed
    // before it would break this walk.
    const auto* node = reinterpret_cast<RenderCacheNode*>(n);
    std::uint16_t length;
    // A stored key is a 16-bit length in machine order followed by the bytes themselves. Copying
    // the length out avoids a misaligned read.
    std::memcpy(&length, node->key, 2);
    keys.emplace_back(node->key + 2, node->key + 2 + length);
  }
  return keys;
}

// Finds a node without counting as a use: unlike RenderCacheLookup it leaves users and history
// alone, which the random test needs when it compares both after each step. The block built here
// must have the same layout as a stored key, length first.
RenderCacheNode* NodeOf(RenderCache* cache, const Key& key) {
  std::vector<std::uint8_t> block(2 + key.size());
  const auto length = static_cast<std::uint16_t>(key.size());
  std::memcpy(block.data(), &length, 2);
  std::copy(key.begin(), key.end(), block.begin() + 2);
  return RenderCacheFind(cache, block.data());
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed = 0; }
};

// Capacity 0 selects the default of 1,000,000 bytes, and the slack is an eighth of the capacity:
// 125,000 here and 64 / 8 = 8 for the second cache. A picture counts one byte per pixel and plane,
// so 100 x 100 gives 30,000 with three planes and 40,000 with four.
TEST_F(CacheTest, CreationDefaultsAndCountedSizes) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->capacity, 1000000u);
  EXPECT_EQ(cache->slack, 125000u);
  EXPECT_EQ(cache->lookup, RenderCacheLookup);
  EXPECT_EQ(cache->release, RenderCacheRelease);
  EXPECT_EQ(cache->store, RenderCacheStore);
  EXPECT_EQ(RenderCacheFromId(cache->id), cache);

  Picture* colour = NewPicture(cache, 100, 100, PLANES_COLOUR);
  Picture* full = NewPicture(cache, 100, 100, PLANES_ALL);
  EXPECT_EQ(RenderCachePictureSize(colour), 30000u);
  EXPECT_EQ(RenderCachePictureSize(full), 40000u);
  Store(cache, colour, {1});
  Store(cache, full, {2});
  EXPECT_EQ(cache->bytes_in_use, 70000u);

  RenderCache* other = RenderCacheCreate(cache->pool, 64);
  EXPECT_EQ(other->slack, 8u);
  EXPECT_NE(other->id, cache->id);
  // Copied now because both caches are gone when the ids are looked up. The second cache was made
  // in the first one's Pool, so it has to be freed first.
  const std::uint32_t id = cache->id, other_id = other->id;
  RenderCacheFree(other);
  RenderCacheFree(cache);  // frees everything in its Pool without releases
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(RenderCacheFromId(id), nullptr) << "a freed cache's id finds nothing";
  EXPECT_EQ(RenderCacheFromId(other_id), nullptr);
  RenderCache* next = RenderCacheCreate(nullptr, 0);
  EXPECT_GT(next->id, other_id) << "ids are not given out twice";
  RenderCacheFree(next);
}

// Planes given back stay on the cache's shelf for reuse: beyond the slack while the cache is
// nearly empty, and never so many that cached and kept bytes pass the capacity and the slack.
TEST_F(CacheTest, TheShelfKeepsWhatTheCachedPicturesLeave) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  const std::uint64_t most = 1000000u + 125000u;
  EXPECT_EQ(cache->shelf.limit, most);
  std::vector<Picture*> work;
  // Eight pictures of 40,000 bytes make 320,000 bytes of planes, well above the 125,000 of slack.
  // They are never stored, so bytes_in_use stays 0 and the shelf has its full limit.
  for (int i = 0; i < 8; ++i) work.push_back(PictureNew(cache->pool, 100, 100, PLANES_ALL));
  for (Picture* p : work) PictureFree(cache->pool, p);
  EXPECT_GT(cache->shelf.held, std::uint64_t(cache->slack));

  // Pictures of another size fill the cache; the shelf gives up its oldest planes for them.
  for (int i = 0; i < 44; ++i) {
    // Each entry is 20,000 bytes, so 44 of them reach 880,000 and stay under the capacity: nothing
    // is evicted. The shelf's limit falls to 1,125,000 - 880,000 = 245,000, less than the 320,000
    // it was offered, so it has to shrink.
    Picture* p = NewPicture(cache, 100, 200, PLANE_ALPHA);
    Store(cache, p, {std::uint8_t(i)});
    RenderCacheRelease(cache, p);
  }
  EXPECT_EQ(cache->bytes_in_use, 880000u);
  EXPECT_EQ(cache->shelf.limit, most - cache->bytes_in_use);
  EXPECT_GT(cache->shelf.held, 0u);
  EXPECT_LE(cache->bytes_in_use + cache->shelf.held, most);

  // Emptying the cache gives the kept planes back as well.
  RenderCacheMakeRoom(cache, -1);
  EXPECT_EQ(cache->bytes_in_use, 0u);
  EXPECT_EQ(cache->shelf.held, 0u);
  RenderCacheFree(cache);
}

TEST_F(CacheTest, KeysOrderByLengthThenUnsignedBytes) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  // The set has an empty key, a key that is a prefix of another, and bytes above 127. With signed
  // bytes {255} would sort before {1}, and without the length rule {1, 2} would come before {2}.
  const std::vector<Key> stored = {{1, 2}, {1}, {}, {1, 2, 0}, {255}, {2}, {1, 255}, {1, 3}};
  for (const Key& k : stored) Store(cache, NewPicture(cache, 1, 1, PLANE_ALPHA), k);
  const std::vector<Key> order = {{}, {1}, {2}, {255}, {1, 2}, {1, 3}, {1, 255}, {1, 2, 0}};
  EXPECT_EQ(Keys(cache), order);
  EXPECT_NE(NodeOf(cache, {1, 2}), NodeOf(cache, {1, 2, 0}));
  RenderCacheFree(cache);
}

TEST_F(CacheTest, LookupReleaseAndStoreKeepCountsStraight) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  Picture* p = NewPicture(cache, 10, 10, PLANES_COLOUR);
  const Key key = {7, 7};
  EXPECT_EQ(RenderCacheLookup(cache, key.data(), 2), nullptr);
  Store(cache, p, key);
  RenderCacheNode* node = p->cache_node;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->picture, p);
  EXPECT_EQ(node->users, 1);
  EXPECT_EQ(node->history, 1);

  // A picture has one node at most, so storing it again under another key neither adds that key
  // nor adds a user.
  Store(cache, p, {8});  // already cached: nothing
  EXPECT_EQ(Keys(cache).size(), 1u);
  EXPECT_EQ(RenderCacheLookup(cache, key.data(), 2), p);
  EXPECT_EQ(node->users, 2);
  RenderCacheRelease(cache, p);
  RenderCacheRelease(cache, p);
  // The count goes 2, 1, 0 and then stays at 0. The picture remains cached throughout, as a
  // release never evicts by itself.
  RenderCacheRelease(cache, p);  // one release too many does not wrap the count
  EXPECT_EQ(node->users, 0);
  EXPECT_EQ(g_freed, 0);

  // A second picture under an equal key is not taken; it stays its holder's.
  Picture* twin = NewPicture(cache, 10, 10, PLANES_COLOUR);
  Store(cache, twin, key);
  EXPECT_EQ(twin->cache_node, nullptr);
  EXPECT_EQ(cache->bytes_in_use, 300u);
  // A picture without a node has no users to count down, so releasing it frees it at once.
  RenderCacheRelease(cache, twin);
  EXPECT_EQ(g_freed, 1);

  // Without a release function: never stored, never freed.
  Picture loose{};
  loose.width = loose.height = 1;
  Store(cache, &loose, {9});
  RenderCacheRelease(cache, &loose);
  EXPECT_EQ(Keys(cache).size(), 1u);
  RenderCacheFree(cache);
}

TEST_F(CacheTest, KeysLongerThanTheBufferAreNotCached) {
  RenderCache* cache = RenderCacheCreate(nullptr, 0);
  // The limit is inclusive: a key of exactly kRenderCacheKeyMax bytes is cached. One byte more is
  // refused by the store and simply misses in the lookup.
  Key longest(kRenderCacheKeyMax, 0x33), too_long(kRenderCacheKeyMax + 1, 0x33);
  Picture* a = NewPicture(cache, 2, 2, PLANE_ALPHA);
  Picture* b = NewPicture(cache, 2, 2, PLANE_ALPHA);
  Store(cache, a, longest);
  Store(cache, b, too_long);
  EXPECT_NE(a->cache_node, nullptr);
  EXPECT_EQ(b->cache_node, nullptr);
  EXPECT_EQ(RenderCacheLookup(cache, too_long.data(), std::uint32_t(too_long.size())), nullptr);
  EXPECT_EQ(RenderCacheLookup(cache, longest.data(), std::uint32_t(longest.size())), a);
  RenderCacheRelease(cache, b);
  EXPECT_EQ(g_freed, 1);
  RenderCacheFree(cache);
}

TEST_F(CacheTest, StoreOverCapacityEvictsOldestToSevenEighths) {
  RenderCache* cache = RenderCacheCreate(nullptr, 1000000);
  // Forty 25,000-byte entries without users fill the cache to its capacity exactly.
  for (std::uint8_t i = 0; i < 40; ++i) {
    Picture* p = NewPicture(cache, 100, 250, PLANE_ALPHA);
    Store(cache, p, {i});
    RenderCacheRelease(cache, p);
  }
  // Reaching the capacity exactly evicts nothing; only going past it does.
  EXPECT_EQ(cache->bytes_in_use, 1000000u);
  EXPECT_EQ(g_freed, 0);
  // A store that raises the bytes to 1,050,000 asks for 175,000 and stops at 875,000: the
  // seven smallest keys go (all were used equally long ago), the new entry stays.
  Picture* big = NewPicture(cache, 100, 250, PLANE_ALPHA | PLANE_RED);
  Store(cache, big, {200});
  // The store is 50,000 bytes over and adds the slack of 125,000, hence 175,000, or seven entries
  // of 25,000. Of the 41 entries 34 remain, keys 7 to 39 and 200.
  EXPECT_EQ(cache->bytes_in_use, 875000u);
  EXPECT_EQ(g_freed, 7);
  const std::vector<Key> keys = Keys(cache);
  ASSERT_EQ(keys.size(), 34u);
  EXPECT_EQ(keys.front(), Key{7});
  EXPECT_EQ(keys.back(), Key{200});
  EXPECT_EQ(big->cache_node->users, 1);
  RenderCacheFree(cache);
}

TEST_F(CacheTest, EntriesWithUsersStayAndTrimReportsThem) {
  RenderCache* cache = RenderCacheCreate(nullptr, 1000);
  Picture* held = NewPicture(cache, 30, 30, PLANE_ALPHA);
  Store(cache, held, {1});
  // Clearing the history makes the entry look long unused, so its user count alone protects it
  // from here on.
  held->cache_node->history = 0;
  Picture* loose = NewPicture(cache, 20, 20, PLANE_ALPHA);
  Store(cache, loose, {2});
  // 900 + 400 = 1,300 bytes against a capacity of 1,000. The store does ask for room but finds no
  // entry without users, so the total may stay above the capacity.
  EXPECT_EQ(cache->bytes_in_use, 1300u) << "over capacity: both entries are held";
  RenderCacheRelease(cache, loose);
  EXPECT_EQ(g_freed, 0);
  // A negative amount asks for everything. The answer is 0 because the held 900 bytes keep the
  // total above the target of 0, even though the other entry did go.
  EXPECT_EQ(RenderCacheMakeRoom(cache, -1), 0) << "bytes of a held entry are still counted";
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(Keys(cache), std::vector<Key>{{1}});
  RenderCacheRelease(cache, held);
  EXPECT_EQ(RenderCacheMakeRoom(cache, -1), 1);
  EXPECT_EQ(cache->bytes_in_use, 0u);
  EXPECT_EQ(g_freed, 2);
  RenderCacheFree(cache);
}

// Each pass shifts every history left by one and then evicts entries that have no users and whose
// low five bits are zero. 0x01 needs five shifts to become 0x20, 0x10 needs one, and 0x00 also
// takes one because the shift comes first. In 0x81 the top bit drops out of the byte and the
// lowest one decides, giving five.
TEST_F(CacheTest, EvictionPassFollowsTheUseHistory) {
  // A held entry counts the history shifts: after the call its history shows how many
  // passes ran before the entry under test went.
  struct Case {
    std::uint8_t history;
    std::uint8_t shifts;
  };
  const Case cases[] = {{0x01, 5}, {0x02, 4}, {0x04, 3}, {0x08, 2}, {0x10, 1}, {0x00, 1}, {0x81, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.history));
    RenderCache* cache = RenderCacheCreate(nullptr, 0);
    Picture* held = NewPicture(cache, 4, 4, PLANE_ALPHA);
    Store(cache, held, {0});
    Picture* old = NewPicture(cache, 5, 5, PLANE_ALPHA);
    Store(cache, old, {1});
    RenderCacheRelease(cache, old);
    old->cache_node->history = c.history;
    // 25 bytes is just the size of the 5 x 5 entry, so the call stops in the pass that evicts it.
    // The held entry started with history 1 and therefore ends at 1 shifted by the number of
    // passes.
    EXPECT_EQ(RenderCacheMakeRoom(cache, 25), 1);
    EXPECT_EQ(Keys(cache), std::vector<Key>{{0}});
    EXPECT_EQ(held->cache_node->history, std::uint8_t(1u << c.shifts));
    RenderCacheFree(cache);
  }
}

// The cache's rules restated over a map, for the random comparison below.
struct Model {
  struct Entry {
    std::uint64_t size;
    int users;
    std::uint8_t history;
  };
  // Must sort as the cache's tree does, since eviction goes through the entries in key order and a
  // different order would pick different victims.
  struct Less {
    bool operator()(const Key& a, const Key& b) const { return a.size() != b.size() ? a.size() < b.size() : a < b; }
  };
  std::map<Key, Entry, Less> entries;
  std::uint64_t bytes = 0;
  std::uint64_t capacity, slack;
  // Runs up over the life of the model, to be matched with g_freed.
  int evicted = 0;

  explicit Model(std::uint64_t c) : capacity(c), slack(c / 8) {}

  // A hit sets the lowest history bit, which keeps the entry out of eviction for the next four
  // passes even once its users are gone.
  bool Lookup(const Key& k) {
    auto it = entries.find(k);
    if (it == entries.end()) return false;
    it->second.history |= 1;
    ++it->second.users;
    return true;
  }
  // The new entry starts with one user, so the room made on its own behalf cannot evict it. With
  // capacity 2,000 and slack 250, a total of 2,100 asks for 350 and aims at 1,750.
  bool Store(const Key& k, std::uint64_t size) {
    if (entries.count(k)) return false;
    entries[k] = {size, 1, 1};
    bytes += size;
    if (bytes > capacity) MakeRoom(std::int64_t(bytes - capacity + slack));
    return true;
  }
  int MakeRoom(std::int64_t amount) {
    // An amount as large as the total becomes target 0, which also keeps the unsigned subtraction
    // from wrapping.
    const std::uint64_t target = amount < 0 || std::uint64_t(amount) >= bytes ? 0 : bytes - std::uint64_t(amount);
    // After five shifts the low five bits of any history are zero, so entries without users are
    // gone by the fifth pass. Later passes only age the held ones, whose histories are 0 after the
    // eighth.
    for (int pass = 0; pass < 8; ++pass) {
      for (auto& [k, e] : entries) e.history = std::uint8_t(e.history << 1);
      for (;;) {
        // Keys are gathered before anything is erased, so the walk over the map is never
        // disturbed. The inner loop repeats within the same pass, without another shift, until no
        // candidate is left.
        std::vector<Key> batch;
        for (auto& [k, e] : entries)
          if (batch.size() < 32 && e.users == 0 && (e.history & 0x1F) == 0) batch.push_back(k);
        if (batch.empty()) break;
        for (const Key& k : batch) {
          bytes -= entries[k].size;
          entries.erase(k);
          ++evicted;
          // Tested only after an eviction. An amount of 0 therefore still drops one entry if any
          // has no users.
          if (bytes <= target) return 1;
        }
      }
    }
    return bytes <= target ? 1 : 0;
  }
};

TEST_F(CacheTest, MatchesTheModelUnderRandomOperations) {
  std::mt19937 rng(1111);
  for (int round = 0; round < 20; ++round) {
    const std::uint32_t capacity = 2000 + rng() % 20000;
    RenderCache* cache = RenderCacheCreate(nullptr, capacity);
    Model model(capacity);
    // The model's eviction count starts at 0 each round, so this one must as well.
    g_freed = 0;
    // Stands for one user of an entry; a picture looked up twice has two holders. The key is kept
    // because the model knows entries only by key.
    struct Holder {
      Picture* picture;
      Key key;
    };
    std::vector<Holder> holders;
    int refused = 0;
    // Zero to three bytes from four values give 1 + 4 + 16 + 64 = 85 possible keys, few enough
    // that hits and refused duplicates turn up often. 128 and 255 exercise the unsigned order.
    auto random_key = [&] {
      static const std::uint8_t kAlphabet[] = {0, 1, 128, 255};
      Key k(rng() % 4);
      for (auto& b : k) b = kAlphabet[rng() % 4];
      return k;
    };
    for (int step = 0; step < 600; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      const int what = int(rng() % 10);
      if (what < 4) {
        const std::int32_t w = 1 + rng() % 40, h = 1 + rng() % 40;
        const PlaneMask planes = (rng() % 2) ? PLANES_COLOUR : PLANE_ALPHA;
        Picture* p = NewPicture(cache, w, h, planes);
        const Key k = random_key();
        Store(cache, p, k);
        // Reading the picture after the store is allowed either way: a stored one is held by its
        // own user, and a refused one still belongs to this test.
        const bool kept = model.Store(k, RenderCachePictureSize(p));
        ASSERT_EQ(p->cache_node != nullptr, kept);
        if (kept) {
          holders.push_back({p, k});
        } else {
          RenderCacheRelease(cache, p);
          ++refused;
        }
      } else if (what < 7) {
        const Key k = random_key();
        Picture* p = RenderCacheLookup(cache, k.data(), std::uint32_t(k.size()));
        ASSERT_EQ(p != nullptr, model.Lookup(k));
        if (p) holders.push_back({p, k});
      } else if (what < 9 && !holders.empty()) {
        const std::size_t i = rng() % holders.size();
        RenderCacheRelease(cache, holders[i].picture);
        // The entry must exist, as one with a holder is never evicted. Otherwise the brackets
        // would quietly add an empty entry to the model.
        --model.entries[holders[i].key].users;
        holders.erase(holders.begin() + std::ptrdiff_t(i));
      } else {
        const std::int64_t amount = (rng() % 4 == 0) ? -1 : std::int64_t(rng() % 5000);
        ASSERT_EQ(RenderCacheMakeRoom(cache, amount), model.MakeRoom(amount));
      }
      ASSERT_EQ(cache->bytes_in_use, model.bytes);
      std::vector<Key> want;
      for (const auto& [k, e] : model.entries) {
        want.push_back(k);
        const RenderCacheNode* node = NodeOf(cache, k);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->users, e.users);
        ASSERT_EQ(node->history, e.history);
      }
      ASSERT_EQ(Keys(cache), want);
      // Each release call comes either from an eviction or from giving back a refused duplicate;
      // nothing else may free a picture.
      ASSERT_EQ(g_freed, model.evicted + refused);
    }
    RenderCacheFree(cache);
  }
}

TEST(MemoryBudget, HalfAndThirdOfWhatLiesAbove128MegabytesWithinBounds) {
  constexpr std::uint64_t MB = 1048576;
  struct Case {
    std::uint64_t installed;
    std::uint32_t graphics, preview;
  };
  // Graphics gets half and preview a third of the memory above 128 MB, both kept between 16 and 80
  // MB. For 168 MB that is 40 / 2 = 20 and 40 / 3, raised to 16. Below 128 MB the difference must
  // not wrap, so 0 gives the minimum.
  const Case cases[] = {
      {0, 16 * MB, 16 * MB},
      {128 * MB, 16 * MB, 16 * MB},
      {(128 + 40) * MB, 20 * MB, 16 * MB},
      {(128 + 120) * MB, 60 * MB, 40 * MB},
      {(128 + 150) * MB, 75 * MB, 50 * MB},
      {16384 * MB, 80 * MB, 80 * MB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed / MB);
    EXPECT_EQ(MemoryBudgetFor(MEMORY_BUDGET_GRAPHICS, c.installed), c.graphics);
    EXPECT_EQ(MemoryBudgetFor(MEMORY_BUDGET_PREVIEW, c.installed), c.preview);
  }
  // The memory of the machine running the test is unknown, so only the bounds can be checked.
  const std::uint32_t here = MemoryBudget(MEMORY_BUDGET_GRAPHICS);
  EXPECT_GE(here, 16 * MB);
  EXPECT_LE(here, 80 * MB);
}

TEST(EngineCaches, LiveFromCreateToDestroyAndTrimDropsUnheldEntries) {
  EXPECT_EQ(EngineCache(), nullptr);
  EXPECT_NE(EngineCachesCreate(), 0);
  RenderCache* cache = EngineCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->capacity, MemoryBudget(MEMORY_BUDGET_GRAPHICS));
  EXPECT_NE(CatalogueFile("C:\\pictures\\x.jpg"), nullptr) << "the catalogue exists beside the cache";
  g_freed = 0;
  Picture* held = NewPicture(cache, 8, 8, PLANE_ALPHA);
  Picture* loose = NewPicture(cache, 8, 8, PLANE_ALPHA);
  Store(cache, held, {1});
  Store(cache, loose, {2});
  RenderCacheRelease(cache, loose);
  EngineCacheTrim();
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(Keys(cache), std::vector<Key>{{1}});
  // The held picture was never given back: destroying the caches does not wait for users, and such
  // a picture must not be touched afterwards.
  EngineCachesDestroy();
  EXPECT_EQ(EngineCache(), nullptr);
  EXPECT_EQ(CatalogueFile("C:\\pictures\\x.jpg"), nullptr);
  // Trimming and destroying must both be harmless when no caches exist.
  EngineCacheTrim();
  EngineCachesDestroy();
}

TEST(EngineCaches, AreSizedByTheStoredGraphicsBudget) {
  constexpr std::uint32_t MB = 1048576;
  EXPECT_EQ(EngineGraphicsBudget(), MemoryBudget(MEMORY_BUDGET_GRAPHICS)) << "none stored: this machine's";
  // The capacity is taken when the caches are created, so the budget has to be stored first.
  EngineBudgetsStore(20 * MB, 17 * MB);
  ASSERT_NE(EngineCachesCreate(), 0);
  EXPECT_EQ(EngineCache()->capacity, 20 * MB);
  EngineCachesDestroy();
  // Zeros bring back the machine's own figure. Without this the stored 20 MB would carry over into
  // later tests of the same process.
  EngineBudgetsStore(0, 0);
  EXPECT_EQ(EngineGraphicsBudget(), MemoryBudget(MEMORY_BUDGET_GRAPHICS));
}

}  // namespace
