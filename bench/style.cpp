// A whole construction of each style, as the host asks for it (ConstructPelaro: set-up from
// the host, cut points, media selection with placement, highlights, transitions, effects and
// the timeline assembly), on one core through the test host: a 4-minute song at 120 bpm over
// 20 minutes of video in 10 files with 300 shots, and 40 pictures. The goal is under one
// second. Printed: milliseconds per construction and the timeline model's size.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_start.h"
#include "style/construction/style_server.h"
#include "style/definitions/kelvane_a.h"
#include "style/definitions/kelvane_b.h"
#include "style/testing/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVideoFiles = 10;
constexpr int kPictures = 40;
constexpr double kGoalMs = 1000.0;

std::vector<std::string> g_pictures;

testhost::Fixture Production() {
  testhost::Fixture f = testhost::MakeProduction(240.0f, 120.0f, kVideoFiles, 1200.0f, 300, g_pictures);
  f.preferences.flags = 0x1;
  f.preferences.seed = 17;
  return f;
}

// The clips and effects of the model's video side.
std::pair<unsigned, unsigned> ModelSize(const destl::TimeLine& model) {
  unsigned clips = 0, effects = 0;
  for (const destl::Composition& c : model.videoCompositions) {
    effects += c.GetEffectCount();
    for (const destl::Track& t : c.tracks) {
      clips += t.GetClipCount();
      effects += t.GetEffectCount();
      for (const destl::SrcClip& clip : t.clips) effects += clip.GetEffectCount();
    }
  }
  return {clips, effects};
}

template <typename Style>
void Construction(benchmark::State& state, const char* path) {
  const testhost::Fixture fixture = Production();
  std::pair<unsigned, unsigned> size{};
  for (auto _ : state) {
    testhost::TestHost host(fixture);
    host.Log().SetRecording(false);
    winplat::ComPtr<IPLStyle> style;
    winplat::CreateObject<StyleObject<Style>>(IID_IPLStyle, style.PutVoid(), nullptr, std::string(path));
    style->Initialize();
    const auto start = Clock::now();
    const HRESULT hr = style->ConstructPelaro(host.AppInfo(), nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (hr != S_OK) {
      state.SkipWithError("the construction failed");
      return;
    }
    size = ModelSize(*static_cast<style::GenericStyle*>(style.Get())->Model());
  }
  state.counters["clips"] = size.first;
  state.counters["effects"] = size.second;
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Row& row = rows_[run.run_name.function_name];
      row.ms = run.GetAdjustedRealTime();
      for (const char* counter : {"clips", "effects"}) {
        const auto it = run.counters.find(counter);
        if (it != run.counters.end()) row.counters[counter] = it->second.value;
      }
    }
  }
  void PrintTable() const {
    std::printf("\nconstruction on one core: 240 s song, 1200 s of video (%d files, 300 shots), %d pictures\n",
                kVideoFiles, kPictures);
    std::printf("%-14s %10s %7s %8s  %s\n", "style", "ms", "clips", "effects", "goal");
    for (const auto& [name, row] : rows_)
      std::printf("%-14s %10.1f %7.0f %8.0f  %s (under %.0f ms)\n", name.c_str(), row.ms, row.counters.at("clips"),
                  row.counters.at("effects"), row.ms < kGoalMs ? "met" : "MISSED", kGoalMs);
  }

 private:
  struct Row {
    double ms = 0.0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  const BenchFolder folder("orv-style-bench");
  if (!folder.Made()) return 1;
  // The style reads its switches from the registry: one of the benchmark's own, empty.
  setenv("ORV_REGISTRY", (folder.Path() + "/registry.reg").c_str(), 1);
  g_pictures = WriteBenchPictures(folder.Path(), kPictures);
  if (g_pictures.empty()) {
    std::fprintf(stderr, "style bench: cannot write the pictures\n");
    return 1;
  }
  benchmark::RegisterBenchmark("construction/A", Construction<Kelvane_A>, "C:\\Styles\\S40713_Kelvane_A.dll")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("construction/B", Construction<Kelvane_B>, "C:\\Styles\\S40714_Kelvane_B.dll")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  TableReporter reporter;
  return RunBenchmarks(argc, argv, reporter);
}
