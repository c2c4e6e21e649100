/*
 * Forwards task memory to the C heap.
 */
#include "platform/com/task_memory.h"

#include <cstdlib>

// A size of 0 asks for 1 byte, since malloc(0) may return null, which would look like failure.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

void CoTaskMemFree(LPVOID block) { std::free(block); }
