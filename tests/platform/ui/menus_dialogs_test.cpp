/*
 * Drives popup menus, common dialogs, file drops and shell calls without a user. A test usually
 * queues a script answer first, then makes the blocking Win32 call, which takes the answer while
 * its menu or dialog is open; the answer's callback gets a view of what is shown, and the test
 * then checks results, messages and errors. Answers must therefore be queued before the call that
 * needs them. The fixtures supply an owner window and, for file dialogs, a temporary folder that
 * appears as drive T:. Hooks and window procedures are plain function pointers, so they report
 * through globals or statics.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "ui_test_support.h"

namespace {

namespace script = winplat::ui::script;
using winplat::ui::driver::Click;
using winplat::ui::driver::Pump;
using Strings = std::vector<std::string>;

class MenusAndBoxes : public UiTest {
 protected:
  // The window class has to be registered before the owner window can be created from it.
  void SetUp() override {
    UiTest::SetUp();
    Recorder::Register();
    owner_ = CreateWindowExA(0, "Recorder", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
  }
  HWND owner_ = nullptr;
};

// Four rows cover the kinds a menu can hold: a command, a separator, a grayed command and a
// submenu with a checked and an unchecked item. The submenu belongs to the menu once it is
// appended, so callers destroy just the returned handle.
HMENU SampleMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1001, "new Effect ...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 1018, "restore");
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING | MF_CHECKED, 1015, "Export Effekt(e) ...");
  AppendMenuA(sub, MF_STRING, 1016, "Import Effekt(e) ...");
  // With MF_POPUP the argument that otherwise carries the command id carries the submenu's handle.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "root datas");
  return menu;
}

TEST_F(MenusAndBoxes, AScriptedPickIsPostedToTheOwner) {
  HMENU menu = SampleMenu();
  winplat::ui::MenuView seen;
  script::Menu([&](const winplat::ui::MenuView& v) {
    seen = v;
    return 1016u;
  });
  Recorder::Take();
  // Without TPM_RETURNCMD the result tells just success, and the picked id travels as a WM_COMMAND
  // message to the owner. The id 1016 lies in the submenu, so the script may pick from nested rows
  // directly.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 150, 160, 0, owner_, nullptr));
  ASSERT_EQ(seen.rows.size(), 4u);
  EXPECT_EQ(seen.rows[0].text, "new Effect ...");
  EXPECT_TRUE(seen.rows[1].separator);
  EXPECT_TRUE(seen.rows[2].grayed);
  ASSERT_EQ(seen.rows[3].submenu.size(), 2u);
  EXPECT_TRUE(seen.rows[3].submenu[0].checked);
  EXPECT_EQ(seen.at.x, 150);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the pick waits in the owner's queue";
  EXPECT_EQ(msg.wParam, 1016u);
  // A second look finds nothing: the pick was posted once.
  EXPECT_FALSE(PeekMessageA(&msg, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE));

  // CheckMenuItem and EnableMenuItem return the state before the change, hence MF_CHECKED while
  // unchecking and MF_GRAYED while enabling. By command, the search also goes into submenus, which
  // is how 1015 is found from the top menu.
  EXPECT_EQ(CheckMenuItem(menu, 1015, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 1015, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 1018, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  script::Menu(1018);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 1018) << "now enabled";
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
}

TEST_F(MenusAndBoxes, PicksThatTheUserCouldNotMakeFail) {
  HMENU menu = SampleMenu();
  Strings failures;
  script::SetFailureHandler([&](const std::string& what) { failures.push_back(what); });
  // One answer serves one menu. The first call uses it up and fails on the grayed row; the second
  // finds none left. Both return 0, and the two recorded failures tell the cases apart.
  script::Menu(1018);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0) << "1018 is grayed";
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0) << "no answer: dismissed";
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[1].find("no script answer for menu"), std::string::npos);
  DestroyMenu(menu);
}

// The keys wait in the queue when the menu opens; where they leave it open, the script
// dismisses it.
TEST_F(MenusAndBoxes, RightOpensASubmenuAndLeavesAnOrdinaryItemAlone) {
  struct Case {
    std::vector<int> keys;
    UINT picked;
    const char* what;
  };
  // Nothing is highlighted when a menu opens: Down goes to the first row and Up wraps to the last,
  // "root datas". An opened submenu starts the same way, so one Down reaches 1015 and two reach
  // 1016.
  const Case cases[] = {
      {{VK_DOWN, VK_RIGHT}, 0u, "Right on \"new Effect ...\" runs nothing"},
      {{VK_DOWN, VK_RIGHT, VK_RETURN}, 1001, "Enter still runs it"},
      {{VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 1015, "Right on \"root datas\" opens it"},
      {{VK_UP, VK_RIGHT, VK_LEFT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, 1016, "Left closes it, Right again opens it"},
  };
  HMENU menu = SampleMenu();
  for (const Case& c : cases) {
    for (int vk : c.keys) {
      PostMessageA(owner_, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
      // The low word is the repeat count of 1; bits 30 and 31 mark a key that was down and is now
      // released.
      PostMessageA(owner_, WM_KEYUP, static_cast<WPARAM>(vk), 1 | (3 << 30));
    }
    bool still_open = false;
    // The answer is queued just for the case whose keys pick nothing. That the callback runs
    // proves that the menu was still open after the keys, and its 0 then dismisses it.
    if (!c.picked) {
      script::Menu([&](const winplat::ui::MenuView&) {
        still_open = true;
        return 0u;
      });
    }
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 160, 0, owner_, nullptr), static_cast<BOOL>(c.picked)) << c.what;
    EXPECT_EQ(still_open, !c.picked) << c.what;
    // Deals with messages left in the queue before the next case posts its own keys.
    Pump();
  }
  DestroyMenu(menu);
}

TEST_F(MenusAndBoxes, ColourChooser) {
  COLORREF custom[16] = {};
  custom[3] = RGB(9, 9, 9);
  // The colour field works both ways: with CC_RGBINIT it gives the chooser its starting colour,
  // and after a confirmed choice it holds the result.
  CHOOSECOLORA cc{sizeof cc, owner_, nullptr, RGB(0x22, 0x11, 0x00), custom, CC_RGBINIT, 0, nullptr, nullptr};
  COLORREF shown = 0;
  script::Colour([&](COLORREF initial) -> std::optional<COLORREF> {
    shown = initial;
    return RGB(1, 2, 3);
  });
  EXPECT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(shown, RGB(0x22, 0x11, 0x00));
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(custom[3], RGB(9, 9, 9));
  // An empty optional stands for Cancel. The call then returns FALSE like a failure, so the
  // extended error of 0 is what tells the two apart, and the earlier result stays in place.
  script::Colour([](COLORREF) { return std::nullopt; });
  EXPECT_FALSE(ChooseColorA(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  // A wrong structure size is refused with an error code; no answer is queued for this call.
  cc.lStructSize = 12;
  EXPECT_FALSE(ChooseColorA(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// A folder of the file system as drive T: for the file dialogs.
class FileDialogs : public MenusAndBoxes {
 protected:
  void SetUp() override {
    MenusAndBoxes::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("orv_ui_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "sub");
    for (const char* name : {"a.png", "b.tif", "c.txt"}) std::ofstream(dir_ / name) << "x";
    // The variable lists drives as letter=root pairs parted by semicolons: C: is the root of the
    // file system and T: the folder just made.
    setenv("ORV_DRIVES", ("C=/;T=" + dir_.string()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORV_DRIVES");
    std::filesystem::remove_all(dir_);
    MenusAndBoxes::TearDown();
  }
  std::filesystem::path dir_;
};

constexpr WORD kHookInfo = 102;
const DLGITEMTEMPLATE kHookItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 4, 4, 200, 20, kHookInfo, WC_STATICA, ""},
};
// DS_CONTROL with WS_CHILD makes this a pane inside the file dialog, which is why the hook reaches
// the dialog itself through GetParent.
const DLGTEMPLATE kHookTemplate{DS_CONTROL | WS_CHILD | DS_SETFONT, 0, 1, 0, 0, 260, 30, nullptr, "", 8, "MS Sans Serif", kHookItems};
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(6), &kHookTemplate, DialogTemplateSize(kHookTemplate)},
};
// No code below names this object; the open test refers to its dialog by the number 6 in
// lpTemplateName.
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// Shared between the hook and the test that installs it, which clears it before opening the
// dialog.
Strings g_hook_log;

// What lparam points to depends on the message: the caller's OPENFILENAMEA at WM_INITDIALOG, an
// OFNOTIFYA at WM_NOTIFY. Returning 0 leaves the dialog to its default handling, so CDN_FILEOK is
// accepted.
UINT_PTR Hook(HWND dlg, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    g_hook_log.push_back("init " + std::to_string(reinterpret_cast<OPENFILENAMEA*>(lparam)->lCustData));
  } else if (message == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const OFNOTIFYA*>(lparam);
    if (nm->hdr.code == CDN_INITDONE) g_hook_log.push_back("initdone");
    if (nm->hdr.code == CDN_SELCHANGE) {
      char path[2048];
      // The returned length counts the terminator: "T:\a.png" has 8 characters and gives 9.
      const auto length = SendMessageA(GetParent(dlg), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      g_hook_log.push_back(std::string("selchange ") + path + " " + std::to_string(length));
      SetDlgItemTextA(dlg, kHookInfo, path);
    }
    if (nm->hdr.code == CDN_FILEOK) g_hook_log.push_back("fileok");
  }
  return 0;
}

TEST_F(FileDialogs, OpenWithFiltersHookAndTemplate) {
  // The buffer is read before it is written: its first content becomes the name the dialog
  // proposes, and the chosen path replaces it.
  char file[1024] = "b.tif";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_;
  ofn.hInstance = Self();
  // Labels and patterns alternate, each ended by a null character, and an empty string ends the
  // list. The written \0 at the end and the literal's own terminator supply that ending.
  ofn.lpstrFilter = "All graphics\0*.gif;*.tif;*.png\0Text\0*.txt\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "T:\\";
  ofn.lpstrTitle = "Grafik";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
  ofn.lpfnHook = Hook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(6);
  ofn.lCustData = 77;
  g_hook_log.clear();
  std::vector<std::string> listed;
  script::OpenFile([&](winplat::ui::FileDialogView& v) -> std::optional<std::string> {
    EXPECT_EQ(v.title, "Grafik");
    EXPECT_EQ(v.initial_folder, "T:\\");
    EXPECT_EQ(v.initial_name, "b.tif");
    EXPECT_EQ(v.filters.size(), 2u);
    EXPECT_NE(v.hook_dialog, nullptr);
    HWND list = GetDlgItem(v.dialog, 1120);
    // The file list answers tree view messages, so its top-level items are walked from the root
    // through the next siblings. The first filter is in force: c.txt is missing from the expected
    // list, and the folder comes first with a backslash.
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(list, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(list, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      char text[64];
      TVITEMA t{TVIF_TEXT, item, 0, 0, text, sizeof text, 0, 0, 0, 0};
      SendMessageA(list, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t));
      listed.push_back(text);
    }
    v.select("T:\\a.png");
    // A name that is not there is refused with a box, and the dialog stays.
    SetDlgItemTextA(v.dialog, 1152, "missing.png");
    // The refused name must not reach the hook as CDN_FILEOK; the log expected at the end has a
    // single "fileok", from the accepted path.
    Click(GetDlgItem(v.dialog, IDOK));
    return "T:\\b.tif";
  });
  // Queued before the dialog opens, because the box appears while the dialog's own callback is
  // still running.
  script::MessageBox(IDOK, [](const winplat::ui::MessageBoxView& b) { EXPECT_NE(b.text.find("File not found"), std::string::npos); });
  EXPECT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(listed, (Strings{"sub\\", "a.png", "b.tif"}));
  EXPECT_STREQ(file, "T:\\b.tif");
  // Both offsets count characters from the start of "T:\b.tif": the name begins at 3 and the
  // extension, after its dot, at 5. The filter index counts from 1.
  EXPECT_EQ(ofn.nFileOffset, 3);
  EXPECT_EQ(ofn.nFileExtension, 5);
  EXPECT_EQ(ofn.nFilterIndex, 1u);
  EXPECT_EQ(g_hook_log, (Strings{"init 77", "initdone", "selchange T:\\a.png 9", "fileok"}));
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAndAddsTheExtension) {
  char file[1024] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Orvalis { *.dat }\0*.dat\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "T:\\";
  ofn.lpstrDefExt = "dat";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  script::SaveFile([](winplat::ui::FileDialogView&) -> std::optional<std::string> { return "store"; });
  // The bare name "store" gets its folder from lpstrInitialDir and its extension from lpstrDefExt.
  // No file of that name exists yet, so no message box answer is needed.
  EXPECT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_STREQ(file, "T:\\store.dat");

  // The dialog returns a path and creates no file, so the test writes one to bring up the question
  // about replacing it.
  std::ofstream(dir_ / "store.dat") << "x";
  script::SaveFile([](winplat::ui::FileDialogView&) -> std::optional<std::string> { return "store"; });
  script::MessageBox(IDYES, [](const winplat::ui::MessageBoxView& b) { EXPECT_NE(b.text.find("already exists"), std::string::npos); });
  EXPECT_TRUE(GetSaveFileNameA(&ofn));

  // Claims a buffer of 4 bytes. The path has 20 characters, so the call fails and leaves the size
  // needed, 21 with the terminator, in the buffer's first two bytes.
  ofn.nMaxFile = 4;
  script::SaveFile([](winplat::ui::FileDialogView&) -> std::optional<std::string> { return "T:\\much_too_long.dat"; });
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  WORD need = 0;
  std::memcpy(&need, file, sizeof need);
  EXPECT_EQ(need, 21) << "the path and its terminator";
}

int BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  // TRUE says that the data is a path string and not an item list. The string comes from the
  // lParam field of BROWSEINFOA, and the view's initial folder shows that the selection took
  // effect.
  if (message == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

TEST_F(FileDialogs, FolderBrowserStartsAtThePathItIsGiven) {
  char name[MAX_PATH] = "";
  BROWSEINFOA bi{owner_, nullptr, name, "Verzeichnis", BIF_RETURNONLYFSDIRS, BrowseCallback,
                 reinterpret_cast<LPARAM>("T:\\sub"), 0};
  std::string started_at;
  script::Folder([&](winplat::ui::FileDialogView& v) -> std::optional<std::string> {
    started_at = v.initial_folder;
    return "T:\\sub";
  });
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(started_at, "T:\\sub");
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_STREQ(path, "T:\\sub");
  EXPECT_STREQ(name, "sub");
  IMalloc* shell_allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&shell_allocator), S_OK);
  // The item list was allocated by the shell for the caller, who has to free it through the
  // shell's allocator.
  shell_allocator->Free(list);
  shell_allocator->Release();
  script::Folder([](winplat::ui::FileDialogView&) { return std::nullopt; });
  EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}

TEST_F(MenusAndBoxes, DroppedFilesReachTheWindowThatAcceptsThem) {
  // A lambda that captures nothing can serve as a window procedure, and it may still use statics.
  // They outlive the test, so names is cleared in case it runs again in the same process.
  static std::vector<std::string> names;
  static POINT at;
  static BOOL in_client;
  static HDROP seen;
  names.clear();
  WNDCLASSA wc{};
  wc.lpszClassName = "DropTarget";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DROPFILES) {
      seen = reinterpret_cast<HDROP>(w);
      // The index 0xFFFFFFFF asks for the number of files; with a real index and no buffer the
      // call returns the length of that name.
      const UINT count = DragQueryFileA(seen, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        char name[260];
        EXPECT_EQ(DragQueryFileA(seen, i, nullptr, 0), DragQueryFileA(seen, i, name, sizeof name));
        names.push_back(name);
      }
      in_client = DragQueryPoint(seen, &at);
      // Ends the life of the drop handle, so names and point are read first. The handle value is
      // kept in seen just to show later that it is refused.
      DragFinish(seen);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  };
  RegisterClassA(&wc);
  HWND target = CreateWindowExA(0, "DropTarget", "", WS_POPUP | WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 20, 30, 50, 50, target, nullptr, nullptr, nullptr);
  EXPECT_FALSE(winplat::ui::driver::DropFiles(child, POINT{5, 5}, {"C:\\x.png"})) << "nobody accepts files yet";
  // Now the parent accepts files while the child under the pointer still does not, so the drop has
  // to climb from the child to the parent.
  DragAcceptFiles(target, TRUE);
  EXPECT_TRUE(winplat::ui::driver::DropFiles(child, POINT{5, 5}, {"C:\\pics\\a.png", "C:\\pics\\b.png"}));
  EXPECT_EQ(names, (Strings{"C:\\pics\\a.png", "C:\\pics\\b.png"}));
  // The point is given in the child's coordinates and arrives in the target's: 5 + 20 = 25 and 5 +
  // 30 = 35.
  EXPECT_EQ(at.x, 25);
  EXPECT_EQ(at.y, 35);
  EXPECT_TRUE(in_client);
  EXPECT_EQ(DragQueryFileA(seen, 0xFFFFFFFF, nullptr, 0), 0u) << "a finished drop is refused";
  DestroyWindow(target);
  // The class can be removed once its window is gone, which leaves the name free for another run.
  UnregisterClassA("DropTarget", nullptr);
}

TEST_F(MenusAndBoxes, DocumentsAndHelpAreRecorded) {
  // ShellExecuteA reports success as a value above 32; SE_ERR_NOASSOC lies below that. The failed
  // print request is expected in the log all the same.
  EXPECT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteA(owner_, "open", "mailto:someone@example.invalid", nullptr, nullptr, 1)), 32);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecuteA(owner_, "print", "C:\\a.txt", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
  EXPECT_TRUE(WinHelpA(owner_, "C:\\help\\orvalis.hlp", HELP_CONTEXTPOPUP, 13));
  MessageBeep(0xFFFFFFFF);
  const Strings log = winplat::ui::UiLog();
  // The whole log is compared, so any further entry would fail the test too. The beep type
  // 0xFFFFFFFF is logged as the signed number -1.
  EXPECT_EQ(log, (Strings{"shell open \"mailto:someone@example.invalid\" show 1", "shell print \"C:\\a.txt\" show 1",
                          "help \"C:\\help\\orvalis.hlp\" command 8 data 13", "beep -1"}));
}

}  // namespace
