/*
 * Scores the events inside a window by their value less a distance penalty and returns the time of
 * the best. SetWindow and SetSeries may come in either order, but both shape the next BestCutTime.
 */
#include "style/construction/cut_window.h"

#include <algorithm>

void CutWindow::SetWindow(float min_offset, float max_offset, float target_offset) {
  minOffset_ = min_offset;
  maxOffset_ = max_offset;
  targetOffset_ = target_offset;
}

void CutWindow::SetSeries(const TimedDataRef& series, float origin) {
  origin_ = origin;
  times_ = series.GetTimes();
  values_ = series.GetValues();
}

float CutWindow::BestCutTime(float t) const {
  const float d = t - origin_;
  const float lo = d + minOffset_;
  const float hi = d + maxOffset_;
  const float target = d + targetOffset_;
  const float w = weight_;
  float best_time = -1.0f;
  float best_score = -1.0f;
  const std::size_t n = std::min(times_.size(), values_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float m = times_[i];
    if (!(lo <= m && m <= hi)) continue;
    // With offsets 1, 2 and 4, value 0.5 at the target scores 0 and beats 0.9 at the far end,
    // which scores -0.1.
    const float penalty = m >= target ? w + (m - target) * (1.0f - w) / (hi - target)
                                      : 1.0f - (1.0f - w) * (m - lo) / (target - lo);
    const float score = values_[i] - penalty;
    // Equal scores keep the earlier entry.
    if (score > best_score) {
      best_time = m;
      best_score = score;
    }
  }
  return best_time;
}
