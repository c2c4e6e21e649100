// orv-render: a host of the engine library. It loads the library through the platform's
// module loader, binds its exports by their decorated names, and renders effects between two
// inputs at a number of progress steps into numbered image files and, when asked, one AVI
// file, reporting frames per second. The effects are the sample effects built here, or the
// effects of a store folder, found by their paths through the engine's store exports. The
// inputs are pictures drawn here, or picture and movie files.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/kernels/picture.h"
#include "platform/media/video_compressors.h"
#include "platform/win/codepage.h"
#include "tools/orv-render/engine_binding.h"
#include "tools/orv-render/frame_output.h"
#include "tools/orv-render/input_source.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-render/store_effect_path.h"
#include "tools/orv-render/store_registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Exit codes: the first for a run that failed, the second for a command line that could not be
// accepted.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: orv-render [options] [--effect NAME]...    render sample effects (default all)\n"
    "       orv-render --store DIR [options] --effect PATH...    render store effects by path\n"
    "       orv-render [--store DIR] --list    list the sample effects, or the store's effects\n"
    "options:\n"
    "  --engine PATH        the engine library\n"
    "  --out DIR            frames go to DIR/<effect>/frame_NNNN.<format> (default out)\n"
    "  --size WxH           the output's size (default input A's file size, else 720x576)\n"
    "  --steps N            progress steps from 0 to 1 (default 11)\n"
    "  --format png|ppm|tga the frames' image format (default png)\n"
    "  --a FILE, --b FILE   inputs A and B from picture or movie files (default drawn pictures);\n"
    "                       a movie shows one frame a step, holding its last one\n"
    "  --picture NAME=FILE  a picture or movie file in place of a sample effect's picture NAME\n"
    "                       (wipe_mask, radial_mask, spot_mask, logo, logo_mask, texture)\n"
    "  --avi FILE           every frame rendered also goes into this AVI file, in order\n"
    "  --fps RATE           the AVI file's frame rate (default 25)\n"
    "  --codec CODE         the AVI file's compressor: DIB, MJPG, FFV1, HFYU, FMP4 ... (default MJPG)\n"
    "  --store DIR          the effect store folder; the engine is told of it through a registry\n"
    "                       file of this tool's own, OUT/orv-render.reg\n";

struct Options {
  std::string engine = ORV_ENGINE_DEFAULT;
  std::string out = "out";
  int width = 0;  // 0 until given or decided
  int height = 0;
  int steps = 11;
  std::string format = "png";
  std::string input_a;
  std::string input_b;
  std::vector<std::pair<std::string, std::string>> pictures;  // sample picture file, file-system path
  std::string avi;
  double frames_per_second = 25;
  std::uint32_t codec = winplat::MakeFourCC('M', 'J', 'P', 'G');
  std::string store;
  std::vector<std::string> effects;
  bool list = false;
};

// NAME=FILE of --picture, NAME being a sample picture's file name without its extension.
bool ParsePicture(const std::string& text, std::pair<std::string, std::string>* out) {
  // The split is at the first equals sign, so the file name may contain more of them: logo=a=b.png
  // gives logo and a=b.png. An empty file name is refused.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals + 1 == text.size()) return false;
  const std::string name = text.substr(0, equals);
  for (const char* file : kSamplePictureFiles) {
    if (fs::path(file).stem() == name) {
      *out = {file, text.substr(equals + 1)};
      return true;
    }
  }
  return false;
}

// Returns false in every case, so that a caller can report and fail in one statement.
bool Fail(const std::string& message) {
  std::fprintf(stderr, "orv-render: %s\n", message.c_str());
  return false;
}

// Apart from --list, each option consumes the argument after it. The has_value test comes before
// those branches, so argv[++i] cannot run past the end, and afterwards argv[i] is the value
// itself, as the messages need. A false return makes main print the usage text, whether or not a
// message came first.
bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--list") {
      o->list = true;
    } else if (!has_value) {
      return false;
    } else if (arg == "--engine") {
      o->engine = argv[++i];
    } else if (arg == "--out") {
      o->out = argv[++i];
    } else if (arg == "--size") {
      if (!ParseFrameSize(argv[++i], &o->width, &o->height)) return Fail(std::string("bad size ") + argv[i]);
    } else if (arg == "--steps") {
      // Text that is no number reads as 0 and is refused by the range check. The upper bound keeps
      // the last frame number at 9999, which fits the four digits of the frame file names.
      o->steps = std::atoi(argv[++i]);
      if (o->steps < 1 || o->steps > 10000) return Fail("the steps are 1 to 10000");
    } else if (arg == "--format") {
      o->format = argv[++i];
      if (o->format != "png" && o->format != "ppm" && o->format != "tga") return false;
    } else if (arg == "--a") {
      o->input_a = argv[++i];
    } else if (arg == "--b") {
      o->input_b = argv[++i];
    } else if (arg == "--picture") {
      o->pictures.emplace_back();
      if (!ParsePicture(argv[++i], &o->pictures.back())) return Fail(std::string("bad picture ") + argv[i]);
    } else if (arg == "--avi") {
      o->avi = argv[++i];
    } else if (arg == "--fps") {
      if (!ParseFrameRate(argv[++i], &o->frames_per_second)) return Fail("the frame rate is above 0 and at most 1000");
    } else if (arg == "--codec") {
      if (!ParseCompressorCode(argv[++i], &o->codec)) return Fail(std::string("bad compressor code ") + argv[i]);
    } else if (arg == "--store") {
      o->store = argv[++i];
    } else if (arg == "--effect") {
      o->effects.push_back(argv[++i]);
    } else {
      return false;
    }
  }
  // Store effect paths are not looked up here, because the engine is not loaded yet; one that does
  // not exist comes to light when its job is made or rendered.
  if (!o->store.empty()) {
    if (!o->pictures.empty()) return Fail("--picture applies to the sample effects only");
    if (o->effects.empty() && !o->list) return Fail("name the store's effects to render with --effect PATH");
    return true;
  }
  // MakeJobs dereferences the result of SampleEffectNamed without a null test and relies on this
  // check.
  for (const std::string& name : o->effects)
    if (!SampleEffectNamed(name)) return Fail("no sample effect named " + name + " (see --list)");
  return true;
}

// The folder of a store effect's frames: its path's components below the output folder.
// Components that would lead elsewhere ("", ".", "..") are left out.
fs::path StoreEffectFolder(const std::string& out, const std::string& path) {
  fs::path folder = out;
  std::size_t from = 0;
  while (from <= path.size()) {
    // The min turns "not found" into the end of the path, so the last component is handled like
    // the others and from then passes the size, ending the loop. For example, "Wipes\..\Soft/Star"
    // under "out" gives out/Wipes/Soft/Star.
    const std::size_t to = std::min(path.find_first_of("/\\", from), path.size());
    const std::string part = path.substr(from, to - from);
    if (!part.empty() && part != "." && part != "..") folder /= part;
    from = to + 1;
  }
  return folder;
}

// One effect to render: its name as printed, the folder of its frames, and how a render
// handle obtains it.
struct Job {
  std::string name;
  fs::path folder;
  // The callables made by MakeJobs hold the engine binding by reference, so a job must not outlive
  // it.
  std::function<bool(FxHandle)> obtain;
};

// Opened once and shared by all the jobs. As each job starts again at step 0, a movie input goes
// back to its first frame for every effect.
struct Inputs {
  std::unique_ptr<InputSource> a;
  std::unique_ptr<InputSource> b;
};

// Renders the job at every step into its folder and the AVI file; the time spent in the
// engine goes to *seconds. False with a message on the first failure.
bool RenderJob(const EngineBinding& engine, const Job& job, const Options& o, Inputs* in, AviOutput* avi,
               double* seconds) {
  std::error_code ec;
  fs::create_directories(job.folder, ec);
  if (ec) return Fail(job.folder.string() + ": cannot be made");
  // A handle that was created but could not obtain its effect still has to be freed on this path,
  // since the cleanup at the end of the function is not reached.
  FxHandle handle = engine.new_fx();
  if (!handle || !job.obtain(handle)) {
    if (handle) engine.free_fx(handle);
    return Fail(job.name + ": the engine refuses the effect");
  }
  BgraFrame out(o.width, o.height);
  // Describes the pixels of out by address, so out must keep its buffer for the whole loop; each
  // step renders into the same memory.
  const RenderFxOutput output{RENDER_FORMAT_BGRA, out.pixels.data(), out.pitch, static_cast<std::uint32_t>(out.width),
                              static_cast<std::uint32_t>(out.height)};
  bool ok = true;
  std::string error;
  for (int step = 0; ok && step < o.steps; ++step) {
    const BgraFrame* a = in->a->At(step, o.width, o.height, &error);
    // B is fetched only when A succeeded, so the one null test below covers both, and error holds
    // the reason of whichever failed. The two frames belong to separate sources, so fetching B
    // does not invalidate A.
    const BgraFrame* b = a ? in->b->At(step, o.width, o.height, &error) : nullptr;
    if (!b) {
      ok = Fail(error);
      break;
    }
    const RenderFxInput input_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, const_cast<std::uint8_t*>(a->pixels.data()),
                                a->pitch, static_cast<std::uint32_t>(a->width), static_cast<std::uint32_t>(a->height)};
    const RenderFxInput input_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, const_cast<std::uint8_t*>(b->pixels.data()),
                                b->pitch, static_cast<std::uint32_t>(b->width), static_cast<std::uint32_t>(b->height)};
    // Progress runs from 0 to 1 with both ends included: with 11 steps, step 3 is 3 / 10 = 0.3 and
    // step 10 is 1.0. A single step would divide 0 by 0, so it is rendered at 1.0 instead.
    const RenderFxInfo info{0, o.steps > 1 ? static_cast<double>(step) / (o.steps - 1) : 1.0, 1.0f, 0};
    // Clears the previous step's picture, so that pixels the engine leaves untouched do not carry
    // over into this frame.
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
    // Only the engine calls are timed; reading and scaling the inputs and writing the files stay
    // outside the measured span.
    const auto start = Clock::now();
    // The chain stops at the first call that is refused, so render runs only when both inputs, the
    // output and the progress have been accepted.
    ok = engine.begin_render(handle) && engine.set_input(handle, &input_a) && engine.set_input(handle, &input_b) &&
         engine.set_output(handle, &output) && engine.set_info(handle, &info) && engine.render(handle);
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
      Fail(job.name + ": frame " + std::to_string(step) + " was refused");
      break;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.%s", step, o.format.c_str());
    const fs::path file = job.folder / name;
    // The image file is written first, and the AVI file gets the frame only if that worked.
    if (!WriteImageFile(out, file.string(), o.format)) ok = Fail(file.string() + ": cannot be written");
    if (ok && avi && !avi->Write(out, &error)) ok = Fail(error);
  }
  // Reached after a failed step as well as after the last one, so the handle is released and then
  // freed in either case.
  engine.release_fx(handle);
  engine.free_fx(handle);
  return ok;
}

// Prints the store's effects as a host lists them: their count and their names.
bool ListStore(const EngineBinding& engine, const std::string& store) {
  // The store exports work through a render handle, so listing needs one too, although nothing is
  // rendered.
  FxHandle handle = engine.new_fx();
  if (!handle) return Fail("out of memory");
  const std::int32_t count = engine.store_count(handle);
  std::printf("%d effects in the store %s\n", count, store.c_str());
  for (std::int32_t i = 0; i < count; ++i) {
    char name[1024];
    // Names are in the store's code page.
    std::printf("%4d  %s\n", i,
                engine.store_name(handle, i, name, sizeof name) ? winplat::Cp1252ToUtf8(name).c_str() : "(no name)");
  }
  engine.free_fx(handle);
  return true;
}

// The jobs of the store's effects, or of the sample effects with their pictures written into
// OUT/pictures. False with a message when the pictures cannot be made.
bool MakeJobs(const EngineBinding& engine, const Options& o, std::vector<Job>* jobs) {
  if (!o.store.empty()) {
    for (const std::string& path : o.effects) {
      // The note is only a warning: the job is queued all the same, and a refusal by the engine is
      // then reported by RenderJob.
      if (const std::string note = StoreMissingEffectNote(o.store, path); !note.empty())
        std::fprintf(stderr, "orv-render: %s\n", note.c_str());
      // The converted path is captured by value, which lets the callable keep its own copy for
      // when RenderJob calls it. Setting the store type comes first, and the lookup by name is
      // skipped if that is refused.
      jobs->push_back({path, StoreEffectFolder(o.out, path), [&engine, narrow = StorePathNarrow(path)](FxHandle h) {
                         // As the transition object asks for an effect chosen by path.
                         return engine.set_store_type(h, 2) && engine.obtain_by_name(h, narrow.c_str());
                       }});
    }
    return true;
  }
  const fs::path folder = fs::path(o.out) / "pictures";
  std::error_code ec;
  fs::create_directories(folder, ec);
  SamplePictureFiles pictures;
  if (ec || !SampleWindowsPath(folder.string(), &pictures.folder) || !SamplePicturesWrite(pictures.folder))
    return Fail("cannot write the sample pictures into " + folder.string());
  // Replacements do not overwrite the files just written; they are entered in the map that PathOf
  // consults before the folder. When a name is given twice, the later file wins.
  for (const auto& [file, path] : o.pictures) {
    std::string win_path;
    if (!SampleWindowsPath(path, &win_path)) return Fail(path + ": no such file");
    pictures.replaced[file] = win_path;
  }
  std::vector<std::string> names = o.effects;
  if (names.empty())
    for (const SampleEffect& e : kSampleEffects) names.push_back(e.name);
  for (const std::string& name : names) {
    // The callable stored in the job can be copied, and the copies share this one buffer, which
    // keeps the bytes alive until the engine has been given them.
    auto record = std::make_shared<std::vector<std::uint8_t>>();
    if (!SampleEffectRecord(*SampleEffectNamed(name), pictures, record.get()))
      return Fail(name + ": cannot encode the effect");
    jobs->push_back({name, fs::path(o.out) / name, [&engine, record](FxHandle h) {
                       return engine.obtain_fx(h, record->data(), static_cast<std::uint32_t>(record->size()));
                     }});
  }
  return true;
}

std::unique_ptr<InputSource> OpenInput(const std::string& path, InputSource::Draw draw) {
  std::string error;
  std::unique_ptr<InputSource> input = InputSource::Open(path, draw, &error);
  if (!input) Fail(error);
  return input;
}

// Renders every job between the inputs into the output folder and the AVI file: true when
// every frame was rendered and written.
bool RenderAll(const EngineBinding& engine, Options& o) {
  // Both inputs are opened before either is tested, so two bad files are both reported in one run.
  // The jobs, and with them the sample pictures, are made only when both have opened.
  Inputs in{OpenInput(o.input_a, SampleFrameA), OpenInput(o.input_b, SampleFrameB)};
  std::vector<Job> jobs;
  if (!in.a || !in.b || !MakeJobs(engine, o, &jobs)) return false;
  // A size from the command line sets both sides to at least 1, so a width of 0 means none was
  // given. A 640 by 360 file as input A gives 640 by 360; a drawn A gives 720 by 576, even when B
  // is a file.
  if (o.width == 0) {
    const bool file_size = in.a->width() > 0;
    o.width = file_size ? in.a->width() : 720;
    o.height = file_size ? in.a->height() : 576;
  }
  std::unique_ptr<AviOutput> avi;
  if (!o.avi.empty()) {
    std::error_code ec;
    // The result is not examined: a bare file name has no parent folder to make, and a folder that
    // could not be made shows up when Create fails.
    fs::create_directories(fs::path(o.avi).parent_path(), ec);
    std::string error;
    avi = AviOutput::Create(o.avi, o.width, o.height, o.frames_per_second, o.codec, &error);
    if (!avi) return Fail(error);
  }

  std::printf("rendering %zu effects at %dx%d, %d steps each, into %s\n", jobs.size(), o.width, o.height, o.steps,
              o.out.c_str());
  int column = 14;
  for (const Job& job : jobs) column = std::max(column, static_cast<int>(job.name.size()));
  bool ok = true;
  double total_seconds = 0;
  int total_frames = 0;
  // A failed job does not stop the ones after it, but it makes the whole run return false. Its
  // time and frames stay out of the totals, while the frames it had already appended remain in the
  // AVI file.
  for (const Job& job : jobs) {
    double seconds = 0;
    if (!RenderJob(engine, job, o, &in, avi.get(), &seconds)) {
      ok = false;
      continue;
    }
    total_seconds += seconds;
    total_frames += o.steps;
    std::printf("  %-*s %4d frames  %8.2f frames per second\n", column, job.name.c_str(), o.steps, o.steps / seconds);
  }
  // When no job succeeded there is nothing to average, and both totals would be 0 in the division.
  if (total_frames > 0)
    std::printf("  %-*s %4d frames  %8.2f frames per second\n", column, "all", total_frames,
                total_frames / total_seconds);
  if (avi) {
    std::string error;
    const int frames = avi->frames();
    // Closed here and not left to the destructor, so that a failure to complete the file can be
    // reported and reach the exit code.
    if (!avi->Close(&error)) return Fail(error);
    std::printf("%s: %d frames at %g frames per second, %s\n", o.avi.c_str(), frames, o.frames_per_second,
                avi->compressor_name().c_str());
  }
  return ok;
}

int Run(Options& o) {
  // The sample list is built into this tool, so it is printed before any folder is made or the
  // engine is loaded.
  if (o.list && o.store.empty()) {
    for (const SampleEffect& e : kSampleEffects) std::printf("%-14s %s\n", e.name, e.shows);
    return 0;
  }
  std::error_code ec;
  // The registry file lives in the output folder, so the folder has to exist first; the registry
  // in turn is prepared before the engine is loaded, because the engine learns of the store
  // through it.
  fs::create_directories(o.out, ec);
  if (ec) {
    Fail(o.out + ": cannot be made");
    return kFailed;
  }
  std::string error;
  const std::string registry = (fs::path(o.out) / "orv-render.reg").string();
  if (!o.store.empty() && !StoreRegistryPrepare(o.store, registry, &error)) {
    Fail(error);
    return kFailed;
  }
  EngineBinding engine;
  // The store exports are bound only when a store is named, so a run with sample effects does not
  // depend on them. Unbinding follows a failed bind too, including one where only the second stage
  // failed.
  if (!EngineBind(o.engine, &engine, &error) || (!o.store.empty() && !EngineBindStore(&engine, &error))) {
    Fail(error);
    EngineUnbind(&engine);
    return kFailed;
  }
  // The jobs and render handles live and die inside these calls, so none is left that needs the
  // engine when it is unbound.
  const bool ok = o.list ? ListStore(engine, o.store) : RenderAll(engine, o);
  EngineUnbind(&engine);
  return ok ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised only as the sole argument and goes to standard output with exit code 0.
  // Among other options it counts as unknown, which prints the same text to standard error and
  // returns kUsage.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  return Run(o);
}
