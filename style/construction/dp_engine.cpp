/*
 * Places sections on a grid of cells by dynamic programming. Setup must run first: it turns times
 * into cells and prepares the per-cell features, running sums and noise that SectionScores reads.
 * Solve adds the best total of the preceding section to each row of scores, writes the chosen
 * predecessors to a scratch file and walks them back from the best last start. When there is no
 * free cell it lays the sections out directly, without scores or file. ApplyStarts then carries
 * the chosen cells back to the cuts as seconds.
 */
#include "style/construction/dp_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/win/crt_rand.h"
#include "style/construction/disk_space_error.h"
#include "style/construction/progress.h"
#include "style/timeline/temp_file.h"

namespace constr {

namespace {

static_assert(std::endian::native == std::endian::little, "the back-pointer rows are written as little-endian words");

// A grid of more cells than this (48 days of virtual video) is refused: its rows alone would
// not fit in memory.
constexpr double kMaxCells = 1 << 24;
constexpr float kPi = 3.14159265f;
// rand() x kNoiseScale lies in [0, 0.01].
constexpr float kNoiseScale = 3.051851e-7f;
// Runs of starts the forward pass can pass over at once: blocks, and groups of blocks.
constexpr std::size_t kBlock = 32;
constexpr std::size_t kGroup = 32 * kBlock;

// The greatest score of every block and every group of a score row.
void RowMaxima(const std::vector<float>& row, std::vector<float>* block_max, std::vector<float>* group_max) {
  // Starting from minus infinity lets negative scores count. The last block and group may be
  // partly filled.
  const float lowest = -std::numeric_limits<float>::infinity();
  block_max->assign((row.size() + kBlock - 1) / kBlock, lowest);
  group_max->assign((row.size() + kGroup - 1) / kGroup, lowest);
  for (std::size_t k = 0; k < row.size(); ++k) {
    float& block = (*block_max)[k / kBlock];
    if (row[k] > block) block = row[k];
  }
  for (std::size_t b = 0; b < block_max->size(); ++b) {
    float& group = (*group_max)[b * kBlock / kGroup];
    if ((*block_max)[b] > group) group = (*block_max)[b];
  }
}

// The cell of time t, rounded down (or to the nearest cell with round); false for a time
// that is not a number or lies far outside any grid.
bool CellOf(float t, bool round, std::int64_t* cell) {
  // With round, 1.1 s gives 4.9 and so cell 4, while 1.15 s gives 5.1 and so cell 5.
  const float q = round ? t / DPEngine::kGridStep + 0.5f : t / DPEngine::kGridStep;
  // Tested before the cast, as converting NaN or a value too large for the integer is undefined;
  // the negated form catches NaN.
  if (!(std::fabs(q) < 4.0 * kMaxCells)) return false;
  *cell = static_cast<std::int64_t>(q);
  return true;
}

// How usable a cell's material is, from its third feature: 0 above 0.5, down to -5 for
// nothing at all.
double Usability(float v) {
  // The scale jumps at zero: 0.25 gives -0.5, a value just above 0 gives nearly -1, and exactly 0
  // gives -5.
  if (v > 0.5f) return 0.0;
  if ((v > 0.0f && v <= 0.5f) || v < 0.0f) return -2.0 * (0.5f - v);
  return -5.0;
}

// Sums of values[0 .. k) for every k.
template <typename Value>
std::vector<double> RunningSums(const std::vector<Value>& values) {
  // The extra leading zero makes the sum over [a, b) simply sums[b] - sums[a], so a section's mean
  // costs the same whatever its length.
  std::vector<double> sums(values.size() + 1, 0.0);
  for (std::size_t k = 0; k < values.size(); ++k) sums[k + 1] = sums[k] + values[k];
  return sums;
}

}  // namespace

float DPEngine::GapPrior(std::int64_t g) {
  // The bonus is a penalty that fades: -0.9 for gaps of 0 and 1, -0.45 for 4, -0.3 for 9. It must
  // never fall as g grows, because Solve's skipping of whole blocks relies on that.
  return g <= 0 ? -0.9f : -0.9f / std::sqrt(static_cast<float>(g));
}

void DPEngine::Setup(const std::vector<CutRecord>& media_cuts, float total_length,
                     const std::vector<float>& position_times, const std::vector<std::vector<float>>& position_features,
                     const std::vector<TimePair>& highlight_times, const std::vector<float>& shot_ends,
                     const std::vector<std::vector<float>>& desired_features,
                     const std::vector<std::vector<float>>& masks) {
  *this = DPEngine();
  const float cells = total_length / gridStep_;
  if (cells > kMaxCells) throw std::length_error("DPEngine grid");
  // Rounds down, so a partial cell at the end is dropped: 10.6 s gives 42 cells. A NaN or negative
  // length gives none.
  cellCount_ = cells >= 0.0f ? static_cast<std::int32_t>(cells) : 0;

  positionFeatures_ = position_features;
  // Cells fall back to index 0, so one entry, even an empty one, has to exist.
  if (positionFeatures_.empty()) positionFeatures_.emplace_back();
  cellPosition_.resize(static_cast<std::size_t>(cellCount_));
  const std::size_t positions = std::min(position_times.size(), position_features.size());
  // p only moves forward, so the position times must ascend. A cell takes the last position
  // strictly before it, or the first: with positions at 0 and 1 s, cell 4 (1.0 s) still takes the
  // first and cell 5 the second.
  std::size_t p = 0;
  for (std::int32_t j = 0; j < cellCount_; ++j) {
    const float t = static_cast<float>(j) * gridStep_;
    while (p + 1 < positions && position_times[p + 1] < t) ++p;
    cellPosition_[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(p);
  }

  for (std::size_t i = 0; i < media_cuts.size(); ++i) {
    if (media_cuts[i].picture) continue;
    // Rounds up, so that the section covers the whole cut: 1.1 s takes 5 cells.
    const float cells_of_cut = std::ceil(media_cuts[i].GetLength() / gridStep_);
    if (cells_of_cut > kMaxCells) throw std::length_error("DPEngine section");
    lengths_.push_back(cells_of_cut > 0.0f ? static_cast<std::int32_t>(cells_of_cut) : 0);
    cutOfSection_.push_back(i);
  }
  if (lengths_.empty()) return;

  // A section's earliest start is the sum of the lengths before it. Lengths 4, 8 and 6 give 0, 4
  // and 12; on a grid of 30 cells the slack is 12, so the second section may start at 4 to 16.
  for (std::int32_t length : lengths_) {
    minStarts_.push_back(musicCells_);
    musicCells_ += length;
  }
  for (const auto& [s, e] : highlight_times) {
    std::int64_t a, b;
    if (!CellOf(s, true, &a) || !CellOf(e, true, &b)) continue;
    // Highlights longer than 12 cells (3 s) gain a cell at each end.
    if (b - a > 12) {
      --a;
      ++b;
    }
    highlightCells_.emplace_back(a, b);
  }
  for (float t : shot_ends) {
    std::int64_t e;
    if (CellOf(t, false, &e)) shotEndCells_.push_back(e);
  }
  std::sort(shotEndCells_.begin(), shotEndCells_.end());

  cellThird_.resize(static_cast<std::size_t>(cellCount_));
  std::vector<double> usability(static_cast<std::size_t>(cellCount_));
  for (std::size_t j = 0; j < cellThird_.size(); ++j) {
    const std::vector<float>& features = positionFeatures_[cellPosition_[j]];
    // Cells with fewer than three features count as 0, which Usability rates -5.
    cellThird_[j] = features.size() > 2 ? features[2] : 0.0f;
    usability[j] = Usability(cellThird_[j]);
  }
  usabilitySums_ = RunningSums(usability);
  cellNoise_.resize(static_cast<std::size_t>(cellCount_));
  // Drawn once here, so repeated calls of SectionScores agree; the noise mainly separates starts
  // that would otherwise tie.
  for (float& noise : cellNoise_) noise = static_cast<float>(winplat::CrtRand()) * kNoiseScale;

  // Both lists are indexed by media cut, pictures included, not by section. A cut beyond their end
  // gets empty vectors, and its match term then drops out.
  for (std::size_t cut : cutOfSection_) {
    desiredFeatures_.push_back(cut < desired_features.size() ? desired_features[cut] : std::vector<float>{});
    masks_.push_back(cut < masks.size() ? masks[cut] : std::vector<float>{});
  }
}

void DPEngine::SectionScores(int l, std::vector<float>* row) const {
  row->clear();
  if (Slack() < 0) return;
  const std::int64_t n = lengths_[static_cast<std::size_t>(l)];
  const std::int64_t lo = MinStart(l);
  const std::int64_t slack = Slack();
  const std::int64_t hi = lo + slack;
  const std::size_t size = static_cast<std::size_t>(slack + 1);

  std::vector<float> highlight(size, 0.0f);
  for (const auto& [a, b] : highlightCells_) {
    const std::int64_t h = b - a + n;
    if (h <= 0) continue;
    // Starts from a - n to b - 1 earn 300 plus a half sine that peaks when the section is centred
    // on the highlight. For a = 20, b = 28 and n = 8 these are starts 12 to 27, with 400 at start
    // 20. Overlapping highlights add up.
    for (std::int64_t c = std::max(a - n, lo); c < b && c <= hi; ++c) {
      const std::int64_t k = c - (a - n);
      highlight[static_cast<std::size_t>(c - lo)] +=
          300.0f + 100.0f * std::sin(kPi * static_cast<float>(k) / static_cast<float>(h));
    }
  }

  std::vector<float> shot_end(size, 0.0f);
  if (n > 0) {
    // A shot end k cells into the section costs least near the middle and 3 at its edges: for n =
    // 8 the weights run from -3 at k = 0 to -2.25 at k = 3 and 4, and back to -3 at k = 7.
    const float x = static_cast<float>(n) * 0.5f;
    std::vector<float> weight(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k)
      weight[static_cast<std::size_t>(k)] = x <= static_cast<float>(k)
                                                ? static_cast<float>(n - k - 1) / (static_cast<float>(n) - x) - 3.0f
                                                : static_cast<float>(k) / x - 3.0f;
    const auto first = std::lower_bound(shotEndCells_.begin(), shotEndCells_.end(), lo);
    const auto last = std::upper_bound(shotEndCells_.begin(), shotEndCells_.end(), hi + n + 1);
    for (auto e = first; e != last; ++e)
      for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t c = *e - k;
        if (c >= lo && c <= hi) shot_end[static_cast<std::size_t>(c - lo)] += weight[static_cast<std::size_t>(k)];
      }
  }

  // Mean over the section's cells c .. c + n - 1, for each start c.
  const auto section_mean = [&](const std::vector<double>& sums, std::int64_t from, std::int64_t c) {
    // from is the cell that sums[0] stands for: 0 for the usability of the whole grid, lo for the
    // distances below.
    if (n <= 0) return 0.0f;
    const std::int64_t end = std::min<std::int64_t>(c + n, from + static_cast<std::int64_t>(sums.size()) - 1);
    return static_cast<float>((sums[static_cast<std::size_t>(end - from)] - sums[static_cast<std::size_t>(c - from)]) /
                              static_cast<double>(n));
  };

  const std::vector<float>& desired = desiredFeatures_[static_cast<std::size_t>(l)];
  const std::vector<float>& mask = masks_[static_cast<std::size_t>(l)];
  const std::size_t features = std::min(desired.size(), mask.size());
  std::size_t weighted = 0;
  // Features with a zero mask are left out of both the sum and the divisor. With masks 1 and 0.5
  // and differences 0.3 and 0.2, the distance is (0.3 + 0.1) / 2 = 0.2, which adds 0.8 to the
  // score.
  for (std::size_t f = 0; f < features; ++f) weighted += mask[f] != 0.0f ? 1 : 0;
  std::vector<double> distance_sums;
  if (weighted > 0) {
    std::vector<double> distance(static_cast<std::size_t>(std::min<std::int64_t>(hi + n, cellCount_) - lo), 0.0);
    for (std::size_t k = 0; k < distance.size(); ++k) {
      const std::vector<float>& cell = positionFeatures_[cellPosition_[static_cast<std::size_t>(lo) + k]];
      float sum = 0.0f;
      for (std::size_t f = 0; f < features; ++f)
        if (mask[f] != 0.0f) sum += mask[f] * std::fabs((f < cell.size() ? cell[f] : 0.0f) - desired[f]);
      distance[k] = sum / static_cast<float>(weighted);
    }
    distance_sums = RunningSums(distance);
  }

  row->resize(size);
  for (std::int64_t c = lo; c <= hi; ++c) {
    const std::size_t k = static_cast<std::size_t>(c - lo);
    // The terms differ in scale: a highlight adds at least 300 while a single shot end takes at
    // most 3, so highlights dominate the placement.
    float score = highlight[k] + shot_end[k] + section_mean(usabilitySums_, 0, c);
    if (weighted > 0) score += 1.0f - section_mean(distance_sums, lo, c);
    // A section of no cells may start at the grid's end, where no cell has noise.
    (*row)[k] = score + (c < cellCount_ ? cellNoise_[static_cast<std::size_t>(c)] : 0.0f);
  }
}

void DPEngine::Solve(std::vector<std::int32_t>* starts) {
  starts->clear();
  const int sections = SectionCount();
  if (sections == 0) return;
  starts->resize(static_cast<std::size_t>(sections));
  const std::int64_t slack = Slack();
  if (slack <= 0) {
    // The sections cannot all fit: they overlap by equal amounts so that the last one ends
    // at the end of the virtual video.
    const std::int64_t excess = -slack;
    // Rounded up, so the overlaps together cover the excess: lengths 4, 8 and 6 on 15 cells give
    // an excess of 3 and an overlap of 2, hence starts 0, 2 and 8, the last ending at 14.
    const std::int64_t overlap = sections > 1 ? (excess + sections - 2) / (sections - 1) : 0;
    (*starts)[0] = 0;
    for (int l = 1; l < sections; ++l) {
      const std::int64_t start = (*starts)[static_cast<std::size_t>(l - 1)] + lengths_[static_cast<std::size_t>(l - 1)] - overlap;
      (*starts)[static_cast<std::size_t>(l)] = static_cast<std::int32_t>(std::max<std::int64_t>(start, 0));
    }
    return;
  }

  // Every section has the same number of possible starts, so the rows are equally long and a
  // back-pointer's file offset follows from section and start alone.
  const std::size_t row_size = static_cast<std::size_t>(slack + 1);
  const std::uint64_t row_bytes = row_size * sizeof(std::int32_t);
  const std::uint64_t file_size = row_bytes * static_cast<std::uint64_t>(sections);
  if (GetTempFreeSpace() < file_size) throw InsufficientDiskSpaceError("DPEngine segScoresFile");
  utils::TempFile file;
  if (!file.Create(file_size)) throw InsufficientDiskSpaceError("DPEngine prvStartsFile");

  std::vector<float> gap(row_size);
  for (std::size_t g = 0; g < row_size; ++g) gap[g] = GapPrior(static_cast<std::int64_t>(g));

  std::vector<float> old_row, new_row;
  std::vector<float> block_max, group_max;
  SectionScores(0, &old_row);
  std::vector<std::int32_t> back(row_size);
  // old_row[k] holds the best total of sections 0 to l - 1 with the last of them starting at
  // previous_min + k. The first section has no predecessor, so its plain scores seed the row and
  // no gap before it is rated.
  for (int l = 1; l < sections; ++l) {
    CheckCancel();
    ReportProgress(10 + 60 * l / sections, 100);
    SectionScores(l, &new_row);
    RowMaxima(old_row, &block_max, &group_max);
    const std::int64_t previous_length = lengths_[static_cast<std::size_t>(l - 1)];
    const std::int64_t previous_min = MinStart(l - 1);
    const std::int64_t min_start = MinStart(l);
    std::int64_t j0 = previous_min;
    for (std::int64_t i = min_start; i <= min_start + slack; ++i) {
      // The first maximum over j0 .. i - previous_length: the search never goes back below
      // the previous start's choice. The gap's bonus grows with the gap, so a run of starts
      // whose best score plus the bonus of its first (widest) gap does not beat the best so
      // far holds no better start and is passed over whole.
      const std::int64_t last_j = i - previous_length;
      // Equals i - min_start, so the gap for a previous start k is last_k - k cells. With lengths
      // 4 and 8, start 10 of the second gives last_k = 6; a previous start of 2 leaves 4 free
      // cells and adds -0.45.
      const std::size_t last_k = static_cast<std::size_t>(last_j - previous_min);
      std::size_t k = static_cast<std::size_t>(j0 - previous_min);
      std::size_t best_k = k;
      float best = old_row[k] + gap[last_k - k];
      for (++k; k <= last_k;) {
        // Groups are tried before blocks to take the longer jump. Passing over a run that merely
        // equals best changes nothing, since a later start wins only with a strictly greater
        // value.
        if (k % kGroup == 0 && k + kGroup - 1 <= last_k && group_max[k / kGroup] + gap[last_k - k] <= best) {
          k += kGroup;
          continue;
        }
        if (k % kBlock == 0 && k + kBlock - 1 <= last_k && block_max[k / kBlock] + gap[last_k - k] <= best) {
          k += kBlock;
          continue;
        }
        const float value = old_row[k] + gap[last_k - k];
        if (value > best) {
          best = value;
          best_k = k;
        }
        ++k;
      }
      // From here the entry is a running total, no longer the section's own score.
      new_row[static_cast<std::size_t>(i - min_start)] += best;
      j0 = previous_min + static_cast<std::int64_t>(best_k);
      back[static_cast<std::size_t>(i - min_start)] = static_cast<std::int32_t>(j0);
    }
    // The cell limit keeps a row near 64 MB, so its size fits a DWORD. Rows go out in sequence
    // from l = 1, so file row l - 1 holds the starts of section l - 1 chosen for each start of
    // section l.
    if (!file.Write(back.data(), static_cast<DWORD>(row_bytes))) throw InsufficientDiskSpaceError("DPEngine prvStartsFile");
    std::swap(old_row, new_row);
  }

  // After the last swap old_row holds the complete totals; on a tie the earliest start wins.
  const std::size_t last = static_cast<std::size_t>(std::max_element(old_row.begin(), old_row.end()) - old_row.begin());
  (*starts)[static_cast<std::size_t>(sections - 1)] = static_cast<std::int32_t>(MinStart(sections - 1) + static_cast<std::int64_t>(last));
  for (int l = sections - 2; l >= 0; --l) {
    // Row l is indexed by the start of section l + 1, hence the walk from the end. The range test
    // stops a bad value before it becomes the index of the next read.
    const std::int64_t k = (*starts)[static_cast<std::size_t>(l + 1)] - MinStart(l + 1);
    std::int32_t start = -1;
    if (file.Seek(static_cast<std::int64_t>(static_cast<std::uint64_t>(l) * row_bytes) + k * 4, 0) < 0 ||
        !file.Read(&start, sizeof start) || start < MinStart(l) || start > MinStart(l) + slack)
      throw std::runtime_error("DPEngine prvStartsFile read");
    (*starts)[static_cast<std::size_t>(l)] = start;
  }
}

void DPEngine::ApplyStarts(std::vector<CutRecord>* media_cuts, const std::vector<std::int32_t>& starts,
                           std::vector<bool>* continuation) const {
  // Entry k stands for the boundary between cuts k and k + 1, and it stays false beside a picture.
  continuation->assign(media_cuts->empty() ? 0 : media_cuts->size() - 1, false);
  const std::size_t sections = std::min(starts.size(), cutOfSection_.size());
  for (std::size_t l = 0; l < sections; ++l) {
    // The list must be the one given to Setup, since the stored indices point into it. The shift
    // is added to the cut's times, so a second call would move the cuts again.
    CutRecord& cut = (*media_cuts)[cutOfSection_[l]];
    const float shift = static_cast<float>(starts[l]) * gridStep_;
    // Squeezed sections may reach past the virtual video's end; the media selection goes on
    // from its start there.
    cut.start += shift;
    cut.end += shift;
    // Compares whole cells: a cut of 1.1 s takes 5, so if it starts at cell 8 and the next at 13
    // they count as continuous, although the cut itself ends 0.15 s earlier.
    if (l + 1 < sections && cutOfSection_[l + 1] == cutOfSection_[l] + 1)
      (*continuation)[cutOfSection_[l]] = static_cast<std::int64_t>(starts[l]) + lengths_[l] == starts[l + 1];
  }
}

}  // namespace constr
