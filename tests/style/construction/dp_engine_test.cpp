// The placement engine: its scratch file, the squeeze when the music outgrows the video, its
// progress and cancel, and its choices against a plain recurrence on random small cases.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <random>

#include "platform/win/crt_rand.h"
#include "style/timeline/temp_dir_fixture.h"
#include "style/construction/disk_space_error.h"
#include "style/construction/dp_engine.h"
#include "style/construction/progress.h"

namespace {

using constr::DPEngine;

// The arguments of DPEngine::Setup, with defaults that favour no place in the video: one set of
// features from time 0 on, whose entry 2 is above the 0.5 where the usability penalty ends, and no
// highlights, shot ends or wishes. times and features run in parallel.
struct Placement {
  std::vector<CutRecord> cuts;
  float total = 0.0f;
  std::vector<float> times{0.0f};
  std::vector<std::vector<float>> features{{0.5f, 0.5f, 0.9f, 0.5f, 0.5f}};
  std::vector<TimePair> highlights;
  std::vector<float> shotEnds;
  std::vector<std::vector<float>> desired;
  std::vector<std::vector<float>> masks;

  void SetUp(DPEngine* engine) const {
    engine->Setup(cuts, total, times, features, highlights, shotEnds, desired, masks);
  }
};

Placement Cuts(float total, std::initializer_list<float> lengths) {
  Placement placement;
  placement.total = total;
  for (float length : lengths) placement.cuts.emplace_back(0.0f, length, -1);
  return placement;
}

// The engine's noise comes from the CRT generator and its progress goes to a shared state. So each
// test starts from a fixed seed and an empty state, and the state is cleared again afterwards so
// that a cancel request cannot reach a later test.
class DPEngineTest : public ::testing::Test {
 protected:
  DPEngineTest() {
    winplat::CrtSrand(7);
    ProgressLock lock;
    TheProgressState() = ProgressState{};
  }
  ~DPEngineTest() override {
    ProgressLock lock;
    TheProgressState() = ProgressState{};
  }

  static int Progress() {
    ProgressLock lock;
    return TheProgressState().progress;
  }

  ScratchTempDir temp_;
};

// Runs with the process's file size limit at `bytes`, restoring it afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is set, since the default action of SIGXFSZ ends the process; once
    // ignored, a write past the limit fails with an error instead. Only the soft limit is lowered,
    // so the destructor can raise it again without privileges.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_;
};

TEST_F(DPEngineTest, TheScratchFileHoldsOneRowPerSectionAndNeedsItsSpace) {
  // 40 s of video: 160 cells; cuts of 3 s and 5 s: 12 and 20 cells, slack 128, a file of
  // 129 x 2 x 4 = 1032 bytes.
  const Placement placement = Cuts(40.0f, {3.0f, 5.0f});
  DPEngine engine;
  placement.SetUp(&engine);
  EXPECT_EQ(engine.CellCount(), 160);
  EXPECT_EQ(engine.SectionLength(0), 12);
  EXPECT_EQ(engine.SectionLength(1), 20);
  EXPECT_EQ(engine.Slack(), 128);
  std::vector<std::int32_t> starts;
  {
    FileSizeLimit limit(1031);
    try {
      engine.Solve(&starts);
      FAIL() << "a file of 1032 bytes was made under a limit of 1031";
    } catch (const InsufficientDiskSpaceError& e) {
      EXPECT_STREQ(e.what(), "DPEngine prvStartsFile");
    }
  }
  EXPECT_EQ(temp_.Names().size(), 0u);
  {
    FileSizeLimit limit(1032);
    EXPECT_NO_THROW(engine.Solve(&starts));
  }
  EXPECT_EQ(starts.size(), 2u);
  EXPECT_EQ(temp_.Names().size(), 0u);

  // A folder on a file system without free space.
  setenv("TMPDIR", "/proc", 1);
  try {
    engine.Solve(&starts);
    FAIL() << "no disk space error";
  } catch (const InsufficientDiskSpaceError& e) {
    EXPECT_STREQ(e.what(), "DPEngine segScoresFile");
  }
}

TEST_F(DPEngineTest, MoreMusicThanVideoSqueezesTheSectionsWithEqualOverlaps) {
  struct Case {
    const char* what;
    Placement placement;
    std::vector<std::int32_t> starts;
    // One entry per boundary between sections, true where the next section begins right where the
    // previous one ends; a single section has none.
    std::vector<bool> continuation;
    float last_end;
  };
  // In the second case 20 + 12 + 8 + 10 = 50 cells go into 40, and 10 / 3 rounded up is an overlap
  // of 4. The starts are 20 - 4 = 16, 16 + 12 - 4 = 24 and 24 + 8 - 4 = 28, and the end is cell
  // 38, or 9.5 s. In the third, 18 cells go into 8; an overlap of 10 after a section of 2 would
  // give -8, so the start stays at 0 and the cut runs past the end.
  const Case cases[] = {
      {"as much music as video: one after the other", Cuts(10.0f, {2.0f, 3.0f, 5.0f}), {0, 8, 20}, {true, true}, 10.0f},
      {"10 cells too many over 3 boundaries: 4 each", Cuts(10.0f, {5.0f, 3.0f, 2.0f, 2.5f}), {0, 16, 24, 28},
       {false, false, false}, 9.5f},
      {"overlaps never start a section before 0", Cuts(2.0f, {0.5f, 4.0f}), {0, 0}, {false}, 4.0f},
      {"one section longer than the video", Cuts(3.0f, {5.0f}), {0}, {}, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DPEngine engine;
    c.placement.SetUp(&engine);
    std::vector<std::int32_t> starts;
    engine.Solve(&starts);
    EXPECT_EQ(starts, c.starts);
    std::vector<CutRecord> cuts = c.placement.cuts;
    std::vector<bool> continuation;
    engine.ApplyStarts(&cuts, starts, &continuation);
    EXPECT_EQ(continuation, c.continuation);
    // Every cut keeps its length, moved to its start, even where that reaches past the end.
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      EXPECT_EQ(cuts[i].start, static_cast<float>(starts[i]) * 0.25f);
      EXPECT_EQ(cuts[i].GetLength(), c.placement.cuts[i].GetLength());
    }
    EXPECT_EQ(cuts.back().end, c.last_end);
  }
  EXPECT_EQ(temp_.Names().size(), 0u);
}

TEST_F(DPEngineTest, ProgressBetweenSectionsAndCancelLeavesNoScratchFile) {
  Placement placement = Cuts(40.0f, {1.0f, 1.0f, 1.0f, 1.0f});
  DPEngine engine;
  placement.SetUp(&engine);
  std::vector<std::int32_t> starts;
  engine.Solve(&starts);
  EXPECT_EQ(Progress(), 56) << "reports 25, 40 and 55, each stored one higher";

  DPEngine single;
  Cuts(40.0f, {1.0f}).SetUp(&single);
  // The progress is not reset in between, so the first run's 56 staying put shows that this run
  // stored nothing.
  single.Solve(&starts);
  EXPECT_EQ(Progress(), 56) << "a single section reports nothing";

  {
    ProgressLock lock;
    TheProgressState().cancel = true;
  }
  EXPECT_THROW(engine.Solve(&starts), CancelException);
  EXPECT_EQ(temp_.Names().size(), 0u);
  ProgressLock lock;
  // The request is taken back when the run is cancelled, so it does not stop the next run as well.
  EXPECT_FALSE(TheProgressState().cancel);
}

TEST_F(DPEngineTest, NoSectionsMakeNoStartsAndNoFile) {
  Placement pictures = Cuts(10.0f, {1.0f, 2.0f});
  // Picture cuts are not sections, so pictures alone give no starts and keep their times. An index
  // into starts is therefore not an index into the cuts once pictures are mixed in.
  for (CutRecord& cut : pictures.cuts) cut.picture = 1;
  for (const Placement& placement : {Cuts(10.0f, {}), pictures}) {
    DPEngine engine;
    placement.SetUp(&engine);
    std::vector<std::int32_t> starts{5};
    engine.Solve(&starts);
    EXPECT_TRUE(starts.empty());
    std::vector<CutRecord> cuts = placement.cuts;
    std::vector<bool> continuation;
    engine.ApplyStarts(&cuts, starts, &continuation);
    for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_EQ(cuts[i].start, 0.0f);
  }
  EXPECT_EQ(temp_.Names().size(), 0u);
}

TEST_F(DPEngineTest, CutsOfNoLengthStayOnTheGrid) {
  Placement placement = Cuts(5.0f, {0.0f, 2.0f, -1.0f});
  // The highlight, the shot end and the wishes make the scoring terms meet sections of 0 cells,
  // where an average over the cells would divide by zero. The negative length counts as 0 cells
  // too; the last section may start at cell 20, just past the last cell.
  placement.highlights = {{4.0f, 5.0f}};
  placement.shotEnds = {4.9f};
  placement.desired = {{0.5f}, {0.5f}, {0.5f}};
  placement.masks = {{1.0f}, {1.0f}, {1.0f}};
  DPEngine engine;
  placement.SetUp(&engine);
  EXPECT_EQ(engine.SectionLength(2), 0);
  std::vector<std::int32_t> starts;
  engine.Solve(&starts);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_LE(starts[2], engine.CellCount());
  std::vector<CutRecord> cuts = placement.cuts;
  std::vector<bool> continuation;
  engine.ApplyStarts(&cuts, starts, &continuation);
  for (const CutRecord& cut : cuts) EXPECT_LE(cut.end, 5.0f);
}

TEST_F(DPEngineTest, AHighlightOfMoreThan12CellsIsWidenedByOneCellEachSide) {
  // One section of 4 cells over 40 cells of usable material; a highlight from cell 16 to cell
  // 28 (12 cells) scores starts 12 .. 27, one from 16 to 29 (13 cells) starts 11 .. 29.
  for (const auto& [end_time, first, last] : {std::tuple{7.0f, 12, 27}, std::tuple{7.25f, 11, 29}}) {
    Placement placement = Cuts(10.0f, {1.0f});
    placement.highlights = {{4.0f, end_time}};
    DPEngine engine;
    placement.SetUp(&engine);
    std::vector<float> row;
    engine.SectionScores(0, &row);
    ASSERT_EQ(row.size(), 37u);
    for (int c = 0; c < 37; ++c) {
      const bool covered = c >= first && c <= last;
      EXPECT_EQ(row[static_cast<std::size_t>(c)] >= 300.0f, covered) << "start " << c << ", highlight to " << end_time;
    }
  }
}

// Section scores computed cell by cell, with the engine's noise drawn again from the seed.
class PlainScores {
 public:
  // Reseeding with the seed used before SetUp and drawing one number per cell, in cell order,
  // repeats the engine's noise. The engine has to be set up first: its cell count is needed here,
  // and its own draws must be over before the generator is restarted.
  PlainScores(const Placement& p, const DPEngine& engine, unsigned seed) : p_(p), engine_(engine) {
    winplat::CrtSrand(seed);
    // Moves forward only, so the times must ascend. With times 0, 0.5 and 0.6, cell 2 at 0.5 s
    // still uses position 0, because the comparison is strict, and cell 3 at 0.75 s uses position
    // 2.
    std::size_t position = 0;
    for (std::int32_t j = 0; j < engine.CellCount(); ++j) {
      noise_.push_back(static_cast<float>(winplat::CrtRand()) * 3.051851e-7f);
      while (position + 1 < p_.times.size() && p_.times[position + 1] < static_cast<float>(j) * 0.25f) ++position;
      cellPosition_.push_back(position);
    }
  }

  double Score(int l, std::int64_t c) const {
    const std::int64_t n = engine_.SectionLength(l);
    double score = noise_[static_cast<std::size_t>(c)];
    for (const auto& [s, e] : p_.highlights) {
      std::int64_t a = static_cast<std::int64_t>(s / 0.25f + 0.5f), b = static_cast<std::int64_t>(e / 0.25f + 0.5f);
      if (b - a > 12) --a, ++b;
      // h counts the starts that score and k is this start's place among them; c < b is the same
      // as k < h. The bonus is half a sine wave on top of 300: with a = 16, b = 28 and n = 4, h is
      // 16, start 12 gives 300, start 20 gives 400 and start 27 about 320. The bonuses of several
      // highlights add up.
      const std::int64_t h = b - a + n;
      const std::int64_t k = c - (a - n);
      if (k >= 0 && c < b && h > 0) score += 300.0 + 100.0 * std::sin(3.14159265 * static_cast<double>(k) / static_cast<double>(h));
    }
    const std::int64_t lo = engine_.MinStart(l), hi = lo + engine_.Slack();
    for (float t : p_.shotEnds) {
      const std::int64_t e = static_cast<std::int64_t>(t / 0.25f), k = e - c;
      if (e < lo || e > hi + n + 1 || k < 0 || k >= n) continue;
      // A shot end inside the section costs between 2 and 3, most at the section's edges and least
      // in its middle. With n = 8, x is 4: k = 0 and k = 7 cost 3, while k = 3 and k = 4 cost
      // 2.25.
      const double x = static_cast<double>(n) * 0.5;
      score += x <= static_cast<double>(k) ? static_cast<double>(n - k - 1) / (static_cast<double>(n) - x) - 3.0
                                           : static_cast<double>(k) / x - 3.0;
    }
    const std::size_t section = static_cast<std::size_t>(l);
    double usability = 0.0, distance = 0.0;
    int weighted = 0;
    for (std::size_t f = 0; f < p_.masks[section].size(); ++f) weighted += p_.masks[section][f] != 0.0f;
    for (std::int64_t cell = c; cell < c + n; ++cell) {
      const std::vector<float>& features = CellFeatures(cell);
      const double v = features[2];
      // A value of exactly 0 costs 5, far more than one close to it: 0.01 costs 0.98, 0.3 costs
      // 0.4, and above 0.5 nothing is taken off.
      usability += v > 0.5 ? 0.0 : v == 0.0 ? -5.0 : -2.0 * (0.5 - v);
      double sum = 0.0;
      for (std::size_t f = 0; f < p_.masks[section].size(); ++f)
        sum += p_.masks[section][f] * std::fabs(features[f] - p_.desired[section][f]);
      if (weighted) distance += sum / weighted;
    }
    if (n > 0) score += usability / static_cast<double>(n);
    // A section without weighted features gets nothing here, not the full 1.0 of a perfect match.
    if (weighted && n > 0) score += 1.0 - distance / static_cast<double>(n);
    return score;
  }

 private:
  // The features of the last position strictly before the cell's time, or of the first.
  const std::vector<float>& CellFeatures(std::int64_t cell) const {
    return p_.features[cellPosition_[static_cast<std::size_t>(cell)]];
  }

  const Placement& p_;
  const DPEngine& engine_;
  std::vector<float> noise_;
  std::vector<std::size_t> cellPosition_;
};

// The recurrence with the whole table in memory: the first best previous start, searched from
// the previous start's choice on, plus the gap's bonus.
std::vector<std::int32_t> PlainStarts(const DPEngine& engine) {
  const int sections = engine.SectionCount();
  const std::int64_t slack = engine.Slack();
  // total[l][k] is the best sum of the sections up to l when l starts at cell MinStart(l) + k.
  // back has the same index but holds the previous section's start as an absolute cell.
  std::vector<std::vector<float>> total(static_cast<std::size_t>(sections));
  std::vector<std::vector<std::int64_t>> back(static_cast<std::size_t>(sections));
  engine.SectionScores(0, &total[0]);
  for (int l = 1; l < sections; ++l) {
    const std::size_t s = static_cast<std::size_t>(l);
    engine.SectionScores(l, &total[s]);
    back[s].resize(total[s].size());
    const std::int64_t length = engine.SectionLength(l - 1), previous_min = engine.MinStart(l - 1);
    std::int64_t from = previous_min;
    for (std::int64_t i = engine.MinStart(l); i <= engine.MinStart(l) + slack; ++i) {
      std::int64_t best_j = -1;
      float best = 0.0f;
      // The upper bound keeps the two sections from overlapping. After the first round, from was
      // chosen for an earlier i and so is at most i - length - 1, which leaves at least one
      // candidate.
      for (std::int64_t j = from; j <= i - length; ++j) {
        // g is the number of free cells between the two sections. Being close costs: 0.9 at g = 1,
        // 0.45 at 4 and 0.09 at 100. g = 0 would divide by zero and is given the cost of 1.
        const std::int64_t g = i - length - j;
        const float gap = g == 0 ? -0.9f : -0.9f / std::sqrt(static_cast<float>(g));
        const float value = total[s - 1][static_cast<std::size_t>(j - previous_min)] + gap;
        // Strictly greater, so the first of equal starts wins. The engine's starts are compared
        // exactly, which makes this tie rule part of the expected result.
        if (best_j < 0 || value > best) best = value, best_j = j;
      }
      total[s][static_cast<std::size_t>(i - engine.MinStart(l))] += best;
      back[s][static_cast<std::size_t>(i - engine.MinStart(l))] = best_j;
      from = best_j;
    }
  }
  std::vector<std::int32_t> starts(static_cast<std::size_t>(sections));
  const std::vector<float>& last = total.back();
  std::size_t best = 0;
  for (std::size_t k = 1; k < last.size(); ++k)
    if (last[k] > last[best]) best = k;
  starts.back() = static_cast<std::int32_t>(engine.MinStart(sections - 1) + static_cast<std::int64_t>(best));
  for (int l = sections - 2; l >= 0; --l) {
    const std::size_t next = static_cast<std::size_t>(l + 1);
    starts[static_cast<std::size_t>(l)] =
        static_cast<std::int32_t>(back[next][static_cast<std::size_t>(starts[next] - engine.MinStart(l + 1))]);
  }
  return starts;
}

Placement RandomPlacement(std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> sections(1, 7);
  Placement p;
  float music = 0.0f;
  for (int s = sections(random); s > 0; --s) {
    const float length = 0.2f + 2.8f * unit(random);
    p.cuts.emplace_back(0.0f, length, -1);
    music += length;
  }
  // A factor below 1.0 makes the video shorter than the music, which leaves no slack; the test
  // skips those cases. The factor runs from 0.8 to 3.3, so this is about 8 placements in 100.
  p.total = music * (0.8f + 2.5f * unit(random));
  p.times.clear();
  p.features.clear();
  for (float t = 0.0f; t < p.total; t += 0.3f + 1.5f * unit(random)) {
    p.times.push_back(t);
    std::vector<float> f(5);
    for (float& v : f) v = -0.2f + 1.2f * unit(random);
    // A random draw would hardly ever be exactly 0, the value that the usability score treats
    // apart.
    if (unit(random) < 0.2f) f[2] = 0.0f;
    p.features.push_back(f);
  }
  for (int h = static_cast<int>(4 * unit(random)); h > 0; --h) {
    const float start = p.total * unit(random);
    p.highlights.emplace_back(start, start + 6.0f * unit(random));
  }
  std::sort(p.highlights.begin(), p.highlights.end());
  for (int e = static_cast<int>(10 * unit(random)); e > 0; --e) p.shotEnds.push_back(p.total * unit(random));
  std::sort(p.shotEnds.begin(), p.shotEnds.end());
  for (std::size_t i = 0; i < p.cuts.size(); ++i) {
    std::vector<float> desired(5), mask(5);
    for (std::size_t f = 0; f < 5; ++f) {
      desired[f] = unit(random) < 0.6f ? -1.0f : unit(random);
      mask[f] = desired[f] >= 0.0f ? 1.0f : 0.0f;
    }
    p.desired.push_back(desired);
    p.masks.push_back(mask);
  }
  return p;
}

TEST_F(DPEngineTest, ChoosesAsThePlainRecurrenceOnRandomSmallCases) {
  std::mt19937 random(2024);
  int placed = 0;
  for (unsigned c = 0; c < 150; ++c) {
    const Placement p = RandomPlacement(random);
    winplat::CrtSrand(c);
    DPEngine engine;
    p.SetUp(&engine);
    SCOPED_TRACE("case " + std::to_string(c));
    // Without slack the sections are squeezed or laid end to end, so there is no choice for the
    // recurrence to match.
    if (engine.Slack() <= 0) continue;
    ++placed;
    const PlainScores plain(p, engine, c);
    for (int l = 0; l < engine.SectionCount(); ++l) {
      std::vector<float> row;
      engine.SectionScores(l, &row);
      for (std::size_t k = 0; k < row.size(); ++k)
        ASSERT_NEAR(row[k], plain.Score(l, engine.MinStart(l) + static_cast<std::int64_t>(k)), 2e-3)
            << "section " << l << " start " << engine.MinStart(l) + static_cast<std::int64_t>(k);
    }
    std::vector<std::int32_t> starts;
    engine.Solve(&starts);
    // Exact, unlike the scores: PlainStarts adds up the engine's own rows, so both searches work
    // on the same floats.
    ASSERT_EQ(starts, PlainStarts(engine));
    for (std::size_t l = 0; l + 1 < starts.size(); ++l)
      EXPECT_GE(starts[l + 1], starts[l] + engine.SectionLength(static_cast<int>(l))) << "sections overlap";
    EXPECT_LE(starts.back() + engine.SectionLength(engine.SectionCount() - 1), engine.CellCount());
  }
  EXPECT_GT(placed, 100);
  EXPECT_EQ(temp_.Names().size(), 0u);
}

// 2 to 5 sections on a virtual video with `spare` grid cells more than they take, whose
// material is all alike (no highlight, no shot end, every cell usable, no wish of the media
// selector): the starts differ only by their noise and the gaps' bonus, so a section's best
// predecessor may lie anywhere in its range.
Placement QuietPlacement(std::mt19937& random, int spare) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Placement p;
  // The total is built from multiples of 0.25, which floats hold exactly at this size, so the
  // slack comes out as spare. Section lengths run from 2 cells up to 79.
  p.total = 0.25f * static_cast<float>(spare);
  for (int s = 2 + static_cast<int>(4 * unit(random)); s > 0; --s) {
    const float length = 0.25f * static_cast<float>(2 + static_cast<int>(78 * unit(random)));
    p.cuts.emplace_back(0.0f, length, -1);
    p.total += length;
    p.desired.push_back(std::vector<float>(5, -1.0f));
    p.masks.push_back(std::vector<float>(5, 0.0f));
  }
  return p;
}

// Sections with 1,200 to 6,000 starts each, where the search for a section's best predecessor
// passes over whole runs of 1,024 (and of 32) starts that cannot beat the best so far: the
// starts are still those of the plain recurrence.
TEST_F(DPEngineTest, LongVideosChooseAsThePlainRecurrence) {
  std::mt19937 random(4096);
  std::uniform_int_distribution<int> spare(1200, 6000);
  for (unsigned c = 0; c < 12; ++c) {
    const Placement p = QuietPlacement(random, spare(random));
    winplat::CrtSrand(c);
    DPEngine engine;
    p.SetUp(&engine);
    SCOPED_TRACE("case " + std::to_string(c) + ": " + std::to_string(engine.CellCount()) + " cells, slack " +
                 std::to_string(engine.Slack()));
    ASSERT_GE(engine.Slack(), 1200);
    std::vector<std::int32_t> starts;
    engine.Solve(&starts);
    EXPECT_EQ(starts, PlainStarts(engine));
  }
  EXPECT_EQ(temp_.Names().size(), 0u);
}

}  // namespace
