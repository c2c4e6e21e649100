// Thin wrappers over the process heap, and the allocation hooks that the image and
// compression libraries take their memory through (always zero-filled) where they accept
// hooks: libpng does, and hands them on to the zlib streams it opens; libjpeg and libtiff,
// as the system builds them, allocate on their own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t MEM_ZERO = 1;  // flags bit 0: zero-fill

void* SysAlloc(std::size_t bytes, std::uint32_t flags);
void* SysAllocSized(std::size_t bytes, std::uint32_t flags);
void SysFree(void* block);
void SysFreeSized(void* block, std::size_t unused_size);
// Resizes block (allocates when it is null); with flags bit 0 the grown part is zero.
// Null, with the old block untouched, when the heap refuses.
void* SysRealloc(void* block, std::size_t bytes, std::uint32_t flags);
void SysFreeChecked(void* block);
void* SysAllocZeroed(std::size_t bytes);
void* SysReallocZeroed(void* block, std::size_t bytes);

void* EngineMalloc(std::size_t bytes);
void EngineFree(void* block);
void* EngineCalloc(std::size_t count, std::size_t size);
void* EngineRealloc(void* block, std::size_t bytes);

int FoundationInit();
void FoundationExit();
