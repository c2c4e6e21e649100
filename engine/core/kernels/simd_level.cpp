#include "engine/core/kernels/simd_level.h"

#include <algorithm>
#include <atomic>

namespace {

int Detect() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
}

// -1 until the first kernel asks, so that no static initialiser order matters.
std::atomic<int> g_level{-1};

}  // namespace

int SimdLevelBest() {
  static const int best = Detect();
  return best;
}

int SimdLevelActive() {
  int level = g_level.load(std::memory_order_relaxed);
  if (level < 0) {
    level = SimdLevelBest();
    g_level.store(level, std::memory_order_relaxed);
  }
  return level;
}

int SimdLevelSet(int level) {
  const int applied = std::clamp(level, static_cast<int>(SIMD_SCALAR), SimdLevelBest());
  g_level.store(applied, std::memory_order_relaxed);
  return applied;
}
