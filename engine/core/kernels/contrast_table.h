// Contrast ramps: 256-entry tables that shape a mask around a level with a slope.
#pragma once

#include <cstdint>

struct ContrastSpec {
  std::uint16_t level;         // 32768 puts the ramp's middle at input 128
  std::uint16_t contrast;      // 0 is a slope of 1; larger values are steeper
  std::uint8_t* ramp;          // 256 bytes to fill, or none
  std::uint8_t* double_slope;  // 256 bytes to fill, or none: starts where the ramp leaves 0, twice as steep
};

// Fills the tables of spec that are present.
void ContrastTableBuild(ContrastSpec* spec);
