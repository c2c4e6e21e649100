#include "style/construction/transition_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "platform/win/crt_rand.h"
#include "style/timeline/trans_param.h"

namespace constr {

const std::string kChoiceCut = "CUT";
const std::string kChoiceTransition = "TRANSITION";

namespace {

// A blended cut stays this far inside its shot (seconds).
constexpr float kShotMargin = 0.1f;
// Shot bounds this close below a cut's end still count as at or after it.
constexpr float kBoundSlack = 0.001f;
// A blend takes at most this share of the shorter of its two cuts.
constexpr float kMaxBlendShare = 0.8f;

const std::vector<float>& NoBounds() {
  static const std::vector<float> none;
  return none;
}

// The slice at or before `time` by lookup time, scanning from the last; the first slice when
// none is. The list is not empty.
const SliceRef& SliceAtOrBefore(const std::vector<SliceRef>& slices, float time) {
  for (std::size_t k = slices.size(); k-- > 0;)
    if (slices[k].GetLookupTime() <= time) return slices[k];
  return slices.front();
}

// The first slice whose time is after `time`, or the last slice.
const SliceRef& SliceAfter(const std::vector<SliceRef>& slices, float time) {
  for (const SliceRef& slice : slices)
    if (slice.GetTime() > time) return slice;
  return slices.back();
}

// -1 when every slice lies before `time`; else the time of the first slice at or after it.
float FirstSliceTimeAtOrAfter(const std::vector<SliceRef>& slices, float time) {
  if (slices.back().GetTime() < time) return -1.0f;
  for (const SliceRef& slice : slices) {
    const float t = slice.GetTime();
    if (t >= time) return t;
  }
  return slices.back().GetTime();
}

// Source seconds per production second of a cut, or 0 when its lengths give none.
float SpeedRatio(const CutRecord& media_cut, const CutRecord& cut_point) {
  const float ratio = media_cut.GetLength() / cut_point.GetLength();
  return std::isfinite(ratio) && ratio > 0.0f ? ratio : 0.0f;
}

bool Extendable(const CutRecord& cut) { return cut.picture == 0 && cut.source >= 0; }

}  // namespace

TransitionSelector::TransitionSelector() : currentChoice_(kChoiceCut) {}

void TransitionSelector::AddTransition(const EffectParamPtr& transition) {
  transitions_.push_back(transition);
  byName_.emplace(transition ? transition->GetName() : kChoiceCut, transition);
}

void TransitionSelector::AddTransitions(std::span<const EffectParamPtr> transitions) {
  for (const EffectParamPtr& transition : transitions) AddTransition(transition);
}

void TransitionSelector::SetChoiceCurve(std::span<const std::pair<float, std::string>> points) {
  for (const auto& [x, text] : points) choiceCurve_.AddPoint(x, text);
}

void TransitionSelector::SetLengthCurve(std::span<const std::pair<float, float>> points) {
  for (const auto& [x, y] : points) lengthCurve_.AddPoint(x, y);
}

void TransitionSelector::SetData(const MusicDataRef& music, const VideoDataRef& video) {
  music_ = music;
  video_ = video;
  slices_.clear();
  shotBounds_.clear();
  const int sources = video_.GetSourceCount();
  for (int i = 0; i < sources; ++i) {
    slices_.emplace_back();
    shotBounds_.emplace_back();
    if (!video_.IsVideo(i)) continue;
    video_.SelectSource(i);
    slices_.back() = video_.GetSlices();
    const std::vector<float> bounds = video_.GetShotBounds();
    std::vector<float>& clipped = shotBounds_.back();
    for (const auto& [start, end] : video_.GetRanges()) {
      clipped.push_back(start);
      for (float bound : bounds)
        if (start < bound && bound < end) clipped.push_back(bound);
      clipped.push_back(end);
    }
  }
}

float TransitionSelector::ChooseLength(float position, float previous_beats, float next_beats) {
  std::string text = kChoiceTransition;
  choiceCurve_.Lookup(position, &text);
  float length = 0.0f;
  if (text != kChoiceCut && previous_beats > minCutBeats_ && next_beats > minCutBeats_) {
    float factor = 1.0f;
    lengthCurve_.Lookup(position, &factor);
    length = factor * lengthScale_;
  }
  currentChoice_ = std::move(text);
  return length;
}

float TransitionSelector::TransitionLengthAt(float position, float previous_length, float next_length) {
  constexpr float kPerSecond = 1.0f / 60.0f;
  const float previous_beats = previous_length * tempo_ * kPerSecond;
  const float next_beats = next_length * tempo_ * kPerSecond;
  const float length = ChooseLength(position, previous_beats, next_beats);
  // Without a tempo there are no beats to measure a blend in.
  if (length == 0.0f || !(tempo_ > 0.0f) || !std::isfinite(tempo_)) return 0.0f;
  return length * 60.0f / tempo_;
}

EffectParamPtr TransitionSelector::PickTransition() {
  const std::size_t n = transitions_.size();
  if (n == 0) return fade_;
  if (currentChoice_ == kChoiceCut) return nullptr;
  if (reshuffle_ && position_ == 0) {
    // A new cycle: shuffle the order, but never start with the transition that ended the
    // cycle before.
    const std::int32_t last = order_[n - 1];
    for (std::size_t k = 1; k < n; ++k)
      std::swap(order_[k], order_[static_cast<std::size_t>(winplat::CrtRand()) % (k + 1)]);
    if (order_[0] == last) std::swap(order_[0], order_[n - 1]);
  }
  const auto index = static_cast<std::size_t>(order_[static_cast<std::size_t>(position_) % n]);
  position_ = static_cast<std::int32_t>((static_cast<std::size_t>(position_) + 1) % n);
  if (currentChoice_ == kChoiceTransition) return transitions_[index];
  const auto [first, last] = byName_.equal_range(currentChoice_);
  const auto size = static_cast<std::size_t>(std::distance(first, last));
  if (size == 0) return fade_;
  return std::next(first, static_cast<std::ptrdiff_t>(static_cast<std::size_t>(position_) % size))->second;
}

bool TransitionSelector::IsContinuation(const std::vector<CutRecord>& media_cuts, std::size_t k) const {
  const CutRecord& before = media_cuts[k];
  const CutRecord& after = media_cuts[k + 1];
  if (before.picture || after.picture || before.source != after.source || before.source < 0) return false;
  if (static_cast<std::size_t>(before.source) >= slices_.size()) return false;
  const std::vector<SliceRef>& slices = slices_[static_cast<std::size_t>(before.source)];
  // A video the host gave no slices has nothing to compare.
  if (slices.empty()) return false;

  const SliceRef& a = SliceAtOrBefore(slices, before.end);
  const float s = after.start;
  const float next_bound = NextShotBound(after.source, s);
  const float first_after = FirstSliceTimeAtOrAfter(slices, s);
  const SliceRef& b =
      first_after == -1.0f || first_after >= next_bound ? SliceAtOrBefore(slices, s) : SliceAfter(slices, s);

  const std::vector<std::uint16_t> ha = a.GetHistogram();
  const std::vector<std::uint16_t> hb = b.GetHistogram();
  // A bin the second histogram lacks counts as empty.
  std::uint32_t difference = 0;
  for (std::size_t j = 0; j < ha.size() && difference < kAlikeHistograms; ++j)
    difference += static_cast<std::uint32_t>(std::abs(int{ha[j]} - (j < hb.size() ? int{hb[j]} : 0)));
  return difference < kAlikeHistograms;
}

const std::vector<float>& TransitionSelector::ShotBoundsOf(int source) const {
  if (source < 0 || static_cast<std::size_t>(source) >= shotBounds_.size()) return NoBounds();
  return shotBounds_[static_cast<std::size_t>(source)];
}

// A source without shot bounds gives the time itself from both bound searches, so its cuts
// have no footage to spare and take no blend that needs any.
float TransitionSelector::ShotBoundAtOrAfter(int source, float time) const {
  const std::vector<float>& bounds = ShotBoundsOf(source);
  if (bounds.empty()) return time;
  for (float bound : bounds)
    if (!(bound < time - kBoundSlack)) return bound;
  return bounds.back();
}

float TransitionSelector::ShotBoundAtOrBefore(int source, float time) const {
  const std::vector<float>& bounds = ShotBoundsOf(source);
  if (bounds.empty()) return time;
  for (std::size_t k = bounds.size(); k-- > 0;)
    if (!(bounds[k] > time)) return bounds[k];
  return bounds.front();
}

// No bound after `time` means the shot runs on to the end of what the host knows.
float TransitionSelector::NextShotBound(int source, float time) const {
  for (float bound : ShotBoundsOf(source))
    if (bound > time) return bound;
  return std::numeric_limits<float>::max();
}

float TransitionSelector::ShotSpan(const CutRecord& cut) const {
  return ShotBoundAtOrAfter(cut.source, cut.end) - ShotBoundAtOrBefore(cut.source, cut.start);
}

void TransitionSelector::ExtendCut(CutRecord* cut, float ratio, float half_blend, bool after_boundary) const {
  const float lo = ShotBoundAtOrBefore(cut->source, cut->start) + kShotMargin;
  const float hi = ShotBoundAtOrAfter(cut->source, cut->end) - kShotMargin;
  const float length = cut->GetLength() + ratio * half_blend;
  // Towards the boundary first, then the other end, each kept inside its margin.
  const auto grow = [&](CutRecord* c, float low, float high) {
    if (after_boundary) {
      c->start = std::max(c->end - length, low);
      c->end = std::min(c->start + length, high);
    } else {
      c->end = std::min(c->start + length, high);
      c->start = std::max(c->end - length, low);
    }
  };
  CutRecord grown = *cut;
  grow(&grown, lo, hi);
  // The margins take at most 0.1 s from either end of a cut that reaches into them. Where that
  // is more than half of what the cut shows (a shot too narrow for the cut and its margins,
  // or a cut lying wholly in one margin, which they would turn round), they would leave its
  // music a moment of footage, or none, to be slowed down over: there the margins take no
  // footage the cut already has, and it grows only where its shot has room.
  if (!(grown.GetLength() >= 0.5f * cut->GetLength())) {
    grown = *cut;
    grow(&grown, std::min(lo, cut->start), std::max(hi, cut->end));
  }
  *cut = grown;
}

void TransitionSelector::Apply(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* media_cuts,
                               std::vector<EffectParamPtr>* transitions) {
  order_.resize(transitions_.size());
  std::iota(order_.begin(), order_.end(), 0);
  position_ = 0;
  fade_ = std::make_shared<destl::TransParam>(destl::TransParam::kFade);
  std::vector<CutRecord>& points = *cut_points;
  std::vector<CutRecord>& media = *media_cuts;
  const std::size_t n = std::min(points.size(), media.size());
  if (n < 2) return;

  const TimedDataRef loudness = music_.GetLoudness(points.front().start, points[n - 1].end);
  const TimedDataRef tempo = music_.GetTempo(points.front().start, points[n - 1].end);
  CutRecord previous = points.front();
  for (std::size_t i = 1; i < n; ++i) {
    EffectParamPtr chosen;
    const float a = previous.GetLength();
    const float b = points[i].GetLength();
    const float position = loudness.GetValueAt(previous.start);
    tempo_ = tempo.GetValueAt(previous.start);
    float length = TransitionLengthAt(position, a, b);
    if (length != 0.0f) chosen = PickTransition();
    if (!chosen) {
      if (IsContinuation(media, i - 1)) {
        length = kContinuityFade;
        chosen = fade_;
      } else {
        length = 0.0f;
      }
    }
    length = std::min(length, kMaxBlendShare * std::min(a, b));
    // Both cuts must have the footage to grow by half the blend each, in their own time.
    for (std::size_t j : {i, i - 1}) {
      if (!Extendable(media[j])) continue;
      const float ratio = SpeedRatio(media[j], points[j]);
      const float spare = ShotSpan(media[j]) - media[j].GetLength();
      if (!(spare > 0.0f))
        length = 0.0f;
      else if (ratio > 0.0f)
        length = std::min(length, 2.0f * spare / ratio);
    }
    previous = points[i];
    if (!(length > kShortestBlend)) {
      transitions->emplace_back();
      continue;
    }
    const float half = length / 2.0f;
    if (Extendable(media[i - 1])) ExtendCut(&media[i - 1], SpeedRatio(media[i - 1], points[i - 1]), half, false);
    if (Extendable(media[i])) ExtendCut(&media[i], SpeedRatio(media[i], points[i]), half, true);
    points[i - 1].end += half;
    points[i].start -= half;
    transitions->push_back(std::move(chosen));
  }
}

}  // namespace constr
