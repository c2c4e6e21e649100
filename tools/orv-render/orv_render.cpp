// orv-render: a host of the engine library. It loads the library through the platform's
// module loader, binds the render exports by their decorated names, and renders the sample
// effects between two generated inputs at a number of progress steps into numbered image
// files, reporting frames per second.

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/image_write.h"
#include "engine/core/picture.h"
#include "engine/core/pixel_convert.h"
#include "engine/core/pool.h"
#include "tools/orv-render/engine_binding.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: orv-render [--engine PATH] [--out DIR] [--size WxH] [--steps N] [--format png|ppm|tga]\n"
    "                  [--effect NAME]... [--list]\n"
    "Renders the sample effects between two generated inputs into DIR/<effect>/frame_NNNN.<format>\n"
    "(default DIR out, 720x576, 11 steps from progress 0 to 1, png).\n";

struct Options {
  std::string engine = ORV_ENGINE_DEFAULT;
  std::string out = "out";
  int width = 720;
  int height = 576;
  int steps = 11;
  std::string format = "png";
  std::vector<std::string> effects;
  bool list = false;
};

bool ParseSize(const char* text, int* w, int* h) {
  return std::sscanf(text, "%dx%d", w, h) == 2 && *w >= 1 && *h >= 1 && *w <= kPictureMaxSide &&
         *h <= kPictureMaxSide;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--list") {
      o->list = true;
    } else if (arg == "--engine" && has_value) {
      o->engine = argv[++i];
    } else if (arg == "--out" && has_value) {
      o->out = argv[++i];
    } else if (arg == "--size" && has_value) {
      if (!ParseSize(argv[++i], &o->width, &o->height)) return false;
    } else if (arg == "--steps" && has_value) {
      o->steps = std::atoi(argv[++i]);
      if (o->steps < 1 || o->steps > 10000) return false;
    } else if (arg == "--format" && has_value) {
      o->format = argv[++i];
      if (o->format != "png" && o->format != "ppm" && o->format != "tga") return false;
    } else if (arg == "--effect" && has_value) {
      o->effects.push_back(argv[++i]);
      if (!SampleEffectNamed(o->effects.back())) {
        std::fprintf(stderr, "orv-render: no sample effect named %s (see --list)\n", argv[i]);
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

// A 32-bit frame of the host's kind: rows of B, G, R, A.
struct Frame {
  int width;
  int height;
  int pitch;
  std::vector<std::uint8_t> pixels;

  Frame(int w, int h) : width(w), height(h), pitch(4 * w), pixels(static_cast<std::size_t>(4) * w * h) {}
};

bool WritePng(const Frame& frame, const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_BGRA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, frame.pixels.data(), frame.pitch, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// PPM and Targa go through the engine's own writers, which take Windows paths.
bool WriteWithEngineWriter(const Frame& frame, const std::string& path, const std::string& format) {
  const std::string folder = fs::path(path).parent_path().string();
  std::string win_folder;
  if (!SampleWindowsPath(folder, &win_folder)) return false;
  const std::string win_path = win_folder + "\\" + fs::path(path).filename().string();
  Pool* pool = PoolCreate(nullptr, 1024, 0);
  if (!pool) return false;
  bool ok = false;
  if (Picture* pic = PictureNew(pool, frame.width, frame.height, PLANES_COLOUR)) {
    Rgb32ToPlanesTopDown(frame.pixels.data(), frame.pitch, pic, 0, 0, frame.width, frame.height);
    ok = (format == "ppm" ? PpmWrite(pic, win_path.c_str()) : TgaWrite(pic, win_path.c_str())) != 0;
  }
  PoolDelete(pool);
  return ok;
}

bool WriteFrame(const Frame& frame, const std::string& path, const std::string& format) {
  return format == "png" ? WritePng(frame, path) : WriteWithEngineWriter(frame, path, format);
}

struct Inputs {
  Frame a;
  Frame b;
};

// Renders one effect at every step into its folder; the time spent in the engine goes to
// *seconds. False with a message on the first failure.
bool RenderEffect(const EngineBinding& engine, const SampleEffect& effect, const std::string& picture_folder,
                  const Options& o, const Inputs& in, double* seconds) {
  std::vector<std::uint8_t> record;
  if (!SampleEffectRecord(effect, picture_folder, &record)) {
    std::fprintf(stderr, "orv-render: %s: cannot encode the effect\n", effect.name);
    return false;
  }
  const fs::path folder = fs::path(o.out) / effect.name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  FxHandle handle = engine.new_fx();
  if (!handle || !engine.obtain_fx(handle, record.data(), static_cast<std::uint32_t>(record.size()))) {
    std::fprintf(stderr, "orv-render: %s: the engine refuses the effect\n", effect.name);
    if (handle) engine.free_fx(handle);
    return false;
  }
  Frame out(o.width, o.height);
  const RenderFxInput input_a{RENDER_INPUT_A, RENDER_FORMAT_BGRA, const_cast<std::uint8_t*>(in.a.pixels.data()),
                              in.a.pitch, static_cast<std::uint32_t>(in.a.width),
                              static_cast<std::uint32_t>(in.a.height)};
  const RenderFxInput input_b{RENDER_INPUT_B, RENDER_FORMAT_BGRA, const_cast<std::uint8_t*>(in.b.pixels.data()),
                              in.b.pitch, static_cast<std::uint32_t>(in.b.width),
                              static_cast<std::uint32_t>(in.b.height)};
  const RenderFxOutput output{RENDER_FORMAT_BGRA, out.pixels.data(), out.pitch, static_cast<std::uint32_t>(out.width),
                              static_cast<std::uint32_t>(out.height)};
  bool ok = true;
  for (int step = 0; ok && step < o.steps; ++step) {
    const RenderFxInfo info{0, o.steps > 1 ? static_cast<double>(step) / (o.steps - 1) : 1.0, 1.0f, 0};
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
    const auto start = Clock::now();
    ok = engine.begin_render(handle) && engine.set_input(handle, &input_a) && engine.set_input(handle, &input_b) &&
         engine.set_output(handle, &output) && engine.set_info(handle, &info) && engine.render(handle);
    *seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
      std::fprintf(stderr, "orv-render: %s: frame %d was refused\n", effect.name, step);
      break;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.%s", step, o.format.c_str());
    if (!WriteFrame(out, (folder / name).string(), o.format)) {
      std::fprintf(stderr, "orv-render: cannot write %s\n", (folder / name).c_str());
      ok = false;
    }
  }
  engine.release_fx(handle);
  engine.free_fx(handle);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  if (o.list) {
    for (const SampleEffect& e : kSampleEffects) std::printf("%-14s %s\n", e.name, e.shows);
    return 0;
  }
  if (o.effects.empty())
    for (const SampleEffect& e : kSampleEffects) o.effects.push_back(e.name);

  const fs::path pictures = fs::path(o.out) / "pictures";
  std::error_code ec;
  fs::create_directories(pictures, ec);
  std::string picture_folder;
  if (ec || !SampleWindowsPath(pictures.string(), &picture_folder) || !SamplePicturesWrite(picture_folder)) {
    std::fprintf(stderr, "orv-render: cannot write the sample pictures into %s\n", pictures.c_str());
    return kFailed;
  }

  EngineBinding engine;
  std::string error;
  if (!EngineBind(o.engine, &engine, &error)) {
    std::fprintf(stderr, "orv-render: %s\n", error.c_str());
    return kFailed;
  }
  Inputs in{Frame(o.width, o.height), Frame(o.width, o.height)};
  SampleFrameA(in.a.pixels.data(), in.a.width, in.a.height, in.a.pitch);
  SampleFrameB(in.b.pixels.data(), in.b.width, in.b.height, in.b.pitch);

  std::printf("rendering %zu effects at %dx%d, %d steps each, into %s\n", o.effects.size(), o.width, o.height,
              o.steps, o.out.c_str());
  double total_seconds = 0;
  int total_frames = 0;
  int status = 0;
  for (const std::string& name : o.effects) {
    double seconds = 0;
    if (!RenderEffect(engine, *SampleEffectNamed(name), picture_folder, o, in, &seconds)) {
      status = kFailed;
      continue;
    }
    total_seconds += seconds;
    total_frames += o.steps;
    std::printf("  %-14s %4d frames  %8.2f frames per second\n", name.c_str(), o.steps, o.steps / seconds);
  }
  if (total_frames > 0)
    std::printf("  %-14s %4d frames  %8.2f frames per second\n", "all", total_frames, total_frames / total_seconds);
  EngineUnbind(&engine);
  return status;
}
