/*
 * Finds sine and cosine from a quarter-wave table by folding the angle into the first quadrant,
 * interpolating linearly and restoring the sign.
 */
#include "engine/core/render/sincos.h"

namespace {

// round(32768 x sin(2 pi k / 128)) for k = 0..31, and 32767 for the quarter turn.
constexpr std::int32_t kQuarterSine[33] = {
    0,     1608,  3212,  4808,  6393,  7962,  9512,  11039, 12540, 14010, 15447,
    16846, 18205, 19520, 20788, 22006, 23170, 24279, 25330, 26320, 27246, 28106,
    28899, 29622, 30274, 30853, 31357, 31786, 32138, 32413, 32610, 32729, 32767,
};

// Sine of 0 <= x <= 16384, interpolated between table entries 512 angle units apart.
std::int32_t Interpolate(std::int32_t x) {
  // The upper bits choose the entry and the lower nine the fraction: 256 is halfway from 0 to 1608
  // and gives 804.
  const std::int32_t i = x >> 9, f = x & 511;
  // For x = 16384 the entry i + 1 would lie beyond the table.
  if (i >= 32) return kQuarterSine[32];
  return kQuarterSine[i] + (((kQuarterSine[i + 1] - kQuarterSine[i]) * f) >> 9);
}

}  // namespace

void SinCos(std::uint16_t angle, std::int16_t* sine, std::int16_t* cosine) {
  const std::int32_t a = angle;
  std::int32_t s, c;
  // The top two bits are the quadrant. Angle 20480 is in quadrant 1: its sine is read at 12288,
  // giving 30274, and its cosine is the negated value at 4096, -12540.
  switch (a >> 14) {
    case 0:
      s = Interpolate(a);
      c = Interpolate(16384 - a);
      break;
    case 1:
      s = Interpolate(32768 - a);
      c = -Interpolate(a - 16384);
      break;
    case 2:
      s = -Interpolate(a - 32768);
      c = -Interpolate(49152 - a);
      break;
    default:
      s = -Interpolate(65536 - a);
      c = Interpolate(a - 49152);
      break;
  }
  // Either output may be null when only the other is wanted.
  if (sine) *sine = static_cast<std::int16_t>(s);
  if (cosine) *cosine = static_cast<std::int16_t>(c);
}
