// An editor handle's preview source: the host's frames in strips through a fake host callback,
// the preview frame count from the preview length, and blank sources without pictures.
#include "engine/interface/gui_preview_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/foundation/pool.h"
#include "engine/core/kernels/picture.h"
#include "engine/interface/gui_exports.h"

namespace {

// A host whose frames are 320 x 250, each row of one grey level (row number within 0..249).
struct FakeHost {
  // The state is static because the callback is a plain function and the fixture has no object to
  // pass it. It outlives a test, so SetUp resets it.
  static inline int probes = 0;
  static inline bool supplies = true;
  static inline std::vector<std::uint32_t> strips;
  static inline std::vector<std::uint32_t> masks;

  // Code 3 with an empty mask is the probe, answered by whether this host supplies frames; with a
  // mask it asks for the frame size. Code 4 asks for one strip of pixels. The probe has to be
  // tested first, as both share code 3.
  static std::int32_t Callback(GuiHandle, std::int32_t code, void* argument) {
    auto* r = static_cast<PreviewSourceRequest*>(argument);
    if (code == 3 && r->mask == 0) {
      ++probes;
      return supplies;
    }
    if (code == 3) {
      r->width = 320;
      r->height = 250;
      return 1;
    }
    if (code != 4) return 0;
    strips.push_back(r->height);
    masks.push_back(r->mask);
    for (std::uint32_t y = 0; y < r->height; ++y)
      for (std::uint32_t x = 0; x < r->width; ++x) {
        std::uint8_t* p = r->pixels + y * static_cast<std::uint32_t>(r->pitch) + x * 4;
        // The row is counted from the top of the frame and not of the strip, so a strip put in the
        // wrong place shows as a wrong grey level.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(r->first_row + y);
        p[3] = 255;
      }
    r->format = RENDER_FORMAT_BGRA;
    return 1;
  }
};

class GuiPreviewSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no registry file to read, no sample pictures can be found on the machine that runs the
    // test.
    setenv("ORV_REGISTRY", "/nonexistent/registry.reg", 1);
    pool_ = PoolCreate(nullptr, 1024, 0);
    FakeHost::probes = 0;
    FakeHost::supplies = true;
    FakeHost::strips.clear();
    FakeHost::masks.clear();
  }
  void TearDown() override {
    PoolDelete(pool_);
    unsetenv("ORV_REGISTRY");
  }
  Pool* pool_ = nullptr;
  GuiHandleState handle_{};
};

TEST_F(GuiPreviewSource, HostFramesArriveInStripsOf96Rows) {
  handle_.callback = FakeHost::Callback;
  handle_.preview.length = 2.0;
  // A length of 2.0 gives 50 frames, 25 for each unit. The call returns the count and the caller
  // stores it in the handle, before the first pull.
  handle_.preview_frames = GuiPreviewSourcesPrepare(&handle_);
  EXPECT_EQ(FakeHost::probes, 1);
  EXPECT_EQ(handle_.preview_frames, 50u);
  EXPECT_EQ(handle_.sample_a, nullptr);

  Picture* picture = PictureNew(pool_, 400, 300, PLANES_COLOUR);
  std::uint32_t frames = 0;
  InputSize size{};
  // The last three fields say what is wanted: the frame count, the size or the picture. A null one
  // is not asked for.
  InputQuery q{&handle_, 0x8000, INPUT_A, &frames, nullptr, nullptr};
  EXPECT_EQ(PreviewSourcePull(&q), 1);
  EXPECT_EQ(frames, 50u);
  q = {&handle_, 0x8000, INPUT_A, nullptr, &size, nullptr};
  EXPECT_EQ(PreviewSourcePull(&q), 1);
  EXPECT_EQ(size.width, 320u);
  EXPECT_EQ(size.height, 250u);
  q = {&handle_, 0x8000, INPUT_B, nullptr, nullptr, picture};
  EXPECT_EQ(PreviewSourcePull(&q), 1);
  // 96 + 96 + 58 = 250 rows, so the last strip is only as high as what remains. The first strip's
  // mask has the bit 8 on top of the 19 that the others carry.
  EXPECT_EQ(FakeHost::strips, (std::vector<std::uint32_t>{96, 96, 58}));
  EXPECT_EQ(FakeHost::masks, (std::vector<std::uint32_t>{27, 19, 19}));
  // Rows 95 and 96 lie on either side of the first seam between strips, and 249 is the last row.
  for (int y : {0, 95, 96, 200, 249}) EXPECT_EQ(*PictureAt(picture, 1, 10, y), y) << y;
}

TEST_F(GuiPreviewSource, PreviewLengthAndSampleFallback) {
  handle_.callback = FakeHost::Callback;
  handle_.preview.length = 0.05;
  // At 25 frames for each unit, 0.05 would make a single frame; the count is 100 instead, the same
  // as without host frames.
  EXPECT_EQ(GuiPreviewSourcesPrepare(&handle_), 100u);

  // A host that answers the probe with 0: the sample pictures (none here) stand in, blank.
  FakeHost::supplies = false;
  handle_.preview.length = 2.0;
  handle_.preview_frames = GuiPreviewSourcesPrepare(&handle_);
  EXPECT_EQ(handle_.preview_frames, 100u);
  handle_.callback = nullptr;
  Picture* picture = PictureNew(pool_, 32, 32, PLANES_COLOUR);
  *PictureAt(picture, 2, 5, 5) = 77;
  InputSize size{};
  // Size and picture are asked for in one pull. The size is 320 x 200 although the picture is 32 x
  // 32, and the 77 planted above must be gone, which shows that the picture was really blanked.
  InputQuery q{&handle_, 0, INPUT_A, nullptr, &size, picture};
  EXPECT_EQ(PreviewSourcePull(&q), 1);
  EXPECT_EQ(size.width, 320u);
  EXPECT_EQ(size.height, 200u);
  EXPECT_EQ(*PictureAt(picture, 2, 5, 5), 0);
}

}  // namespace
