/*
 * Draws numbers by stepping a 32-bit state whose unsigned wraparound is the modulus; seed 1 gives
 * 41 first.
 */
#include "platform/win/crt_rand.h"

#include <cstdint>

namespace {

thread_local std::uint32_t t_state = 1;

}  // namespace

namespace winplat {

void CrtSrand(unsigned int seed) { t_state = seed; }

int CrtRand() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & kCrtRandMax);
}

}  // namespace winplat
