// How much memory the engine's caches may hold, from the machine's installed memory.
#pragma once

#include <cstdint>

constexpr int MEMORY_BUDGET_GRAPHICS = 0;  // the engine-wide render cache
constexpr int MEMORY_BUDGET_PREVIEW = 1;   // the editor's preview cache

// The budget in bytes for installed physical memory of the given size: of what lies above
// 128 MB, a third for the preview and half for any other kind, each within 16 MB to 80 MB.
std::uint32_t MemoryBudgetFor(int which, std::uint64_t installed_bytes);
// The same for this machine.
std::uint32_t MemoryBudget(int which);

// The budgets the engine runs with: stored when the engine library attaches, and read from
// then on by the caches, the sequence export and the editor's information. While none are
// stored (the stand-alone editor, tests that run the core alone, or after storing 0), they
// are this machine's.
void EngineBudgetsStore(std::uint32_t graphics, std::uint32_t preview);
std::uint32_t EngineGraphicsBudget();
std::uint32_t EnginePreviewBudget();
