// A shuffle in which no element moves farther than a given distance from where it started.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/win/crt_rand.h"

namespace constr {

// Shuffles items[lo .. hi] with distance d, one draw of the runtime's rand per position:
// position i swaps with a candidate b, chosen by rand among the positions (in increasing
// order) whose element started within d of i and that lie within d of where i's element
// started. Nothing happens when lo >= hi or d <= 0.
template <typename T>
void BoundedShuffle(std::vector<T>* items, int lo, int hi, int d) {
  if (lo >= hi || d <= 0 || lo < 0 || static_cast<std::size_t>(hi) >= items->size()) return;
  std::vector<int> origin(items->size());
  std::iota(origin.begin(), origin.end(), 0);
  std::vector<int> candidates;
  for (int i = lo; i <= hi; ++i) {
    candidates.clear();
    const int from = std::max(lo, origin[static_cast<std::size_t>(i)] - d);
    const int to = std::min(hi, origin[static_cast<std::size_t>(i)] + d);
    for (int b = from; b <= to; ++b)
      if (std::abs(origin[static_cast<std::size_t>(b)] - i) <= d) candidates.push_back(b);
    const int c = candidates[static_cast<std::size_t>(winplat::CrtRand()) % candidates.size()];
    std::swap((*items)[static_cast<std::size_t>(i)], (*items)[static_cast<std::size_t>(c)]);
    std::swap(origin[static_cast<std::size_t>(i)], origin[static_cast<std::size_t>(c)]);
  }
}

// The shuffle distance for n elements at shuffle level s over the given passes:
// max(1, trunc(n * s * s / passes + 0.5)), bounded by n.
inline int ShuffleDistance(int n, float s, std::uint32_t passes) {
  const float d = static_cast<float>(n) * s * s / static_cast<float>(passes == 0 ? 1 : passes) + 0.5f;
  if (!(d >= 1.0f)) return 1;
  if (!(d < static_cast<float>(n))) return std::max(n, 1);
  return static_cast<int>(d);
}

}  // namespace constr
