// orv-editor on the real display under Xvfb: the main dialog shows, a click that xdotool
// makes on an effect's row selects it, the result preview animates (two screenshots of it
// differ), and Cancel ends the program without writing the unchanged store. The test skips,
// saying why, when Xvfb cannot start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/xvfb_support.h"
#include "platform/win/scratch_dir.h"

namespace {

using namespace xvfb_support;

constexpr const char* kStore =
    "VERSION = 2\nORV_SETTINGS\n"
    "ITEM { ENG_LABEL=\"zoom\" FXSETTINGS { SOURCE_B { GEOMETRY { START { SCALE_X=0 SCALE_Y=0 } } } } }\n"
    "ITEM { ENG_LABEL=\"plain\" }\n";
// Where the dialog's parts lie in its window (frame included), as its pinned picture shows.
constexpr int kSecondRowX = 75;
constexpr int kSecondRowY = 59;
constexpr int kCancelX = 478;
constexpr int kCancelY = 505;
const char* const kPreviewCrop = "200x150+300+90";
const char* const kTreeCrop = "150x60+20+35";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Ends the editor when the test stops at a failed step, so that no program outlives the test
// and holds its output open.
struct EditorGuard {
  pid_t pid;
  ~EditorGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::string Crop(const std::string& size_and_offset, int left, int top) {
  const std::size_t plus = size_and_offset.find('+');
  const std::size_t plus2 = size_and_offset.find('+', plus + 1);
  const int x = std::stoi(size_and_offset.substr(plus + 1, plus2 - plus - 1)) + left;
  const int y = std::stoi(size_and_offset.substr(plus2 + 1)) + top;
  return size_and_offset.substr(0, plus) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

TEST(EditorRealDisplay, AClickSelectsAnEffectWhosePreviewAnimates) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not start here, so the real display is not tried";
  ScratchDir scratch;
  scratch.MakeDir("store");
  scratch.Write("store/settings.dat", kStore);
  const auto written = std::filesystem::last_write_time(scratch.Fs("store/settings.dat"));

  // The dialog is centred on the screen; its size is the pinned picture's.
  HBITMAP pinned = ReadPng(std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/engine/editor/golden/main_dialog.png");
  ASSERT_NE(pinned, nullptr);
  BITMAP size{};
  GetObjectA(pinned, sizeof size, &size);
  DeleteObject(pinned);
  const int left = (kScreenWidth - size.bmWidth) / 2;
  const int top = (kScreenHeight - size.bmHeight) / 2;

  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env =
      Environment({"DISPLAY=" + server.display(), "ORV_REGISTRY=" + scratch.Fs("registry.reg"),
                   std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
  const pid_t editor = Start({ORV_EDITOR_TOOL, "--store", scratch.Fs("store")}, env, -1);
  ASSERT_GT(editor, 0);
  const EditorGuard guard{editor};
  const auto shot = [&](const char* part, const std::string& file) {
    return RunToEnd({"import", "-display", server.display(), "-window", "root", "-crop", Crop(part, left, top),
                     "+repage", file},
                    env) == 0;
  };
  // The window is up once its result preview moves; a sanitizer build on a busy machine takes
  // its time to start.
  long moving = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(120); Clock::now() < end && moving <= 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (shot(kPreviewCrop, "editor_preview_1.png") && shot(kPreviewCrop, "editor_preview_2.png"))
      moving = Differing("editor_preview_1.png", "editor_preview_2.png");
  }
  ASSERT_GT(moving, 0) << "the editor's preview did not show or did not move";

  ASSERT_TRUE(shot(kTreeCrop, "editor_tree_before.png"));
  const std::string x = std::to_string(left + kSecondRowX);
  const std::string y = std::to_string(top + kSecondRowY);
  EXPECT_EQ(RunToEnd({"xdotool", "mousemove", x, y, "click", "1"}, env), 0);
  long selected = 0;
  for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && selected <= 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (shot(kTreeCrop, "editor_tree_after.png")) selected = Differing("editor_tree_before.png", "editor_tree_after.png");
  }
  EXPECT_GT(selected, 0) << "the click did not change the tree's selection";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(shot(kPreviewCrop, "editor_preview_3.png"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(shot(kPreviewCrop, "editor_preview_4.png"));
  EXPECT_GT(Differing("editor_preview_3.png", "editor_preview_4.png"), 0) << "the selected effect's preview stands still";

  EXPECT_EQ(RunToEnd({"xdotool", "mousemove", std::to_string(left + kCancelX), std::to_string(top + kCancelY), "click",
                      "1"},
                     env),
            0);
  int status = -1;
  for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
    if (waitpid(editor, &status, WNOHANG) == editor) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (waitpid(editor, nullptr, WNOHANG) == 0) {
    kill(editor, SIGTERM);
    waitpid(editor, nullptr, 0);
    FAIL() << "Cancel did not end the editor";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor status " << status;
  EXPECT_EQ(scratch.Read("store/settings.dat"), kStore);
  EXPECT_EQ(std::filesystem::last_write_time(scratch.Fs("store/settings.dat")), written);
  EXPECT_FALSE(std::filesystem::exists(scratch.Fs("store/backup_settings.dat")));
}

}  // namespace
