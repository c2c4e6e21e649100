// orv-editor on the real display under Xvfb: the main dialog shows, a click that xdotool
// makes on an effect's row selects it, the result preview animates (two screenshots of it
// differ), and Cancel ends the program without writing the unchanged store. After a message
// box or a popup menu the keys reach the tree again, and the wheel scrolls it. An export shows
// its progress and stops at its Abbruch, and SIGTERM ends the editor whatever it is doing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
// The stand-alone editor's Ok button, "ExportSequence...", and the frames field of the export
// dialog, which opens centred over the editor.
constexpr int kExportX = 74;
constexpr int kExportY = 505;
constexpr int kFramesX = 252;
constexpr int kFramesY = 257;
// The Abbruch button of the progress dialog, from its window's bottom edge, in its middle.
constexpr int kAbbruchAboveBottom = 26;
// The Mixer work step, the Menu button, a point on the caption, and a point on the tree's
// scroll bar thumb when the tree holds more rows than it shows.
constexpr int kMixerX = 230;
constexpr int kMixerY = 414;
constexpr int kMenuX = 526;
constexpr int kMenuY = 29;
const char* const kMenuCropBeside = "80x20+450+28";
constexpr int kCaptionX = 162;
constexpr int kCaptionY = 11;
constexpr int kThumbX = 252;
constexpr int kThumbY = 81;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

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
  // What xdotool prints: its first line.
  std::string XdotoolLine(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = xvfb_support::Start(args, env_, fds[1]);
    close(fds[1]);
    const std::string line = pid > 0 ? ReadLine(fds[0], 10) : std::string();
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return line;
  }
  // The place and size of the shown window of that title (x, y, width, height).
  RECT Geometry(const std::string& title) {
    const std::string line =
        XdotoolLine({"search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "%1"});
    // "Window N" comes first; the geometry lines follow in the same output, read on.
    int fds[2];
    RECT r{};
    if (pipe(fds) != 0) return r;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = xvfb_support::Start(
        {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "--shell", "%1"}, env_,
        fds[1]);
    close(fds[1]);
    for (int i = 0; i < 6 && pid > 0; ++i) {
      const std::string l = ReadLine(fds[0], 10);
      const std::size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = l.substr(0, eq);
      const long value = std::strtol(l.c_str() + eq + 1, nullptr, 10);
      if (key == "X") r.left = value;
      if (key == "Y") r.top = value;
      if (key == "WIDTH") r.right = value;
      if (key == "HEIGHT") r.bottom = value;
    }
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return r;
  }
  // Asks for an export of frames pictures into the scratch folder with the Ok button and waits
  // for its progress dialog; true when it shows.
  bool StartExport(const std::string& frames) {
    scratch_.MakeDir("exp");
    MoveTo(kExportX, kExportY);
    if (Xdotool({"click", "1"}) != 0 || !WindowShows("Export Sequence", true)) return false;
    // The target field comes with its text selected.
    Xdotool({"type", "--delay", "20", scratch_.Win("exp\\out")});
    MoveTo(kFramesX, kFramesY);
    Xdotool({"click", "1"});
    Xdotool({"key", "End"});
    for (int i = 0; i < 12; ++i) Xdotool({"key", "BackSpace"});
    Xdotool({"type", "--delay", "20", frames});
    Xdotool({"key", "Return"});
    return WindowShows("Export", true, 60);
  }
  int ExportedFiles() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch_.Fs("exp"))) n += e.is_regular_file();
    return n;
  }
  // Waits up to seconds for the editor to end: its status, or -1 when it did not end.
  int Ended(int seconds) {
    int status = -1;
    for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      if (waitpid(editor_.pid, &status, WNOHANG) == editor_.pid) {
        editor_.pid = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  // Ends the editor with its Cancel button: its exit status.
  int Cancel() {
    MoveTo(kCancelX, kCancelY);
    Xdotool({"click", "1"});
    return Ended(20);
  }

  Xvfb server_;
  ScratchDir scratch_;
  std::vector<std::string> env_;
  ChildGuard editor_{-1};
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

// However many frames were asked for, the progress dialog shows each one, and its Abbruch
// stops the run after the files written so far.
TEST_F(EditorOnXvfb, TheExportShowsItsProgressAndItsAbbruchStopsIt) {
  Start(kStore);
  ASSERT_TRUE(StartExport("2147483647")) << "no progress dialog came";
  const RECT progress = Geometry("Export");
  ASSERT_GT(progress.right, 0);
  const std::string crop = std::to_string(progress.right) + "x" + std::to_string(progress.bottom / 2) + "+" +
                           std::to_string(progress.left) + "+" + std::to_string(progress.top);
  ASSERT_EQ(RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", crop, "+repage",
                      "editor_progress_1.png"},
                     env_),
            0);
  bool moving = false;
  for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !moving;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    moving = RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", crop, "+repage",
                       "editor_progress_2.png"},
                      env_) == 0 &&
             Differing("editor_progress_1.png", "editor_progress_2.png") > 0;
  }
  EXPECT_TRUE(moving) << "the progress dialog does not follow the frames";

  Xdotool({"mousemove", std::to_string(progress.left + progress.right / 2),
           std::to_string(progress.top + progress.bottom - kAbbruchAboveBottom)});
  ASSERT_EQ(Xdotool({"click", "1"}), 0);
  ASSERT_TRUE(WindowShows("Export", false, 30)) << "Abbruch did not stop the export";
  const int written = ExportedFiles();
  EXPECT_GT(written, 0);
  // The stand-alone Ok asks whether to leave; the editor stays, and nothing more is written.
  ASSERT_TRUE(WindowShows("Orvalis", true)) << "no question came";
  ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(WindowShows("Orvalis", false));
  EXPECT_EQ(ExportedFiles(), written);

  const int status = Cancel();
  ASSERT_NE(status, -1) << "Cancel did not end the editor";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor status " << status;
}

// SIGTERM ends the editor as its close box does, whatever it is doing: an export, a gesture of
// the mouse held on a caption, a scroll bar or a tree row, a modal dialog, a message box or a
// popup menu. The store stays as it was.
TEST_F(EditorOnXvfb, SigtermEndsTheEditorInEveryState) {
  std::string store = kStore;
  for (int i = 1; i <= 30; ++i) store += "ITEM { ENG_LABEL=\"more " + std::to_string(i) + "\" }\n";
  struct State {
    const char* name;
    std::function<bool()> enter;  // true when the editor is in the state
  };
  const State states[] = {
      {"an export", [&] { return StartExport("2147483647"); }},
      {"a settings dialog",
       [&] {
         MoveTo(kMixerX, kMixerY);
         return Xdotool({"click", "1"}) == 0 && WindowShows("Effekt - Einstellungen.*", true);
       }},
      {"a message box",
       [&] {
         MoveTo(kSecondRowX, kSecondRowY + kRowHeight);
         return Xdotool({"click", "1"}) == 0 && Xdotool({"key", "Delete"}) == 0 && WindowShows("Orvalis", true);
       }},
      {"a popup menu",
       [&] {
         if (!Shot(kMenuCropBeside, "editor_menu_beside.png")) return false;
         MoveTo(kMenuX, kMenuY);
         return Xdotool({"click", "1"}) == 0 && Becomes(kMenuCropBeside, "editor_menu_beside.png", false);
       }},
      {"a caption held",
       [&] {
         const RECT before = Geometry("Orvalis Effekt-Engine 2.0");
         MoveTo(kCaptionX, kCaptionY);
         Xdotool({"mousedown", "1"});
         for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
           MoveTo(kCaptionX + 20, kCaptionY + 10);
           if (Geometry("Orvalis Effekt-Engine 2.0").left != before.left) return true;
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
         }
         return false;
       }},
      {"a scroll bar held",
       [&] {
         if (!Shot(kTreeCrop, "editor_tree_unscrolled.png")) return false;
         MoveTo(kThumbX, kThumbY);
         Xdotool({"mousedown", "1"});
         MoveTo(kThumbX, kThumbY + 40);
         return Becomes(kTreeCrop, "editor_tree_unscrolled.png", false);
       }},
      {"a tree row dragged",
       [&] {
         if (!Shot(kTreeCrop, "editor_tree_undragged.png")) return false;
         MoveTo(kSecondRowX, kSecondRowY);
         Xdotool({"mousedown", "1"});
         MoveTo(kSecondRowX + 5, kSecondRowY + 10);
         MoveTo(kSecondRowX + 5, kSecondRowY + 30);
         return Becomes(kTreeCrop, "editor_tree_undragged.png", false);
       }},
  };
  for (const State& state : states) {
    Start(store);
    const bool entered = state.enter();
    EXPECT_TRUE(entered) << state.name << ": the editor did not get there";
    ASSERT_EQ(kill(editor_.pid, SIGTERM), 0);
    const int status = Ended(30);
    Xdotool({"mouseup", "1"});
    if (status == -1) {
      ADD_FAILURE() << state.name << ": SIGTERM did not end the editor";
      kill(editor_.pid, SIGKILL);
      waitpid(editor_.pid, nullptr, 0);
      editor_.pid = -1;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << state.name << ": editor status " << status;
    EXPECT_EQ(scratch_.Read("store/settings.dat"), store) << state.name;
  }
}

}  // namespace
