// The C runtime's pseudo-random numbers as programs written for the platform draw them: the
// linear congruential sequence x := x * 214013 + 2531011 (mod 2^32), each draw answering bits
// 16 to 30 of the new x (0 to 32767). Every thread has its own sequence, which starts as if
// seeded with 1. Results that depend on the order of draws (the style modules' productions)
// repeat exactly for the same seed and the same calls.
#pragma once

namespace winplat {

constexpr int kCrtRandMax = 0x7FFF;

// Restarts the calling thread's sequence.
void CrtSrand(unsigned int seed);
// The next number of the calling thread's sequence, 0 to kCrtRandMax.
int CrtRand();

}  // namespace winplat
