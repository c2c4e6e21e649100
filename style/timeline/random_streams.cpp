/*
 * Serves random numbers from two sources: the C runtime's rand picks one of the object's seeds,
 * and the module's single subtractive generator supplies the value. A negative seed restarts that
 * shared sequence, so a draw through one object changes what the others get next. Uniform goes
 * through Next, so it costs one rand call and one generator step too.
 */
#include "style/timeline/random_streams.h"

#include <cstdlib>

#include "platform/win/crt_rand.h"

namespace {

constexpr std::int32_t kBig = 1000000000;
constexpr std::int32_t kSeedBase = 161803398;
constexpr double kScale = 1.0 / kBig;

// The shared generator: entries 1 to 55 of the table are used. Unlocked: the selection that
// draws from it runs on one thread.
struct SubtractiveGenerator {
  std::int32_t table[56];
  int next;
  int next_far;
  bool seeded = false;

  void Seed(std::int32_t seed) {
    std::int32_t current = std::abs(kSeedBase - std::abs(seed)) % kBig;
    table[55] = current;
    std::int32_t previous = 1;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 share no factor, so i from 1 to 54 reaches each slot 1 to 54 once: 21, 42, 8, 29
      // and so on.
      const int slot = (21 * i) % 55;
      table[slot] = previous;
      previous = current - previous;
      if (previous < 0) previous += kBig;
      current = table[slot];
    }
    for (int pass = 0; pass < 4; ++pass) {
      for (int i = 1; i <= 55; ++i) {
        table[i] -= table[1 + (i + 30) % 55];
        if (table[i] < 0) table[i] += kBig;
      }
    }
    next = 0;
    // The two indices stay 31 apart around the ring 1 to 55; the first draw subtracts entry 32
    // from entry 1.
    next_far = 31;
    seeded = true;
  }

  double Draw(std::int32_t* seed) {
    if (*seed < 0 || !seeded) {
      Seed(*seed);
      *seed = 31;
    }
    if (++next == 56) next = 1;
    if (++next_far == 56) next_far = 1;
    std::int32_t value = table[next] - table[next_far];
    if (value < 0) value += kBig;
    table[next] = value;
    return value * kScale;
  }
};

SubtractiveGenerator g_generator;

}  // namespace

RandomStreams::RandomStreams() : seeds_(kStreams) {
  for (std::int32_t& seed : seeds_) seed = -winplat::CrtRand();
}

double RandomStreams::Next() {
  const int stream = winplat::CrtRand() % kStreams;
  return g_generator.Draw(&seeds_[static_cast<std::size_t>(stream)]);
}

float RandomStreams::Uniform(float lo, float hi) { return static_cast<float>(lo + Next() * (hi - lo)); }
