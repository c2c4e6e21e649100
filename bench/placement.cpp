// The whole media selection of a production, as the construction runs it: cut points on the
// music, the picture cuts and their pictures, the virtual video, the placement with its
// scratch file and the tidying afterwards, on one core, through the test host.
//
//   main        a 4-minute song at 120 bpm over 20 minutes of video in 10 files with 300
//               shots, and 40 pictures;
//   song xN     the song 2, 4 and 8 minutes long over the same video;
//   video xN    the same song over 10, 20 and 40 minutes of video (150, 300, 600 shots).
//
// For each: milliseconds per selection, the placement's section x start cells, the heap's
// peak during the selection and the bytes of the placement's scratch file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_start.h"
#include "heap_peak.h"
#include "platform/win/crt_rand.h"
#include "style/construction/cut_point_selector.h"
#include "style/construction/dp_engine.h"
#include "style/construction/media_selector.h"
#include "style/testing/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  const char* name;
  float song_seconds;
  float video_seconds;
  int shots;
};

const Size kSizes[] = {
    {"main", 240.0f, 1200.0f, 300},   {"song x0.5", 120.0f, 1200.0f, 300}, {"song x2", 480.0f, 1200.0f, 300},
    {"video x0.5", 240.0f, 600.0f, 150}, {"video x2", 240.0f, 2400.0f, 600},
};
constexpr int kVideoFiles = 10;
constexpr int kPictures = 40;

std::vector<std::string> g_pictures;

struct Figures {
  std::size_t cuts = 0;
  std::uint64_t cells = 0;
  std::uint64_t scratch_bytes = 0;
  std::int64_t heap_peak = 0;
};

// One selection as the construction runs it; its figures when asked for.
double SelectOnce(const testhost::Fixture& fixture, Figures* figures) {
  testhost::TestHost host(fixture);
  host.Log().SetRecording(false);
  SetHostFactory(host.FactoryHandle());
  winplat::CrtSrand(1);
  const MusicDataRef music(host.MusicHandle());
  const VideoDataRef video(host.VideoHandle());

  const auto start = Clock::now();
  ResetHeapPeak();
  const std::int64_t heap_before = HeapBytes();
  constr::CutPointSelector cuts;
  cuts.SetCutLengths({4.5f, 6.0f, 5.5f, 3.0f, 4.0f, 3.5f, 5.0f});
  const std::pair<float, float> length_curve[] = {{0.0f, 2.0f}, {0.4f, 1.0f}, {0.8f, 0.8f}, {0.81f, 0.4f}, {1.0f, 0.4f}};
  const std::pair<float, float> scale_curve[] = {{0.0f, 0.25f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {1.0f, 1.2f}};
  cuts.SetLengthCurve(length_curve);
  cuts.SetScaleCurve(scale_curve);
  const float average = cuts.AverageCutLength();
  const float automatic = average * static_cast<float>(kPictures) + fixture.VideoLength() * 0.5f;
  const float music_seconds = music.GetDuration();
  const int repetitions = std::max(1, static_cast<int>(std::ceil(music_seconds / automatic - 0.02f)));

  constr::MediaSelector media;
  media.SetData(host.AppInfo(), music, video);
  cuts.SetData(music, video);
  const int picture_cuts = media.CountPictureCuts(music_seconds, 0.5f, repetitions, 0.5, average);
  std::vector<CutRecord> points;
  cuts.ComputeCutPoints(&points, static_cast<std::uint32_t>(picture_cuts));
  std::vector<float> scales;
  cuts.ComputeCutScales(points, &scales);
  std::vector<CutRecord> records;
  for (std::size_t i = 0; i < points.size(); ++i) records.emplace_back(0.0f, points[i].GetLength() * scales[i], -1);
  const std::vector<CutRecord> placed = records;
  const std::uint32_t flags = 0;
  media.Select(&points, &records, 0.5, automatic, average, &flags);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  if (figures) {
    figures->cuts = placed.size();
    figures->heap_peak = HeapPeak() - heap_before;
    // The placement's grid for the same cuts and virtual video, without solving it again.
    constr::DPEngine engine;
    engine.Setup(placed, media.GetVirtualSource()->GetTotalLength(), {}, {}, {}, {}, {}, {});
    const std::uint64_t starts = static_cast<std::uint64_t>(std::max<std::int64_t>(engine.Slack(), 0) + 1);
    figures->cells = static_cast<std::uint64_t>(engine.SectionCount()) * starts;
    figures->scratch_bytes = engine.Slack() > 0 ? figures->cells * 4 : 0;
  }
  SetHostFactory(0);
  return ms;
}

testhost::Fixture FixtureOf(const Size& size) {
  return testhost::MakeProduction(size.song_seconds, 120.0f, kVideoFiles, size.video_seconds, size.shots, g_pictures);
}

void Selection(benchmark::State& state, const Size* size) {
  const testhost::Fixture fixture = FixtureOf(*size);
  for (auto _ : state) state.SetIterationTime(SelectOnce(fixture, nullptr) / 1000.0);
  Figures figures;
  SelectOnce(fixture, &figures);
  state.counters["cuts"] = static_cast<double>(figures.cuts);
  state.counters["cells"] = static_cast<double>(figures.cells);
  state.counters["heap_mb"] = static_cast<double>(figures.heap_peak) / (1024.0 * 1024.0);
  state.counters["scratch_kb"] = static_cast<double>(figures.scratch_bytes) / 1024.0;
}

// Collects the medians and the figures of each size and prints them as a table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Row& row = rows_[run.run_name.function_name.substr(run.run_name.function_name.find('/') + 1)];
      row.ms = run.GetAdjustedRealTime();
      for (const char* counter : {"cuts", "cells", "heap_mb", "scratch_kb"}) {
        const auto it = run.counters.find(counter);
        if (it != run.counters.end()) row.counters[counter] = it->second.value;
      }
    }
  }

  void PrintTable() const {
    std::printf("\nmedia selection on one core (cut points, pictures, virtual video, placement, tidying)\n");
    std::printf("%-11s %6s %7s %6s %5s %10s %12s %9s %11s\n", "size", "song s", "video s", "shots", "cuts", "ms",
                "DP cells", "heap MB", "scratch KB");
    const Row* main = Find("main");
    for (const Size& size : kSizes) {
      const Row* row = Find(size.name);
      if (!row) continue;
      std::printf("%-11s %6.0f %7.0f %6d %5.0f %10.1f %12.0f %9.1f %11.1f\n", size.name, size.song_seconds,
                  size.video_seconds, size.shots, row->Counter("cuts"), row->ms, row->Counter("cells"),
                  row->Counter("heap_mb"), row->Counter("scratch_kb"));
    }
    if (!main) return;
    std::printf("\ngrowth of the time against the main size\n");
    const auto growth = [&](const char* label, const char* small, const char* large) {
      const Row* a = Find(small);
      const Row* b = Find(large);
      if (a && b) std::printf("%-14s x0.5: %.2f   x1: 1.00   x2: %.2f\n", label, a->ms / main->ms, b->ms / main->ms);
    };
    growth("song length", "song x0.5", "song x2");
    growth("video length", "video x0.5", "video x2");
  }

 private:
  struct Row {
    double ms = 0.0;
    std::map<std::string, double> counters;
    double Counter(const char* name) const {
      const auto it = counters.find(name);
      return it == counters.end() ? 0.0 : it->second;
    }
  };
  const Row* Find(const std::string& name) const {
    const auto it = rows_.find(name);
    return it == rows_.end() ? nullptr : &it->second;
  }
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  const BenchFolder folder("orv-placement-bench");
  if (!folder.Made()) return 1;
  g_pictures = WriteBenchPictures(folder.Path(), kPictures);
  if (g_pictures.empty()) {
    std::fprintf(stderr, "placement bench: cannot write the pictures\n");
    return 1;
  }
  for (const Size& size : kSizes)
    benchmark::RegisterBenchmark((std::string("selection/") + size.name).c_str(), Selection, &size)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  TableReporter reporter;
  return RunBenchmarks(argc, argv, reporter);
}
