// Task memory: blocks that one module allocates and another frees (out strings, arrays of
// ids). All modules share the process's allocator through these three calls.
#pragma once

#include "platform/win/win_types.h"

// Null when the memory cannot be had (or for a size of 0 the platform still answers a
// block; so do we).
LPVOID CoTaskMemAlloc(SIZE_T size);
// A null block allocates; a size of 0 frees and answers null.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);
