// The placement of a production's cuts on the virtual video: a dynamic programme over the
// sections (the cuts, in production order) and their start cells on a 0.25 s grid. Sections
// are laid in order without overlapping; each start is scored for the highlights it covers,
// the shot ends it cuts through, the usability of its material and its match with what the
// media selection asks for, with a little noise per cell, and the gap before it earns a bonus
// for skipped material. The back-pointers, one row per section, stream to a scratch file, as
// they can outgrow memory for long material; only two score rows are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "style/construction/cut_record.h"
#include "style/construction/host_refs.h"

namespace constr {

class DPEngine {
 public:
  static constexpr float kGridStep = 0.25f;

  DPEngine() = default;
  virtual ~DPEngine() = default;

  // One section per media cut without the picture flag; position times and features are
  // those of the virtual video, highlights and shot ends in virtual time, and the desired
  // features and masks one per section. Throws std::length_error for a virtual video of more
  // cells than a grid may hold.
  void Setup(const std::vector<CutRecord>& media_cuts, float total_length, const std::vector<float>& position_times,
             const std::vector<std::vector<float>>& position_features, const std::vector<TimePair>& highlight_times,
             const std::vector<float>& shot_ends, const std::vector<std::vector<float>>& desired_features,
             const std::vector<std::vector<float>>& masks);
  // One start cell per section. Throws InsufficientDiskSpaceError when the scratch file does
  // not fit or cannot be made, and CancelException on a cancel request between sections; the
  // scratch file is gone whichever way it ends.
  void Solve(std::vector<std::int32_t>* starts);
  // Moves every section's cut by its start and marks each boundary where the next section
  // starts at the cell where this one ends. Cut ends stay within the virtual video.
  void ApplyStarts(std::vector<CutRecord>* media_cuts, const std::vector<std::int32_t>& starts,
                   std::vector<bool>* continuation) const;

  int SectionCount() const { return static_cast<int>(lengths_.size()); }
  std::int32_t CellCount() const { return cellCount_; }
  std::int32_t SectionLength(int l) const { return lengths_[static_cast<std::size_t>(l)]; }
  // Free cells: the cells of the virtual video less the sections' cells.
  std::int64_t Slack() const { return static_cast<std::int64_t>(cellCount_) - musicCells_; }
  std::int64_t MinStart(int l) const { return minStarts_[static_cast<std::size_t>(l)]; }
  // The score of section l at each start from MinStart(l) to MinStart(l) + Slack(); none when
  // the sections do not fit.
  void SectionScores(int l, std::vector<float>* row) const;
  // The bonus of a gap of g cells between one section's end and the next one's start.
  static float GapPrior(std::int64_t g);

 private:
  float gridStep_ = kGridStep;
  std::int32_t cellCount_ = 0;
  std::vector<std::int32_t> lengths_;
  // The media cut of each section.
  std::vector<std::size_t> cutOfSection_;
  std::int64_t musicCells_ = 0;
  std::vector<std::int64_t> minStarts_;
  std::vector<std::pair<std::int64_t, std::int64_t>> highlightCells_;
  // Sorted.
  std::vector<std::int64_t> shotEndCells_;
  // Each cell's features, as an index into positionFeatures_.
  std::vector<std::uint32_t> cellPosition_;
  std::vector<std::vector<float>> positionFeatures_;
  std::vector<std::vector<float>> desiredFeatures_;
  std::vector<std::vector<float>> masks_;
  std::vector<float> cellNoise_;
  std::vector<float> cellThird_;
  // Running sums of the cells' usability (from the third feature), for the sections' means.
  std::vector<double> usabilitySums_;
};

}  // namespace constr
