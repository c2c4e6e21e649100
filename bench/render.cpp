// Whole frames through the render interface: milliseconds per frame of each sample effect at
// 720x576 and 1920x1080 from host frames in 32-bit BGRA to a BGRA output.
//
//   cold      the renderer rebuilt and the engine's render cache emptied before the frame, so
//             the effect is decoded and its pictures are loaded again;
//   warm      one thread rendering frame after frame of one effect;
//   2 threads two threads, each with a handle of its own, rendering the same effect at once;
//             with alternating output pictures one frame's conversion overlaps the next
//             frame's render. Milliseconds of wall time per frame.
//
// The cross-fade is also set beside libyuv's ARGBInterpolate on the same BGRA frames (BGRA
// in, BGRA out, the middle of the fade), with the ratio of the two.

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/programs/engine_caches.h"
#include "engine/interface/engine_library.h"
#include "engine/interface/orv_exports.h"
#include "engine/interface/render_exports.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

const Size kSizes[] = {{720, 576}, {1920, 1080}};

std::string g_pictures;  // Windows path of the sample pictures

struct Bgra {
  int w, h;
  std::vector<std::uint8_t> pixels;
  Bgra(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(4) * width * height) {}
  int pitch() const { return 4 * w; }
};

// A host rendering one effect: its handle, its inputs and its output.
class Host {
 public:
  Host(const std::vector<std::uint8_t>& record, Size s) : a_(s.w, s.h), b_(s.w, s.h), out_(s.w, s.h) {
    SampleFrameA(a_.pixels.data(), s.w, s.h, a_.pitch());
    SampleFrameB(b_.pixels.data(), s.w, s.h, b_.pitch());
    handle_ = Orv_NewFx();
    ok_ = handle_ && Orv_ObtainFx(handle_, record.data(), static_cast<std::uint32_t>(record.size()));
  }
  ~Host() { Orv_FreeFx(handle_); }

  bool Frame(double progress) {
    const RenderFxInput in_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, a_.pixels.data(), a_.pitch(),
                             static_cast<std::uint32_t>(a_.w), static_cast<std::uint32_t>(a_.h)};
    const RenderFxInput in_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, b_.pixels.data(), b_.pitch(),
                             static_cast<std::uint32_t>(b_.w), static_cast<std::uint32_t>(b_.h)};
    const RenderFxOutput out{RENDER_FORMAT_BGRA, out_.pixels.data(), out_.pitch(), static_cast<std::uint32_t>(out_.w),
                             static_cast<std::uint32_t>(out_.h)};
    const RenderFxInfo info{0, progress, 1.0f, 0};
    return ok_ && Orv_BeginRenderFxDef(handle_) && Orv_SetRenderFxInput(handle_, &in_a) &&
           Orv_SetRenderFxInput(handle_, &in_b) && Orv_SetRenderFxOutput(handle_, &out) &&
           Orv_SetRenderFxInfo(handle_, &info) && Orv_RenderFx(handle_);
  }
  const Bgra& a() const { return a_; }
  const Bgra& b() const { return b_; }

 private:
  Bgra a_, b_, out_;
  FxHandle handle_ = nullptr;
  bool ok_ = false;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double ProgressOf(std::int64_t i) { return static_cast<double>(i % 50) / 49; }

std::vector<std::uint8_t> Record(const SampleEffect& effect) {
  std::vector<std::uint8_t> record;
  if (!SampleEffectRecord(effect, g_pictures, &record)) std::abort();
  return record;
}

void Cold(benchmark::State& state, const SampleEffect* effect, Size s) {
  Host host(Record(*effect), s);
  std::int64_t i = 0;
  for (auto _ : state) {
    RenderExportsFree();
    EngineCacheTrim();
    const auto start = Clock::now();
    if (!host.Frame(ProgressOf(i++))) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

void Warm(benchmark::State& state, const SampleEffect* effect, Size s) {
  Host host(Record(*effect), s);
  host.Frame(0);
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!host.Frame(ProgressOf(i++))) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// Each iteration: both threads render a batch of frames; the wall time is the iteration's.
void TwoThreads(benchmark::State& state, const SampleEffect* effect, Size s) {
  constexpr int kBatch = 4;
  const std::vector<std::uint8_t> record = Record(*effect);
  Host first(record, s), second(record, s);
  first.Frame(0);
  std::int64_t i = 0;
  bool first_ok = true, second_ok = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::thread other([&, n = i] {
      for (int k = 0; k < kBatch; ++k) second_ok &= second.Frame(ProgressOf(n + k + 25));
    });
    for (int k = 0; k < kBatch; ++k) first_ok &= first.Frame(ProgressOf(i + k));
    other.join();
    i += kBatch;
    state.SetIterationTime(Seconds(start));
  }
  if (!first_ok || !second_ok) state.SkipWithError("frame refused");
  state.counters["frames"] = 2 * kBatch;
}

void LibyuvInterpolate(benchmark::State& state, Size s) {
  Host host(Record(kSampleEffects[0]), s);
  Bgra out(s.w, s.h);
  for (auto _ : state) {
    const auto start = Clock::now();
    libyuv::ARGBInterpolate(host.a().pixels.data(), host.a().pitch(), host.b().pixels.data(), host.b().pitch(),
                            out.pixels.data(), out.pitch(), s.w, s.h, 128);
    benchmark::DoNotOptimize(out.pixels.data());
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// The cross-fade in the middle of the effect, as the peer computes it.
void EngineCrossFade(benchmark::State& state, Size s) {
  Host host(Record(kSampleEffects[0]), s);
  host.Frame(0.5);
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!host.Frame(0.5)) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// Collects milliseconds per frame by row and column, and prints them as a table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto frames = run.counters.find("frames");
      if (run.error_occurred || frames == run.counters.end() || run.iterations == 0) continue;
      // name: row/size/column[/...]
      const auto a = name.find('/'), b = name.find('/', a + 1), c = name.find('/', b + 1);
      const std::string row = name.substr(0, a), size = name.substr(a + 1, b - a - 1);
      const std::string column = name.substr(b + 1, c == std::string::npos ? c : c - b - 1);
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      ms_[{size, row}][column] = 1000 * seconds / frames->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    std::printf("\nmilliseconds per frame, BGRA in and out\n");
    std::printf("%-10s %-14s %9s %9s %10s\n", "size", "effect", "cold", "warm", "2 threads");
    for (const auto& [key, columns] : ms_) {
      if (key.second == "libyuv" || key.second == "crossfade") continue;
      std::printf("%-10s %-14s %9s %9s %10s\n", key.first.c_str(), key.second.c_str(), Cell(columns, "cold").c_str(),
                  Cell(columns, "warm").c_str(), Cell(columns, "threads2").c_str());
    }
    std::printf("\ncross-fade at progress 0.5 beside libyuv ARGBInterpolate, same BGRA frames\n");
    std::printf("%-10s %12s %12s %8s\n", "size", "engine ms", "libyuv ms", "ratio");
    for (const Size& s : kSizes) {
      const auto ours = ms_.find({s.Name(), "crossfade"}), peer = ms_.find({s.Name(), "libyuv"});
      if (ours == ms_.end() || peer == ms_.end()) continue;
      const double o = ours->second.at("middle"), p = peer->second.at("middle");
      std::printf("%-10s %12.3f %12.3f %7.1fx\n", s.Name().c_str(), o, p, o / p);
    }
  }

 private:
  static std::string Cell(const std::map<std::string, double>& columns, const char* column) {
    const auto it = columns.find(column);
    if (it == columns.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", it->second);
    return text;
  }

  std::map<std::pair<std::string, std::string>, std::map<std::string, double>> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  // The library's attach, as its constructor runs it when a host loads it.
  if (!DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr)) return 1;
  std::string folder = (std::filesystem::temp_directory_path() / "orv-render-bench-XXXXXX").string();
  if (!mkdtemp(folder.data()) || !SampleWindowsPath(folder, &g_pictures) || !SamplePicturesWrite(g_pictures)) {
    std::fprintf(stderr, "render bench: cannot write the sample pictures\n");
    return 1;
  }
  for (const Size& s : kSizes) {
    for (const SampleEffect& e : kSampleEffects) {
      const std::string row = std::string(e.name) + "/" + s.Name();
      benchmark::RegisterBenchmark((row + "/cold").c_str(), Cold, &e, s)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((row + "/warm").c_str(), Warm, &e, s)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((row + "/threads2").c_str(), TwoThreads, &e, s)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("crossfade/" + s.Name() + "/middle").c_str(), EngineCrossFade, s)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("libyuv/" + s.Name() + "/middle").c_str(), LibyuvInterpolate, s)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
