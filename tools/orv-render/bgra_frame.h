// A frame as a host hands it to the engine: 32-bit pixels of blue, green, red and alpha, rows
// top-down, tightly packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BgraFrame {
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::vector<std::uint8_t> pixels;

  BgraFrame() = default;
  BgraFrame(int w, int h) : width(w), height(h), pitch(4 * w), pixels(static_cast<std::size_t>(4) * w * h) {}
};
