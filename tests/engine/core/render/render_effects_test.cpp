// Whole frames through the stage chain between synthetic inputs A and B, at 8 x 8, 190 x 160
// and 720 x 576: the default effect against hand-computed pixels, each mixer mode, overlays
// with mask, fade and colour strip, the diffusor's trail and shake, moving layers, the
// inputs' cache keys, and malformed settings.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/kernels/plane_fill.h"
#include "engine/core/render/render_fixture.h"

namespace {

struct Size {
  std::int32_t w, h;
};

std::string SizeName(const ::testing::TestParamInfo<Size>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

// Outer rows and columns replaced by copies of the first ones inside them.
void EdgeFixRef(Frame& f, int l, int t, int r, int b) {
  const int W = f.width, H = f.height;
  for (int p = 0; p < 4; ++p) {
    if (f.planes[p].empty()) continue;
    for (int y = 0; t > 0 && t < H && y < t; ++y)
      for (int x = 0; x < W; ++x) f.at(p, x, y) = f.at(p, x, t);
    for (int y = H - b; b > 0 && b < H && y < H; ++y)
      for (int x = 0; x < W; ++x) f.at(p, x, y) = f.at(p, x, H - b - 1);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; l > 0 && l < W && x < l; ++x) f.at(p, x, y) = f.at(p, l, y);
      for (int x = W - r; r > 0 && r < W && x < W; ++x) f.at(p, x, y) = f.at(p, W - r - 1, y);
    }
  }
}

// A source layer as the layer compiler prepares it at its own size.
Frame Prepared(Frame f) {
  if (f.width > 100 && f.height > 100) EdgeFixRef(f, 3, 3, 3, 3);
  return f;
}

// The cross-fade: groups of four pixels from each row's left edge take the 8-bit weight,
// the rest of the row the 16-bit one.
std::uint8_t Fade(int a, int b, std::uint32_t weight, int x, int width) {
  if (x < (width & ~3)) {
    const int w8 = int(weight >> 8);
    return static_cast<std::uint8_t>((a * (255 - w8) + b * w8 + 128) >> 8);
  }
  return static_cast<std::uint8_t>(a + (((b - a) * std::int64_t(weight)) >> 16));
}

class Effects : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    w_ = GetParam().w;
    h_ = GetParam().h;
    inputs_.a = Pattern(w_, h_, 1);
    inputs_.b = Pattern(w_, h_, 2);
    inputs_.frame_count = 250;
  }
  Frame Render(const FxSettings* s, std::uint32_t index, std::uint32_t count, int expect = 0,
               std::uint32_t flags = RENDER_CALLER) {
    ChainRunner run(s, w_, h_);
    EXPECT_EQ(run.init(), 0);
    Frame out;
    EXPECT_EQ(run.Render(&inputs_, index, count, flags, &out), expect) << "frame " << index << " of " << count;
    return out;
  }
  void UniformInputs(Rgb a, Rgb b) {
    inputs_.a = Uniform(w_, h_, a);
    inputs_.b = Uniform(w_, h_, b);
  }
  ::testing::AssertionResult All(const Frame& f, Rgb want) {
    if (f.width != w_ || f.height != h_) return ::testing::AssertionFailure() << "no frame";
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        auto r = SameRgb(f.rgb(x, y), want);
        if (!r) return r << " at (" << x << ", " << y << ")";
      }
    return ::testing::AssertionSuccess();
  }

  std::int32_t w_ = 0, h_ = 0;
  HostInputs inputs_;
};

INSTANTIATE_TEST_SUITE_P(Sizes, Effects, ::testing::Values(Size{8, 8}, Size{190, 160}, Size{720, 576}), SizeName);

TEST_P(Effects, DefaultEffectCrossFades) {
  auto s = DefaultSettings();
  const Frame a = Prepared(inputs_.a), b = Prepared(inputs_.b);
  for (std::uint32_t index : {0u, 5000u, 10000u}) {
    SCOPED_TRACE("frame " + std::to_string(index));
    Frame want(w_, h_, PLANES_COLOUR);
    const std::uint32_t ramp = std::uint32_t(index) * 65535 / 10000;  // 0, 32767, 65535
    for (int p = 1; p < 4; ++p)
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
          want.at(p, x, y) = ramp == 0       ? a.at(p, x, y)
                             : ramp == 65535 ? b.at(p, x, y)
                                             : Fade(a.at(p, x, y), b.at(p, x, y), ramp, x, w_);
    EdgeFixRef(want, 1, 1, 2, 2);
    const Frame got = Render(s.get(), index, 10000);
    EXPECT_EQ(got, want);
  }
}

// Each mixer mode with uniform inputs, a full alpha mask and its mode's parts, at the first
// and the last frame.
TEST_P(Effects, EveryMixerMode) {
  const Rgb a{200, 100, 50}, b{20, 60, 220};
  UniformInputs(a, b);
  PictureFiles files;
  const CatalogueEntryId texture = files.Colour("texture", Uniform(w_, h_, {10, 250, 130}));
  struct Case {
    std::uint16_t mode;
    std::uint16_t level;
    bool with_texture;
    Rgb first, last;
  };
  const Case cases[] = {
      {MODE_PLAIN, 0, false, a, b},
      {MODE_COLOR, 0, false, a, b},
      {MODE_TEXTURE, 0, true, a, b},
      {MODE_TEXTURE, 0, false, a, b},
      {MODE_FADE, 0, false, a, b},
      {MODE_AM, 65535, false, a, b},
      // Each colour plane moved all but 1/65536 of the way to red, rounded down.
      {MODE_AMCOLOR, 65535, false, {254, 0, 0}, {254, 0, 0}},
      // Faded all the way to the texture (the group rule's 8-bit weight of 255).
      {MODE_AMTEXTURE, 65535, true, {10, 249, 129}, {10, 249, 129}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.with_texture ? " with texture" : ""));
    auto s = DefaultSettings();
    FxMixer* m = FxSettingsMixer(s.get());
    m->mode = c.mode;
    m->level = c.level;
    m->color = 0xFF00u;
    if (c.with_texture) {
      m->texture.kind = LAYER_FILE;
      m->texture.entry = texture;
    }
    EXPECT_TRUE(All(Render(s.get(), 0, 10000), c.first));
    EXPECT_TRUE(All(Render(s.get(), 10000, 10000), c.last));
  }
  auto s = DefaultSettings();
  FxSettingsMixer(s.get())->mode = 7;
  Render(s.get(), 0, 10000, 1);
}

// Halfway through a plain wipe with a mask that is 0 on the left half and 255 on the right:
// B shows on the left, A on the right.
TEST_P(Effects, PlainWipeThroughAMask) {
  PictureFiles files;
  auto s = DefaultSettings();
  FxMixer* m = FxSettingsMixer(s.get());
  m->mode = MODE_PLAIN;
  m->alpha_msk.kind = LAYER_FILE;
  m->alpha_msk.entry = files.Grey("step", GreyFrame(w_, h_, [&](int x, int) { return x < w_ / 2 ? 0 : 255; }));
  const Frame got = Render(s.get(), 5000, 10000);
  Frame want(w_, h_, PLANES_COLOUR);
  const Frame a = Prepared(inputs_.a), b = Prepared(inputs_.b);
  for (int p = 1; p < 4; ++p)
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) want.at(p, x, y) = x < w_ / 2 ? b.at(p, x, y) : a.at(p, x, y);
  EdgeFixRef(want, 1, 1, 2, 2);
  // Away from the four-pixel group that holds the step, where both rules mix.
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      if (x >= (w_ / 2 & ~3) - 1 && x < (w_ / 2 & ~3) + 5) continue;
      ASSERT_TRUE(SameRgb(got.rgb(x, y), want.rgb(x, y))) << "(" << x << ", " << y << ")";
    }
}

// A missing texture leaves the texture out of the mix: the same frame as a texture equal to
// the picture mixed, whatever the chain drew before.
TEST_P(Effects, MissingTextureShowsNothingStale) {
  PictureFiles files;
  auto with = DefaultSettings();
  FxMixer* m = FxSettingsMixer(with.get());
  m->mode = MODE_TEXTURE;
  m->alpha_msk.kind = LAYER_FILE;
  m->alpha_msk.entry = files.Grey("half", GreyFrame(w_, h_, [](int, int) { return 128; }));
  m->texture.kind = LAYER_FILE;
  m->texture.entry = files.Colour("texture", Uniform(w_, h_, {255, 0, 255}));
  auto missing = DefaultSettings();
  FxSettingsCopy(missing.get(), with.get());
  FxSettingsMixer(missing.get())->texture.entry = files.Missing("gone.ppm");
  auto itself = DefaultSettings();
  FxSettingsCopy(itself.get(), with.get());
  FxSettingsMixer(itself.get())->texture = FxSettingsSources(itself.get())->source_a;  // the picture mixed

  ChainRunner run(with.get(), w_, h_);
  ASSERT_EQ(run.init(), 0);
  Frame textured, after, fresh;
  ASSERT_EQ(run.Render(&inputs_, 5000, 10000, RENDER_CALLER, &textured), 0);
  ASSERT_EQ(run.Render(&inputs_, 5000, 10000, RENDER_CALLER, &after, missing.get()), 0);
  fresh = Render(itself.get(), 5000, 10000);
  EXPECT_EQ(after, fresh);
  EXPECT_FALSE(after == textured);
}

TEST_P(Effects, OverlayWithMaskAndFade) {
  PictureFiles files;
  const Rgb g{30, 240, 90};
  auto plain = DefaultSettings();
  auto s = DefaultSettings();
  FxOverlay* o = FxSettingsOverlay(s.get());
  o->overlay_gfx.kind = o->overlay_msk.kind = LAYER_FILE;
  o->overlay_gfx.entry = files.Colour("gfx", Uniform(w_, h_, g));
  o->overlay_msk.entry = files.Grey("msk", GreyFrame(w_, h_, [](int, int) { return 255; }));
  o->overlay_fade = {16384, 49152, 0};
  o->overlay_fademax = 0x7FFF;

  // Faded out at the start, at full strength on the plateau, half way in at 8192.
  EXPECT_EQ(Render(s.get(), 0, 65535), Render(plain.get(), 0, 65535));
  EXPECT_TRUE(All(Render(s.get(), 30000, 65535), g));
  const Frame base = Render(plain.get(), 8192, 65535), got = Render(s.get(), 8192, 65535);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const Rgb d = base.rgb(x, y);
      const Rgb want{static_cast<std::uint8_t>(d.r + ((127 * (g.r - d.r)) >> 8)),
                     static_cast<std::uint8_t>(d.g + ((127 * (g.g - d.g)) >> 8)),
                     static_cast<std::uint8_t>(d.b + ((127 * (g.b - d.b)) >> 8))};
      ASSERT_TRUE(SameRgb(got.rgb(x, y), want)) << "(" << x << ", " << y << ")";
    }

  // A picture without a mask draws nothing; full strength 0 removes the overlay.
  o->overlay_msk.kind = LAYER_NONE;
  EXPECT_EQ(Render(s.get(), 30000, 65535), Render(plain.get(), 30000, 65535));
  o->overlay_msk.kind = LAYER_FILE;
  o->overlay_fademax = 0;
  EXPECT_EQ(Render(s.get(), 30000, 65535), Render(plain.get(), 30000, 65535));
}

TEST_P(Effects, OverlayColourStrip) {
  // The strip's row 8 runs from red 0 at column 4 to red 255 at column 259; the mask picks the
  // colour, and EXTRAS INVERSE reads the strip from the other end.
  PictureFiles files;
  Frame strip(264, 16, PLANES_COLOUR);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 264; ++x) {
      const int v = std::clamp(x - 4, 0, 255);
      strip.at(1, x, y) = static_cast<std::uint8_t>(v);
      strip.at(2, x, y) = static_cast<std::uint8_t>(255 - v);
      strip.at(3, x, y) = 7;
    }
  auto s = DefaultSettings();
  FxOverlay* o = FxSettingsOverlay(s.get());
  o->overlay_gfx.kind = o->overlay_msk.kind = LAYER_FILE;
  o->overlay_gfx.entry = files.Colour("strip", strip);
  o->overlay_msk.entry = files.Grey("msk", GreyFrame(w_, h_, [](int, int) { return 255; }));
  o->options = OVERLAY_OPTION_COLORRANGE;
  o->overlay_fademax = 0x7FFF;
  EXPECT_TRUE(All(Render(s.get(), 30000, 65535), {255, 0, 7}));
  o->overlay_gfx.extras = EXTRAS_INVERSE;
  EXPECT_TRUE(All(Render(s.get(), 30000, 65535), {0, 255, 7}));
}

TEST_P(Effects, OverlayLevelFollowsTheAlphaMask) {
  // With the level option, the overlay also takes the mixer's alpha mask through the level
  // ramp: where the mask is far from the ramp's edge the overlay vanishes.
  PictureFiles files;
  auto s = DefaultSettings();
  FxOverlay* o = FxSettingsOverlay(s.get());
  o->overlay_gfx.kind = o->overlay_msk.kind = LAYER_FILE;
  o->overlay_gfx.entry = files.Colour("gfx", Uniform(w_, h_, {1, 2, 3}));
  o->overlay_msk.entry = files.Grey("msk", GreyFrame(w_, h_, [](int, int) { return 255; }));
  o->overlay_fademax = 0x7FFF;
  o->options = OVERLAY_OPTION_LEVEL;
  FxSettingsMixer(s.get())->alpha_msk.kind = LAYER_NONE;  // a full mask
  auto plain = DefaultSettings();
  // At the start the ramp takes the full mask to the cleared plane's 0, where the level
  // table is 0: the overlay is gone.
  EXPECT_EQ(Render(s.get(), 0, 65535), Render(plain.get(), 0, 65535));
  o->options = 0;
  EXPECT_TRUE(All(Render(s.get(), 0, 65535), {1, 2, 3}));
}

TEST_P(Effects, DiffusorTrail) {
  auto s = DefaultSettings();
  FxMixer* m = FxSettingsMixer(s.get());
  m->mode = MODE_AM;
  m->level = 32768;  // the mixer's picture at half strength, so earlier frames show through
  FxDiffusor* d = FxSettingsDiffusor(s.get());
  d->soft = 65535;

  ChainRunner run(s.get(), w_, h_);
  ASSERT_EQ(run.init(), 0);
  Frame trail;
  for (std::uint32_t i = 0; i <= 4; ++i) ASSERT_EQ(run.Render(&inputs_, i, 10, RENDER_CALLER, &trail), 0);
  const Frame alone = Render(s.get(), 4, 10);
  EXPECT_FALSE(trail == alone);
  StageChainReset(run.chain());
  Frame again;
  ASSERT_EQ(run.Render(&inputs_, 4, 10, RENDER_CALLER, &again), 0);
  EXPECT_EQ(again, alone);

  // Pre-frames fill the trail before frame 0 (here a turning one); a SOFT below 1024 keeps
  // no trail.
  d->rotation = 300;
  const Frame without = Render(s.get(), 0, 10);
  d->preframes = 20;
  EXPECT_FALSE(Render(s.get(), 0, 10) == without);
  d->rotation = 0;
  d->soft = 1000;
  ChainRunner weak(s.get(), w_, h_);
  ASSERT_EQ(weak.init(), 0);
  for (std::uint32_t i = 0; i <= 4; ++i) ASSERT_EQ(weak.Render(&inputs_, i, 10, RENDER_CALLER, &trail), 0);
  EXPECT_EQ(trail, Render(s.get(), 4, 10));
}

TEST_P(Effects, DiffusorShake) {
  auto s = DefaultSettings();
  FxSettingsMixer(s.get())->mode = MODE_AM;
  FxSettingsMixer(s.get())->level = 32768;
  FxDiffusor* d = FxSettingsDiffusor(s.get());
  d->soft = 65535;
  auto run_frames = [&](std::uint16_t random) {
    d->random = random;
    ChainRunner run(s.get(), w_, h_);
    EXPECT_EQ(run.init(), 0);
    Frame out;
    for (std::uint32_t i = 0; i <= 3; ++i) EXPECT_EQ(run.Render(&inputs_, i, 10, RENDER_CALLER, &out), 0);
    return out;
  };
  const Frame still = run_frames(0), shaken = run_frames(60000);
  EXPECT_EQ(shaken, run_frames(60000));  // every frame seeds its own shake
  if (w_ > 10 && h_ > 10)
    EXPECT_FALSE(shaken == still);
  else
    EXPECT_EQ(shaken, still);  // too small to shake
}

TEST_P(Effects, LayerMovesAlongItsCurve) {
  if (w_ < 100) GTEST_SKIP() << "too few pixels to tell the curves apart";
  // B shrinks to half size over the effect and is laid over A through its own alpha.
  const Rgb a{200, 100, 50}, b{20, 60, 220};
  UniformInputs(a, b);
  auto s = DefaultSettings();
  FxLayer& layer = FxSettingsSources(s.get())->source_b;
  layer.end.scale_x = layer.end.scale_y = FX_ONE / 2;
  FxSettingsDiffusor(s.get())->fade_time = {0x8000, 0x8000, 0};
  // The placed layer's colour is blended onto its cleared picture through an alpha of 255:
  // c x 255 >> 8.
  const Rgb placed{19, 59, 219};
  const Frame end = Render(s.get(), 10000, 10000);
  EXPECT_TRUE(SameRgb(end.rgb(w_ / 2, h_ / 2), placed));
  EXPECT_TRUE(SameRgb(end.rgb(w_ / 8, h_ / 8), a));
  EXPECT_TRUE(SameRgb(end.rgb(w_ - 4, h_ / 2), a));

  // Halfway a linear curve has B at 3/4 size, an ease-out already near half size.
  const int x = w_ * 18 / 100, y = h_ / 2;
  EXPECT_TRUE(SameRgb(Render(s.get(), 5000, 10000).rgb(x, y), placed));
  layer.start.dynamic[DYNAMIC_SCALEH] = layer.start.dynamic[DYNAMIC_SCALEV] = {3, 0, 255, 1, 128};
  EXPECT_TRUE(SameRgb(Render(s.get(), 5000, 10000).rgb(x, y), a));
}

// With the render cache on for video layers, a new frame of the host's inputs is fetched
// even when the position in the input is the same as before.
TEST_P(Effects, VideoFramesAreNotTakenForEachOther) {
  auto s = DefaultSettings();
  inputs_.frame_count = 1;  // every frame asks for the input's position 0x8000
  ChainRunner run(s.get(), w_, h_);
  ASSERT_EQ(run.init(), 0);
  Frame first, second;
  ASSERT_EQ(run.Render(&inputs_, 0, 10, RENDER_CALLER | RENDER_CACHE_VIDEO, &first), 0);
  inputs_.a = Pattern(w_, h_, 3);
  ASSERT_EQ(run.Render(&inputs_, 0, 10, RENDER_CALLER | RENDER_CACHE_VIDEO, &second), 0);
  Frame want = Prepared(inputs_.a);
  EdgeFixRef(want, 1, 1, 2, 2);
  EXPECT_EQ(second, want);
  EXPECT_FALSE(first == second);
}

// Values out of range, layers that name nothing, odd frame numbers and requests: every frame
// either renders or fails cleanly.
TEST_P(Effects, MalformedSettingsRenderOrFail) {
  if (w_ > 200) GTEST_SKIP() << "the small sizes cover the arithmetic";
  using Mutation = void (*)(FxSettings*);
  const Mutation mutations[] = {
      [](FxSettings*) {},
      [](FxSettings* s) {
        for (FxLayer* l : {&FxSettingsSources(s)->source_a, &FxSettingsOverlay(s)->overlay_gfx,
                           &FxSettingsOverlay(s)->overlay_msk, &FxSettingsMixer(s)->alpha_msk,
                           &FxSettingsMixer(s)->texture}) {
          l->kind = LAYER_FILE;
          l->entry = 0;
        }
        FxSettingsMixer(s)->mode = MODE_AMTEXTURE;
      },
      [](FxSettings* s) {
        FxSettingsSources(s)->source_b.kind = 2;
        FxSettingsMixer(s)->texture.kind = 255;
        FxSettingsMixer(s)->mode = MODE_TEXTURE;
      },
      [](FxSettings* s) {
        FxLayer& l = FxSettingsSources(s)->source_a;
        l.start.tiles_x = 255;
        l.start.tiles_y = 2;
        l.start.flip = 0xFF;
        l.start.border_x = std::numeric_limits<std::int32_t>::max();
        l.start.border_y = std::numeric_limits<std::int32_t>::min();
      },
      [](FxSettings* s) {
        FxLayer& l = FxSettingsSources(s)->source_b;
        l.start.border_x = l.start.border_y = 40000;
        l.end.scale_x = std::numeric_limits<std::int32_t>::max();
        l.end.scale_y = 0;
        l.end.rotation = std::numeric_limits<std::int32_t>::min();
        l.end.move_x = std::numeric_limits<std::int32_t>::max();
        for (FxPoint& v : l.end.vertex) v = {std::numeric_limits<std::int32_t>::min(), 1 << 30};
        for (FxDynamic& dyn : l.start.dynamic) dyn = {255, 200, 10, 255, 255};
        l.extras = 0xFFFFFFFFu;
      },
      [](FxSettings* s) {
        FxSettingsSources(s)->l0_moreframes = 65535;
        FxOverlay* o = FxSettingsOverlay(s);
        o->overlay_gfx.kind = LAYER_VIDEO_A;
        o->overlay_msk.kind = LAYER_VIDEO_B;
        o->overlay_msk.loops = 255;
        o->overlay_msk.play_mode = 0xFF;
        o->options = 0xFFFFFFFFu;
        o->overlay_fademax = 0xFFFF;
        o->overlay_fade = {65535, 0, 0xFFFFFFFFu};
        o->level = 0;
      },
      [](FxSettings* s) {
        FxDiffusor* d = FxSettingsDiffusor(s);
        d->soft = d->random = d->preframes = 0xFFFF;
        d->rotation = std::numeric_limits<std::int16_t>::min();
        d->borleft = d->borright = d->bortop = d->borbottom = 0xFFFF;
        d->fade_time = {0x8000, 0x8000, WINDOW_REVERSE};
        FxMixer* m = FxSettingsMixer(s);
        m->mode = MODE_AMCOLOR;
        m->soft = std::numeric_limits<std::int16_t>::min();
        m->level = 0xFFFF;
        m->alpha_time = {60000, 10, 0};
      },
      [](FxSettings* s) {
        FxSettingsMixer(s)->mode = MODE_COLOR;
        FxSettingsMixer(s)->alpha_msk.kind = LAYER_VIDEO_B;
        for (FxLayer* l : {&FxSettingsSources(s)->source_a, &FxSettingsSources(s)->source_b}) l->kind = LAYER_NONE;
      },
  };
  struct Frame_ {
    std::uint32_t index, count;
  };
  const Frame_ frames[] = {{0, 0}, {0, 1}, {1, 1}, {5000, 10000}, {10005, 10000}, {0xFFFFFFFFu, 10000},
                           {0xFFFFFFFEu, 0xFFFFFFFFu}};
  int case_number = 0;
  for (Mutation mutate : mutations) {
    SCOPED_TRACE("mutation " + std::to_string(case_number++));
    auto s = DefaultSettings();
    mutate(s.get());
    ChainRunner run(s.get(), w_, h_);
    ASSERT_EQ(run.init(), 0);
    for (const Frame_& f : frames)
      for (std::uint32_t flags : {RENDER_CALLER, RENDER_CALLER | RENDER_DRAFT | RENDER_SMALL_PREVIEW | RENDER_B_FROM_A,
                                  RENDER_CALLER | RENDER_AXIS_FACTOR | RENDER_CACHE_VIDEO | RENDER_STILL_FRAMES}) {
        const int result = run.Render(&inputs_, f.index, f.count, flags, nullptr);
        EXPECT_TRUE(result == 0 || result == 1) << result;
      }
  }
  // An axis factor that is no number, and inputs that fail or are missing.
  auto s = DefaultSettings();
  FxSettingsSources(s.get())->source_a.end.rotation = 9000;
  ChainRunner run(s.get(), w_, h_);
  RenderRequest r{};
  r.context = &inputs_;
  r.input = HostInputs::Pull;
  r.output = run.output();
  r.settings = s.get();
  r.frame_count = 10;
  r.frame_index = 3;
  r.axis_factor = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(StageChainRender(run.chain(), &r, RENDER_CALLER | RENDER_AXIS_FACTOR), 0);
  inputs_.fail_pictures = 1;
  EXPECT_EQ(StageChainRender(run.chain(), &r, RENDER_CALLER), 1);
  r.input = nullptr;
  EXPECT_EQ(StageChainRender(run.chain(), &r, RENDER_CALLER), 1);
  // Inputs of another size than the output are scaled to it.
  inputs_.fail_pictures = 0;
  r.input = HostInputs::Pull;
  inputs_.a = Pattern(w_ / 2 + 1, h_ + 3, 4);
  EXPECT_EQ(StageChainRender(run.chain(), &r, RENDER_CALLER), 0);
}

}  // namespace
