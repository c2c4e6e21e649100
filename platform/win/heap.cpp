/*
 * Builds the process heap on malloc, calloc and realloc by putting a header in front of each
 * block. Callers hold the address just past the header, and the other calls step back from it to
 * find the size and the mark. The heap handle and the flags other than HEAP_ZERO_MEMORY have no
 * effect.
 */
#include "platform/win/heap.h"

#include <cstdlib>
#include <cstring>

#include "platform/win/error.h"

namespace {

// Each block is preceded by a 16-byte header holding its requested size, which keeps the
// caller's address 16-byte aligned.
struct alignas(16) BlockHeader {
  SIZE_T size;
  SIZE_T magic;
};
constexpr SIZE_T kMagic = 0x4F52564845415031ull;  // identifies our blocks
constexpr SIZE_T kLargest = (SIZE_T(1) << 46);    // far beyond any real request

// Only its address is used, as a non-null heap handle.
int g_process_heap_tag;

BlockHeader* HeaderOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

}  // namespace

HANDLE GetProcessHeap() { return &g_process_heap_tag; }

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
  // The limit also keeps the sum with the header from wrapping: a request of 2^64 - 8 bytes plus
  // 16 would come out as 8.
  if (bytes > kLargest) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                         : std::malloc(sizeof(BlockHeader) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(raw);
  h->size = bytes;
  h->magic = kMagic;
  // A request for 0 bytes still gets a non-null address, since the header is always allocated.
  return h + 1;
}

LPVOID HeapReAlloc(HANDLE, DWORD flags, LPVOID block, SIZE_T bytes) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > kLargest) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHeader* h = HeaderOf(block);
  if (h->magic != kMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Read before realloc, which may free the old header.
  const SIZE_T old_size = h->size;
  void* raw = std::realloc(h, sizeof(BlockHeader) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h = static_cast<BlockHeader*>(raw);
  h->size = bytes;
  // Growing from 10 to 24 bytes clears bytes 10 to 23 and keeps the first 10.
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old_size)
    std::memset(reinterpret_cast<char*>(h + 1) + old_size, 0, bytes - old_size);
  return h + 1;
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block) {
  if (!block) return TRUE;
  BlockHeader* h = HeaderOf(block);
  if (h->magic != kMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h->magic = 0;
  std::free(h);
  return TRUE;
}

SIZE_T HeapSize(HANDLE, DWORD, LPCVOID block) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return HeaderOf(block)->size;
}
