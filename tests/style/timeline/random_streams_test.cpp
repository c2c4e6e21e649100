#include "style/timeline/random_streams.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/crt_rand.h"

namespace {

std::vector<double> Draws(RandomStreams& streams, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(streams.Next());
  return out;
}

// The seeds are negative until first used, so every new object's first draw seeds the shared
// generator afresh: the results below hold whatever other objects drew before.
TEST(RandomStreams, DrawsForAKnownRandSeed) {
  winplat::CrtSrand(1);
  RandomStreams streams;
  const std::vector<double> draws = Draws(streams, 18);
  // Streams 47, 44, 12 and 7, each seeding the generator on its first use.
  EXPECT_NEAR(draws[0], 0.078196928, 1e-15);
  EXPECT_NEAR(draws[1], 0.069644004, 1e-15);
  EXPECT_NEAR(draws[2], 0.283660788, 1e-15);
  EXPECT_NEAR(draws[3], 0.956018134, 1e-15);
  // Streams 40 and 42 again: their seeds are 31 now, so the shared sequence goes on.
  EXPECT_NEAR(draws[16], 0.965778273, 1e-15);
  EXPECT_NEAR(draws[17], 0.54591064, 1e-15);
}

TEST(RandomStreams, SameRandSeedSameDraws) {
  winplat::CrtSrand(53290);
  RandomStreams first;
  const std::vector<double> a = Draws(first, 300);
  winplat::CrtSrand(53290);
  RandomStreams second;
  EXPECT_EQ(Draws(second, 300), a);
  for (double d : a) {
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
  }
}

TEST(RandomStreams, UniformStaysInItsRange) {
  winplat::CrtSrand(7);
  RandomStreams streams;
  for (int i = 0; i < 5000; ++i) {
    const float u = streams.Uniform(2.0f, 4.0f);
    EXPECT_GE(u, 2.0f);
    EXPECT_LE(u, 4.0f);
  }
  EXPECT_EQ(streams.Uniform(3.0f, 3.0f), 3.0f);
}

}  // namespace
