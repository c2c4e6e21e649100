// A small piecewise function through which a style definition configures its selections: a
// curve of points (x, value) kept sorted by x, looked up between its points.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace constr {

template <typename Value>
class TransferCurve {
 public:
  // With interpolate set a float curve interpolates linearly between its points and a text
  // curve gives the empty text there; without it a lookup between points gives the value of
  // the point before.
  explicit TransferCurve(bool interpolate) : interpolate_(interpolate) {}
  virtual ~TransferCurve() = default;

  // False, leaving the curve as it is, when a point with this x already stands in it.
  bool AddPoint(float x, const Value& value) {
    for (const auto& point : points_)
      if (point.first == x) return false;
    points_.emplace_back(x, value);
    ++count_;
    if (count_ >= 2)
      std::sort(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
  }

  bool HasPoints() const { return count_ > 0; }

  // False, with value untouched, when the curve has no points. Below the first point a lookup
  // gives the first point's value and above the last point the last point's value.
  bool Lookup(float x, Value* value) const {
    if (points_.empty()) return false;
    std::size_t found = 0;
    while (found < points_.size() && !(points_[found].first >= x)) ++found;
    if (found == points_.size()) {
      *value = points_.back().second;
    } else if (points_[found].first == x || found == 0) {
      *value = points_[found].second;
    } else {
      const auto& [x0, y0] = points_[found - 1];
      const auto& [x1, y1] = points_[found];
      if (!interpolate_) {
        *value = y0;
      } else if constexpr (std::is_same_v<Value, float>) {
        *value = ((y1 - y0) * x + x1 * y0 - x0 * y1) / (x1 - x0);
      } else {
        *value = Value();
      }
    }
    return true;
  }

 private:
  std::vector<std::pair<float, Value>> points_;
  std::int32_t count_ = 0;
  bool interpolate_;
};

}  // namespace constr
