/*
 * Pins the generator to known sequences and shows that each thread draws from a state of its own.
 * A reseed restarts the sequence, so all the seeds can be tried on one thread.
 */
#include "platform/win/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Draws(int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(winplat::CrtRand());
  return out;
}

TEST(CrtRand, FirstDrawsOfKnownSeeds) {
  struct Case {
    unsigned seed;
    std::vector<int> draws;
  };
  // The draws fit the Microsoft C runtime's recipe: seed 1 gives the state 1 x 214013 + 2531011 =
  // 2745024, and 2745024 / 65536 is 41, the first draw.
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169, 15724}},
      {0, {38, 7719, 21238, 2437, 8855, 11797}},
      {42, {175, 400, 17869, 30056, 16083, 12879}},
      // A production seeded from preference seed 7: (7 x 1000000) mod 65535.
      {53290, {10221, 5655, 26999, 26282, 22093, 10784}},
      {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308, 7870}},
  };
  for (const Case& c : cases) {
    winplat::CrtSrand(c.seed);
    EXPECT_EQ(Draws(6), c.draws) << "seed " << c.seed;
  }
}

TEST(CrtRand, EveryThreadStartsAtSeedOneAndKeepsItsOwnSequence) {
  winplat::CrtSrand(42);
  winplat::CrtRand();
  std::vector<int> other;
  std::thread([&] { other = Draws(3); }).join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));
  EXPECT_EQ(winplat::CrtRand(), 400) << "the other thread's draws leave this sequence alone";
}

}  // namespace
