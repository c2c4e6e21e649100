// orv-editor on the real display under Xvfb: the main dialog shows, a click that xdotool
// makes on an effect's row selects it, the result preview animates (two screenshots of it
// differ), and Cancel ends the program without writing the unchanged store. After a message
// box or a popup menu the keys reach the tree again, and the wheel scrolls it, or the pane
// under the pointer. An export shows its progress and stops at its Abbruch, and SIGTERM ends
// the editor whatever it is doing.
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
// The frames, width and height fields of the export dialog, which opens centred over the
// editor.
constexpr int kFramesX = 252;
constexpr int kFramesY = 257;
constexpr int kWidthX = 205;
constexpr int kHeightX = 352;
constexpr int kSizeY = 338;
// The Abbruch button of the progress dialog, from its window's bottom edge, in its middle.
constexpr int kAbbruchAboveBottom = 26;
// A point on the caption, and a point on the tree's scroll bar thumb when the tree holds more
// rows than it shows.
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
  // What xdotool prints, line by line.
  std::vector<std::string> XdotoolLines(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<std::string> lines;
    int fds[2];
    if (pipe(fds) != 0) return lines;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = xvfb_support::Start(args, env_, fds[1]);
    close(fds[1]);
    if (pid > 0) {
      for (std::string line = ReadLine(fds[0], 10); !line.empty(); line = ReadLine(fds[0], 10)) lines.push_back(line);
      waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return lines;
  }
  // The place and size of the shown window of that title (x, y, width, height).
  RECT Geometry(const std::string& title) {
    RECT r{};
    for (const std::string& l :
         XdotoolLines({"search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "--shell", "%1"})) {
      const std::size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = l.substr(0, eq);
      const long value = std::strtol(l.c_str() + eq + 1, nullptr, 10);
      if (key == "X") r.left = value;
      if (key == "Y") r.top = value;
      if (key == "WIDTH") r.right = value;
      if (key == "HEIGHT") r.bottom = value;
    }
    return r;
  }
  // Waits until the keyboard goes to the window of that title, so that keys typed reach it.
  bool KeysGoTo(const std::string& title) {
    for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
      const std::vector<std::string> name = XdotoolLines({"getwindowfocus", "getwindowname"});
      if (!name.empty() && name.front() == title) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Presses the left button at a point of the dialog and moves the pointer on by (dx, dy) a
  // step, with the button held, until shows() says the gesture shows: a move that came with the
  // press itself is not what is tried here.
  bool HoldAndMove(int x, int y, int dx, int dy, const std::function<bool()>& shows) {
    MoveTo(x, y);
    Xdotool({"mousedown", "1"});
    for (int step = 1; step <= 50; ++step) {
      MoveTo(x + step * dx, y + step * dy);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (shows()) return true;
    }
    return false;
  }
  // Opens the export dialog with Enter, which presses the stand-alone editor's default button
  // "ExportSequence..."; true when it shows and hears the keys.
  bool OpenExportDialog() {
    return KeysGoTo("Orvalis Effekt-Engine 2.0") && Xdotool({"key", "Return"}) == 0 &&
           WindowShows("Export Sequence", true) && KeysGoTo("Export Sequence");
  }
  // Replaces the text of the field at the point.
  void TypeInto(int x, int y, const std::string& text) {
    MoveTo(x, y);
    Xdotool({"click", "1"});
    Xdotool({"key", "End"});
    Xdotool({"key", "--repeat", "12", "BackSpace"});
    Xdotool({"type", "--delay", "20", text});
  }
  // Asks for an export of frames small pictures into the scratch folder and waits for its
  // progress dialog; true when it shows.
  bool StartExport(const std::string& frames) {
    scratch_.MakeDir("exp");
    if (!OpenExportDialog()) return false;
    // The target field comes with its text selected.
    Xdotool({"type", "--delay", "20", scratch_.Win("exp\\out")});
    TypeInto(kFramesX, kFramesY, frames);
    TypeInto(kWidthX, kSizeY, "64");
    TypeInto(kHeightX, kSizeY, "48");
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

// However many frames were asked for, the progress dialog shows each one, and its Abbruch
// stops the run after the files written so far.
TEST_F(EditorOnXvfb, TheExportShowsItsProgressAndItsAbbruchStopsIt) {
  Start(kStore);
  ASSERT_TRUE(StartExport("2147483647")) << "no progress dialog came";
  const RECT progress = Geometry("Export");
  ASSERT_GT(progress.right, 0);
  const std::string crop = std::to_string(progress.right) + "x" + std::to_string(progress.bottom / 2) + "+" +
                           std::to_string(progress.left) + "+" + std::to_string(progress.top);
  const auto shot = [&](const std::string& file) {
    return RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", crop, "+repage", file},
                    env_) == 0;
  };
  // Waits until the run has written that many files.
  const auto written_at_least = [&](int files) {
    for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
      if (ExportedFiles() >= files) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(written_at_least(1)) << "the export writes nothing";
  ASSERT_TRUE(shot("editor_progress_1.png"));
  ASSERT_TRUE(written_at_least(3)) << "the export stopped";
  bool moving = false;
  for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !moving;) {
    moving = shot("editor_progress_2.png") && Differing("editor_progress_1.png", "editor_progress_2.png") > 0;
    if (!moving) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(moving) << "the progress dialog does not follow the frames";

  // Abbruch is let go once it shows pressed, so that the press and the release come apart.
  const int abbruch_x = progress.left + progress.right / 2;
  const int abbruch_y = progress.top + progress.bottom - kAbbruchAboveBottom;
  const std::string button = "40x12+" + std::to_string(abbruch_x - 20) + "+" + std::to_string(abbruch_y - 6);
  ASSERT_EQ(RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", button, "+repage",
                      "editor_abbruch_up.png"},
                     env_),
            0);
  Xdotool({"mousemove", std::to_string(abbruch_x), std::to_string(abbruch_y)});
  ASSERT_EQ(Xdotool({"mousedown", "1"}), 0);
  bool pressed = false;
  for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !pressed;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pressed = RunToEnd({"import", "-display", server_.display(), "-window", "root", "-crop", button, "+repage",
                        "editor_abbruch_now.png"},
                       env_) == 0 &&
              Differing("editor_abbruch_up.png", "editor_abbruch_now.png") > 0;
  }
  ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);
  ASSERT_TRUE(pressed) << "Abbruch never showed pressed";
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

// SIGTERM ends the editor as its close box does, whatever it is doing: an export, a modal
// dialog, a message box, a popup menu, or a gesture of the mouse held on a caption, a scroll
// bar or a tree row. The store stays as it was.
TEST_F(EditorOnXvfb, SigtermEndsTheEditorInEveryState) {
  std::string store = kStore;
  for (int i = 1; i <= 30; ++i) store += "ITEM { ENG_LABEL=\"more " + std::to_string(i) + "\" }\n";
  struct State {
    const char* name;
    std::function<bool()> enter;  // true when the editor is in the state
  };
  const State states[] = {
      {"an export", [&] { return StartExport("2147483647"); }},
      {"a modal dialog", [&] { return OpenExportDialog(); }},
      // Delete on the effect selected at the start asks first.
      {"a message box",
       [&] {
         return KeysGoTo("Orvalis Effekt-Engine 2.0") && Xdotool({"key", "Delete"}) == 0 &&
                WindowShows("Orvalis", true);
       }},
      // The tree's menu comes with the right button's press.
      {"a popup menu",
       [&] {
         if (!Shot(kMenuCrop, "editor_menu_before.png")) return false;
         MoveTo(kSecondRowX, kSecondRowY - kRowHeight);
         return Xdotool({"mousedown", "3"}) == 0 && Becomes(kMenuCrop, "editor_menu_before.png", false);
       }},
      {"a caption held",
       [&] {
         const RECT before = Geometry("Orvalis Effekt-Engine 2.0");
         return HoldAndMove(kCaptionX, kCaptionY, 2, 1,
                            [&] { return Geometry("Orvalis Effekt-Engine 2.0").left != before.left; });
       }},
      {"a scroll bar held",
       [&] {
         return Shot(kTreeCrop, "editor_tree_unscrolled.png") && HoldAndMove(kThumbX, kThumbY, 0, 2, [&] {
                  return Shot(kTreeCrop, "editor_tree_now.png") &&
                         Differing("editor_tree_unscrolled.png", "editor_tree_now.png") > 0;
                });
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
    SCOPED_TRACE(state.name);
    Start(store);
    const bool entered = state.enter();
    EXPECT_TRUE(entered) << state.name << ": the editor did not get there";
    ASSERT_EQ(kill(editor_.pid, SIGTERM), 0);
    const int status = Ended(30);
    Xdotool({"mouseup", "1"});
    Xdotool({"mouseup", "3"});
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
