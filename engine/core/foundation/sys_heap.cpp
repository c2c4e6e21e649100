/*
 * Passes requests to the Win32 heap functions on the process heap, so a block taken through one
 * wrapper can be released through another. The Engine functions go through the zeroing variants,
 * so even EngineMalloc returns cleared memory.
 */
#include "engine/core/foundation/sys_heap.h"

#include "platform/win/heap.h"

void* SysAlloc(std::size_t bytes, std::uint32_t flags) {
  return HeapAlloc(GetProcessHeap(), (flags & MEM_ZERO) ? HEAP_ZERO_MEMORY : 0, bytes);
}

void* SysAllocSized(std::size_t bytes, std::uint32_t flags) { return SysAlloc(bytes, flags); }

void SysFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }

void SysFreeSized(void* block, std::size_t) { SysFree(block); }

void* SysRealloc(void* block, std::size_t bytes, std::uint32_t flags) {
  if (!block) return SysAlloc(bytes, flags);
  return HeapReAlloc(GetProcessHeap(), (flags & MEM_ZERO) ? HEAP_ZERO_MEMORY : 0, block, bytes);
}

void SysFreeChecked(void* block) {
  if (block) SysFree(block);
}

void* SysAllocZeroed(std::size_t bytes) { return SysAlloc(bytes, MEM_ZERO); }

void* SysReallocZeroed(void* block, std::size_t bytes) { return SysRealloc(block, bytes, MEM_ZERO); }

void* EngineMalloc(std::size_t bytes) { return SysAllocZeroed(bytes); }

void EngineFree(void* block) { SysFreeChecked(block); }

void* EngineCalloc(std::size_t count, std::size_t size) {
  // Refuses a product that would wrap: with a 32-bit size_t, 65536 * 65536 becomes 0 and would
  // yield a tiny block. Testing size first avoids dividing by zero.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return SysAllocZeroed(count * size);
}

void* EngineRealloc(void* block, std::size_t bytes) { return SysReallocZeroed(block, bytes); }

int FoundationInit() { return 1; }

void FoundationExit() {}
