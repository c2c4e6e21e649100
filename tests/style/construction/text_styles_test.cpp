// The text-style files both styles ship in data/styles: the title and the credits of each
// rendered for a final 25 frames-per-second production, pinned by baselines that the
// validator and orv-xtl-check accept; and the sample looks of data/styles as a style's title
// and credits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The sample looks (a title and credits of our own, their backgrounds and fronts effect
// stacks, each front led by a transition), and a look whose background stack is led by one,
// as the title and as the credits of each style. Everything lies on the one video track: the
// colour clip from 0 to the look's length, and on it the background, the text and the front,
// a transition among them fading the track in from nothing (it starts where the clip does,
// so it keeps its inputs). The validator accepts each timeline, which shows pictures
// throughout.
using SampleLooks = TextObjectTest;

TEST_F(SampleLooks, AsTitleAndAsCreditsOfEachStyle) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(std::getenv("ORV_SOURCE_DIR")) / "data/styles";
  for (const std::string style : {"S40713_Kelvane_A", "S40714_Kelvane_B"}) {
    style_dir_ = registry_.dir() + "/" + style;
    fs::create_directories(style_dir_);
    // The files the looks name lie beside them.
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), style_dir_ + "/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    // And a look whose background is a stack led by a transition.
    WriteStyle("Fade_In.xml",
               "<background type='fx'><transition clsid='{16B280C5-EE70-11D1-9066-00C04FD9189D}' start='0' "
               "stop='0.5'/></background>");
    for (const char* look : {"Aurora_Title.xml", "Harbour_Credits.xml", "Fade_In.xml"}) {
      for (const bool title : {true, false}) {
        SCOPED_TRACE(style + ": " + look + (title ? " as the title" : " as the credits"));
        fs::copy_file(style_dir_ + "/" + look, style_dir_ + "/" + style + (title ? "_Title.xml" : "_Credits.xml"),
                      fs::copy_options::overwrite_existing);
        object_ = MakeTextObject("C:" + registry_.dir() + "/" + style + ".so");
        ASSERT_TRUE(object_);
        ASSERT_EQ(object_->SetParamType(title ? ULONG{kTextParamTitle} : ULONG{0}), S_OK);
        ComPtr<IAMTimeline> timeline;
        ASSERT_EQ(object_->RenderText(timeline.Put(), 0), S_OK);
        ASSERT_TRUE(timeline);

        const destl::TimeLine& model = *Text().GetTimeline();
        ASSERT_EQ(model.videoCompositions.size(), 1u);
        const destl::Composition& composition = model.videoCompositions.front();
        ASSERT_EQ(composition.tracks.size(), 1u) << "one video track";
        const destl::Track& track = composition.tracks.front();
        ASSERT_EQ(track.clips.size(), 1u);
        const float total = track.clips.front().timelineStop;
        EXPECT_EQ(track.clips.front().timelineStart, 0.0f);
        int transitions = 0;
        for (const destl::VideoEffect& effect : track.effects) {
          EXPECT_EQ(effect.start, 0.0f);
          EXPECT_EQ(effect.end, total);
          if (effect.GetParam()->IsTransition()) {
            ++transitions;
            EXPECT_FALSE(effect.swapInputs) << "it fades the track in from nothing";
          }
        }
        EXPECT_EQ(transitions, 1) << "the stack led by a transition";

        for (const des::Problem& p : des::ValidateTimeline(timeline.Get())) ADD_FAILURE() << p.where << ": " << p.what;
        for (const des::Problem& p : des::CoverageProblems(timeline.Get())) ADD_FAILURE() << p.where << ": " << p.what;
        std::string text, problem;
        ASSERT_TRUE(des::WriteXtl(timeline.Get(), &text, &problem)) << problem;
        EXPECT_NE(text.find("<transition"), std::string::npos) << "the transition is laid";
      }
    }
  }
}

}  // namespace
