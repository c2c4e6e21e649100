/*
 * Walks one directory with the Win32 find calls, which deliver the first entry as part of opening
 * the search. DirScanOpen therefore marks that entry pending, and DirScanNext hands it out before
 * it asks the system for another. DirScanClose ends the search and frees the scan.
 */
#include "engine/core/foundation/dir_scan.h"

#include <cstring>

#include "engine/core/foundation/sys_heap.h"
#include "platform/win/error.h"
#include "platform/win/win_time.h"

DirScan* DirScanOpen(const char* path) {
  const std::size_t len = std::strlen(path);
  // A longer path used to be cut short, which names another directory: refuse it.
  if (len > kDirScanPathLimit) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  auto* scan = static_cast<DirScan*>(SysAlloc(sizeof(DirScan), MEM_ZERO));
  if (!scan) return nullptr;
  std::memcpy(scan->search, path, len);
  // "C:\pics" becomes "C:\pics\*.*". The longest suffix is four characters and a zero, the five
  // bytes that search has beyond kDirScanPathLimit.
  std::strcpy(scan->search + len, (len == 0 || path[len - 1] == '\\') ? "*.*" : "\\*.*");

  scan->find = FindFirstFileA(scan->search, &scan->found);
  if (scan->find == INVALID_HANDLE_VALUE) {
    // Only a drive's root can hold no entry at all: that is an empty directory, not a failure.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      // Carried across SysFree, so the caller gets the search's error whatever freeing does to it.
      const DWORD error = GetLastError();
      SysFree(scan);
      SetLastError(error);
      return nullptr;
    }
    return scan;
  }
  scan->pending = 1;
  return scan;
}

int DirScanNext(DirScan* scan, DirEntry* entry) {
  for (;;) {
    if (scan->pending) {
      scan->pending = 0;
    } else if (scan->find == INVALID_HANDLE_VALUE) {
      // An empty drive root has no search to continue, so the usual end code is set by hand.
      SetLastError(ERROR_NO_MORE_FILES);
      return 0;
    } else if (!FindNextFileA(scan->find, &scan->found)) {
      return 0;
    }
    const char* name = scan->found.cFileName;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) break;
  }
  const WIN32_FIND_DATAA& f = scan->found;
  const std::size_t name_len = strnlen(f.cFileName, sizeof entry->name - 1);
  std::memcpy(entry->name, f.cFileName, name_len);
  entry->name[name_len] = '\0';
  entry->directory = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  FILETIME local;
  entry->time = FileTimeToLocalFileTime(&f.ftLastWriteTime, &local) ? winplat::FileTimeValue(local) : 0;
  entry->bytes = (std::uint64_t(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
  return 1;
}

void DirScanClose(DirScan* scan) {
  if (!scan) return;
  if (scan->find != INVALID_HANDLE_VALUE) FindClose(scan->find);
  SysFree(scan);
}
