#include "engine/core/kernels/simd_level.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kTierNames[kSimdLevels] = {"plain", "sse2", "avx2"};

int Detect() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
}

// The processor's best tier under the cap that ORV_SIMD names. A value that names no tier is
// refused aloud and caps nothing, so that a mistyped name cannot pass for a run on the tier it
// meant.
int CappedByEnvironment(int best) {
  const char* name = std::getenv("ORV_SIMD");
  if (!name || !*name) return best;
  for (int level = 0; level < kSimdLevels; ++level)
    if (std::strcmp(name, kTierNames[level]) == 0) return std::min(level, best);
  std::fprintf(stderr, "Orvalis: ORV_SIMD=%s is not plain, sse2 or avx2; the pixel kernels run on %s\n", name,
               kTierNames[best]);
  return best;
}

// -1 until the first kernel asks, so that no static initialiser order matters.
std::atomic<int> g_level{-1};

}  // namespace

int SimdLevelBest() {
  static const int best = CappedByEnvironment(Detect());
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
