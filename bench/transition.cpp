// The transition object's cost over the engine's own: milliseconds per frame of one effect
// rendered through the object, hosted as the editing services host it (the progress set, the
// transform executed over surfaces it is set up with), beside the same frames rendered through
// the engine library's exports directly (obtain, describe, render, release, as the object
// does), at 720x576 and 1920x1080 in premultiplied ARGB32. The object's overhead is printed
// as a share of the direct time; the goal is under 10%. A second table gives the object's frames
// at 1920x1080 in each of the five surface formats, with the minor page faults each frame takes
// once the object has rendered its first frames: a frame that allocates and gives back its
// conversion buffers shows here.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_start.h"
#include "platform/com/runtime.h"
#include "tools/orv-render/engine_binding.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-transition/renderers.h"
#include "transition/orvalis_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

const Size kSizes[] = {{720, 576}, {1920, 1080}};
constexpr DXSAMPLEFORMATENUM kFormat = DXPF_PMARGB32;
// The size of the surface formats' table, and the frames an object renders before its faults
// are counted.
constexpr Size kFormatSize{1920, 1080};
constexpr int kSettlingFrames = 10;

std::vector<std::uint8_t> g_record;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
double ProgressOf(std::int64_t i) { return static_cast<double>(i % 50) / 49; }

FormatFrame Input(int which, Size s, DXSAMPLEFORMATENUM format = kFormat) {
  BgraFrame bgra(s.w, s.h);
  (which == 0 ? SampleFrameA : SampleFrameB)(bgra.pixels.data(), s.w, s.h, bgra.pitch);
  return FormatFrameFromBgra(bgra, format);
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void ThroughObject(benchmark::State& state, Size s) {
  std::string error;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(kFormat, s.w, s.h, 0, &error);
  FormatFrame out;
  if (!object || !object->UseRecord(g_record, &error) ||
      !object->Render(0, Input(0, s), Input(1, s), &out, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  winplat::ComPtr<IDXTOrvalis> effect;
  winplat::ComPtr<IDXTransform>(object->transform()).As(&effect);
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (FAILED(effect->put_Progress(static_cast<float>(ProgressOf(i++)))) ||
        FAILED(object->transform()->Execute(nullptr, nullptr, nullptr)))
      state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
}

// The object's frames in one surface format, with the minor page faults of the timed frames.
void ObjectInFormat(benchmark::State& state, DXSAMPLEFORMATENUM format) {
  const Size s = kFormatSize;
  std::string error;
  std::unique_ptr<ObjectRenderer> object = ObjectRenderer::Create(format, s.w, s.h, 0, &error);
  FormatFrame out;
  bool ok = object && object->UseRecord(g_record, &error);
  for (int i = 0; ok && i < kSettlingFrames; ++i)
    ok = object->Render(ProgressOf(i), Input(0, s, format), Input(1, s, format), &out, &error);
  if (!ok) {
    state.SkipWithError(error.c_str());
    return;
  }
  winplat::ComPtr<IDXTOrvalis> effect;
  winplat::ComPtr<IDXTransform>(object->transform()).As(&effect);
  std::int64_t i = 0;
  long faults = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const long before = MinorFaults();
    if (FAILED(effect->put_Progress(static_cast<float>(ProgressOf(i++)))) ||
        FAILED(object->transform()->Execute(nullptr, nullptr, nullptr)))
      state.SkipWithError("frame refused");
    faults += MinorFaults() - before;
    state.SetIterationTime(Seconds(start));
  }
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The engine library, bound once for the whole run as the transition module holds it while
// its objects live.
EngineBinding g_engine;

void ThroughExports(benchmark::State& state, Size s) {
  EngineBinding& engine = g_engine;
  FxHandle handle = engine.new_fx();
  FormatFrame a = Input(0, s), b = Input(1, s), out(kFormat, s.w, s.h);
  const auto w = static_cast<std::uint32_t>(s.w), h = static_cast<std::uint32_t>(s.h);
  const RenderFxInput in_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, a.bytes.data(), a.pitch, w, h};
  const RenderFxInput in_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, b.bytes.data(), b.pitch, w, h};
  const RenderFxOutput output{RENDER_FORMAT_BGRA, out.bytes.data(), out.pitch, w, h};
  // One frame as the object renders it: obtain, describe, render, release.
  const auto frame = [&](double progress) {
    const RenderFxInfo info{0, static_cast<double>(static_cast<float>(progress)), kRenderQuality, 0};
    const bool ok = engine.obtain_fx(handle, g_record.data(), static_cast<std::uint32_t>(g_record.size())) &&
                    engine.begin_render(handle) && engine.set_input(handle, &in_a) && engine.set_input(handle, &in_b) &&
                    engine.set_output(handle, &output) && engine.set_info(handle, &info) && engine.render(handle);
    engine.release_fx(handle);
    return ok;
  };
  // The first frame builds the effect and loads its pictures, as the object's first one does
  // before its frames are timed.
  if (!frame(0)) state.SkipWithError("frame refused");
  std::int64_t i = 0;
  for (auto _ : state) {
    const double progress = ProgressOf(i++);
    const auto start = Clock::now();
    const bool ok = frame(progress);
    state.SetIterationTime(Seconds(start));
    if (!ok) state.SkipWithError("frame refused");
  }
  engine.free_fx(handle);
}

// Collects the median milliseconds per frame of each way at each size, and prints them side by
// side with the object's overhead.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;  // way/size, or format/name
      const auto slash = name.find('/');
      const double ms = 1000 * run.real_accumulated_time / static_cast<double>(run.iterations);
      if (name.substr(0, slash) == "format") {
        const auto faults = run.counters.find("faults");
        formats_[name.substr(slash + 1)] = {ms, faults != run.counters.end() ? faults->second.value : -1};
        continue;
      }
      ms_[name.substr(slash + 1)][name.substr(0, slash)] = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    std::printf("\nmilliseconds per frame of %s, premultiplied ARGB32 surfaces\n", kSampleEffects[1].name);
    std::printf("%-10s %12s %12s %10s\n", "size", "object", "exports", "overhead");
    for (const Size& s : kSizes) {
      const auto it = ms_.find(s.Name());
      if (it == ms_.end() || !it->second.count("object") || !it->second.count("exports")) continue;
      const double object = it->second.at("object"), exports = it->second.at("exports");
      std::printf("%-10s %12.3f %12.3f %9.1f%%\n", s.Name().c_str(), object, exports,
                  100 * (object - exports) / exports);
    }
    std::printf("\nmilliseconds and minor page faults per frame of %s through the object at %s, from frame %d on\n",
                kSampleEffects[1].name, kFormatSize.Name().c_str(), kSettlingFrames);
    std::printf("%-10s %12s %12s\n", "format", "object", "faults");
    for (const SurfaceFormatEntry& f : kSurfaceFormats) {
      const auto it = formats_.find(f.name);
      if (it == formats_.end()) continue;
      std::printf("%-10s %12.3f %12.0f\n", f.name, it->second.first, it->second.second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> ms_;
  std::map<std::string, std::pair<double, double>> formats_;  // milliseconds, faults
};

}  // namespace

int main(int argc, char** argv) {
  const BenchFolder folder("orv-transition-bench");
  std::string pictures, error, engine_path;
  if (!folder.Made() || !SampleWindowsPath(folder.Path(), &pictures) || !SamplePicturesWrite(pictures) ||
      !SampleEffectRecord(kSampleEffects[1], pictures, &g_record)) {
    std::fprintf(stderr, "transition bench: cannot write the sample pictures\n");
    return 1;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (!HostRegistryPrepare(folder.Path() + "/registry.reg", ORV_ENGINE_LIBRARY, ORV_TRANSITION_MODULE, "", &error) ||
      !SampleWindowsPath(ORV_ENGINE_LIBRARY, &engine_path) || !EngineBind(engine_path, &g_engine, &error)) {
    std::fprintf(stderr, "transition bench: %s\n", error.c_str());
    return 1;
  }
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark(("object/" + s.Name()).c_str(), ThroughObject, s)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("exports/" + s.Name()).c_str(), ThroughExports, s)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const SurfaceFormatEntry& f : kSurfaceFormats)
    benchmark::RegisterBenchmark(("format/" + std::string(f.name)).c_str(), ObjectInFormat, f.format)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  TableReporter reporter;
  const int status = RunBenchmarks(argc, argv, reporter);
  EngineUnbind(&g_engine);
  CoUninitialize();
  return status;
}
