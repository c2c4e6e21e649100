// orv-render as a host of the engine's effect store, as the demo drives it: the sample store
// named through a registry file of the tool's own, listed through the store exports, and its
// effects rendered by their paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
// default effect, as it does for every host. Frames go into folders named by the paths,
// never outside the output folder.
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
  }
  EXPECT_FALSE(fs::exists(dir_ / "no such"));
}

}  // namespace
