// The stage chain's mechanics (selection, the messages and their order, the last-stage bit,
// failures) with probe stages, and the three window mappings.
#include "engine/core/render/stage_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/render/fast_path.h"
#include "engine/core/render/render_fixture.h"

namespace {

// ---- Window mappings -----------------------------------------------------------------------

FxWindow Window(std::uint16_t start, std::uint16_t end, bool reverse = false) {
  // WINDOW_REVERSE complements the result of a mapping: in the table below 16383 turns into 65535
  // - 16383 = 49152 when the flag is set. A window whose start lies above its end is a different
  // matter, since it mirrors the progress before the bounds are applied.
  return {start, end, reverse ? WINDOW_REVERSE : 0u};
}

// Bounds and progress share the scale 0 to 65535. The position runs from start to end over the
// whole effect, while the ramp stays 0 up to the start, climbs to 65535 between the bounds and
// stays there after them.
TEST(WindowMappings, PositionProgressAndRamp) {
  struct Case {
    const char* what;
    FxWindow window;
    std::uint32_t index, count;
    std::uint16_t position, ramp;
  };
  // Quotients round down. 1500 of 65535 in the window 1000 to 2000 has the position 1000 + 1000 *
  // 1500 / 65535 = 1022 and the ramp 500 * 65535 / 1000 = 32767. With the bounds swapped, 500
  // gives the position 2000 - 7 = 1993, so it is the distance travelled that is rounded down, and
  // the ramp sees the mirrored progress 65035, which is past both bounds.
  const Case cases[] = {
      {"default window, a quarter in", Window(0, 65535), 25, 100, 16383, 16383},
      {"reversed", Window(0, 65535, true), 25, 100, 49152, 49152},
      {"past the end", Window(0, 65535), 150, 100, 65535, 65535},
      {"past the end, reversed", Window(0, 65535, true), 150, 100, 0, 0},
      {"ramp before its window", Window(1000, 2000), 500, 65535, 1007, 0},
      {"ramp inside its window", Window(1000, 2000), 1500, 65535, 1022, 32767},
      {"ramp after its window", Window(1000, 2000), 3000, 65535, 1045, 65535},
      {"backwards window mirrors the progress", Window(2000, 1000), 500, 65535, 1993, 65535},
      {"backwards window, mirrored inside", Window(2000, 1000), 64035, 65535, 1023, 32767},
      // Equal bounds count as given backwards: the mirrored progress meets the bound, with
      // no division.
      {"equal bounds, mirrored progress above", Window(3000, 3000), 2999, 65535, 3000, 65535},
      {"equal bounds, mirrored progress below", Window(3000, 3000), 62536, 65535, 3000, 0},
      // No frames: the effect stands at its end, without a division.
      {"count 0", Window(1000, 2000), 0, 0, 2000, 65535},
      {"count 0, reversed", Window(1000, 2000, true), 7, 0, 63535, 0},
      // Indexes and counts of every size stay exact (64-bit products).
      {"large count", Window(0, 65535), 0x80000000u, 0xFFFFFFFFu, 32767, 32767},
      {"largest index", Window(100, 200), 0xFFFFFFFEu, 0xFFFFFFFFu, 199, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WindowPosition(&c.window, c.index, c.count), c.position);
    EXPECT_EQ(WindowRamp(&c.window, c.index, c.count), c.ramp);
  }
}

// Progress is index * 65535 / count, rounded down, so 5000 of 10000 gives 32767. A count of 0 has
// to give the full 65535 instead of dividing.
TEST(WindowMappings, ProgressOf) {
  EXPECT_EQ(ProgressOf(10000, 10000), 65535);
  EXPECT_EQ(ProgressOf(0, 10000), 0);
  EXPECT_EQ(ProgressOf(5000, 10000), 32767);
  EXPECT_EQ(ProgressOf(0, 0), 65535);
  // With a count of 65535 the scale cancels out, and the index must come back unchanged.
  for (std::uint32_t i : {0u, 1u, 1234u, 65534u}) EXPECT_EQ(ProgressOf(i, 65535), i);
  // The product here needs 48 bits and would wrap in 32. The exact quotient lies just below 65535,
  // so it rounds down to 65534.
  EXPECT_EQ(ProgressOf(0xFFFFFFFEu, 0xFFFFFFFFu), 65534);
}

// ---- Selection -----------------------------------------------------------------------------

TEST(StageChainSelect, StagesInHeadOrderForTheFlagsSet) {
  auto s = DefaultSettings();
  StageChain* chain = StageChainCreate();
  ASSERT_NE(chain, nullptr);
  // Entries know their index from creation on, before any handler is chosen. The fifth entry stays
  // without a handler even when four stages are selected, and so marks the end of the chain.
  for (std::uint32_t i = 0; i <= 4; ++i) {
    EXPECT_EQ(chain->entries[i].index, i);
    EXPECT_EQ(chain->entries[i].handler, nullptr);
  }
  StageChainSelect(chain, s.get());
  const StageHandler all[] = {StageSources, StageOverlay, StageDiffusor, StageMixer, nullptr};
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(chain->entries[i].handler, all[i]) << i;

  // Clearing a record's flags takes its stage out, and the later stages move up so that no gap is
  // left. The entry that falls free must go back to null, or the mixer's handler would stand in
  // the chain twice.
  FxSettingsOverlay(s.get())->flags = 0;
  StageChainSelect(chain, s.get());
  const StageHandler three[] = {StageSources, StageDiffusor, StageMixer, nullptr, nullptr};
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(chain->entries[i].handler, three[i]) << i;

  // A damaged head selects nothing rather than reading outside the record.
  s->mixer_offset = 4000;
  // The chain still holds three handlers from the call before, so entry 0 has to be cleared here;
  // leaving the chain as it was would not pass.
  StageChainSelect(chain, s.get());
  EXPECT_EQ(chain->entries[0].handler, nullptr);
  StageChainFree(chain);

  // Source ids are non-zero and differ between chains that exist at the same time. Zero is what a
  // request holds in that field before a chain has handled it.
  StageChain* other = StageChainCreate();
  EXPECT_NE(other->source, 0u);
  StageChain* third = StageChainCreate();
  EXPECT_NE(other->source, third->source);
  StageChainFree(other);
  StageChainFree(third);
}

// ---- Messages ------------------------------------------------------------------------------

// Probe stages record every message; a probe can fail a code and can call the next stage.
struct Probe {
  // One line per message, starting with the entry index and the message code: 1:3 is a render that
  // reached the second entry.
  std::vector<std::string> log;
  int fail_setup_at = -1;  // entry index whose setup answers 2
  bool call_next = true;
  // One word per entry, used for its address alone. A probe hands it out as its state at setup and
  // later checks that the same pointer comes back.
  int state_words[4] = {};
};
// A stage handler is a plain function pointer without a user argument, so the probes reach the
// running test's record through this global.
Probe* g_probe = nullptr;

// The answer goes into m->result. The return value is 1 even for the setup that is told to fail,
// so the chain has to judge a stage by the result.
int ProbeStage(StageEntry* e, StageMessage* m) {
  Probe& p = *g_probe;
  const std::string who = std::to_string(e->index) + ":" + std::to_string(m->code);
  switch (m->code) {
    case STAGE_SETUP:
      p.log.push_back(who + " result " + std::to_string(m->result) + (m->state ? " state" : " none") + " " +
                      std::to_string(m->size->width) + "x" + std::to_string(m->size->height));
      // The failing probe leaves m->state as it came, which means its entry has nothing to release
      // later.
      if (int(e->index) == p.fail_setup_at) {
        m->result = 2;
        break;
      }
      m->state = &p.state_words[e->index];
      m->result = 0;
      break;
    case STAGE_RENDER: {
      // Logged before the next stage is called, so the log lists the stages in chain order
      // although their calls are nested.
      p.log.push_back(who + " flags " + std::to_string(m->flags) +
                      (m->state == &p.state_words[e->index] ? " own state" : " wrong state"));
      int r = 0;
      // The caller bit is taken off before the flags go on, so the later stages do not see it. The
      // last-stage bit is not added here; it has to come from the chain.
      if (p.call_next && !(m->flags & RENDER_LAST_STAGE)) r = StageCallNext(e, m->request, m->flags & ~RENDER_CALLER);
      m->result = static_cast<std::int16_t>(r);
      break;
    }
    default:
      p.log.push_back(who + (m->state == &p.state_words[e->index] ? " own state" : " no state"));
      m->result = 0;
      break;
  }
  return 1;
}

// The handlers are put in by hand and StageChainSelect is not called, so the settings serve as a
// valid record and do not choose the stages.
class StageChainMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = &probe_;
    chain_ = StageChainCreate();
    ASSERT_NE(chain_, nullptr);
    settings_ = DefaultSettings();
  }
  void TearDown() override {
    StageChainFree(chain_);
    // Cleared after the chain is gone, so that a probe called while the chain is being freed would
    // still find its record.
    g_probe = nullptr;
  }
  // The entries from n on keep the null handler they were created with, which makes entry n - 1
  // the last stage.
  void Probes(int n) {
    for (int i = 0; i < n; ++i) chain_->entries[i].handler = ProbeStage;
  }
  // The probes draw nothing, so an empty picture will do as the output, but the request is refused
  // without one.
  int Render(std::uint32_t flags) {
    Picture out{};
    RenderRequest r{};
    r.output = &out;
    r.settings = settings_.get();
    return StageChainRender(chain_, &r, flags);
  }

  Probe probe_;
  StageChain* chain_ = nullptr;
  std::unique_ptr<FxSettings> settings_;
};

// The codes in the log are 1 setup, 2 release, 3 render, 4 update and 5 reset. The render starts
// with the flags 1 | 4; the second stage gets 4 with the caller bit gone, and the third gets 4 | 2
// because nothing follows it. Setup messages arrive with the result -1, so a stage that sets no
// result does not look like one that succeeded.
TEST_F(StageChainMessages, LifecycleInOrderWithLastStageBit) {
  Probes(3);
  ASSERT_EQ(StageChainInit(chain_, settings_.get(), 64, 48), 0);
  StageChainUpdate(chain_, settings_.get());
  EXPECT_EQ(Render(RENDER_CALLER | RENDER_DRAFT), 0);
  StageChainReset(chain_);
  StageChainRelease(chain_);
  StageChainRelease(chain_);  // nothing left to release
  const std::vector<std::string> want = {
      "0:1 result -1 none 64x48", "1:1 result -1 none 64x48", "2:1 result -1 none 64x48",
      "0:4 own state", "1:4 own state", "2:4 own state",
      "0:3 flags 5 own state", "1:3 flags 4 own state", "2:3 flags 6 own state",
      "0:5 own state", "1:5 own state", "2:5 own state",
      "0:2 own state", "1:2 own state", "2:2 own state",
  };
  EXPECT_EQ(probe_.log, want);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_->entries[i].state, nullptr);
}

TEST_F(StageChainMessages, OneStageChainIsLast) {
  Probes(1);
  // With forwarding off, the last log line belongs to entry 0 whatever flags it gets, so a missing
  // last-stage bit shows up as a wrong number in the comparison.
  probe_.call_next = false;
  ASSERT_EQ(StageChainInit(chain_, settings_.get(), 8, 8), 0);
  EXPECT_EQ(Render(RENDER_CALLER), 0);
  EXPECT_EQ(probe_.log.back(), "0:3 flags 3 own state");
  StageChainRelease(chain_);
}

// Entry 0 is the one that completed its setup, so it alone gets a release. Entry 1 failed without
// making a state and entry 2 was not reached. Init returns the 2 that the failing stage gave as
// its result.
TEST_F(StageChainMessages, FailedSetupReleasesWhatWasMade) {
  Probes(3);
  probe_.fail_setup_at = 1;
  EXPECT_EQ(StageChainInit(chain_, settings_.get(), 8, 8), 2);
  const std::vector<std::string> want = {"0:1 result -1 none 8x8", "1:1 result -1 none 8x8", "0:2 own state"};
  EXPECT_EQ(probe_.log, want);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chain_->entries[i].state, nullptr);
}

TEST_F(StageChainMessages, MissingStagesAndBadRequestsFailWithoutCalls) {
  // No stage at all, and a last stage that asks for a next one.
  EXPECT_NE(Render(RENDER_CALLER), 0);
  Probes(2);
  ASSERT_EQ(StageChainInit(chain_, settings_.get(), 8, 8), 0);
  probe_.log.clear();
  // Entry 1 is the last stage but still asks for a successor. That failure has to travel back
  // through the results of entry 1 and entry 0 to the caller. The lambda logs nothing, so the one
  // line expected is that of entry 0.
  chain_->entries[1].handler = [](StageEntry* e, StageMessage* m) {
    if (m->code == STAGE_RENDER) m->result = static_cast<std::int16_t>(StageCallNext(e, m->request, 0));
    return 1;
  };
  EXPECT_NE(Render(RENDER_CALLER), 0);
  EXPECT_EQ(probe_.log.size(), 1u);
  // This entry lies behind the last stage and has no successor, so the call has to fail without
  // needing the null request.
  EXPECT_NE(StageCallNext(&chain_->entries[kStageCount], nullptr, 0), 0);

  // A request without output or settings, or settings whose head points elsewhere.
  probe_.log.clear();
  // The request starts with neither output nor settings, then gets an output, so that missing
  // settings are tested on their own. The literal 1 is RENDER_CALLER.
  RenderRequest r{};
  EXPECT_NE(StageChainRender(chain_, &r, 1), 0);
  Picture out{};
  r.output = &out;
  EXPECT_NE(StageChainRender(chain_, &r, 1), 0);
  auto bad = DefaultSettings();
  bad->overlay_offset = 0x7FFFFFF0u;
  r.settings = bad.get();
  EXPECT_NE(StageChainRender(chain_, &r, 1), 0);
  EXPECT_TRUE(probe_.log.empty());
  StageChainRelease(chain_);

  // Sizes outside what a picture can have.
  for (auto [w, h] : {std::pair{0u, 8u}, std::pair{8u, 0u}, std::pair{32768u, 8u}, std::pair{8u, 0xFFFFFFFFu}})
    EXPECT_NE(StageChainInit(chain_, settings_.get(), w, h), 0) << w << "x" << h;
}

TEST_F(StageChainMessages, EachRenderHasItsOwnGeneration) {
  // The first stage sees the chain's source id and a new generation per frame, and the
  // caller's request is left as it was.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  // A handler cannot capture, because it has to convert to a function pointer, hence the static
  // vector. It outlives the test, and a repeated run in the same process would otherwise start
  // with the old pairs.
  seen.clear();
  chain_->entries[0].handler = [](StageEntry*, StageMessage* m) {
    if (m->code == STAGE_RENDER) seen.emplace_back(m->request->source, m->request->generation);
    m->result = 0;
    return 1;
  };
  ASSERT_EQ(StageChainInit(chain_, settings_.get(), 8, 8), 0);
  Picture out{};
  RenderRequest r{};
  r.output = &out;
  r.settings = settings_.get();
  ASSERT_EQ(StageChainRender(chain_, &r, 1), 0);
  ASSERT_EQ(StageChainRender(chain_, &r, 1), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, chain_->source);
  EXPECT_EQ(seen[1].first, chain_->source);
  EXPECT_NE(seen[0].second, seen[1].second);
  EXPECT_EQ(r.source, 0u);
  EXPECT_EQ(r.generation, 0u);
}

// ---- Fast paths ----------------------------------------------------------------------------

void PlainWipe(FxSettings* s) {
  FxMixer* m = FxSettingsMixer(s);
  m->mode = MODE_PLAIN;
  m->alpha_msk.kind = LAYER_VIDEO_A;
}

TEST(FastPaths, WhichChainsReduceToOne) {
  struct Case {
    const char* what;
    void (*change)(FxSettings* s);
    std::uint32_t flags;
    FastPathKind kind;
  };
  // The cross-fade still reduces when the mixer stage is off, whereas the plain wipe needs that
  // stage for its mask. Both need the diffusor, and neither reduces in draft or with a layer that
  // moves.
  const Case cases[] = {
      {"the default effect", [](FxSettings*) {}, 0, FAST_PATH_CROSS_FADE},
      {"without the overlay and mixer stages",
       [](FxSettings* s) { FxSettingsOverlay(s)->flags = FxSettingsMixer(s)->flags = 0; }, 0, FAST_PATH_CROSS_FADE},
      {"draft", [](FxSettings*) {}, RENDER_DRAFT, FAST_PATH_NONE},
      {"B taken from A", [](FxSettings*) {}, RENDER_B_FROM_A, FAST_PATH_NONE},
      {"an overlay graphic", [](FxSettings* s) { FxSettingsOverlay(s)->overlay_gfx.kind = LAYER_VIDEO_A; }, 0,
       FAST_PATH_NONE},
      {"no diffusor", [](FxSettings* s) { FxSettingsDiffusor(s)->flags = 0; }, 0, FAST_PATH_NONE},
      {"the mixer's colour mode", [](FxSettings* s) { FxSettingsMixer(s)->mode = MODE_COLOR; }, 0, FAST_PATH_NONE},
      {"no cross-fade", [](FxSettings* s) { FxSettingsDiffusor(s)->fade_time = {65520, 65520, 0}; }, 0,
       FAST_PATH_NONE},
      {"a trail", [](FxSettings* s) { FxSettingsDiffusor(s)->soft = 0x1000; }, 0, FAST_PATH_NONE},
      {"a moving layer", [](FxSettings* s) { FxSettingsSources(s)->source_b.end.move_x = FX_ONE / 4; }, 0,
       FAST_PATH_NONE},
      {"an inverted layer", [](FxSettings* s) { FxSettingsSources(s)->source_a.extras = EXTRAS_INVERSE; }, 0,
       FAST_PATH_NONE},
      {"inputs swapped", [](FxSettings* s) { FxSettingsSources(s)->source_a.kind = LAYER_VIDEO_B; }, 0,
       FAST_PATH_NONE},
      {"the mixer's plain mode", PlainWipe, 0, FAST_PATH_MASK_WIPE},
      {"a plain wipe without the overlay stage",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsOverlay(s)->flags = 0;
       },
       0, FAST_PATH_MASK_WIPE},
      {"a plain wipe in draft", PlainWipe, RENDER_DRAFT, FAST_PATH_NONE},
      {"a plain wipe without the mixer stage",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsMixer(s)->flags = 0;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe without the diffusor",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsDiffusor(s)->flags = 0;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe with a shake",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsDiffusor(s)->random = 0x100;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe with a trail",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsDiffusor(s)->soft = 0x1000;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe that turns",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsDiffusor(s)->rotation = -3;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe that shrinks",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsDiffusor(s)->borbottom = 10;
       },
       0, FAST_PATH_NONE},
      {"a plain wipe over a moving layer",
       [](FxSettings* s) {
         PlainWipe(s);
         FxSettingsSources(s)->source_a.end.scale_x = FX_ONE / 2;
       },
       0, FAST_PATH_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = DefaultSettings();
    c.change(s.get());
    StageChain* chain = StageChainCreate();
    ASSERT_NE(chain, nullptr);
    StageChainSelect(chain, s.get());
    // The plan starts uninitialised, so its kind has to be written even when no fast path is
    // found.
    FastPathPlan plan;
    EXPECT_EQ(FastPathFind(chain, s.get(), 2500, 10000, 320, 240, RENDER_CALLER | c.flags, &plan), c.kind);
    EXPECT_EQ(plan.kind, c.kind);
    StageChainFree(chain);
  }
}

TEST(FastPaths, TheCrossFadePlanFollowsTheStages) {
  auto s = DefaultSettings();
  FxSettingsDiffusor(s.get())->fade_time = {0x4000, 0xC000, 0};
  FxSettingsSources(s.get())->l0_moreframes = 20;
  StageChain* chain = StageChainCreate();
  StageChainSelect(chain, s.get());
  FastPathPlan plan;
  // The stages after the sources count 10000 - 20 frames; the ramp runs across the window.
  ASSERT_EQ(FastPathFind(chain, s.get(), 4990, 10000, 320, 240, RENDER_CALLER, &plan), FAST_PATH_CROSS_FADE);
  // The 20 frames leave 9980, so frame 4990 is the exact middle: the progress is 32767 and the
  // ramp (32767 - 16384) * 65535 / 32768 = 32765. Counting against 10000 would give the progress
  // 32701 and the weight 32633.
  EXPECT_EQ(plan.weight, WindowRamp(&FxSettingsDiffusor(s.get())->fade_time, 4990, 9980));
  // Frame 1000 of 9980 has the progress 6566, which lies before the window's start at 0x4000 =
  // 16384, so the fade has not begun.
  EXPECT_EQ(FastPathFind(chain, s.get(), 1000, 10000, 320, 240, RENDER_CALLER, &plan), FAST_PATH_CROSS_FADE);
  EXPECT_EQ(plan.weight, 0);
  // Layers above 100 pixels both ways are edge-fixed by 3, then the output by the sources.
  const std::int32_t output[4] = {1, 1, 2, 2};
  EXPECT_EQ(plan.input_margin, 3);
  EXPECT_EQ(std::memcmp(plan.output_edge_fix, output, sizeof output), 0);
  // A height of exactly 100 does not count as above 100, so the input margin drops to 0, while the
  // output edges stay as they were.
  FastPathFind(chain, s.get(), 1000, 10000, 320, 100, RENDER_CALLER, &plan);
  EXPECT_EQ(plan.input_margin, 0);
  EXPECT_EQ(std::memcmp(plan.output_edge_fix, output, sizeof output), 0);
  StageChainFree(chain);
}

}  // namespace
