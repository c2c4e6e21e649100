// The text-style files both styles ship in data/styles: the title and the credits of each
// rendered for a final 25 frames-per-second production, pinned by baselines that the
// validator and orv-xtl-check accept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/des/timeline_validate.h"
#include "style/construction/text_fixture.h"
#include "style/timeline/guid_constants.h"
#include "tool_run.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

class ShippedTextStyles : public DesTest {
 protected:
  void SetUp() override {
    DesTest::SetUp();
    ASSERT_EQ(des::UpdateClassRegistry(CLSID_TextEffect, TRUE), S_OK);
    const char* source = std::getenv("ORV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    source_ = source;
    // The modules stand in drive S:, beside their style folders.
    setenv("ORV_DRIVES", ("C=/;S=" + source_ + "/data/styles").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORV_DRIVES");
    DesTest::TearDown();
  }

  std::string source_;
};

TEST_F(ShippedTextStyles, TitlesAndCreditsOfBothStyles) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is needed (scripts/install-deps)";
  for (const char* style : {"S40713_Kelvane_A", "S40714_Kelvane_B"}) {
    for (const bool title : {true, false}) {
      const std::string name = std::string("text_") + style + (title ? "_title.xtl" : "_credits.xtl");
      SCOPED_TRACE(name);
      ComPtr<IPLText2> object = MakeTextObject(std::string("S:\\") + style + ".so");
      ASSERT_TRUE(object);
      // Kept for the frame-rate variants even before the first render.
      EXPECT_EQ(object->SetTimelineFormat(PL_VIDEO_FORMAT{0, 25.0f, 24, 720, 576, 0, 1.0f, 0, 0},
                                          PL_AUDIO_FORMAT{44100, 2, 16}),
                E_POINTER);
      ASSERT_EQ(object->SetParamType(title ? ULONG{kTextParamTitle} : ULONG{0}), S_OK);
      ComPtr<IAMTimeline> timeline;
      ASSERT_EQ(object->RenderText(timeline.Put(), 0), S_OK);
      ASSERT_TRUE(timeline);
      for (const des::Problem& p : des::ValidateTimeline(timeline.Get())) ADD_FAILURE() << p.where << ": " << p.what;
      std::string text, problem;
      ASSERT_TRUE(des::WriteXtl(timeline.Get(), &text, &problem)) << problem;
      ExpectBaselineIn("tests/style/construction/baselines", name, text);
      const ToolRun check = RunTool(ORV_XTL_CHECK, {source_ + "/tests/style/construction/baselines/" + name});
      EXPECT_EQ(check.status, 0) << check.output;
    }
  }
}

}  // namespace
