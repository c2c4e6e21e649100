/*
 * Lays cuts on the music and derives lengths and scales for them. The setters store the music, the
 * beat lengths and two curves, which the other methods read. The search walks along the music:
 * CutLengthAt gives a nominal length from the loudness and tempo at the current time, CutWindow
 * picks an event around it, and the longest intervals are then halved until the minimum count is
 * reached.
 */
#include "style/construction/cut_point_selector.h"

#include <cmath>
#include <limits>

#include "style/construction/cut_window.h"

namespace constr {

namespace {

// The average cut length of an empty list, and its lower bound.
constexpr float kMinAverageCutLength = 0.5f;

}  // namespace

void CutPointSelector::SetData(const MusicDataRef& music, const VideoDataRef& video) {
  music_ = music;
  video_ = video;
}

void CutPointSelector::SetCutLengths(std::vector<float> lengths) { cutLengths_ = std::move(lengths); }

void CutPointSelector::SetLengthCurve(std::span<const std::pair<float, float>> pairs) {
  for (const auto& [x, y] : pairs) lengthCurve_.AddPoint(x, y);
}

void CutPointSelector::SetScaleCurve(std::span<const std::pair<float, float>> pairs) {
  for (const auto& [x, y] : pairs) scaleCurve_.AddPoint(x, y);
}

int CutPointSelector::GetCutLengthCount() { return static_cast<int>(cutLengths_.size()); }

float CutPointSelector::CutLengthAt(float position, std::uint32_t index, float tempo) {
  if (cutLengths_.empty()) return kMinAverageCutLength;
  float factor = 1.0f;
  lengthCurve_.Lookup(position, &factor);
  // The negated test also catches NaN, which a plain tempo <= 0 would let through to the division.
  if (!(tempo > 0.0f) || !std::isfinite(tempo)) tempo = kNominalTempo;
  // 60 / tempo turns beats into seconds: 4 beats with factor 1 at tempo 105 last 2.29 s. The index
  // wraps, so with four lengths cut 4 takes the first again.
  const float length = cutLengths_[index % cutLengths_.size()] * factor * 60.0f / tempo;
  return length >= kMinCutLength ? length : kMinCutLength;
}

float CutPointSelector::ScaleAt(float value) const {
  float scale = 1.0f;
  scaleCurve_.Lookup(value, &scale);
  return scale;
}

float CutPointSelector::AverageCutLength() {
  if (cutLengths_.empty()) return kMinAverageCutLength;
  float total = 0.0f;
  for (std::uint32_t i = 0; i < cutLengths_.size(); ++i) {
    float sum = 0.0f;
    // Samples positions 0.01 to 0.99 at the nominal tempo, so the average needs no music.
    for (int j = 0; j < 99; ++j) sum += CutLengthAt(0.01f * static_cast<float>(j + 1), i, kNominalTempo);
    total += sum * (1.0f / 99.0f);
  }
  const float mean = total / static_cast<float>(cutLengths_.size());
  return std::min(std::max(mean, kMinAverageCutLength), maxAverageCutLength_);
}

void CutPointSelector::ComputeCutScales(const std::vector<CutRecord>& cuts, std::vector<float>* scales) {
  if (cuts.empty()) return;
  const TimedDataRef loudness = music_.GetLoudness(cuts.front().start, cuts.back().end);
  for (const CutRecord& cut : cuts) {
    // Thus 0.85 becomes 0.8 and 0.9 becomes 1.0, while values outside the gap pass unchanged.
    float c = ScaleAt(loudness.GetValueAt(cut.start));
    // Scales between 0.8 and 1.0 go to the nearer of the two; the middle goes up.
    if (0.8f < c && c < 1.0f) c = c < 0.9f ? 0.8f : 1.0f;
    scales->push_back(c);
  }
}

void CutPointSelector::ComputeCutPoints(std::vector<CutRecord>* cuts, std::uint32_t minimum) {
  cuts->clear();
  const float duration = music_.GetDuration();
  if (!(duration > 0.0f) || !std::isfinite(duration)) return;

  std::vector<float> points{0.0f};
  CutWindow window;
  window.SetSeries(music_.GetEventSeries(0.0f, duration), 0.0f);
  const TimedDataRef loudness = music_.GetLoudness(0.0f, duration);
  const TimedDataRef tempo = music_.GetTempo(0.0f, duration);

  // t is where the search stands, which is past the last cut point after a step that found no
  // event; index advances only with a placed cut.
  float t = 0.0f;
  std::uint32_t index = 0;
  while (t < duration) {
    const float length = CutLengthAt(loudness.GetValueAt(t), index, tempo.GetValueAt(t));
    window.SetWindow(length / 2.0f, 2.0f * length, length);
    const float best = window.BestCutTime(t);
    // BestCutTime returns -1 for no event. An event within half a length of the end is refused as
    // well, so that it leaves no sliver as the last cut.
    if (best > 0.0f && duration - best > length / 2.0f) {
      points.push_back(best);
      ++index;
      t = best;
    } else {
      // Past the float precision of t the search cannot move on: the rest is one cut.
      const float next = t + length;
      if (!(next > t)) break;
      t = next;
    }
  }
  if (points.back() != duration) points.push_back(duration);

  // Halves the first longest interval each time: with no events, 10 s and a minimum of 3 give 0,
  // 2.5, 5, 10.
  while (points.size() - 1 < minimum) {
    float longest = 0.0f;
    std::size_t at = points.size();
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const float length = points[k + 1] - points[k];
      if (length > longest) {
        longest = length;
        at = k;
      }
    }
    if (at == points.size()) break;
    const float middle = (points[at] + points[at + 1]) * 0.5f;
    // No float lies between the ends of the longest interval: nothing can be split further.
    if (!(middle > points[at] && middle < points[at + 1])) break;
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at) + 1, middle);
  }

  cuts->reserve(points.size() - 1);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) cuts->emplace_back(points[k], points[k + 1] - points[k], -1);
}

}  // namespace constr
