// Where the production cuts: cut points laid on the music so that each cut lasts a number of
// beats taken in turn from the style's list, shaped by the music's loudness and moved onto a
// strong musical event near its nominal place.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/host_refs.h"
#include "style/construction/transfer_curve.h"

namespace constr {

class CutPointSelector {
 public:
  // No cut is shorter than this (seconds): it bounds the number of cuts whatever tempo or
  // lengths the music and the style give.
  static constexpr float kMinCutLength = 0.25f;
  // The tempo (beats per minute) used where the music's tempo is not a positive number; the
  // same nominal tempo the average cut length assumes.
  static constexpr float kNominalTempo = 105.0f;

  CutPointSelector() = default;
  virtual ~CutPointSelector() = default;

  // Keeps both references; only the music is read.
  virtual void SetData(const MusicDataRef& music, const VideoDataRef& video);
  // Appends one scale per cut, from the music's loudness at the cut's start.
  virtual void ComputeCutScales(const std::vector<CutRecord>& cuts, std::vector<float>* scales);
  // Seconds, between 0.5 and the maximum average cut length.
  virtual float AverageCutLength();
  virtual int GetCutLengthCount();
  // Seconds of cut `index` at loudness `position` and `tempo` beats per minute.
  virtual float CutLengthAt(float position, std::uint32_t index, float tempo);

  // Lengths in beats, used in turn.
  void SetCutLengths(std::vector<float> lengths);
  // Adds the (x, y) pairs in order; a pair whose x the curve already has is skipped.
  void SetLengthCurve(std::span<const std::pair<float, float>> pairs);
  void SetScaleCurve(std::span<const std::pair<float, float>> pairs);
  // The scale curve at value, 1.0 when the curve has no points.
  float ScaleAt(float value) const;
  // Consecutive cuts from 0 to the music's duration, at least `minimum` of them; none when
  // the duration is not a positive number.
  void ComputeCutPoints(std::vector<CutRecord>* cuts, std::uint32_t minimum);

 private:
  std::vector<float> cutLengths_;
  MusicDataRef music_;
  VideoDataRef video_;
  TransferCurve<float> lengthCurve_{true};
  TransferCurve<float> scaleCurve_{true};
  const float maxAverageCutLength_ = 10.0f;
};

}  // namespace constr
