// orv-style with a title and credits: the style's own text class renders them in its look and
// the tool lays the title before the production and the credits after it. The timeline of
// each style is pinned by a baseline that orv-xtl-check accepts; the modules stand in drive
// S:, beside their style folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "baseline.h"
#include "tool_run.h"

namespace {

std::string Source() {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  return source ? source : "";
}

// orv-style on the short production with the arguments added; the timeline's text in *xtl.
ToolRun Style(const ScratchFolder& folder, const char* style, const std::vector<std::string>& more,
              std::string* xtl) {
  std::vector<std::string> args = {"--style", style, "--fixture", Source() + "/tests/tools/orv-style/short_production.txt",
                                   "--out", folder / "style.xtl"};
  args.insert(args.end(), more.begin(), more.end());
  const ToolRun run = RunTool(ORV_STYLE_TOOL, args, {std::string("ORV_DRIVES=C=/;S=") + ORV_STYLE_MODULE_DIR});
  std::ifstream in(folder / "style.xtl", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  *xtl = text.str();
  return run;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(OrvStyleTitles, TitleAndCreditsAroundTheProductionOfEachStyle) {
  for (const char* style : {"A", "B"}) {
    SCOPED_TRACE(style);
    ScratchFolder folder;
    std::string xtl;
    const ToolRun run = Style(folder, style, {"--title", "Summer at the quay", "--credits", "Filmed by Ada & Tom"}, &xtl);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("length with title and credits: "), std::string::npos) << run.output;
    EXPECT_NE(xtl.find("value=\"{Summer at the quay}\""), std::string::npos);
    // The text effect's own escape of "&", written as XML.
    EXPECT_NE(xtl.find("value=\"{Filmed by Ada &amp;amp; Tom}\""), std::string::npos);
    ExpectBaselineIn("tests/tools/orv-style/baselines", std::string("style_") + style + "_title_credits.xtl", xtl);
    const ToolRun check = RunTool(ORV_XTL_CHECK, {folder / "style.xtl"});
    EXPECT_EQ(check.status, 0) << check.output;
  }
}

// Each part is one composition of every group it has; an empty credits text renders nothing
// and adds nothing; without either the production stands alone.
TEST(OrvStyleTitles, OnlyThePartsAskedForAndShown) {
  ScratchFolder folder;
  std::string alone, title_only;
  ASSERT_EQ(Style(folder, "B", {}, &alone).status, 0);
  const ToolRun run = Style(folder, "B", {"--title", "Harbour days", "--credits", ""}, &title_only);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("credits: the text is empty, none added"), std::string::npos) << run.output;
  EXPECT_EQ(Count(title_only, "\n    <composition priority=\"1\">"), 2)
      << "the title and then the production, in the video and in the audio group";
  EXPECT_EQ(Count(title_only, "\n    <composition priority=\"2\">"), 0) << "no credits";
  EXPECT_EQ(Count(alone, "{Harbour days}"), 0);
  EXPECT_EQ(Count(title_only, "{Harbour days}"), 1);
  const ToolRun check = RunTool(ORV_XTL_CHECK, {folder / "style.xtl"});
  EXPECT_EQ(check.status, 0) << check.output;
}

// A production that ends on a video with its own sound, whose sound runs on a moment past the
// last picture: the credits follow the pictures, and orv-style, which checks what it wrote,
// finds no moment without pictures.
TEST(OrvStyleTitles, CreditsFollowThePicturesOfTheProduction) {
  ScratchFolder folder;
  std::ofstream(folder / "sync.txt") << "song theme.wav 20 120\nvideo quay.avi 30 3 sync\n";
  const ToolRun run = RunTool(ORV_STYLE_TOOL,
                              {"--style", "A", "--fixture", folder / "sync.txt", "--out", folder / "style.xtl", "--title",
                               "Quay", "--credits", "Ada"},
                              {std::string("ORV_DRIVES=C=/;S=") + ORV_STYLE_MODULE_DIR});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("shows nothing"), std::string::npos) << run.output;
  const ToolRun check = RunTool(ORV_XTL_CHECK, {folder / "style.xtl"});
  EXPECT_EQ(check.status, 0) << check.output;
}

// The sample looks of data/styles as the title and the credits of each style, each way round:
// the module stands in a scratch folder whose style folder holds them in place of the style's
// own, and the whole timeline, which orv-style checks with the validator, is written.
TEST(OrvStyleTitles, SampleLooksAsTitleAndCreditsOfEachStyle) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(Source()) / "data/styles";
  for (const std::string style : {"S40713_Kelvane_A", "S40714_Kelvane_B"}) {
    ScratchFolder folder;
    const fs::path styles = fs::path(folder.path()) / style;
    fs::create_directory(styles);
    fs::copy_file(fs::path(ORV_STYLE_MODULE_DIR) / (style + ".so"), folder / (style + ".so"));
    for (const fs::path& from : {data / style, data})
      for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
          fs::copy_file(entry.path(), styles / entry.path().filename(), fs::copy_options::skip_existing);
    for (const auto& [title, credits] : {std::pair{"Aurora_Title.xml", "Harbour_Credits.xml"},
                                         std::pair{"Harbour_Credits.xml", "Aurora_Title.xml"}}) {
      SCOPED_TRACE(style + ": " + title + " and " + credits);
      fs::copy_file(data / title, styles / (style + "_Title.xml"), fs::copy_options::overwrite_existing);
      fs::copy_file(data / credits, styles / (style + "_Credits.xml"), fs::copy_options::overwrite_existing);
      const ToolRun run = RunTool(ORV_STYLE_TOOL,
                                  {"--style", style.substr(style.size() - 1), "--module", folder / (style + ".so"),
                                   "--fixture", Source() + "/tests/tools/orv-style/short_production.txt", "--out",
                                   folder / "style.xtl", "--title", "Quay", "--credits", "Ada"},
                                  {"ORV_DRIVES=C=/"});
      EXPECT_EQ(run.status, 0) << run.output;
      const ToolRun check = RunTool(ORV_XTL_CHECK, {folder / "style.xtl"});
      EXPECT_EQ(check.status, 0) << check.output;
    }
  }
}

}  // namespace
