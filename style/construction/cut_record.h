// The record of one cut, which every step of a construction fills and reads.
#pragma once

#include <cstdint>

struct CutRecord {
  CutRecord(float start_time, float length, int source_index)
      : start(start_time), end(start_time + length), source(source_index) {}

  float GetLength() const { return end - start; }

  float start;
  float end;
  // 1 when the cut shows a still picture.
  std::uint32_t picture = 0;
  // A source of the video data; negative for a stock clip.
  std::int32_t source;
  // The tag of the shot the cut shows; it becomes the clip's user id.
  std::int32_t sourceTag = -1;
  // The cut's index in the cut order.
  std::int32_t orderIndex = -1;
};
static_assert(sizeof(CutRecord) == 24);
