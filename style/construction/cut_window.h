// The scoring window of one cut-point search: which musical event near a nominal time makes
// the best cut.
#pragma once

#include <vector>

#include "style/construction/host_refs.h"

class CutWindow {
 public:
  // The window [t + min, t + max] around a nominal time t, with the preferred time t + target.
  void SetWindow(float min_offset, float max_offset, float target_offset);
  // The events to choose from; their times count from origin.
  void SetSeries(const TimedDataRef& series, float origin);
  // The best event time for nominal time t on the series' own axis, -1.0 when no event lies
  // in the window.
  float BestCutTime(float t) const;

 private:
  float minOffset_ = 0.5f;
  float maxOffset_ = 2.0f;
  float targetOffset_ = 1.0f;
  // The distance penalty at the preferred time; it rises linearly to 1 at both window ends.
  float weight_ = 0.5f;
  float origin_ = 0.0f;
  std::vector<float> values_;
  std::vector<float> times_;
};
