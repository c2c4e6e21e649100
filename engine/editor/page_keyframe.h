// One keyframe of a layer as the editor's pages show and edit it, in the engine's units.
#pragma once

#include <cstdint>

struct PageDynamic {
  std::int32_t type;  // curve type 0..11
  float start;        // fraction 0..1 of the effect
  float end;
  std::int32_t oscillation;
  float steaming;     // fraction 0..1
};

struct PageKeyframe {
  std::int32_t rotation;  // 65536 = one full turn
  std::int32_t move_x;    // 16.16
  std::int32_t move_y;
  std::int32_t scale_x;   // 16.16, 65536 = 100 %
  std::int32_t scale_y;
  std::int32_t corners[4][2];  // 16.16: left top, right top, right bottom, left bottom of the unit square
  std::int32_t border_x;
  std::int32_t border_y;
  std::uint8_t flip;
  std::uint8_t tiles_x;
  std::uint8_t tiles_y;
  PageDynamic dynamics[6];  // rotation, horizontal scale, vertical scale, horizontal move, vertical move, corners
};
