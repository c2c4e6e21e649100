// Sorted listings of one directory, living wholly in their own Pool.
#pragma once

#include <cstdint>

#include "engine/core/foundation/avl_tree.h"
#include "engine/core/foundation/dir_scan.h"
#include "engine/core/foundation/pool.h"

// Which entries DirListingScan keeps.
constexpr std::uint32_t DIR_LIST_FILES = 1;
constexpr std::uint32_t DIR_LIST_DIRECTORIES = 2;

// What the tree orders: the key of every listing entry points at its pair.
struct DirListingKey {
  std::int32_t directory;
  char* name;
};

// Followed in its block by the name's characters, zero-terminated.
struct DirListingEntry {
  AvlNode node;       // key: &key below
  char* path;         // the listed directory (shared by all entries of a scan)
  DirListingKey key;  // directory flag and name
};

struct DirListing {
  Pool* pool;
  AvlTree tree;  // entries by CompareNames of their names
  char* path;    // the directory part of the last scanned path
  std::uint32_t files;
  std::uint32_t directories;
};

struct DirListingCountsRecord {
  std::uint32_t directories;
  std::uint32_t files;
};

// An empty listing, null when memory runs out.
DirListing* DirListingCreate();
// Frees the listing and everything in it.
void DirListingFree(DirListing* listing);
// Adds the entries of a directory. The path's file part may be a ';'-separated pattern list
// ("dir\*.jpg;*.png"): then only matching names are taken. flags: DIR_LIST_FILES,
// DIR_LIST_DIRECTORIES. Names already listed (without regard to case) are not added again.
// 1 when the directory was listed; 0 when it cannot be read or memory runs out (the entries
// added so far stay).
int DirListingScan(DirListing* listing, const char* path, std::uint32_t flags);
// The entry after entry in ascending name order (the first when entry is null), null after
// the last; its name and directory flag are copied into out when out is given.
DirListingEntry* DirListingNext(DirListing* listing, DirListingEntry* entry, DirEntry* out);
void DirListingCounts(DirListing* listing, DirListingCountsRecord* counts);
