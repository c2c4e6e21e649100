#include "engine/core/kernels/contrast_table.h"

#include <algorithm>

void ContrastTableBuild(ContrastSpec* spec) {
  if (!spec) return;
  std::int32_t divisor = (65537 - static_cast<std::int32_t>(spec->contrast)) >> 1;
  if (divisor < 256) divisor = 256;
  const std::int32_t slope = 8388608 / divisor;  // 256 for contrast 0, at most 32768
  const std::int32_t offset = (((slope + 256) * (spec->level >> 1)) >> 15) - slope;
  if (spec->ramp) {
    for (std::int32_t i = 0; i < 256; ++i)
      spec->ramp[i] = static_cast<std::uint8_t>(std::clamp(offset + ((i * slope) >> 8), 0, 255));
  }
  if (spec->double_slope) {
    // The input where the ramp reaches 0, and the line through it with twice the slope.
    const std::int32_t zero = -offset * 256 / slope;
    const std::int32_t start = -((slope * zero) >> 7);
    for (std::int32_t i = 0; i < 256; ++i)
      spec->double_slope[i] = static_cast<std::uint8_t>(std::clamp(start + ((i * slope) >> 7), 0, 255));
  }
}
