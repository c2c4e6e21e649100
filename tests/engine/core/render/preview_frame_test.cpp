// Preview frames: one cached op per frame whose key is the frame index, the render flags,
// the size and the settings' values.
#include "engine/core/render/preview_frame.h"

#include <gtest/gtest.h>

#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/render_cache.h"
#include "engine/core/render/render_fixture.h"

namespace {

class PreviewFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PreviewCacheCreate(), 0);
    inputs_.a = Pattern(40, 30, 1);
    inputs_.b = Pattern(40, 30, 2);
    settings_ = DefaultSettings();
    runner_ = std::make_unique<ChainRunner>(settings_.get(), 40, 30);
    ASSERT_EQ(runner_->init(), 0);
  }
  void TearDown() override {
    runner_.reset();
    PreviewCacheDestroy();
  }
  RenderRequest Request(std::uint32_t index, const FxSettings* settings) {
    RenderRequest r{};
    r.context = &inputs_;
    r.input = HostInputs::Pull;
    r.settings = settings;
    r.frame_index = index;
    r.frame_count = 100;
    r.axis_factor = 1.0f;
    return r;
  }
  Picture* Frame_(const RenderRequest& r, std::uint32_t flags = RENDER_CALLER, std::int32_t w = 40,
                  std::int32_t h = 30) {
    return PreviewRenderFrame(runner_->chain(), &r, w, h, flags);
  }

  HostInputs inputs_;
  std::unique_ptr<FxSettings> settings_;
  std::unique_ptr<ChainRunner> runner_;
};

TEST_F(PreviewFrames, TheSameFrameRendersOnce) {
  RenderRequest r = Request(30, settings_.get());
  Picture* first = Frame_(r);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 40);
  EXPECT_EQ(first->height, 30);
  const Frame drawn = Frame::Of(first);
  PreviewReleaseFrame(first);
  const int fetched = inputs_.picture_queries;
  EXPECT_EQ(fetched, 2);

  // Outside the key: frame count, axis factor, callbacks; flags with or without bit 0. A copy
  // of the settings elsewhere in memory is the same key.
  auto copy = DefaultSettings();
  FxSettingsCopy(copy.get(), settings_.get());
  RenderRequest other = Request(30, copy.get());
  other.frame_count = 7;
  other.axis_factor = 3.0f;
  other.context = nullptr;
  other.input = nullptr;
  Picture* again = Frame_(other, 0);
  ASSERT_EQ(again, first);
  EXPECT_EQ(Frame::Of(again), drawn);
  PreviewReleaseFrame(again);
  EXPECT_EQ(inputs_.picture_queries, fetched);

  // In the key: the frame index, the flags, the size and every settings byte.
  ChainRunner narrow(settings_.get(), 39, 30);
  ASSERT_EQ(narrow.init(), 0);
  struct Case {
    const char* what;
    std::uint32_t index, flags;
    std::int32_t w;
    bool change_settings;
  };
  for (const Case& c : {Case{"index", 31, RENDER_CALLER, 40, false}, Case{"flags", 30, RENDER_DRAFT, 40, false},
                        Case{"size", 30, RENDER_CALLER, 39, false}, Case{"settings", 30, RENDER_CALLER, 40, true}}) {
    SCOPED_TRACE(c.what);
    auto s = DefaultSettings();
    FxSettingsCopy(s.get(), settings_.get());
    if (c.change_settings) FxSettingsDiffusor(s.get())->fade_time.end_time = 60000;
    const int before = inputs_.picture_queries;
    const RenderRequest rq = Request(c.index, s.get());
    Picture* p = PreviewRenderFrame(c.w == 40 ? runner_->chain() : narrow.chain(), &rq, c.w, 30, c.flags);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, first);
    EXPECT_EQ(inputs_.picture_queries, before + 2);
    PreviewReleaseFrame(p);
  }

  // A flush drops the frames nobody holds: the first frame renders again.
  PreviewCacheFlush();
  Picture* redrawn = Frame_(r);
  ASSERT_NE(redrawn, nullptr);
  EXPECT_EQ(inputs_.picture_queries, fetched + 8 + 2);
  PreviewReleaseFrame(redrawn);
}

TEST_F(PreviewFrames, FailuresAreNotCached) {
  inputs_.fail_pictures = 1;
  RenderRequest r = Request(10, settings_.get());
  EXPECT_EQ(Frame_(r), nullptr);
  inputs_.fail_pictures = 0;
  Picture* p = Frame_(r);
  ASSERT_NE(p, nullptr);
  PreviewReleaseFrame(p);

  EXPECT_EQ(Frame_(r, RENDER_CALLER, 0, 30), nullptr);
  EXPECT_EQ(Frame_(r, RENDER_CALLER, 40, 40000), nullptr);
  EXPECT_EQ(PreviewRenderFrame(nullptr, &r, 40, 30, 1), nullptr);
  PreviewCacheDestroy();
  EXPECT_EQ(Frame_(r), nullptr);
  // Created again for the fixture's tear-down.
  ASSERT_NE(PreviewCacheCreate(), 0);
}

TEST(PreviewCache, IsSizedByTheStoredPreviewBudget) {
  constexpr std::uint32_t kMegabyte = 1048576;
  EngineBudgetsStore(20 * kMegabyte, 17 * kMegabyte);
  ASSERT_NE(PreviewCacheCreate(), 0);
  EXPECT_EQ(PreviewCache()->capacity, 17 * kMegabyte);
  PreviewCacheDestroy();
  EngineBudgetsStore(0, 0);
}

}  // namespace
