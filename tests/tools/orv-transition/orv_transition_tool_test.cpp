// orv-transition run as a user runs it, with odd record files, a path the store lacks, and the
// property page on a store folder of its own, headless.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/ui_test_support.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// The tool in a folder of the test's, with the tree's engine and module, stopped after a
// minute should it wait for ever.
ToolRun RunTransition(const ScratchFolder& folder, std::vector<std::string> args) {
  std::vector<std::string> all = {"-u",         "DISPLAY",           "sh",       "-c",
                                  "cd \"$1\" && shift && exec timeout 60 \"$@\"",
                                  "sh",         folder.path(),       ORV_TRANSITION_TOOL, "--engine",
                                  ORV_ENGINE_LIBRARY, "--module", ORV_TRANSITION_MODULE, "--out",
                                  folder / "out"};
  all.insert(all.end(), args.begin(), args.end());
  return RunTool("env", all);
}

std::string SourceDir() {
  const char* dir = std::getenv("ORV_SOURCE_DIR");
  return dir ? dir : ".";
}

// A store folder "store" in the folder whose settings.dat is a sample package file, with the
// sample graphics beside it.
void MakeStore(const ScratchFolder& folder, const char* package) {
  const std::string samples = SourceDir() + "/data/store";
  fs::create_directories(folder / "store");
  fs::copy_file(samples + "/" + package, folder / "store/settings.dat");
  fs::copy(samples + "/graphics", folder / "store/graphics", fs::copy_options::recursive);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only a regular file of at most one record is read: anything else is refused at once with a
// message, before the tool waits on it or reads it whole.
TEST(OrvTransitionTool, RecordFilesThatAreNone) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.rec").c_str(), 0600), 0);
  fs::create_directories(folder / "folder.rec");
  std::ofstream(folder / "long.rec", std::ios::binary) << std::string(4097, '\0');
  struct Case {
    std::string record;
    const char* says;
  };
  const Case cases[] = {
      {folder / "pipe.rec", "not a record file"},
      {folder / "folder.rec", "not a record file"},
      {"/dev/null", "not a record file"},
      {folder / "long.rec", "more than 4096 bytes"},
      {folder / "missing.rec", "cannot be read"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"--frames", "--edit"}) {
      SCOPED_TRACE(c.record + " " + mode);
      const std::string value = std::string(mode) == "--edit" ? folder / "edited.rec" : "1";
      const ToolRun run = RunTransition(folder, {"--record", c.record, mode, value, "--size", "32x24"});
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(c.record + ": " + c.says), std::string::npos) << run.output;
    }
  }
  EXPECT_FALSE(fs::exists(folder / "edited.rec"));
}

// A path the store lacks renders the default effect, as the transition does, and the tool says
// so; a path the store has renders without a word.
TEST(OrvTransitionTool, APathTheStoreLacksIsNamed) {
  ScratchFolder folder;
  const std::string store = SourceDir() + "/data/store";
  for (bool direct : {false, true}) {
    for (const char* path : {"no/such/effect", "classic/wipes/linear/left to right"}) {
      SCOPED_TRACE(std::string(path) + (direct ? " through the exports" : " through the transition"));
      std::vector<std::string> args = {"--fx-name", path, "--store", store, "--frames", "2", "--size", "32x24"};
      if (direct) args.push_back("--direct");
      const ToolRun run = RunTransition(folder, args);
      EXPECT_EQ(run.status, 0) << run.output;
      const bool said = run.output.find(std::string("no effect \"") + path + "\" in the store " + store) !=
                        std::string::npos;
      EXPECT_EQ(said, std::string(path) == "no/such/effect") << run.output;
      EXPECT_TRUE(fs::exists(folder / "out/frame_0001.png"));
    }
  }
}

// A record names its pictures as the store's effects do, relative to the store folder. Without
// --store the tool cannot find them, and says which picture is missing and that --store finds
// it, rendering nothing (the engine would render plain frames without a word); with --store
// the same record renders. The record is the first effect of a store saved through the page.
TEST(OrvTransitionTool, ARecordsPicturesAreFoundThroughTheStore) {
  ScratchFolder folder;
  MakeStore(folder, "classic.dat");
  ToolRun run = RunTransition(folder, {"--edit", "wipe.rec", "--store", "store", "--snapshot", "page.png"});
  ASSERT_EQ(run.status, 0) << run.output;

  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "through the exports" : "through the transition");
    fs::remove_all(folder / "out");
    std::vector<std::string> args = {"--record", "wipe.rec", "--frames", "3", "--size", "32x24"};
    if (direct) args.push_back("--direct");
    run = RunTransition(folder, args);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("wipe.rec: the picture graphics\\masks\\wipe_h.png is not found"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("--store"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "out/frame_0000.png"));

    args.insert(args.end(), {"--store", "store"});
    run = RunTransition(folder, args);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(folder / "out/frame_0002.png"));
  }
}

// The page shows the store named: its settings file's tree, with inputs A and B in the
// previews, whatever settings file the starting folder holds. A new object starts from the
// store's first effect, which OK saves. With no effect at all nothing is saved.
TEST(OrvTransitionTool, EditingShowsTheStoreNamed) {
  ScratchFolder folder;
  const std::string samples = SourceDir() + "/data/store";
  MakeStore(folder, "overlays.dat");
  std::ofstream(folder / "settings.dat") << "ORV_SETTINGS\n";

  ToolRun run = RunTransition(folder, {"--edit", "edited.rec", "--store", "store", "--snapshot", "page.png"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::uint8_t> edited = FileBytes(folder / "edited.rec");
  ASSERT_GT(edited.size(), 80u);
  EXPECT_EQ(edited[0], 1) << "a valid record";
  ExpectSamePicture(folder / "page.png",
                    SourceDir() + "/tests/tools/orv-transition/golden/edit_store_page.png");

  run = RunTransition(folder, {"--edit", "other.rec", "--store", samples, "--snapshot", "other.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(samples + ": holds no settings.dat"), std::string::npos) << run.output;
  fs::remove(folder / "settings.dat");
  run = RunTransition(folder, {"--edit", "none.rec", "--snapshot", "none.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the page gave no effect; none.rec is not written"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(folder / "none.rec"));
}

}  // namespace
