// orv-editor on the real display under Xvfb: the main dialog shows, a click that xdotool
// makes on an effect's row selects it, the result preview animates (two screenshots of it
// differ), and Cancel ends the program without writing the unchanged store. After a message
// box or a popup menu the keys reach the tree again, and the wheel scrolls it, or the pane
// under the pointer.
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
constexpr int kRowHeight = 16;
constexpr int kCancelX = 478;
constexpr int kCancelY = 505;
const char* const kPreviewCrop = "200x150+300+90";
const char* const kTreeCrop = "150x60+20+35";
// Right of the first row's label, where that row's menu shows and its tip does not reach.
const char* const kMenuCrop = "80x20+112+40";
// Off the tree and the previews, in the work steps' frame.
constexpr int kRestX = 20;
constexpr int kRestY = 480;
// The Preview check box, the Video-A preview that opens the settings dialog, a point on the
// tree below the rows the crop shows, and on the settings dialog's geometry canvas a point
// beside the layer's quad and the part that holds the quad.
constexpr int kPreviewBoxX = 405;
constexpr int kPreviewBoxY = 466;
constexpr int kVideoAX = 111;
constexpr int kVideoAY = 373;
constexpr int kLowTreeX = 75;
constexpr int kLowTreeY = 250;
constexpr int kCanvasX = 62;
constexpr int kCanvasY = 281;
const char* const kCanvasCrop = "180x150+50+130";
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

// orv-editor on a store of its own under a fresh Xvfb; the tests skip, saying why, when Xvfb
// cannot start.
class EditorOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) GTEST_SKIP() << "Xvfb could not start here, so the real display is not tried";
    // The dialog is centred on the screen; its size is the pinned picture's.
    HBITMAP pinned =
        ReadPng(std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/engine/editor/golden/main_dialog.png");
    ASSERT_NE(pinned, nullptr);
    BITMAP size{};
    GetObjectA(pinned, sizeof size, &size);
    DeleteObject(pinned);
    left_ = (kScreenWidth - size.bmWidth) / 2;
    top_ = (kScreenHeight - size.bmHeight) / 2;
    const char* asan = std::getenv("ASAN_OPTIONS");
    env_ = Environment({"DISPLAY=" + server_.display(), "ORV_REGISTRY=" + scratch_.Fs("registry.reg"),
                        std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
  }

  // Starts the editor on the store and waits until its result preview moves; a sanitizer
  // build on a busy machine takes its time to start.
  void Start(const std::string& store) {
    scratch_.MakeDir("store");
    scratch_.Write("store/settings.dat", store);
    editor_.pid = xvfb_support::Start({ORV_EDITOR_TOOL, "--store", scratch_.Fs("store")}, env_, -1);
    ASSERT_GT(editor_.pid, 0);
    long moving = 0;
    for (const auto end = Clock::now() + std::chrono::seconds(120); Clock::now() < end && moving <= 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (Shot(kPreviewCrop, "editor_preview_1.png") && Shot(kPreviewCrop, "editor_preview_2.png"))
        moving = Differing("editor_preview_1.png", "editor_preview_2.png");
    }
    ASSERT_GT(moving, 0) << "the editor's preview did not show or did not move";
  }
  // A part of the dialog (size and offset in its window) as a PNG file.
  bool Shot(const char* part, const std::string& file) {
    return RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", Crop(part, left_, top_),
                     "+repage", file},
                    env_) == 0;
  }
  // xdotool's status; what it prints (the windows it finds) goes nowhere.
  int Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = xvfb_support::Start(args, env_, quiet);
    if (quiet >= 0) close(quiet);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The pointer onto a point of the dialog's window.
  int MoveTo(int x, int y) { return Xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y)}); }
  // Waits up to seconds until the part shows something else than in the file, or (same) the
  // same; true when it did.
  bool Becomes(const char* part, const std::string& file, bool same, int seconds = 10) {
    for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!Shot(part, "editor_part_now.png")) continue;
      const long differing = Differing(file, "editor_part_now.png");
      if (same ? differing == 0 : differing > 0) return true;
    }
    return false;
  }
  // Waits until the tree stands still (hover marks and repaints done) and keeps it in file.
  void TreeSettles(const std::string& file) {
    ASSERT_TRUE(Shot(kTreeCrop, file));
    for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (Shot(kTreeCrop, "editor_tree_next.png") && Differing(file, "editor_tree_next.png") == 0) return;
      ASSERT_TRUE(Shot(kTreeCrop, file));
    }
    FAIL() << "the tree did not stand still";
  }
  // Whether a top-level window of that title shows, waiting up to seconds for the answer to be
  // shown.
  bool WindowShows(const std::string& title, bool shown, int seconds = 10) {
    for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      const bool found = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}) == 0;
      if (found == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Ends the editor with its Cancel button: its exit status.
  int Cancel() {
    MoveTo(kCancelX, kCancelY);
    Xdotool({"click", "1"});
    int status = -1;
    for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
      if (waitpid(editor_.pid, &status, WNOHANG) == editor_.pid) {
        editor_.pid = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  Xvfb server_;
  ScratchDir scratch_;
  std::vector<std::string> env_;
  EditorGuard editor_{-1};
  int left_ = 0;
  int top_ = 0;
};

TEST_F(EditorOnXvfb, AClickSelectsAnEffectWhosePreviewAnimates) {
  Start(kStore);
  const auto written = std::filesystem::last_write_time(scratch_.Fs("store/settings.dat"));
  ASSERT_TRUE(Shot(kTreeCrop, "editor_tree_before.png"));
  MoveTo(kSecondRowX, kSecondRowY);
  EXPECT_EQ(Xdotool({"click", "1"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_before.png", false)) << "the click did not change the tree's selection";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Shot(kPreviewCrop, "editor_preview_3.png"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Shot(kPreviewCrop, "editor_preview_4.png"));
  EXPECT_GT(Differing("editor_preview_3.png", "editor_preview_4.png"), 0) << "the selected effect's preview stands still";

  const int status = Cancel();
  ASSERT_NE(status, -1) << "Cancel did not end the editor";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor status " << status;
  EXPECT_EQ(scratch_.Read("store/settings.dat"), kStore);
  EXPECT_EQ(std::filesystem::last_write_time(scratch_.Fs("store/settings.dat")), written);
  EXPECT_FALSE(std::filesystem::exists(scratch_.Fs("store/backup_settings.dat")));
}

TEST_F(EditorOnXvfb, KeysReachTheTreeAfterABoxOrAMenuAndTheWheelScrollsIt) {
  std::string store = kStore;
  for (int i = 1; i <= 30; ++i) store += "ITEM { ENG_LABEL=\"more " + std::to_string(i) + "\" }\n";
  Start(store);
  // After each click the pointer rests off the tree, where no row shows a tip.
  MoveTo(kSecondRowX, kSecondRowY);
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  MoveTo(kRestX, kRestY);
  TreeSettles("editor_tree_zoom.png");

  // Delete asks; Escape answers Cancel; then the arrow keys move the selection again.
  ASSERT_EQ(Xdotool({"key", "Delete"}), 0);
  ASSERT_TRUE(WindowShows("Orvalis", true)) << "no question came";
  ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(WindowShows("Orvalis", false)) << "the question stayed";
  ASSERT_EQ(Xdotool({"key", "Up"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_zoom.png", false)) << "Up after the message box did not reach the tree";
  TreeSettles("editor_tree_root.png");

  // The selected row's menu, left with Escape; then Down moves the selection.
  ASSERT_TRUE(Shot(kMenuCrop, "editor_menu_before.png"));
  MoveTo(kSecondRowX, kSecondRowY - kRowHeight);
  ASSERT_EQ(Xdotool({"click", "3"}), 0);
  ASSERT_TRUE(Becomes(kMenuCrop, "editor_menu_before.png", false)) << "no menu came";
  ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(Becomes(kMenuCrop, "editor_menu_before.png", true)) << "the menu stayed";
  MoveTo(kRestX, kRestY);
  TreeSettles("editor_tree_root.png");
  ASSERT_EQ(Xdotool({"key", "Down"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_root.png", false)) << "Down after the menu did not reach the tree";
  TreeSettles("editor_tree_down.png");

  // The wheel turned towards the user scrolls the tree, which has the focus, by rows.
  ASSERT_EQ(Xdotool({"click", "5"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_down.png", false)) << "the wheel did not scroll the tree";

  const int status = Cancel();
  ASSERT_NE(status, -1) << "Cancel did not end the editor";
  EXPECT_EQ(scratch_.Read("store/settings.dat"), store) << "nothing was to change in the store";
}

// The row under the pointer is hot and shows its tip; both go when the pointer leaves the
// dialog straight for the desktop, where no window of the editor hears it move.
TEST_F(EditorOnXvfb, TheHotRowGoesWhenThePointerLeavesTheWindow) {
  Start(kStore);
  MoveTo(kRestX, kRestY);
  TreeSettles("editor_tree_cold.png");
  MoveTo(kSecondRowX, kSecondRowY);
  ASSERT_TRUE(Becomes(kTreeCrop, "editor_tree_cold.png", false)) << "the row under the pointer did not turn hot";
  ASSERT_EQ(Xdotool({"mousemove", "4", "4"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_cold.png", true)) << "the hot row stayed after the pointer left";

  const int status = Cancel();
  ASSERT_NE(status, -1) << "Cancel did not end the editor";
}

// The wheel turns the pane under the pointer: the tree after a click elsewhere took the focus,
// and the settings dialog's geometry canvas, which never takes it.
TEST_F(EditorOnXvfb, TheWheelTurnsThePaneUnderThePointer) {
  std::string store = kStore;
  for (int i = 1; i <= 30; ++i) store += "ITEM { ENG_LABEL=\"more " + std::to_string(i) + "\" }\n";
  Start(store);
  MoveTo(kPreviewBoxX, kPreviewBoxY);
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  MoveTo(kLowTreeX, kLowTreeY);
  TreeSettles("editor_tree_unscrolled.png");
  ASSERT_EQ(Xdotool({"click", "5"}), 0);
  EXPECT_TRUE(Becomes(kTreeCrop, "editor_tree_unscrolled.png", false)) << "the wheel over the tree did not scroll it";

  MoveTo(kVideoAX, kVideoAY);
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  ASSERT_TRUE(WindowShows("Effekt - Einstellungen.*", true)) << "the settings dialog did not open";
  MoveTo(kCanvasX, kCanvasY);
  ASSERT_TRUE(Shot(kCanvasCrop, "editor_canvas_before.png"));
  for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Shot(kCanvasCrop, "editor_canvas_now.png"));
    if (Differing("editor_canvas_before.png", "editor_canvas_now.png") == 0) break;
    ASSERT_TRUE(Shot(kCanvasCrop, "editor_canvas_before.png"));
  }
  ASSERT_EQ(Xdotool({"click", "5"}), 0);
  EXPECT_TRUE(Becomes(kCanvasCrop, "editor_canvas_before.png", false)) << "the wheel over the canvas did not scroll it";
  ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(WindowShows("Effekt - Einstellungen.*", false)) << "the settings dialog stayed";

  const int status = Cancel();
  ASSERT_NE(status, -1) << "Cancel did not end the editor";
  EXPECT_EQ(scratch_.Read("store/settings.dat"), store) << "nothing was to change in the store";
}

}  // namespace
