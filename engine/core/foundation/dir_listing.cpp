/*
 * Collects the entries of a directory in a tree ordered by name without regard to case, and hands
 * them out one by one. DirListingScan filters by pattern and kind, and may run several times on
 * one listing, adding to the same tree and counts. DirListingNext then walks the tree from the
 * entry it is given. The listing, its texts and its entries share one pool, so entries stay valid
 * until DirListingFree drops them all together.
 */
#include "engine/core/foundation/dir_listing.h"

#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/foundation/wildcard.h"

namespace {

constexpr std::uint32_t kListingPuddle = 4096;

int CompareEntries(AvlTree*, void* node_key, void* other_key) {
  return CompareNames(static_cast<DirListingKey*>(node_key)->name,
                      static_cast<DirListingKey*>(other_key)->name);
}

char* CopyText(Pool* pool, const char* text, std::size_t len) {
  // Keeps len + 1 within the 32 bits of the pool's size argument, where a larger value would be
  // cut short.
  if (len >= 0xFFFFFFF0u) return nullptr;
  auto* copy = static_cast<char*>(PoolAlloc(pool, static_cast<std::uint32_t>(len + 1), 0));
  if (!copy) return nullptr;
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  return copy;
}

std::uint32_t EntrySize(std::size_t name_len) {
  return static_cast<std::uint32_t>(sizeof(DirListingEntry) + name_len + 1);
}

}  // namespace

DirListing* DirListingCreate() {
  Pool* pool = PoolCreate(nullptr, kListingPuddle, 0);
  if (!pool) return nullptr;
  auto* listing = static_cast<DirListing*>(PoolAlloc(pool, sizeof(DirListing), MEM_ZERO));
  if (!listing) {
    PoolDelete(pool);
    return nullptr;
  }
  // The listing lies inside the pool that it points to, so DirListingFree needs nothing but this
  // pointer to release both.
  listing->pool = pool;
  AvlInit(&listing->tree, CompareEntries);
  return listing;
}

void DirListingFree(DirListing* listing) {
  if (listing) PoolDelete(listing->pool);
}

int DirListingScan(DirListing* listing, const char* path, std::uint32_t flags) {
  Pool* pool = listing->pool;
  const std::size_t len = std::strlen(path);
  char* dir = CopyText(pool, path, len);
  if (!dir) return 0;
  const char* patterns = nullptr;
  char* part = PathFilePart(dir);
  if (HasWildcard(part)) {
    // The pattern is copied before it is cut off, because part points into dir. "C:\Art\*.bmp"
    // becomes the directory "C:\Art\" and the pattern "*.bmp".
    patterns = CopyText(pool, part, std::strlen(part));
    if (!patterns) return 0;
    *part = '\0';  // the directory keeps its trailing separator
  }

  DirScan* scan = DirScanOpen(dir);
  if (!scan) return 0;
  listing->path = dir;

  int result = 1;
  DirEntry found;
  found.size = sizeof found;
  while (DirScanNext(scan, &found)) {
    if (patterns && !WildcardMatchList(patterns, found.name, 0)) continue;
    if (!(flags & (found.directory ? DIR_LIST_DIRECTORIES : DIR_LIST_FILES))) continue;
    const std::size_t name_len = std::strlen(found.name);
    auto* e = static_cast<DirListingEntry*>(PoolAlloc(pool, EntrySize(name_len), MEM_ZERO));
    if (!e) {
      // The scan is still closed below, and the entries added so far stay listed and counted.
      result = 0;
      break;
    }
    e->path = dir;
    e->key.directory = found.directory ? 1 : 0;
    // The name lies directly behind the record in the same allocation, which is why EntrySize adds
    // its length and the zero.
    e->key.name = reinterpret_cast<char*>(e + 1);
    std::memcpy(e->key.name, found.name, name_len + 1);
    // Must be set before AvlInsert, whose compare function reads the name through this pointer.
    e->node.key = &e->key;
    // Names that differ only in case are equal here, so "A.bmp" and "a.bmp" give one entry, the
    // first found. The counts rise only after a successful insertion.
    if (AvlInsert(&listing->tree, &e->node, nullptr)) {
      PoolFree(pool, e, EntrySize(name_len));  // the name is listed already
      continue;
    }
    if (found.directory)
      ++listing->directories;
    else
      ++listing->files;
  }
  DirScanClose(scan);
  return result;
}

DirListingEntry* DirListingNext(DirListing* listing, DirListingEntry* entry, DirEntry* out) {
  AvlNode* n = AvlWalk(&listing->tree, entry ? &entry->node : nullptr);
  if (!n) return nullptr;
  // The cast relies on node being at the very start of DirListingEntry.
  auto* e = reinterpret_cast<DirListingEntry*>(n);
  if (out) {
    // A name too long for out is cut to fit with its zero; the entry itself keeps the full name.
    const std::size_t name_len = strnlen(e->key.name, sizeof out->name - 1);
    std::memcpy(out->name, e->key.name, name_len);
    out->name[name_len] = '\0';
    out->directory = static_cast<std::uint32_t>(e->key.directory);
  }
  return e;
}

void DirListingCounts(DirListing* listing, DirListingCountsRecord* counts) {
  counts->directories = listing->directories;
  counts->files = listing->files;
}
