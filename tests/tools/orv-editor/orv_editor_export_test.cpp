// orv-editor --export as a script runs it: a store effect exported headless through the
// editor's export as numbered pictures and as an AVI file, read back by FFmpeg's tools, and
// the requests it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/imageio/image_tool_fixture.h"
#include "platform/win/scratch_dir.h"

namespace {

// The scale of source B starts at 0 in both directions, so the picture must change over the
// effect. The folder label and the item label together form the name motion/grow.
constexpr const char* kStore =
    "VERSION = 2\nORV_SETTINGS\n"
    "DIR { ENG_LABEL=\"motion\"\n"
    "  ITEM { ENG_LABEL=\"grow\" FXSETTINGS { SOURCE_B { GEOMETRY { START { SCALE_X=0 SCALE_Y=0 } } } } } }\n";

// A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class OrvEditorExport : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.MakeDir("store");
    // The folder has to exist beforehand, since the export refuses a missing one.
    scratch_.MakeDir("out");
    scratch_.Write("store/settings.dat", kStore);
  }
  // Runs the tool on the scratch store, headless, with what it printed in *output: its status.
  int Run(const std::vector<std::string>& args, std::string* output) {
    // DISPLAY is removed so that the run cannot depend on a screen, and the registry file lies in
    // the scratch folder, which keeps settings separate from those of the user.
    std::string command = "env -u DISPLAY ORV_REGISTRY=" + Quoted(scratch_.Fs("registry.reg")) + " " +
                          Quoted(ORV_EDITOR_TOOL) + " --store " + Quoted(scratch_.Fs("store"));
    for (const std::string& a : args) command += " " + Quoted(a);
    // The parentheses make the redirection cover the whole command, so error messages and usage
    // texts also reach output.
    return RunTool("(" + command + " 2>&1)", output);
  }
  ScratchDir scratch_;
};

TEST_F(OrvEditorExport, PicturesAreNumberedFramesOfTheEffect) {
  std::string output;
  ASSERT_EQ(Run({"--export", scratch_.Fs("out/take.ppm"), "--effect", "motion/grow", "--size", "64x48", "--frames", "3"},
                &output),
            0)
      << output;
  EXPECT_NE(output.find("3 frames of \"motion/grow\" written to " + scratch_.Fs("out/take_000.ppm") + " ... take_002.ppm"),
            std::string::npos)
      << output;
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    // The frame number, three digits from 000, goes between the name and its extension.
    const std::string path = scratch_.Fs("out/take_00" + std::to_string(i) + ".ppm");
    frames.push_back(ReadFileBytes(path));
    // Searching backwards from position 0 tests for a prefix: the header of a binary PPM with 64 x
    // 48 pixels and 255 as the largest value.
    EXPECT_EQ(frames.back().rfind("P6\n64 48\n255\n", 0), 0u) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.Fs("out/take_003.ppm")));
  // Source B grows from nothing: the first and the last frame differ.
  EXPECT_NE(frames.front(), frames.back());
}

TEST_F(OrvEditorExport, VideoIsOneFileThroughTheCompressor) {
  std::string output;
  ASSERT_EQ(Run({"--export", scratch_.Fs("out/take.avi"), "--effect", "motion/grow", "--size", "96x64", "--frames",
                 "5", "--rate", "10", "--codec", "MJPG"},
                &output),
            0)
      << output;
  std::string probe;
  // With -count_frames the frames are decoded and counted, so the 5 does not rest on what the file
  // header claims.
  ASSERT_EQ(RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of compact=p=0 " +
                        Quoted(scratch_.Fs("out/take.avi")),
                    &probe),
            0);
  EXPECT_EQ(probe, "codec_name=mjpeg|width=96|height=64|r_frame_rate=10/1|nb_read_frames=5\n");
}

TEST_F(OrvEditorExport, RefusedRequests) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::string target = scratch_.Fs("out/take.ppm");
  // A folder in the place of the first frame stops the export there.
  std::filesystem::create_directories(scratch_.Fs("blocked/take_000.ppm"));
  // Status 2 answers a command line that is incomplete or out of range, status 1 a well-formed
  // request that cannot be carried out. A folder of the store such as "motion" is not an effect.
  const Case cases[] = {
      {{"--export", target, "--effect", "motion/shrink"}, 1, "no effect motion/shrink"},
      {{"--export", target, "--effect", "motion"}, 1, "no effect motion"},
      {{"--export", scratch_.Fs("out/take.png"), "--effect", "motion/grow"}, 1, "no export format"},
      {{"--export", target}, 2, "usage"},
      {{"--export", target, "--effect", "motion/grow", "--quality", "0"}, 2, "usage"},
      {{"--export", scratch_.Fs("missing/take.ppm"), "--effect", "motion/grow"}, 1,
       "no folder " + scratch_.Fs("missing")},
      {{"--export", scratch_.Fs("blocked/take.ppm"), "--effect", "motion/grow"}, 1,
       "stopped at " + scratch_.Fs("blocked/take_000.ppm")},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(Run(c.args, &output), c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
  // None of the refused requests may leave a file behind, not even a partly written one.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.Fs("out")));
}

}  // namespace
