/*
 * Works out two memory budgets and keeps them in process-wide atomics. A getter returns the stored
 * value when it is non-zero and otherwise queries the machine again on each call, so reading
 * before anything is stored is valid.
 */
#include "engine/core/programs/engine_budget.h"

#include <algorithm>
#include <atomic>

#include "platform/win/sysinfo.h"

namespace {

constexpr std::uint64_t kMegabyte = 1048576;
constexpr std::uint64_t kReserved = 128 * kMegabyte;
constexpr std::uint64_t kLeast = 16 * kMegabyte;
constexpr std::uint64_t kMost = 80 * kMegabyte;

// 0: none stored (a budget is never below 16 MB).
std::atomic<std::uint32_t> g_graphics_budget{0};
std::atomic<std::uint32_t> g_preview_budget{0};

}  // namespace

std::uint32_t MemoryBudgetFor(int which, std::uint64_t installed_bytes) {
  const std::uint64_t spare = installed_bytes > kReserved ? installed_bytes - kReserved : 0;
  const std::uint64_t share = which == MEMORY_BUDGET_PREVIEW ? spare / 3 : spare / 2;
  // With 256 MB installed, 128 MB is spare: 64 MB for graphics and about 42.7 MB for the preview.
  // The upper bound also keeps the result within 32 bits.
  return static_cast<std::uint32_t>(std::clamp(share, kLeast, kMost));
}

std::uint32_t MemoryBudget(int which) {
  MEMORYSTATUSEX status{};
  // The call fails unless dwLength is set first.
  status.dwLength = sizeof status;
  // A failed query counts as no memory, which ends at the 16 MB floor.
  const std::uint64_t installed = GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
  return MemoryBudgetFor(which, installed);
}

void EngineBudgetsStore(std::uint32_t graphics, std::uint32_t preview) {
  g_graphics_budget.store(graphics);
  g_preview_budget.store(preview);
}

std::uint32_t EngineGraphicsBudget() {
  const std::uint32_t stored = g_graphics_budget.load();
  return stored ? stored : MemoryBudget(MEMORY_BUDGET_GRAPHICS);
}

std::uint32_t EnginePreviewBudget() {
  const std::uint32_t stored = g_preview_budget.load();
  return stored ? stored : MemoryBudget(MEMORY_BUDGET_PREVIEW);
}
