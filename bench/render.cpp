// Whole frames through the render interface: milliseconds per frame of each sample effect at
// 720x576 and 1920x1080 from host frames in 32-bit BGRA to a BGRA output.
//
//   cold      the renderer rebuilt and the engine's render cache emptied before the frame, so
//             the effect is decoded and its pictures are loaded again;
//   same      one thread rendering the same frame (progress 0.5) again and again, which the
//             render cache may answer in part;
//   host      one thread rendering as a host does: a new progress value every frame, so no
//             frame repeats; with the minor page faults each frame takes (faults/frame) once
//             warm: after the frames that fill the render cache with new pictures;
//   N threads N host threads at once, each with a handle of its own, each with a new
//             progress value every frame. Milliseconds of wall time per frame of all of them.
//             Every column holds the same four sets of frames (sources and output), dealt
//             out among its threads, which take their own sets in turn: a host's frames come
//             from a pool of decoded pictures, and one thread on one set would keep its frames
//             in a cache that the larger columns' frames do not fit.
//
// The engine draws a large frame's rows with all its band workers (ORV_BAND_WORKERS, else the
// processor count). Beside it, on the same BGRA frames in the same run and on one thread each:
// libyuv's ARGBInterpolate against the cross-fade at progress 0.5, and FFmpeg's xfade filter
// (fade, wipeleft, zoomin), fed the BGRA frames and converting them to the planar RGB it takes
// and back in its own time, against the engine's cross-fade, wipe and zoom-rotate as a host
// runs them. The peers' tables also hold the engine on one band worker (columns same1 and
// host1), which draws on one thread as the peers do.

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <sys/resource.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/foundation/band_workers.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/programs/render_cache.h"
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
const int kHostThreads[] = {1, 2, 4};

// The engine's effects set beside the peer's transitions that do the same work.
struct PeerPair {
  const char* effect;
  const char* transition;
};
const PeerPair kPeerPairs[] = {{"cross-fade", "fade"}, {"wipe", "wipeleft"}, {"zoom-rotate", "zoomin"}};

bool HasPeer(const std::string& effect) {
  for (const PeerPair& pair : kPeerPairs)
    if (effect == pair.effect) return true;
  return false;
}

std::string g_pictures;  // Windows path of the sample pictures

struct Bgra {
  int w, h;
  std::vector<std::uint8_t> pixels;
  Bgra(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(4) * width * height) {}
  int pitch() const { return 4 * w; }
};

// The sets of frames each threads column deals out among its threads.
constexpr int kThreadFrameSets = 4;

// A host's two sources and its output.
struct FrameSet {
  Bgra a, b, out;
  explicit FrameSet(Size s) : a(s.w, s.h), b(s.w, s.h), out(s.w, s.h) {
    SampleFrameA(a.pixels.data(), s.w, s.h, a.pitch());
    SampleFrameB(b.pixels.data(), s.w, s.h, b.pitch());
  }
};

// A host rendering one effect: its handle and its sets of frames, taken in turn.
class Host {
 public:
  Host(const std::vector<std::uint8_t>& record, Size s, int frame_sets = 1) {
    for (int i = 0; i < frame_sets; ++i) sets_.push_back(std::make_unique<FrameSet>(s));
    handle_ = Orv_NewFx();
    ok_ = handle_ && Orv_ObtainFx(handle_, record.data(), static_cast<std::uint32_t>(record.size()));
  }
  ~Host() { Orv_FreeFx(handle_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Frame(double progress) {
    FrameSet& set = *sets_[next_set_];
    next_set_ = (next_set_ + 1) % sets_.size();
    const RenderFxInput in_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, set.a.pixels.data(), set.a.pitch(),
                             static_cast<std::uint32_t>(set.a.w), static_cast<std::uint32_t>(set.a.h)};
    const RenderFxInput in_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, set.b.pixels.data(), set.b.pitch(),
                             static_cast<std::uint32_t>(set.b.w), static_cast<std::uint32_t>(set.b.h)};
    const RenderFxOutput out{RENDER_FORMAT_BGRA, set.out.pixels.data(), set.out.pitch(),
                             static_cast<std::uint32_t>(set.out.w), static_cast<std::uint32_t>(set.out.h)};
    const RenderFxInfo info{0, progress, 1.0f, 0};
    return ok_ && Orv_BeginRenderFxDef(handle_) && Orv_SetRenderFxInput(handle_, &in_a) &&
           Orv_SetRenderFxInput(handle_, &in_b) && Orv_SetRenderFxOutput(handle_, &out) &&
           Orv_SetRenderFxInfo(handle_, &info) && Orv_RenderFx(handle_);
  }
  const Bgra& a() const { return sets_[0]->a; }
  const Bgra& b() const { return sets_[0]->b; }

 private:
  std::vector<std::unique_ptr<FrameSet>> sets_;
  std::size_t next_set_ = 0;
  FxHandle handle_ = nullptr;
  bool ok_ = false;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Progress as a host moves it: a step of 1/10007 through the effect, started where each
// thread's offset puts it, so that no two frames of a run ask the same effect frame.
double HostProgress(std::int64_t i, std::int64_t offset) {
  constexpr std::int64_t kSteps = 10007;
  return static_cast<double>((i * 7 + offset) % kSteps) / kSteps;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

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
    if (!host.Frame(HostProgress(i++, 0))) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// The band workers of one run: all of them (0), or the given count until the run ends.
class BandWorkersForRun {
 public:
  explicit BandWorkersForRun(int workers) : set_(workers != 0) {
    if (set_) BandWorkersSet(workers);
  }
  ~BandWorkersForRun() {
    if (set_) BandWorkersSet(0);
  }
  BandWorkersForRun(const BandWorkersForRun&) = delete;
  BandWorkersForRun& operator=(const BandWorkersForRun&) = delete;

 private:
  bool set_;
};

void Same(benchmark::State& state, const SampleEffect* effect, Size s, int workers) {
  const BandWorkersForRun bands(workers);
  Host host(Record(*effect), s);
  host.Frame(0.5);
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!host.Frame(0.5)) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// Frames of a host until the render cache is warm: full to where a store makes room (the new
// pictures that frames store then take the memory of old ones), or of one size for a long
// while (the effect stores nothing new). At least two: the renderer is built and both output
// pictures exist.
std::int64_t WarmUp(Host& host) {
  constexpr int kSteadyFrames = 200, kMostFrames = 2000;
  const RenderCache* cache = EngineCache();
  std::uint64_t last = 0;
  int steady = 0;
  std::int64_t i = 0;
  while (i < kMostFrames) {
    host.Frame(HostProgress(i++, 0));
    const std::uint64_t now = cache ? cache->bytes_in_use : 0;
    steady = now == last ? steady + 1 : 0;
    const bool full = cache && now + cache->slack >= cache->capacity;
    if (i >= 2 && (full || steady >= kSteadyFrames)) break;
    last = now;
  }
  return i;
}

// One host thread; the faults counted are those of the timed frames only.
void HostRun(benchmark::State& state, const SampleEffect* effect, Size s, int workers) {
  const BandWorkersForRun bands(workers);
  // The first run of a row empties the render cache, so that it holds this effect's pictures
  // only, as in a host that renders one transition, and warms it; the row's later runs go on
  // along the same timeline from where the last one stopped.
  static std::string warmed_row;
  static std::int64_t next_frame = 0;
  const std::string row = std::string(effect->name) + "/" + s.Name() + "/" + std::to_string(workers);
  Host host(Record(*effect), s);
  std::int64_t i;
  if (row != warmed_row) {
    EngineCacheTrim();
    i = WarmUp(host);
    warmed_row = row;
  } else {
    i = next_frame;
    host.Frame(HostProgress(i++, 0));
    host.Frame(HostProgress(i++, 0));
  }
  long faults = 0;
  for (auto _ : state) {
    const long before = MinorFaults();
    const auto start = Clock::now();
    if (!host.Frame(HostProgress(i++, 0))) state.SkipWithError("frame refused");
    state.SetIterationTime(Seconds(start));
    faults += MinorFaults() - before;
  }
  next_frame = i;
  state.counters["frames"] = 1;
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// Each iteration: every thread renders a batch of frames; the wall time is the iteration's.
void Threads(benchmark::State& state, const SampleEffect* effect, Size s, int threads) {
  constexpr int kBatch = 4;
  const std::vector<std::uint8_t> record = Record(*effect);
  std::vector<std::unique_ptr<Host>> hosts;
  for (int t = 0; t < threads; ++t) hosts.push_back(std::make_unique<Host>(record, s, kThreadFrameSets / threads));
  for (int t = 0; t < threads; ++t) hosts[t]->Frame(HostProgress(0, 1000 * t));
  std::int64_t i = 1;
  std::vector<char> ok(threads, 1);
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<std::thread> others;
    auto batch = [&, n = i](int t) {
      for (int k = 0; k < kBatch; ++k) ok[t] &= hosts[t]->Frame(HostProgress(n + k, 1000 * t)) ? 1 : 0;
    };
    for (int t = 1; t < threads; ++t) others.emplace_back(batch, t);
    batch(0);
    for (std::thread& other : others) other.join();
    i += kBatch;
    state.SetIterationTime(Seconds(start));
  }
  for (char t_ok : ok)
    if (!t_ok) state.SkipWithError("frame refused");
  state.counters["frames"] = threads * kBatch;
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

// FFmpeg's xfade over the sample frames: two BGRA sources, each converted to planar RGB,
// the transition, and the result converted back to BGRA, on one thread. The transition lasts
// kXfadeFrames frames; the graph is built again (untimed) when one has run through.
class Xfade {
 public:
  static constexpr int kXfadeFrames = 100;

  Xfade(const char* transition, Size s) : transition_(transition), s_(s) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(4) * s.w * s.h), b(a.size());
    SampleFrameA(a.data(), s.w, s.h, 4 * s.w);
    SampleFrameB(b.data(), s.w, s.h, 4 * s.w);
    frame_a_ = FrameOf(a);
    frame_b_ = FrameOf(b);
    out_ = av_frame_alloc();
  }
  ~Xfade() {
    avfilter_graph_free(&graph_);
    av_frame_free(&frame_a_);
    av_frame_free(&frame_b_);
    av_frame_free(&out_);
  }
  Xfade(const Xfade&) = delete;
  Xfade& operator=(const Xfade&) = delete;

  // Builds the graph when none is running or the last one has run through.
  bool Ready() {
    if (graph_ && next_ < kXfadeFrames) return true;
    avfilter_graph_free(&graph_);
    next_ = 0;
    return Build();
  }

  // One output frame of the transition.
  bool Frame() {
    const bool pushed = Push(src_a_, frame_a_) && Push(src_b_, frame_b_);
    ++next_;
    if (!pushed || av_buffersink_get_frame(sink_, out_) < 0) return false;
    benchmark::DoNotOptimize(out_->data[0]);
    av_frame_unref(out_);
    return true;
  }

 private:
  AVFrame* FrameOf(const std::vector<std::uint8_t>& bgra) const {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_BGRA;
    f->width = s_.w;
    f->height = s_.h;
    if (av_frame_get_buffer(f, 0) < 0) std::abort();
    for (int y = 0; y < s_.h; ++y)
      std::memcpy(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0],
                  bgra.data() + static_cast<std::size_t>(4) * s_.w * y, static_cast<std::size_t>(4) * s_.w);
    return f;
  }

  bool Push(AVFilterContext* src, AVFrame* frame) {
    frame->pts = next_;
    return av_buffersrc_add_frame_flags(src, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
  }

  AVFilterContext* Filter(const char* name, const char* instance, const std::string& args) {
    AVFilterContext* f = nullptr;
    if (avfilter_graph_create_filter(&f, avfilter_get_by_name(name), instance, args.c_str(), nullptr, graph_) < 0)
      return nullptr;
    return f;
  }

  bool Build() {
    graph_ = avfilter_graph_alloc();
    if (!graph_) return false;
    graph_->nb_threads = 1;
    const std::string source = "video_size=" + std::to_string(s_.w) + "x" + std::to_string(s_.h) +
                               ":pix_fmt=bgra:time_base=1/25:frame_rate=25/1:pixel_aspect=1/1";
    const std::string xfade = std::string("transition=") + transition_ +
                              ":offset=0:duration=" + std::to_string(kXfadeFrames / 25.0);
    src_a_ = Filter("buffer", "a", source);
    src_b_ = Filter("buffer", "b", source);
    AVFilterContext* planar_a = Filter("format", "planar_a", "pix_fmts=gbrp");
    AVFilterContext* planar_b = Filter("format", "planar_b", "pix_fmts=gbrp");
    AVFilterContext* fade = Filter("xfade", "xfade", xfade);
    AVFilterContext* packed = Filter("format", "packed", "pix_fmts=bgra");
    sink_ = Filter("buffersink", "out", "");
    return src_a_ && src_b_ && planar_a && planar_b && fade && packed && sink_ &&
           avfilter_link(src_a_, 0, planar_a, 0) >= 0 && avfilter_link(src_b_, 0, planar_b, 0) >= 0 &&
           avfilter_link(planar_a, 0, fade, 0) >= 0 && avfilter_link(planar_b, 0, fade, 1) >= 0 &&
           avfilter_link(fade, 0, packed, 0) >= 0 && avfilter_link(packed, 0, sink_, 0) >= 0 &&
           avfilter_graph_config(graph_, nullptr) >= 0;
  }

  const char* transition_;
  Size s_;
  AVFrame* frame_a_;
  AVFrame* frame_b_;
  AVFrame* out_;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* src_a_ = nullptr;
  AVFilterContext* src_b_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  std::int64_t next_ = 0;
};

void XfadeRun(benchmark::State& state, const char* transition, Size s) {
  Xfade peer(transition, s);
  if (!peer.Ready() || !peer.Frame()) {
    state.SkipWithError("xfade graph refused");
    return;
  }
  for (auto _ : state) {
    if (!peer.Ready()) {
      state.SkipWithError("xfade graph refused");
      break;
    }
    const auto start = Clock::now();
    if (!peer.Frame()) {
      state.SkipWithError("xfade frame refused");
      break;
    }
    state.SetIterationTime(Seconds(start));
  }
  state.counters["frames"] = 1;
}

// Collects milliseconds per frame by row and column, and prints them as tables.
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
      // The main table's faults are those of the host column on all band workers.
      const auto faults = run.counters.find("faults");
      if (faults != run.counters.end() && column == "host") ms_[{size, row}]["faults"] = faults->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    const int workers = BandWorkerCount();
    std::printf(
        "\nmilliseconds per frame, BGRA in and out, the engine on %d band workers (faults: minor page "
        "faults per host frame)\n",
        workers);
    std::printf("%-10s %-14s %8s %8s %8s %8s %9s %9s %9s\n", "size", "effect", "cold", "same", "host", "faults",
                "1 thread", "2 threads", "4 threads");
    for (const auto& [key, columns] : ms_) {
      if (key.second == "libyuv" || key.second.starts_with("xfade-")) continue;
      std::printf("%-10s %-14s %8s %8s %8s %8s %9s %9s %9s\n", key.first.c_str(), key.second.c_str(),
                  Cell(columns, "cold").c_str(), Cell(columns, "same").c_str(), Cell(columns, "host").c_str(),
                  Cell(columns, "faults", "%.0f").c_str(), Cell(columns, "threads1").c_str(),
                  Cell(columns, "threads2").c_str(), Cell(columns, "threads4").c_str());
    }
    std::printf(
        "\ncross-fade beside libyuv ARGBInterpolate (progress 0.5), same BGRA frames: libyuv on one "
        "thread, the engine on the band workers of each row\n");
    std::printf("%-10s %-6s %8s %12s %12s %8s\n", "size", "column", "workers", "engine ms", "libyuv ms", "ratio");
    for (const Size& s : kSizes) {
      for (const char* column : {"same", "host"}) {
        for (const EngineRow& row : EngineRows(column, workers)) {
          const double o = Ms(s, "cross-fade", row.column.c_str()), p = Ms(s, "libyuv", "middle");
          if (o > 0 && p > 0)
            std::printf("%-10s %-6s %8d %12.3f %12.3f %7.2fx\n", s.Name().c_str(), column, row.workers, o, p, o / p);
        }
      }
    }
    std::printf(
        "\nengine (host column) beside FFmpeg's xfade filter, same BGRA frames: xfade on one thread, the "
        "engine on the band workers of each row\n");
    std::printf("%-10s %-14s %-10s %8s %10s %10s %8s\n", "size", "effect", "xfade", "workers", "engine ms", "xfade ms",
                "ratio");
    for (const Size& s : kSizes) {
      for (const PeerPair& pair : kPeerPairs) {
        for (const EngineRow& row : EngineRows("host", workers)) {
          const double o = Ms(s, pair.effect, row.column.c_str());
          const double p = Ms(s, std::string("xfade-") + pair.transition, "host");
          if (o > 0 && p > 0)
            std::printf("%-10s %-14s %-10s %8d %10.3f %10.3f %7.2fx\n", s.Name().c_str(), pair.effect, pair.transition,
                        row.workers, o, p, o / p);
        }
      }
    }
  }

 private:
  // A column of the engine beside a peer: with all band workers, and the same column on one.
  struct EngineRow {
    std::string column;
    int workers;
  };
  static std::vector<EngineRow> EngineRows(const std::string& column, int workers) {
    return {{column, workers}, {column + "1", 1}};
  }

  double Ms(const Size& s, const std::string& row, const char* column) const {
    const auto found = ms_.find({s.Name(), row});
    if (found == ms_.end()) return 0;
    const auto cell = found->second.find(column);
    return cell == found->second.end() ? 0 : cell->second;
  }

  static std::string Cell(const std::map<std::string, double>& columns, const char* column,
                          const char* format = "%.2f") {
    const auto it = columns.find(column);
    if (it == columns.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, it->second);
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
  auto ms = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond); };
  for (const Size& s : kSizes) {
    for (const SampleEffect& e : kSampleEffects) {
      const std::string row = std::string(e.name) + "/" + s.Name();
      ms(benchmark::RegisterBenchmark((row + "/cold").c_str(), Cold, &e, s));
      ms(benchmark::RegisterBenchmark((row + "/same").c_str(), Same, &e, s, 0));
      ms(benchmark::RegisterBenchmark((row + "/host").c_str(), HostRun, &e, s, 0));
      for (int threads : kHostThreads)
        ms(benchmark::RegisterBenchmark((row + "/threads" + std::to_string(threads)).c_str(), Threads, &e, s,
                                        threads));
      // The engine on one band worker, where a peer's row stands beside it.
      if (HasPeer(e.name)) {
        ms(benchmark::RegisterBenchmark((row + "/host1").c_str(), HostRun, &e, s, 1));
        if (std::string(e.name) == "cross-fade")
          ms(benchmark::RegisterBenchmark((row + "/same1").c_str(), Same, &e, s, 1));
      }
    }
    ms(benchmark::RegisterBenchmark(("libyuv/" + s.Name() + "/middle").c_str(), LibyuvInterpolate, s));
    for (const PeerPair& pair : kPeerPairs)
      ms(benchmark::RegisterBenchmark(("xfade-" + std::string(pair.transition) + "/" + s.Name() + "/host").c_str(),
                                      XfadeRun, pair.transition, s));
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
