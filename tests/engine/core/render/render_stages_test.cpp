// The stages' tables and their per-frame arithmetic: the overlay's fade and level tables, the
// diffusor's decay table, passes and random shake, the mixer's tables, and what the sources
// stage hands on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/kernels/plane_fill.h"
#include "engine/core/render/render_fixture.h"
#include "engine/core/render/stage_diffusor.h"
#include "engine/core/render/stage_mixer.h"
#include "engine/core/render/stage_overlay.h"

namespace {

// ---- Overlay -------------------------------------------------------------------------------

TEST(OverlayTables, FadeStrengthOverTheWindow) {
  FxOverlay o{};
  o.overlay_fade = {16384, 49152, 0};
  struct Case {
    std::uint16_t fademax, progress;
    std::uint32_t strength;
  };
  const Case cases[] = {
      {0x7FFF, 0, 0},          {0x7FFF, 8192, 32767},  {0x7FFF, 16384, 65535}, {0x7FFF, 30000, 65535},
      {0x7FFF, 49152, 65535},  {0x7FFF, 57344, 32766}, {0x7FFF, 65535, 0},
      {0x8000, 30000, 65537},  // the default: just above full strength, still unfaded
      {0xFFFF, 30000, 327675}, // five times
      {0xC000, 30000, 131074},  // (16384 / 32767)^2 x 4: about twice
      {0, 30000, 0},           // no overlay
  };
  for (const Case& c : cases) {
    o.overlay_fademax = c.fademax;
    EXPECT_EQ(OverlayFadeStrength(&o, c.progress), c.strength) << std::hex << c.fademax << std::dec << " at "
                                                               << c.progress;
  }
  // A window that starts at 0 and ends at 65535 never fades.
  o.overlay_fade = {0, 65535, 0};
  o.overlay_fademax = 0x7FFF;
  for (std::uint16_t p : {0, 1, 65534, 65535}) EXPECT_EQ(OverlayFadeStrength(&o, p), 65535u);
}

TEST(OverlayTables, FadeAndLevelTables) {
  std::uint8_t t[256];
  OverlayFadeTable(32767, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 127);
  OverlayFadeTable(327675, t);
  EXPECT_EQ(t[50], 250);
  EXPECT_EQ(t[52], 255);  // saturated
  EXPECT_EQ(t[255], 255);
  OverlayFadeTable(0, t);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], 0);

  OverlayLevelTable(0x7FFF, t);
  for (int i : {0, 1, 254, 255}) EXPECT_EQ(t[i], 0) << i;
  for (int i : {64, 191}) EXPECT_EQ(t[i], 121) << i;
  for (int i : {127, 128}) EXPECT_EQ(t[i], 254) << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], t[255 - i]);
  // A lower LEVEL narrows the hump.
  std::uint8_t wide[256];
  OverlayLevelTable(0, wide);
  for (int i = 2; i < 254; ++i) EXPECT_LE(wide[i], t[i]) << i;
}

// ---- Diffusor ------------------------------------------------------------------------------

TEST(DiffusorTables, DecayPassesAndRandom) {
  std::uint8_t t[256];
  DiffusorDecayTable(1023, t);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], 0) << i;  // the trail vanishes each frame
  DiffusorDecayTable(65535, t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[64], 63);
  EXPECT_EQ(t[128], 126);
  EXPECT_EQ(t[255], 252);
  for (int i = 1; i < 256; ++i) {
    EXPECT_LE(t[i], i - 1) << i;
    EXPECT_NEAR(t[i], i * 63.0 / 64, 2.0) << i;
  }

  struct Case {
    std::uint32_t index;
    std::uint16_t soft, preframes;
    std::int64_t first;
  };
  for (const Case& c : {Case{0, 1, 250, -100}, Case{0, 1, 99, -99}, Case{0, 1, 100, -100}, Case{0, 0, 250, 0},
                        Case{7, 1, 50, 7}, Case{0xFFFFFFFFu, 9, 9, 0xFFFFFFFFll}})
    EXPECT_EQ(DiffusorFirstPass(c.index, c.soft, c.preframes), c.first) << c.index << " " << c.soft;

  DiffusorRandomSeed(1);
  EXPECT_EQ(DiffusorRandomNext(), 1103527590u);
  EXPECT_EQ(DiffusorRandomNext(), 377401575u);
  EXPECT_EQ(DiffusorRandomNext(), 662824084u);
}

// ---- Mixer ---------------------------------------------------------------------------------

TEST(MixerTables, ByMode) {
  FxMixer m{};
  MixerTables t;
  m.mode = MODE_AMCOLOR;
  m.level = 32768;
  m.color = 0xFF00u;  // red 255, green 0, blue 0
  MixerTablesBuild(&m, &t);
  EXPECT_EQ(t.red[0], 127);
  EXPECT_EQ(t.red[255], 255);
  EXPECT_EQ(t.green[255], 127);  // the half step down rounds towards minus infinity
  EXPECT_EQ(t.green[0], 0);
  EXPECT_EQ(t.alpha[255], 127);
  EXPECT_EQ(t.alpha[2], 1);

  for (std::uint16_t mode : {MODE_AM, MODE_AMTEXTURE}) {
    m.mode = mode;
    m.level = 65535;
    MixerTablesBuild(&m, &t);
    EXPECT_EQ(t.alpha[255], 254);
    EXPECT_EQ(t.alpha[1], 0);
  }

  struct Soft {
    std::int16_t soft;
    int at0, at100, at255;
  };
  for (std::uint16_t mode : {MODE_PLAIN, MODE_COLOR, MODE_TEXTURE, MODE_FADE, std::uint16_t(9)})
    for (const Soft& s : {Soft{-32768, 255, 255, 255}, Soft{0, 0, 100, 255}, Soft{16384, 0, 23, 255},
                          Soft{32767, 0, 0, 255}}) {
      m.mode = mode;
      m.soft = s.soft;
      MixerTablesBuild(&m, &t);
      EXPECT_EQ(t.alpha[0], s.at0) << mode << " soft " << s.soft;
      EXPECT_EQ(t.alpha[100], s.at100) << mode << " soft " << s.soft;
      EXPECT_EQ(t.alpha[255], s.at255) << mode << " soft " << s.soft;
    }
}

// ---- Stages in a chain ---------------------------------------------------------------------

// A probe in the place of the later stages: records what reaches it and draws nothing.
struct Seen {
  int renders = 0;
  std::uint32_t count = 0;
  std::uint32_t flags = 0;
  Frame a, b;
};
Seen g_seen;

int RecordingStage(StageEntry*, StageMessage* m) {
  if (m->code == STAGE_RENDER) {
    ++g_seen.renders;
    g_seen.count = m->request->frame_count;
    g_seen.flags = m->flags;
    g_seen.a = Frame::Of(m->request->picture_a);
    g_seen.b = Frame::Of(m->request->picture_b);
    PictureFillPlanes(m->request->output, PLANES_ALL, 0);
  }
  m->result = 0;
  return 1;
}

TEST(SourcesStage, ShortensTheCountAndPlacesBothWindows) {
  auto s = DefaultSettings();
  HostInputs inputs;
  inputs.a = Pattern(32, 24, 1);
  inputs.b = Pattern(32, 24, 2);
  FxSettingsSources(s.get())->window_b.flags = WINDOW_REVERSE;
  ChainRunner run(s.get(), 32, 24);
  ASSERT_EQ(run.init(), 0);
  StageChain* chain = run.chain();
  chain->entries[1].handler = RecordingStage;
  chain->entries[2].handler = nullptr;

  struct Case {
    std::uint16_t more;
    std::uint32_t count, later;
  };
  for (const Case& c : {Case{20, 100, 80}, Case{20, 24, 5}, Case{20, 25, 5}, Case{20, 26, 6}, Case{0, 0, 5},
                        Case{65535, 0xFFFFFFFFu, 0xFFFFFFFFu - 65535}, Case{65535, 100, 5}}) {
    FxSettingsSources(s.get())->l0_moreframes = c.more;
    g_seen = {};
    ASSERT_EQ(run.Render(&inputs, 50, c.count, RENDER_CALLER | RENDER_DRAFT, nullptr), 0);
    EXPECT_EQ(g_seen.count, c.later) << c.more << " of " << c.count;
    EXPECT_EQ(g_seen.flags, RENDER_DRAFT | RENDER_LAST_STAGE);
    EXPECT_EQ(g_seen.a.width, 32);
    EXPECT_EQ(g_seen.b.height, 24);
  }
  // Halfway, A runs forward and the reversed B backwards.
  FxSettingsSources(s.get())->l0_moreframes = 0;
  ASSERT_EQ(run.Render(&inputs, 50, 100, RENDER_CALLER, nullptr), 0);
  EXPECT_EQ(inputs.last_position[INPUT_A], 32767);
  EXPECT_EQ(inputs.last_position[INPUT_B], 32768);
  EXPECT_EQ(g_seen.a, inputs.a);
  EXPECT_EQ(g_seen.b, inputs.b);

  // No picture for one source: the frame is not drawn and the later stages are not called.
  g_seen = {};
  inputs.fail_pictures = 1;
  EXPECT_EQ(run.Render(&inputs, 50, 100, RENDER_CALLER, nullptr), 1);
  EXPECT_EQ(g_seen.renders, 0);
  inputs.fail_pictures = 0;
  EXPECT_EQ(run.Render(nullptr, 50, 100, RENDER_CALLER, nullptr), 1);
}

TEST(DiffusorStage, PreframesRunBeforeTheFirstFrame) {
  HostInputs inputs;
  inputs.a = Pattern(24, 16, 1);
  inputs.b = Pattern(24, 16, 2);
  struct Case {
    std::uint16_t soft, preframes;
    std::uint32_t index;
    int passes;
  };
  for (const Case& c : {Case{4096, 250, 0, 101}, Case{4096, 7, 0, 8}, Case{0, 250, 0, 1}, Case{4096, 250, 1, 1}}) {
    auto s = DefaultSettings();
    FxSettingsDiffusor(s.get())->soft = c.soft;
    FxSettingsDiffusor(s.get())->preframes = c.preframes;
    FxSettingsMixer(s.get())->mode = MODE_AM;
    ChainRunner run(s.get(), 24, 16);
    ASSERT_EQ(run.init(), 0);
    run.chain()->entries[3].handler = RecordingStage;  // in the mixer's place
    g_seen = {};
    ASSERT_EQ(run.Render(&inputs, c.index, 10, RENDER_CALLER, nullptr), 0);
    EXPECT_EQ(g_seen.renders, c.passes) << c.soft << " " << c.preframes << " at " << c.index;
    run.chain()->entries[3].handler = StageMixer;
  }
}

// The largest outputs turned as far as ROTATION goes each way: the trail's corners lie beyond
// the 32-bit fixed-point range (undefined arithmetic unless formed in 64 bits, which the
// sanitizer build catches) and the frame still renders.
TEST(DiffusorStage, ShrinkAndTurnAtTheLargestSizes) {
  for (const auto& [w, h] : {std::pair{32767, 8}, std::pair{8, 32767}}) {
    HostInputs inputs;
    inputs.a = Pattern(w, h, 1);
    inputs.b = Pattern(w, h, 2);
    for (const std::int16_t rotation : {std::int16_t(32767), std::int16_t(-32768)}) {
      auto s = DefaultSettings();
      FxDiffusor* d = FxSettingsDiffusor(s.get());
      d->soft = 4096;
      d->rotation = rotation;
      d->borleft = 100;
      FxSettingsMixer(s.get())->mode = MODE_AM;
      ChainRunner run(s.get(), w, h);
      ASSERT_EQ(run.init(), 0);
      run.chain()->entries[3].handler = RecordingStage;
      EXPECT_EQ(run.Render(&inputs, 5, 10, RENDER_CALLER, nullptr), 0) << w << "x" << h << " turned " << rotation;
      run.chain()->entries[3].handler = StageMixer;
    }
  }
}

}  // namespace
