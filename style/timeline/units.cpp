/*
 * Plain arithmetic on the arguments; the narrowing conversions test the range first, because
 * casting an out-of-range double to an integer is undefined.
 */
#include "style/timeline/units.h"

#include <cmath>
#include <limits>

double DecibelToGain(float decibels) {
  // exp(dB x ln 10 / 10) equals 10^(dB / 10).
  static const double kNepersPerDecibel = std::log(10.0) / 10.0;
  return std::exp(decibels * kNepersPerDecibel);
}

double SmpteToSeconds(double x) {
  const double whole = std::floor(x);
  return whole + (x - whole) * 3.333333333333;
}

std::int64_t SecondsToRefTime(float seconds) { return TruncToRefTime(static_cast<double>(seconds) * 10000000.0); }

std::int64_t TruncToRefTime(double units) {
  // Not a number fails both comparisons below and would reach the cast.
  if (std::isnan(units)) return 0;
  // 2^63 as a double; every double below it converts.
  constexpr double kLimit = 9223372036854775808.0;
  // The largest 64-bit integer, 2^63 - 1, has no exact double, hence >= against 2^63.
  if (units >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (units <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(units);
}

float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Infinities stop here too.
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}
