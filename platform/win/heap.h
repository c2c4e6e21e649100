// The process heap: blocks that know their own size, so that a resize can zero exactly the
// grown part.
#pragma once

#include "platform/win/win_types.h"

constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

HANDLE GetProcessHeap();
// A block of bytes (16-byte aligned), zero-filled with HEAP_ZERO_MEMORY; null when the heap
// refuses (ERROR_NOT_ENOUGH_MEMORY).
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Resizes a block; with HEAP_ZERO_MEMORY the grown part is zero. Null (block untouched)
// when the heap refuses.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The size asked for when the block was made or last resized; (SIZE_T)-1 for null.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
