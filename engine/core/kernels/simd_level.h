// Which instruction-set tier the pixel kernels run on. Every kernel keeps a table of fast
// members over one plain member; the active tier picks the member. The tier starts at the
// best the processor offers; tests and benchmarks lower it to check every member. The
// environment variable ORV_SIMD (plain, sse2 or avx2) caps the tier for the whole process:
// it is read once, at the first kernel's call, and no tier above it is ever chosen.
#pragma once

enum SimdLevel : int {
  SIMD_SCALAR = 0,  // plain C++ loops
  SIMD_SSE2 = 1,    // the x86-64 baseline
  SIMD_AVX2 = 2,    // chosen at run time when the processor has it
};
constexpr int kSimdLevels = 3;

// The best tier this processor supports, capped by ORV_SIMD.
int SimdLevelBest();
// The tier the kernels use now.
int SimdLevelActive();
// Selects a tier, capped at the best supported one; answers the tier in effect.
int SimdLevelSet(int level);
