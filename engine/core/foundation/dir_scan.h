// Scans of one directory, entry by entry, in the system's order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/find.h"

constexpr std::size_t kDirScanPathLimit = 2043;  // longest directory path a scan accepts

// The caller's record of one entry; set size to sizeof(DirEntry) before use.
struct DirEntry {
  std::uint16_t size;
  char name[256];           // at most 255 characters and a zero
  std::uint32_t directory;  // 1 for a directory
  std::uint64_t time;       // last-write time, local, 100-nanosecond units since 1601
  std::uint64_t bytes;
};
static_assert(sizeof(DirEntry) == 280);
static_assert(offsetof(DirEntry, name) == 2);
static_assert(offsetof(DirEntry, directory) == 260);
static_assert(offsetof(DirEntry, time) == 264);
static_assert(offsetof(DirEntry, bytes) == 272);

struct DirScan {
  WIN32_FIND_DATAA found;  // the last entry the system found
  HANDLE find;             // INVALID_HANDLE_VALUE when the directory had no entry at all
  int pending;             // found is not yet delivered
  char search[kDirScanPathLimit + 5];
};

// Starts a scan of a directory ("" is the working directory). Null with the system error kept
// when it cannot be read, or with ERROR_FILENAME_EXCED_RANGE when the path is longer than
// kDirScanPathLimit characters.
DirScan* DirScanOpen(const char* path);
// 1 and the next entry ("." and ".." are skipped), 0 at the end with the system error kept.
int DirScanNext(DirScan* scan, DirEntry* entry);
void DirScanClose(DirScan* scan);
