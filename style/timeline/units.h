// Unit conversions of the style modules: decibels, the frame-counting time notation of the
// style files and the 100-nanosecond reference time of the editing timeline.
#pragma once

#include <cstdint>

// 10^(dB / 10): a power ratio, so -10 dB is 0.1.
double DecibelToGain(float decibels);
// x = seconds.frames at 30 frames per second: 4.15 is 4 seconds and 15 frames, 4.5 seconds.
// The fraction is scaled by the decimal 3.333333333333.
double SmpteToSeconds(double x);
// seconds x 10 000 000, truncated toward zero (exactly: the product of a float and 10^7 fits
// a double). Values beyond the 64-bit range stop at its ends; not a number gives 0.
std::int64_t SecondsToRefTime(float seconds);
// A count of 100-nanosecond units truncated toward zero, with the same limits.
std::int64_t TruncToRefTime(double units);
// A double as a float: values beyond the float range stop at its ends, not a number stays one.
float NarrowToFloat(double value);

// The longest length or fade, in seconds, that a style's files (text styles, animation
// templates, videos) may give: an eighth of what the editing timeline's 100-ns counts hold in
// 64 bits, about 3,650 years. Longer ones are taken as unreadable: the few such lengths that
// a style and its host lay one after another (a leader, a title, the production, credits and
// the sounds within them) then never reach past the end of the timeline's range.
inline constexpr double kLongestFileSeconds = 9223372036854775807.0 / 10000000.0 / 8.0;
