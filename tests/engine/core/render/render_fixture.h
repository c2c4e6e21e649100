// Shared fixtures of the renderer's tests: synthetic host inputs behind an input callback,
// a stage chain driven the way the engine interface drives it, and small picture files made
// at test time for file layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"
#include "platform/win/scratch_dir.h"

// A colour of planes 1-3.
struct Rgb {
  std::uint8_t r, g, b;
};

// A plain picture: four planes of exactly width x height bytes (missing planes stay empty).
struct Frame {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> planes[4];

  Frame() = default;
  Frame(std::int32_t w, std::int32_t h, PlaneMask mask) : width(w), height(h) {
    for (int i = 0; i < 4; ++i)
      if ((mask >> i) & 1) planes[i].assign(std::size_t(w) * std::size_t(h), 0);
  }
  std::uint8_t at(int plane, std::int32_t x, std::int32_t y) const {
    return planes[plane][std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  std::uint8_t& at(int plane, std::int32_t x, std::int32_t y) {
    return planes[plane][std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  Rgb rgb(std::int32_t x, std::int32_t y) const { return {at(1, x, y), at(2, x, y), at(3, x, y)}; }
  static Frame Of(const Picture* p) {
    Frame f;
    f.width = p->width;
    f.height = p->height;
    for (int i = 0; i < 4; ++i)
      if (p->planes[i]) f.planes[i].assign(p->planes[i], p->planes[i] + std::size_t(p->width) * std::size_t(p->height));
    return f;
  }
  bool operator==(const Frame& o) const {
    if (width != o.width || height != o.height) return false;
    for (int i = 1; i < 4; ++i)
      if (planes[i] != o.planes[i]) return false;
    return true;
  }
};

inline Frame Uniform(std::int32_t w, std::int32_t h, Rgb c) {
  Frame f(w, h, PLANES_COLOUR);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      f.at(1, x, y) = c.r;
      f.at(2, x, y) = c.g;
      f.at(3, x, y) = c.b;
    }
  return f;
}

// A pattern that differs in every direction, so that swaps, flips and shifts show.
inline Frame Pattern(std::int32_t w, std::int32_t h, int seed) {
  Frame f(w, h, PLANES_COLOUR);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      f.at(1, x, y) = static_cast<std::uint8_t>(x * 7 + y * 3 + seed * 50);
      f.at(2, x, y) = static_cast<std::uint8_t>(x * 2 + y * 11 + seed * 90);
      f.at(3, x, y) = static_cast<std::uint8_t>((x ^ y) * 5 + seed * 30);
    }
  return f;
}

// Host inputs A and B behind an input callback, with counts of the queries.
struct HostInputs {
  Frame a, b;
  std::uint32_t frame_count = 100;  // answered to frame-count queries
  int count_queries = 0, size_queries = 0, picture_queries = 0;
  int fail_pictures = 0;            // non-zero: picture queries fail
  std::uint16_t last_position[2] = {};  // of the last picture query of each input
  std::function<void(HostInputs&)> before_picture;  // a chance to change the pixels per query

  static int Pull(const InputQuery* q) {
    auto* self = static_cast<HostInputs*>(q->context);
    const Frame& f = q->input == INPUT_A ? self->a : self->b;
    if (q->frame_count) {
      ++self->count_queries;
      *q->frame_count = self->frame_count;
      return 1;
    }
    if (q->size) {
      ++self->size_queries;
      q->size->width = static_cast<std::uint32_t>(f.width);
      q->size->height = static_cast<std::uint32_t>(f.height);
      return 1;
    }
    ++self->picture_queries;
    self->last_position[q->input & 1] = q->position;
    if (self->fail_pictures) return 0;
    if (self->before_picture) self->before_picture(*self);
    const Frame& g = q->input == INPUT_A ? self->a : self->b;
    if (q->picture->width != g.width || q->picture->height != g.height) return 0;
    for (int i = 1; i < 4; ++i)
      std::copy(g.planes[i].begin(), g.planes[i].end(), q->picture->planes[i]);
    return 1;
  }
};

// The engine-wide caches (render cache and catalogue) for the tests of one program.
class EngineCachesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_NE(EngineCachesCreate(), 0); }
  void TearDown() override { EngineCachesDestroy(); }
};
inline ::testing::Environment* const kEngineCaches = ::testing::AddGlobalTestEnvironment(new EngineCachesEnvironment);

// A chain over one settings record at one output size, driven as the engine interface does.
class ChainRunner {
 public:
  ChainRunner(const FxSettings* settings, std::int32_t w, std::int32_t h) : settings_(settings) {
    pool_ = PoolCreate(nullptr, 4096, 0);
    chain_ = StageChainCreate();
    StageChainSelect(chain_, settings);
    init_ = StageChainInit(chain_, settings, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (init_ == 0) StageChainUpdate(chain_, settings);
    output_ = PictureNew(pool_, w, h, PLANES_COLOUR | PLANES_CLEAR);
  }
  ~ChainRunner() {
    StageChainRelease(chain_);
    StageChainFree(chain_);
    PoolDelete(pool_);
  }
  ChainRunner(const ChainRunner&) = delete;
  ChainRunner& operator=(const ChainRunner&) = delete;

  int init() const { return init_; }
  StageChain* chain() { return chain_; }
  Picture* output() { return output_; }

  // Renders frame index of count; the result code, with the output in *out when it is 0.
  int Render(HostInputs* inputs, std::uint32_t index, std::uint32_t count, std::uint32_t flags, Frame* out,
             const FxSettings* settings = nullptr) {
    RenderRequest r{};
    r.context = inputs;
    r.input = inputs ? HostInputs::Pull : nullptr;
    r.output = output_;
    r.settings = settings ? settings : settings_;
    r.frame_index = index;
    r.frame_count = count;
    r.axis_factor = 1.0f;
    const int result = StageChainRender(chain_, &r, flags);
    if (result == 0 && out) *out = Frame::Of(output_);
    return result;
  }

 private:
  const FxSettings* settings_;
  Pool* pool_ = nullptr;
  StageChain* chain_ = nullptr;
  Picture* output_ = nullptr;
  int init_ = -1;
};

// Picture files for file layers, made in a scratch drive and entered in the catalogue.
class PictureFiles {
 public:
  // A binary PPM of the frame's colour planes.
  CatalogueEntryId Colour(const std::string& name, const Frame& f) {
    std::string bytes = "P6\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n255\n";
    for (std::int32_t y = 0; y < f.height; ++y)
      for (std::int32_t x = 0; x < f.width; ++x)
        for (int i = 1; i < 4; ++i) bytes.push_back(static_cast<char>(f.at(i, x, y)));
    return Enter(name + ".ppm", bytes);
  }
  // A binary PGM of plane 0 of the frame.
  CatalogueEntryId Grey(const std::string& name, const Frame& f) {
    std::string bytes = "P5\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n255\n";
    for (std::int32_t y = 0; y < f.height; ++y)
      for (std::int32_t x = 0; x < f.width; ++x) bytes.push_back(static_cast<char>(f.at(0, x, y)));
    return Enter(name + ".pgm", bytes);
  }
  // A catalogue entry for a name that does not exist.
  CatalogueEntryId Missing(const std::string& name) {
    return CatalogueEntryIdOf(CatalogueFile(scratch_.Win(Unique(name)).c_str()));
  }

 private:
  // Names carry the test's name: the catalogue and the render cache outlive a test, and a
  // name reused with other pixels would find the earlier picture.
  static std::string Unique(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
    for (char& c : unique)
      if (c == '/') c = '_';
    return unique;
  }
  CatalogueEntryId Enter(const std::string& file, const std::string& bytes) {
    const std::string unique = Unique(file);
    scratch_.Write(unique, bytes);
    return CatalogueEntryIdOf(CatalogueFile(scratch_.Win(unique).c_str()));
  }
  ScratchDir scratch_{'R'};
};

// A grey frame: plane 0 only.
inline Frame GreyFrame(std::int32_t w, std::int32_t h,
                       const std::function<std::uint8_t(std::int32_t, std::int32_t)>& v) {
  Frame f(w, h, PLANE_ALPHA);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) f.at(0, x, y) = v(x, y);
  return f;
}

// The settings every test starts from: the engine's defaults with the mixer's window reversed,
// as the engine interface renders every effect.
inline std::unique_ptr<FxSettings> DefaultSettings() {
  auto s = std::make_unique<FxSettings>();
  FxSettingsInit(s.get());
  FxSettingsReverseMixerWindow(s.get());
  return s;
}

inline ::testing::AssertionResult SameRgb(Rgb got, Rgb want) {
  if (got.r == want.r && got.g == want.g && got.b == want.b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                       << ") want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                       << ")";
}
