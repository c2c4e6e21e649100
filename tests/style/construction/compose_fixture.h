// For tests of the construction engine: consecutive cut points, and the three effect lists a
// compositor appends to.
#pragma once

#include <cstdint>
#include <vector>

#include "style/construction/compositor.h"
#include "style/construction/cut_record.h"

// Cuts of the given lengths one after another from `from`, without sources.
inline std::vector<CutRecord> ConsecutiveCuts(const std::vector<float>& lengths, float from = 0.0f) {
  std::vector<CutRecord> cuts;
  for (float length : lengths) {
    cuts.emplace_back(from, length, -1);
    from += length;
  }
  return cuts;
}

struct Placed {
  std::vector<EffectParamPtr> effects;
  std::vector<EffectSpan> spans;
  std::vector<std::int32_t> cuts;
  effects::EffectLists Lists() { return {&effects, &spans, &cuts}; }
};
