// ORV_SIMD, in fresh processes: each case starts a child with the variable set and reads back
// the tier the kernels start on there.
#include "engine/core/kernels/simd_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

int ProcessorBest() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
}

// Exits with the tier a process starts on, or with 9 when asking for AVX2 gets past it.
[[noreturn]] void ExitWithStartingTier() {
  const int start = SimdLevelActive();
  std::exit(SimdLevelSet(SIMD_AVX2) == start && SimdLevelBest() == start ? start : 9);
}

TEST(SimdLevelDeathTest, TheEnvironmentCapsTheTierOfTheWholeProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int processor = ProcessorBest();
  struct Case {
    const char* value;
    int tier;
    const char* message;  // what the child writes to its standard error
  };
  const Case cases[] = {
      {"plain", SIMD_SCALAR, "^$"},
      {"sse2", SIMD_SSE2, "^$"},
      {"avx2", processor, "^$"},
      {"", processor, "^$"},
      {"AVX2", processor, "ORV_SIMD=AVX2 is not plain, sse2 or avx2"},
      {"scalar", processor, "ORV_SIMD=scalar is not plain, sse2 or avx2"},
  };
  // The tier runs of the suite set the variable for this process too; it is put back after.
  const char* outer = std::getenv("ORV_SIMD");
  const std::optional<std::string> saved = outer ? std::optional<std::string>(outer) : std::nullopt;
  for (const Case& c : cases) {
    setenv("ORV_SIMD", c.value, 1);
    EXPECT_EXIT(ExitWithStartingTier(), ::testing::ExitedWithCode(c.tier), c.message) << "ORV_SIMD=" << c.value;
  }
  if (saved)
    setenv("ORV_SIMD", saved->c_str(), 1);
  else
    unsetenv("ORV_SIMD");
}

}  // namespace
