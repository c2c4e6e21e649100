// Where two neighbouring cuts meet: a hard cut or a blend, which transition and for how long.
// The music decides: a text curve over its loudness says "TRANSITION", "CUT" or names a group
// of transitions, a float curve gives the blend's length in beats, and a cut that is too short
// takes no blend. Transitions come in turn from the style's list, optionally reshuffled for
// every cycle through it. Where nothing was chosen but the next cut continues the same video
// with alike pictures, a short fade hides the jump. Every blend is bounded by its two cuts and
// by the footage left in their shots, and the cuts grow into each other by the blend's length.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/effect_lists.h"
#include "style/construction/host_refs.h"
#include "style/construction/transfer_curve.h"

namespace constr {

// The choice curve's two words; any other text names a group of transitions.
extern const std::string kChoiceCut;
extern const std::string kChoiceTransition;

class TransitionSelector {
 public:
  // Below this a blend is a plain cut (seconds).
  static constexpr float kShortestBlend = 0.05f;
  // The fade that hides a jump within one video (seconds).
  static constexpr float kContinuityFade = 0.4f;
  // Two slices whose histograms differ by less than this in total are alike.
  static constexpr std::uint32_t kAlikeHistograms = 500;

  TransitionSelector();
  virtual ~TransitionSelector() = default;

  // Configuration, by the style definition once after creation. A null transition stands
  // for a plain cut and is filed under "CUT"; every other under its name.
  void AddTransition(const EffectParamPtr& transition);
  void AddTransitions(std::span<const EffectParamPtr> transitions);
  // Points are added in order; a point whose x the curve already has is skipped.
  void SetChoiceCurve(std::span<const std::pair<float, std::string>> points);
  void SetLengthCurve(std::span<const std::pair<float, float>> points);
  void SetMinCutBeats(float beats) { minCutBeats_ = beats; }
  void SetLengthScale(float beats) { lengthScale_ = beats; }
  void SetReshuffle(bool on) { reshuffle_ = on; }

  // Keeps both references and reads, for every video source, its slices and its shot bounds
  // clipped to its ranges; a picture source has neither.
  void SetData(const MusicDataRef& music, const VideoDataRef& video);
  // Appends one transition per boundary (empty for a plain cut) and lengthens the cuts on
  // both sides of every blend so that they overlap by its length: the cut points in
  // production time, the media cuts in their sources' time.
  void Apply(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* media_cuts,
             std::vector<EffectParamPtr>* transitions);

  // Seconds of blend at loudness `position` between cuts of the given lengths (seconds) at
  // the current tempo; records the choice curve's text as the current choice.
  virtual float TransitionLengthAt(float position, float previous_length, float next_length);

  const std::string& CurrentChoice() const { return currentChoice_; }

 private:
  // The blend length in beats, from the choice and length curves.
  float ChooseLength(float position, float previous_beats, float next_beats);
  // The next transition of the order, after a blend length that is not 0.
  EffectParamPtr PickTransition();
  // Whether media cut k + 1 continues media cut k in the same video with alike pictures.
  bool IsContinuation(const std::vector<CutRecord>& media_cuts, std::size_t k) const;

  // Shot bounds of a source, after clipping to its ranges; empty for pictures and for
  // sources out of reach.
  const std::vector<float>& ShotBoundsOf(int source) const;
  float ShotBoundAtOrAfter(int source, float time) const;
  float ShotBoundAtOrBefore(int source, float time) const;
  float NextShotBound(int source, float time) const;
  float ShotSpan(const CutRecord& cut) const;
  void ExtendCut(CutRecord* cut, float ratio, float half_blend, bool after_boundary) const;

  MusicDataRef music_;
  VideoDataRef video_;
  float tempo_ = -1.0f;
  bool reshuffle_ = false;
  std::vector<std::int32_t> order_;
  std::multimap<std::string, EffectParamPtr> byName_;
  std::vector<EffectParamPtr> transitions_;
  TransferCurve<std::string> choiceCurve_{false};
  float minCutBeats_ = 0.1f;
  TransferCurve<float> lengthCurve_{true};
  float lengthScale_ = 1.0f;
  std::string currentChoice_;
  std::int32_t position_ = 0;
  std::vector<std::vector<SliceRef>> slices_;
  std::vector<std::vector<float>> shotBounds_;
  // The plain fade of the Apply in progress.
  EffectParamPtr fade_;
};

}  // namespace constr
