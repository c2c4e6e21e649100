// A fresh process for the trail tests: it renders runs of one effect from progress 0 to 1
// between two pairs of clips, X (the sample inputs) and Y (flat green A, flat blue B), through
// transition objects or render handles of the engine's exports, and writes every frame's bytes,
// in the order rendered, to a file.
//
// usage: trail_run_helper REGISTRY object|direct WAY OUT EFFECT [SECOND_EFFECT]
//   WAY     x: one run between X; y: one run between Y; replay: X, then Y, then X again, by
//           one renderer; interleave: two renderers, one between X and one (with the second
//           effect, when given) between Y, frame by frame in turn; threads: the same two
//           renderers each on a thread of its own at once, the first's frames written first
//   EFFECT  a record file, or name:PATH for the store's effect at PATH
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/runtime.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-transition/renderers.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 160;
constexpr int kFrames = 6;

int Fail(const std::string& why) {
  std::fprintf(stderr, "trail_run_helper: %s\n", why.c_str());
  return 1;
}

struct Clips {
  FormatFrame a;
  FormatFrame b;
};

Clips SampleClips() {
  BgraFrame a(kWidth, kHeight), b(kWidth, kHeight);
  SampleFrameA(a.pixels.data(), kWidth, kHeight, a.pitch);
  SampleFrameB(b.pixels.data(), kWidth, kHeight, b.pitch);
  return {FormatFrameFromBgra(a, DXPF_PMARGB32), FormatFrameFromBgra(b, DXPF_PMARGB32)};
}

FormatFrame Flat(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  BgraFrame f(kWidth, kHeight);
  for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
    f.pixels[i] = blue;
    f.pixels[i + 1] = green;
    f.pixels[i + 2] = red;
    f.pixels[i + 3] = 255;
  }
  return FormatFrameFromBgra(f, DXPF_PMARGB32);
}

// One renderer of either kind with the effect.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual bool Render(double progress, const Clips& clips, FormatFrame* out, std::string* error) = 0;
};

template <typename R>
class RendererOf : public Renderer {
 public:
  explicit RendererOf(std::unique_ptr<R> r) : r_(std::move(r)) {}
  bool Use(const std::string& effect, std::string* error) {
    if (effect.rfind("name:", 0) == 0) return r_->UseName(effect.substr(5), error);
    std::ifstream in(effect, std::ios::binary);
    const std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)), {});
    return r_->UseRecord(record, error);
  }
  bool Render(double progress, const Clips& clips, FormatFrame* out, std::string* error) override {
    return r_->Render(progress, clips.a, clips.b, out, error);
  }

 private:
  std::unique_ptr<R> r_;
};

std::unique_ptr<Renderer> MakeRenderer(const std::string& host, const std::string& effect, std::string* error) {
  if (host == "object") {
    auto r = ObjectRenderer::Create(DXPF_PMARGB32, kWidth, kHeight, 1, error);
    if (!r) return nullptr;
    auto renderer = std::make_unique<RendererOf<ObjectRenderer>>(std::move(r));
    return renderer->Use(effect, error) ? std::move(renderer) : nullptr;
  }
  auto r = DirectRenderer::Create(ORV_ENGINE_LIBRARY, error);
  if (!r) return nullptr;
  auto renderer = std::make_unique<RendererOf<DirectRenderer>>(std::move(r));
  return renderer->Use(effect, error) ? std::move(renderer) : nullptr;
}

int Run(const std::string& host, const std::string& way, const char* out_path, const std::string& effect,
        const std::string& second_effect) {
  const Clips x = SampleClips();
  const Clips y{Flat(0, 255, 0), Flat(255, 0, 0)};
  std::string error;
  std::unique_ptr<Renderer> first = MakeRenderer(host, effect, &error);
  if (!first) return Fail(error);
  std::unique_ptr<Renderer> second;
  if ((way == "interleave" || way == "threads") && !(second = MakeRenderer(host, second_effect, &error)))
    return Fail(error);

  std::ofstream out(out_path, std::ios::binary);
  const auto write = [&](const FormatFrame& f) {
    out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  };
  const auto frame = [&](Renderer& r, int i, const Clips& clips, std::string* why) {
    FormatFrame f;
    if (!r.Render(static_cast<double>(i) / (kFrames - 1), clips, &f, why)) return false;
    write(f);
    return true;
  };
  std::vector<const Clips*> runs;
  if (way == "x") runs = {&x};
  if (way == "y") runs = {&y};
  if (way == "replay") runs = {&x, &y, &x};
  if (way == "interleave") {
    for (int i = 0; i < kFrames; ++i)
      if (!frame(*first, i, x, &error) || !frame(*second, i, y, &error)) return Fail(error);
  } else if (way == "threads") {
    struct Thread {
      Renderer* renderer;
      const Clips* clips;
      std::vector<FormatFrame> frames;
      std::string error;
    };
    Thread threads[2] = {{first.get(), &x, {}, {}}, {second.get(), &y, {}, {}}};
    std::vector<std::thread> running;
    for (Thread& t : threads) {
      running.emplace_back([&t] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
          t.error = "the thread cannot enter the component layer";
        for (int i = 0; i < kFrames && t.error.empty(); ++i) {
          FormatFrame f;
          if (t.renderer->Render(static_cast<double>(i) / (kFrames - 1), *t.clips, &f, &t.error))
            t.frames.push_back(std::move(f));
        }
        CoUninitialize();
      });
    }
    for (std::thread& t : running) t.join();
    for (const Thread& t : threads) {
      if (!t.error.empty()) return Fail(t.error);
      for (const FormatFrame& f : t.frames) write(f);
    }
  } else if (runs.empty()) {
    return Fail("unknown way " + way);
  }
  for (const Clips* clips : runs)
    for (int i = 0; i < kFrames; ++i)
      if (!frame(*first, i, *clips, &error)) return Fail(error);
  return out.good() ? 0 : Fail(std::string(out_path) + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7)
    return Fail("usage: trail_run_helper REGISTRY object|direct WAY OUT EFFECT [SECOND_EFFECT]");
  setenv("ORV_REGISTRY", argv[1], 1);
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("the component layer does not start");
  const int result = Run(argv[2], argv[3], argv[4], argv[5], argv[argc == 7 ? 6 : 5]);
  CoUninitialize();
  return result;
}
