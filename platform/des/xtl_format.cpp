/*
 * Turns node kinds, times and numbers into XTL text and back, without any state. Times use
 * whole-number arithmetic alone, so ParseXtlTime gets back exactly what XtlTime wrote; plain
 * numbers go through to_chars and from_chars.
 */
#include "platform/des/xtl_format.h"

#include <charconv>
#include <limits>

namespace winplat::des {

namespace {

constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
constexpr int kDecimals = 7;

// Text left over after the number is a failure, but *out may have been written by then: "12x"
// stores 12 and returns false. Callers must not use the value after false.
template <typename T>
bool ParseWhole(std::string_view text, T* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, *out);
  return first != last && ec == std::errc() && end == last;
}

}  // namespace

const char* XtlElementName(TIMELINE_MAJOR_TYPE kind) {
  switch (kind) {
    case TIMELINE_MAJOR_TYPE_GROUP: return "group";
    case TIMELINE_MAJOR_TYPE_COMPOSITE: return "composition";
    case TIMELINE_MAJOR_TYPE_TRACK: return "track";
    case TIMELINE_MAJOR_TYPE_SOURCE: return "clip";
    case TIMELINE_MAJOR_TYPE_TRANSITION: return "transition";
    case TIMELINE_MAJOR_TYPE_EFFECT: return "effect";
  }
  return "node";
}

std::string XtlTime(std::int64_t reference_time) {
  const bool negative = reference_time < 0;
  // The magnitude in unsigned arithmetic, so that the most negative time has one too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(reference_time) : static_cast<std::uint64_t>(reference_time);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / kUnitsPerSecond);
  std::string fraction = std::to_string(magnitude % kUnitsPerSecond);
  // The fraction is padded on the left: 50000 units give "0.0050000", not "0.50000".
  text += '.' + std::string(kDecimals - fraction.size(), '0') + fraction;
  return text;
}

bool ParseXtlTime(std::string_view text, std::int64_t* out) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || whole.front() == '+' || fraction.size() > kDecimals) return false;
  if (point != std::string_view::npos && fraction.empty()) return false;
  std::uint64_t seconds = 0, units = 0;
  if (!ParseWhole(whole, &seconds)) return false;
  if (!fraction.empty()) {
    if (fraction.front() == '+' || !ParseWhole(fraction, &units)) return false;
    // Missing decimals count as zeros on the right: "1.25" reads 25, which five steps raise to
    // 2500000 units.
    for (size_t i = fraction.size(); i < kDecimals; ++i) units *= 10;
  }
  // A negative time may be one unit larger in magnitude than a positive one.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  // The division comes first, so that the product after it cannot overflow.
  if (seconds > limit / kUnitsPerSecond || seconds * kUnitsPerSecond > limit - units) return false;
  const std::uint64_t magnitude = seconds * kUnitsPerSecond + units;
  *out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

std::string XtlNumber(double value) {
  char text[32];
  // The shortest form of a double has at most 24 characters, so it fits. to_chars writes no
  // terminator; its end pointer gives the length.
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string XtlNumber(std::int64_t value) { return std::to_string(value); }

bool ParseXtlNumber(std::string_view text, double* out) { return ParseWhole(text, out); }
bool ParseXtlNumber(std::string_view text, std::int64_t* out) { return ParseWhole(text, out); }

}  // namespace winplat::des
