// orv-render as a host of the engine's effect store, as the demo drives it: the sample store
// named through a registry file of the tool's own, listed through the store exports, and its
// effects rendered by their paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orv_render_fixture.h"

namespace {

namespace fs = std::filesystem;

class OrvRenderStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  ScratchFolder dir_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The listing is the store's count and its effects' names, numbered from 0; names keep their
// blanks, parentheses and trailing blanks. The registry the tool names the store in is its own:
// the one the environment names is not touched.
TEST_F(OrvRenderStore, ListsTheStoreThroughItsExports) {
  const std::string users = dir_ / "users.reg";
  const ToolRun run =
      RunOrvRender({"--store", ORV_SAMPLE_STORE, "--list", "--out", dir_ / "out"}, {"ORV_REGISTRY=" + users});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_FALSE(lines.empty());
  int count = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d effects in the store", &count), 1) << lines[0];
  EXPECT_GE(count, 30);
  EXPECT_LE(count, 256);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 1) << run.output;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d  ", i);
    const std::string& line = lines[static_cast<std::size_t>(i) + 1];
    ASSERT_EQ(line.rfind(number, 0), 0u) << line;
    names.push_back(line.substr(std::string(number).size()));
  }
  for (const char* name : {"left to right", "drop ", "veil (rings)", "twice (fast)"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << '"' << name << '"';

  EXPECT_FALSE(fs::exists(users));
  const std::string registry = ReadFileBytes(dir_ / "out/orv-render.reg");
  for (const char* value : {"\"store\"=", "\"namestore\"=", "\"SearchPath\"="})
    EXPECT_NE(registry.find(value), std::string::npos) << value << " in\n" << registry;
}

// Effects found by their paths render as themselves; a path that finds nothing renders the
// default effect, as it does for every host, and the tool says so. Frames go into folders
// named by the paths, never outside the output folder.
TEST_F(OrvRenderStore, RendersEffectsByTheirPaths) {
  struct Case {
    const char* path;
    const char* folder;  // below the output folder
    bool found;
  };
  const Case cases[] = {
      {"classic/wipes/linear/left to right", "classic/wipes/linear/left to right", true},
      {"motion/zoom/centre/bounce/drop ", "motion/zoom/centre/bounce/drop ", true},
      {"textures/paper/(old) parchment/veil (rings)", "textures/paper/(old) parchment/veil (rings)", true},
      {"overlays\\stars\\large\\twinkle\\sparkle", "overlays/stars/large/twinkle/sparkle", true},
      {"../no such/effect", "no such/effect", false},
  };
  const std::string out = dir_ / "store";
  std::vector<std::string> args = {"--store", ORV_SAMPLE_STORE, "--size", "64x48", "--steps", "3", "--out", out};
  for (const Case& c : cases) args.insert(args.end(), {"--effect", c.path});
  const ToolRun run = RunOrvRender(args);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("frames per second"), std::string::npos) << run.output;

  // The default effect between the same inputs.
  const ToolRun fade =
      RunOrvRender({"--effect", "cross-fade", "--size", "64x48", "--steps", "3", "--out", dir_ / "fade"});
  ASSERT_EQ(fade.status, 0) << fade.output;
  const auto fade_frames = StepFrames(dir_ / "fade/cross-fade", 64, 48);
  ASSERT_EQ(fade_frames.size(), 3u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto frames = StepFrames(out + "/" + c.folder, 64, 48);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames == fade_frames, !c.found);
    const std::string note =
        std::string("orv-render: no effect \"") + c.path + "\" in the store " + ORV_SAMPLE_STORE +
        "; the default effect is rendered\n";
    EXPECT_EQ(run.output.find(note) != std::string::npos, !c.found) << run.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "no such"));
}

// A store's labels are in its own code page, the user's words in UTF-8: a label with a letter
// beyond ASCII is listed as the user reads it and found by the words the user types.
TEST_F(OrvRenderStore, LabelsBeyondAsciiAreListedAndFoundAsTyped) {
  const std::string store = dir_ / "latin";
  fs::create_directories(store);
  std::ofstream(store + "/fx.dat", std::ios::binary)
      << "VERSION = 2\nORV_SETTINGS\nDIR { ENG_LABEL=\"Blenden\"\n"
         "  ITEM { ENG_LABEL=\"\xDC" "berblendung\" FXSETTINGS { MODE_COLOR COLOR { 255, 0, 0 } } } }\n";
  const ToolRun list = RunOrvRender({"--store", store, "--list", "--out", dir_ / "out"});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("   0  \u00DCberblendung\n"), std::string::npos) << list.output;

  const ToolRun run = RunOrvRender({"--store", store, "--effect", "Blenden/\u00DCberblendung", "--size", "64x48",
                                    "--steps", "3", "--out", dir_ / "out"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("no effect"), std::string::npos) << run.output;
  const ToolRun fade =
      RunOrvRender({"--effect", "cross-fade", "--size", "64x48", "--steps", "3", "--out", dir_ / "fade"});
  ASSERT_EQ(fade.status, 0) << fade.output;
  const auto frames = StepFrames(dir_ / "out/Blenden/\u00DCberblendung", 64, 48);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FALSE(frames == StepFrames(dir_ / "fade/cross-fade", 64, 48)) << "the effect, not the default one";
}

}  // namespace
