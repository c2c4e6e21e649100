/*
 * Drives trackbars, tabs, progress bars, tree views and wheel scrolling with simulated mouse,
 * keyboard and clock input, and checks what the controls report. A fixture puts one control and an
 * OK button into a dialog whose procedure turns notifications, scrolls and wheel messages into
 * short strings in the global g_host. Tests can answer notifications through hooks there, and the
 * answer goes back to the control as the message result. Set-up steps may notify too, so tests
 * clear the log before the action they examine and then compare the strings in order. The fixture
 * resets g_host before and after a test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "platform/ui/common_controls.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "ui_test_support.h"

namespace {

using winplat::ui::driver::AdvanceClock;
using winplat::ui::driver::Click;
using winplat::ui::driver::DoubleClick;
using winplat::ui::driver::Drag;
using winplat::ui::driver::MoveMouse;
using winplat::ui::driver::PressKey;
using winplat::ui::driver::Pump;
using winplat::ui::driver::Type;
using Strings = std::vector<std::string>;

// Wide codes get a "(W)" suffix, so a log shows which character form the parent was sent. Unlisted
// codes print as signed numbers, because notification codes are negative values kept in an
// unsigned type.
std::string NotifyName(UINT code) {
  static const std::map<UINT, std::string> names{
      {TVN_SELCHANGINGA, "SELCHANGING"},       {TVN_SELCHANGEDA, "SELCHANGED"},
      {TVN_GETDISPINFOA, "GETDISPINFO"},       {TVN_ITEMEXPANDINGA, "ITEMEXPANDING"},
      {TVN_ITEMEXPANDEDA, "ITEMEXPANDED"},     {TVN_BEGINDRAGA, "BEGINDRAG"},
      {TVN_DELETEITEMA, "DELETEITEM"},         {TVN_BEGINLABELEDITA, "BEGINLABELEDIT"},
      {TVN_ENDLABELEDITA, "ENDLABELEDIT"},     {TVN_KEYDOWN, "KEYDOWN"},
      {TVN_GETINFOTIPA, "GETINFOTIP"},         {TVN_SINGLEEXPAND, "SINGLEEXPAND"},
      {TVN_SELCHANGINGW, "SELCHANGING(W)"},    {TVN_SELCHANGEDW, "SELCHANGED(W)"},
      {TVN_GETDISPINFOW, "GETDISPINFO(W)"},    {TVN_ITEMEXPANDINGW, "ITEMEXPANDING(W)"},
      {TVN_ITEMEXPANDEDW, "ITEMEXPANDED(W)"},  {TVN_BEGINLABELEDITW, "BEGINLABELEDIT(W)"},
      {TVN_ENDLABELEDITW, "ENDLABELEDIT(W)"},  {TVN_DELETEITEMW, "DELETEITEM(W)"},
      {NM_CLICK, "NM_CLICK"},                  {NM_DBLCLK, "NM_DBLCLK"},
      {NM_RCLICK, "NM_RCLICK"},                {NM_SETFOCUS, "NM_SETFOCUS"},
      {NM_KILLFOCUS, "NM_KILLFOCUS"},          {TCN_SELCHANGING, "TCN_SELCHANGING"},
      {TCN_SELCHANGE, "TCN_SELCHANGE"}};
  const auto it = names.find(code);
  return it == names.end() ? "code " + std::to_string(static_cast<int>(code)) : it->second;
}

// The host of the controls: a dialog whose procedure logs what its controls tell it and
// answers through hooks, as the editor's dialogs do.
struct Host {
  Strings log;
  // The returned value becomes the answer to the notification; without a hook the answer is 0.
  std::function<INT_PTR(NMHDR*)> on_notify;
  std::function<void(WORD id)> on_command;
  bool log_notifies = true;
};
// Global because the dialogs are created with a parameter of 0 and the window procedures have no
// other way to reach the test.
Host g_host;

// Starts from an empty buffer, so a refused query gives an empty string.
std::string ItemText(HWND tree, HTREEITEM item) {
  char text[64] = "";
  TVITEMA v{};
  v.mask = TVIF_TEXT;
  v.hItem = item;
  v.pszText = text;
  v.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&v));
  return text;
}

// A null handle prints as "-", so a first selection of a1 logs as "SELCHANGING ->a1".
std::string Describe(HWND tree, const TVITEMA& v) { return v.hItem ? ItemText(tree, v.hItem) : std::string("-"); }

// TRUE says the message was handled and FALSE leaves it to the dialog manager. WM_COMMAND is
// handled without closing anything, so Enter and Escape do not end the dialog.
INT_PTR HostProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Key and focus notifications are kept out of the log, but the hook below still receives
      // them.
      if (g_host.log_notifies && hdr->code != TVN_KEYDOWN && hdr->code != NM_SETFOCUS && hdr->code != NM_KILLFOCUS) {
        std::string entry = NotifyName(hdr->code);
        // Only for these codes is the header known to start an NMTREEVIEWA; other notifications
        // have other layouts, and reading the items from them would go wrong.
        const bool tree_record = hdr->code == TVN_SELCHANGINGA || hdr->code == TVN_SELCHANGEDA ||
                                 hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDEDA ||
                                 hdr->code == TVN_DELETEITEMA || hdr->code == TVN_BEGINDRAGA;
        if (tree_record) {
          const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(hdr);
          entry += " " + Describe(hdr->hwndFrom, nm->itemOld) + ">" + Describe(hdr->hwndFrom, nm->itemNew);
        }
        g_host.log.push_back(entry);
      }
      // Runs after the entry is logged, so notifications that the hook itself sets off appear
      // behind it.
      const INT_PTR r = g_host.on_notify ? g_host.on_notify(hdr) : 0;
      // A dialog procedure's return value only says that it handled the message; the control reads
      // its answer from this slot.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, r);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The scroll code comes first, then the position: "H 4 100" is code 4 at position 100.
      g_host.log.push_back(std::string(m == WM_HSCROLL ? "H " : "V ") + std::to_string(LOWORD(wp)) + " " +
                           std::to_string(HIWORD(wp)));
      return TRUE;
    case WM_MOUSEWHEEL:
      // The turn is a signed value in the high word. Without the cast to short, a notch of -120
      // would read as 65416.
      g_host.log.push_back("wheel " + std::to_string(static_cast<short>(HIWORD(wp))));
      return TRUE;
    case WM_COMMAND:
      if (g_host.on_command) g_host.on_command(LOWORD(wp));
      return TRUE;
    default:
      return FALSE;
  }
}

constexpr WORD kControl = 101;

class CommonControls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InitCommonControls();
    g_host = Host{};
  }
  // The handlers may hold the finished test's locals, and destroying the windows still notifies.
  void TearDown() override {
    g_host = Host{};
    UiTest::TearDown();
  }
  // A dialog holding one control of the class, which the test gets back.
  HWND Make(LPCSTR cls, DWORD style, short cx = 120, short cy = 80, bool unicode = false) {
    items_[0] = DLGITEMTEMPLATE{style | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, cx, cy, kControl, cls, ""};
    items_[1] = DLGITEMTEMPLATE{BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 4, static_cast<short>(cy + 8), 40, 14, IDOK,
                                WC_BUTTONA, "OK"};
    tmpl_ = DLGTEMPLATE{WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 2, 20, 20, static_cast<short>(cx + 8),
                        static_cast<short>(cy + 26), nullptr, "Host", 8, "MS Sans Serif", items_};
    dialog_ = unicode ? CreateDialogIndirectParamW(nullptr, &tmpl_, nullptr, HostProc, 0)
                      : CreateDialogIndirectParamA(nullptr, &tmpl_, nullptr, HostProc, 0);
    Pump();
    return GetDlgItem(dialog_, kControl);
  }
  // Holds the latest dialog only, so a test that calls Make again destroys the earlier one first.
  HWND dialog_ = nullptr;
  DLGITEMTEMPLATE items_[2];
  DLGTEMPLATE tmpl_;
};

// ---- the mouse wheel -----------------------------------------------------------------------

// A window of its own with a vertical scroll bar: it logs the scroll requests it gets.
LRESULT ScrollingProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_VSCROLL) {
    g_host.log.push_back("scrolled " + std::to_string(LOWORD(wp)));
    return 0;
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

std::vector<HTREEITEM> FillRows(HWND tree, int count) {
  // The handles come back in insertion order, so rows[i] is the item "row i". The text lives for
  // one pass, so the tree has to copy it during the insertion.
  std::vector<HTREEITEM> rows;
  for (int i = 0; i < count; ++i) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    const std::string text = "row " + std::to_string(i);
    ins.item.pszText = const_cast<LPSTR>(text.c_str());
    rows.push_back(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins))));
  }
  return rows;
}

HTREEITEM FirstVisible(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
}

// The pointer away from every window: the wheel turns at the focus.
void PointerAway() { winplat::ui::driver::MoveMouse(GetDesktopWindow(), POINT{-400, -400}); }

// The class "WheelScrolling" of this program, for windows of ScrollingProc.
void RegisterScrolling() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ScrollingProc;
  cls.lpszClassName = "WheelScrolling";
  // Registers the class for the module that contains the procedure.
  cls.hInstance = winplat::ModuleOfAddress(reinterpret_cast<const void*>(&ScrollingProc));
  RegisterClassA(&cls);
}

TEST_F(CommonControls, TheWheelTurnsAtTheFocusAndScrollsWhatCanScroll) {
  using winplat::ui::driver::Wheel;
  PointerAway();
  // A tree of 40 rows in a view of a few: a notch down shows the rows from the fourth on.
  HWND tree = Make(WC_TREEVIEWA, WS_BORDER, 100, 40);
  const std::vector<HTREEITEM> rows = FillRows(tree, 40);
  const auto first_visible = [&] { return FirstVisible(tree); };
  SetFocus(tree);
  // A negative turn is towards the user and scrolls down, by three rows a notch: the top goes from
  // row 0 to row 3 and back.
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(first_visible(), rows[3]);
  Wheel(WHEEL_DELTA);
  EXPECT_EQ(first_visible(), rows[0]);
  // Destroyed before the next Make overwrites dialog_.
  DestroyWindow(dialog_);

  // A dropped list scrolls by three rows a notch; a closed one leaves the wheel to its dialog
  // and its selection as it was.
  HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, 100, 60);
  for (int i = 0; i < 30; ++i) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  SendMessageA(combo, CB_SETCURSEL, 5, 0);
  SetFocus(combo);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  ASSERT_NE(info.hwndList, nullptr);
  // The later checks are relative to this, because the list may already have scrolled to show the
  // selected entry 5.
  const int top = GetScrollPos(info.hwndList, SB_VERT);
  Wheel(-2 * WHEEL_DELTA);
  EXPECT_EQ(GetScrollPos(info.hwndList, SB_VERT), top + 6);
  Wheel(WHEEL_DELTA);
  EXPECT_EQ(GetScrollPos(info.hwndList, SB_VERT), top + 3);
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();
  g_host.log.clear();
  // With the list closed the turn reaches the dialog unchanged, as -120, and entry 5 stays
  // selected.
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(g_host.log, Strings{"wheel -120"});
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 5);
  DestroyWindow(dialog_);

  // A multi-line edit scrolls its text.
  HWND edit = Make(WC_EDITA, ES_MULTILINE | WS_VSCROLL, 100, 30);
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  SetWindowTextA(edit, lines.c_str());
  SetFocus(edit);
  Wheel(-WHEEL_DELTA);
  // Checks just that the text moved, not by how many lines.
  EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  DestroyWindow(dialog_);

  // A window of any class with a vertical scroll bar hears a notch as three line scrolls; one
  // without passes the wheel to its parent.
  RegisterScrolling();
  HWND button = Make(WC_BUTTONA, BS_PUSHBUTTON, 40, 14);
  HWND scrolling = CreateWindowExA(0, "WheelScrolling", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 50, 50, dialog_,
                                   nullptr, Self(), nullptr);
  ASSERT_NE(scrolling, nullptr);
  g_host.log.clear();
  SetFocus(scrolling);
  Wheel(-WHEEL_DELTA);
  Wheel(WHEEL_DELTA);
  SetFocus(button);
  Wheel(WHEEL_DELTA);
  // Code 1 is a line down and 0 a line up, three of each for the two notches. The final entry
  // comes from the button, which has nothing to scroll.
  EXPECT_EQ(g_host.log, (Strings{"scrolled 1", "scrolled 1", "scrolled 1", "scrolled 0", "scrolled 0", "scrolled 0",
                                 "wheel 120"}));
  DestroyWindow(dialog_);
  // A class cannot be unregistered while windows of it exist, so the dialog with its child goes
  // first.
  UnregisterClassA("WheelScrolling", Self());
}

// The wheel turns what is under the pointer when that, or a window it lies in, can scroll;
// else it turns at the focus. A window the user cannot reach (disabled) is passed over.
TEST_F(CommonControls, TheWheelScrollsWhatIsUnderThePointerElseTheFocus) {
  using winplat::ui::driver::MoveMouse;
  using winplat::ui::driver::Wheel;
  RegisterScrolling();
  HWND tree = Make(WC_TREEVIEWA, WS_BORDER, 100, 40);
  const std::vector<HTREEITEM> rows = FillRows(tree, 40);
  const HWND ok = GetDlgItem(dialog_, IDOK);
  // Makes the dialog wide and high enough for the panes at x = 200; a pane outside it could not
  // lie under the pointer.
  SetWindowPos(dialog_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // A scrolling pane right of the tree, holding a static without a bar of its own; below it a
  // disabled one.
  const auto pane = [&](int y, DWORD extra) {
    return CreateWindowExA(0, "WheelScrolling", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | extra, 200, y, 60, 50, dialog_,
                           nullptr, Self(), nullptr);
  };
  const HWND scrolling = pane(0, 0);
  // A child of the pane, so the wheel has to climb one level to find a window that scrolls.
  const HWND inner = CreateWindowExA(0, WC_STATICA, "inner", WS_CHILD | WS_VISIBLE, 2, 2, 30, 20, scrolling, nullptr,
                                     nullptr, nullptr);
  const HWND disabled = pane(60, WS_DISABLED);
  ASSERT_TRUE(scrolling && inner && disabled);
  struct Case {
    HWND focus;
    HWND under;
    Strings log;
    int tree_top;  // the tree's first visible row after a notch towards the user
    const char* what;
  };
  const Strings pane_scrolled{"scrolled 1", "scrolled 1", "scrolled 1"};
  const Case cases[] = {
      {tree, scrolling, pane_scrolled, 0, "the pane under the pointer, not the focused tree"},
      {tree, inner, pane_scrolled, 0, "the static's pane"},
      {scrolling, tree, {}, 3, "the tree under the pointer, not the focused pane"},
      {tree, ok, {}, 3, "nothing under the pointer scrolls: the focus"},
      {tree, disabled, {}, 3, "a disabled pane: the focus"},
      {ok, ok, {"wheel -120"}, 0, "nothing scrolls: the button passes the wheel to its dialog"},
  };
  for (const Case& c : cases) {
    // Puts row 0 back on top, as the case before may have left the tree at row 3.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(rows[0]));
    SetFocus(c.focus);
    MoveMouse(c.under, POINT{5, 5});
    // Cleared after the focus and pointer have moved, so the log holds what the wheel alone
    // causes.
    g_host.log.clear();
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(g_host.log, c.log) << c.what;
    // Checked together with the log, so a notch that scrolled both the pane and the tree would
    // fail.
    EXPECT_EQ(FirstVisible(tree), rows[static_cast<std::size_t>(c.tree_top)]) << c.what;
  }
  DestroyWindow(dialog_);
  UnregisterClassA("WheelScrolling", Self());
}

// ---- trackbars -----------------------------------------------------------------------------

TEST_F(CommonControls, TrackbarDragSendsTrackThenPositionThenEnd) {
  HWND bar = Make(TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS);
  SendMessageA(bar, TBM_SETRANGEMAX, FALSE, 100);
  SendMessageA(bar, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(bar, TBM_SETPAGESIZE, 0, 5);
  SendMessageA(bar, TBM_SETLINESIZE, 0, 1);
  SendMessageA(bar, TBM_SETPOS, TRUE, 50);
  // A position set by the program is silent; only the user's actions are reported.
  EXPECT_TRUE(g_host.log.empty()) << "TBM_SETPOS sends nothing";
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);

  RECT thumb;
  SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT channel;
  SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  // Releases 30 pixels beyond the channel's end, so the position has to stop at 100, the range's
  // maximum.
  Drag(bar, from, POINT{channel.right + 30, from.y}, 3);
  ASSERT_GE(g_host.log.size(), 3u);
  EXPECT_EQ(g_host.log.back(), "H 8 0") << "TB_ENDTRACK last";
  EXPECT_EQ(g_host.log[g_host.log.size() - 2], "H 4 100") << "TB_THUMBPOSITION with the final position";
  // All entries before the last two must be code 5, the tracking of the thumb. Writing i + 2 <
  // size avoids subtracting from an unsigned size.
  for (std::size_t i = 0; i + 2 < g_host.log.size(); ++i) EXPECT_EQ(g_host.log[i].substr(0, 4), "H 5 ") << g_host.log[i];
  EXPECT_EQ(g_host.log[g_host.log.size() - 3], "H 5 100");
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);

  g_host.log.clear();
  SendMessageA(bar, TBM_SETPOS, TRUE, 50);
  // Just inside the channel's left end and so before the thumb: one page of 5 back, from 50 to 45.
  // Paging reports position 0, unlike the thumb codes.
  Click(bar, POINT{channel.left + 2, from.y});
  EXPECT_EQ(g_host.log, (Strings{"H 2 0", "H 8 0"})) << "a click beside the thumb pages";
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 45);
  g_host.log.clear();
  PressKey(VK_RIGHT);
  // Code 1 is a line forward, here one unit from 45 to 46, and code 8 ends the action for keys
  // too.
  EXPECT_EQ(g_host.log, (Strings{"H 1 0", "H 8 0"}));
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 46);
}

TEST_F(CommonControls, VerticalTrackbarReportsVerticalScrolls) {
  HWND bar = Make(TRACKBAR_CLASSA, TBS_VERT, 20, 80);
  SendMessageA(bar, TBM_SETRANGEMAX, FALSE, 10);
  // 200 is beyond the maximum of 10 and is cut to it.
  SendMessageA(bar, TBM_SETPOS, TRUE, 200);
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 10) << "positions stay in the range";
  SetFocus(bar);
  g_host.log.clear();
  PressKey(VK_UP);
  // On a vertical bar the up key is a line towards the minimum, code 0, and arrives as WM_VSCROLL.
  EXPECT_EQ(g_host.log, (Strings{"V 0 0", "V 8 0"}));
}

// ---- tab controls --------------------------------------------------------------------------

TEST_F(CommonControls, TabSwitchNotifiesAndSetCurSelDoesNot) {
  HWND tab = Make(WC_TABCONTROLA, 0, 200, 100);
  const char* names[] = {"Video-A", "Video-B", "Mixer"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{TCIF_TEXT | TCIF_IMAGE, 0, 0, const_cast<LPSTR>(names[i]), 0, i, 0};
    EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  // The first tab inserted becomes the selected one without a request.
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  // Selecting by message changes the tab without notifying; a click on another tab goes through
  // both notifications.
  SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  EXPECT_TRUE(g_host.log.empty());
  RECT second;
  SendMessageA(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&second));
  const POINT on_mixer{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  Click(tab, on_mixer);
  EXPECT_EQ(g_host.log, (Strings{"TCN_SELCHANGING", "TCN_SELCHANGE", "NM_CLICK"}));
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);

  // Answers 1 to SELCHANGING and 0 to the rest. A nonzero answer there vetoes the change, so no
  // SELCHANGE follows, while the click is still reported.
  g_host.on_notify = [](NMHDR* hdr) -> INT_PTR { return hdr->code == TCN_SELCHANGING; };
  g_host.log.clear();
  RECT first;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  Click(tab, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
  EXPECT_EQ(g_host.log, (Strings{"TCN_SELCHANGING", "NM_CLICK"})) << "TRUE keeps the old tab";
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
}

// Tabs with icons wider together than their control: the strip scrolls by arrows at its right
// end and follows the selection, so that every tab can be seen whole.
TEST_F(CommonControls, TabsThatDoNotFitScrollTheStrip) {
  HWND tab = Make(WC_TABCONTROLA, 0, 184, 30);
  HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (COLORREF c : {RGB(192, 0, 0), RGB(0, 0, 192), RGB(0, 128, 0)}) {
    HICON icon = SquareIcon(c, 2, true);
    // The list keeps its own copy of the picture, so the icon can be destroyed straight away.
    ImageList_AddIcon(icons, icon);
    DestroyIcon(icon);
  }
  SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(icons));
  const char* names[] = {"Start position", "End position", "Start and Ende"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA item{TCIF_TEXT | TCIF_IMAGE, 0, 0, const_cast<LPSTR>(names[i]), 0, i, 0};
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  RECT client;
  GetClientRect(tab, &client);
  const auto hit = [&](int x, int y) {
    TCHITTESTINFO info{{x, y}, 0};
    return static_cast<int>(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  };
  // Whole in the control, and picked by a click at either end.
  const auto whole = [&](int i) {
    RECT r;
    SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    const int y = (r.top + r.bottom) / 2;
    return r.left >= 0 && r.right <= client.right && hit(r.left + 3, y) == i && hit(r.right - 3, y) == i;
  };
  Pump();
  EXPECT_TRUE(whole(0) && whole(1));
  EXPECT_FALSE(whole(2)) << "the three tabs do not fit";
  const std::string actual = "tab_strip.png";
  ASSERT_TRUE(winplat::ui::driver::Snapshot(tab, actual));
  ExpectSamePicture(actual, std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/platform/ui/golden/tab_strip.png");

  RECT first;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  g_host.log.clear();
  // Three pixels from the right edge lies on the arrow that scrolls forward. The strip moves while
  // the first tab stays selected.
  Click(tab, POINT{client.right - 3, (first.top + first.bottom) / 2});
  EXPECT_TRUE(g_host.log.empty()) << "the strip's end scrolls, it picks no tab";
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(whole(2)) << "scrolled on by a tab";

  struct Step {
    int vk;
    int selected;
  };
  // The third step right finds no further tab and stays at 2. The steps left then bring the strip
  // back to its start.
  for (const Step& step :
       {Step{VK_RIGHT, 1}, Step{VK_RIGHT, 2}, Step{VK_RIGHT, 2}, Step{VK_LEFT, 1}, Step{VK_LEFT, 0}}) {
    SetFocus(tab);
    PressKey(step.vk);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), step.selected);
    EXPECT_TRUE(whole(step.selected)) << "the selected tab " << step.selected << " shows whole";
  }
  DestroyWindow(dialog_);
  // After the window, because the tab control uses the list but does not own it.
  ImageList_Destroy(icons);
}

TEST_F(CommonControls, TabAdjustRectRoundTrips) {
  HWND tab = Make(WC_TABCONTROLA, 0, 200, 100);
  TCITEMA item{TCIF_TEXT, 0, 0, const_cast<LPSTR>("Page"), 0, -1, 0};
  SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  const RECT display{10, 20, 310, 220};
  RECT r = display;
  // TRUE computes the window rectangle that a given display area needs, and FALSE goes the other
  // way, so both calls together must restore the start.
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  RECT tab_item;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab_item));
  // The room added above the display area must be at least the height of the tabs.
  EXPECT_GE(display.top - r.top, tab_item.bottom) << "the tabs lie above the display area";
  EXPECT_LT(r.left, display.left);
  EXPECT_GT(r.right, display.right);
  EXPECT_GT(r.bottom, display.bottom);
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(EqualRect(&r, &display));
}

// ---- progress bars -------------------------------------------------------------------------

TEST_F(CommonControls, ProgressBarRangeAndPosition) {
  HWND bar = Make(PROGRESS_CLASSA, 0, 100, 10);
  // The low word is the minimum and the high word the maximum.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 99));
  // Returns the step it replaces, which is 10 by default.
  EXPECT_EQ(SendMessageA(bar, PBM_SETSTEP, 1, 0), 10);
  // Returns the position before the call: 0 here, and 40 on the next line. The 150 passed there is
  // cut to the maximum of 99.
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 40, 0), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 150, 0), 40);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 99);
  SendMessageA(bar, PBM_SETPOS, 10, 0);
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  // The step was set to 1, so one step from 10 gives 11.
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 11);
}

// ---- tree views ----------------------------------------------------------------------------

class TreeViews : public CommonControls {
 protected:
  // Numbers the items through lParam in the order of insertion, which tests use to recognise them:
  // after Build root is 1, a is 2, a1 is 3, a2 is 4 and b is 5. The children argument lets an item
  // claim children before it has any.
  HTREEITEM Insert(HTREEITEM parent, const char* text, int children = 0, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPSTR>(text);
    ins.item.lParam = ++params_;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  HTREEITEM Next(HTREEITEM item, WPARAM code) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  std::string Name(HTREEITEM item) { return item ? ItemText(tree_, item) : "-"; }
  // root, with groups a (a1, a2) and b, all expanded; the caret is nowhere.
  void Build(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS) {
    tree_ = Make(WC_TREEVIEWA, style | WS_BORDER, 150, 120);
    root_ = Insert(TVI_ROOT, "root", I_CHILDRENCALLBACK);
    a_ = Insert(root_, "a", 1);
    a1_ = Insert(a_, "a1");
    a2_ = Insert(a_, "a2");
    b_ = Insert(root_, "b", 1);
    // Opening an item for the first time notifies the parent, which is why the log is cleared
    // afterwards.
    SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root_));
    SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a_));
    g_host.log.clear();
  }
  RECT Label(HTREEITEM item) {
    RECT r{};
    // TRUE asks for the label's rectangle instead of the whole row's.
    TreeView_GetItemRect(tree_, item, &r, TRUE);
    return r;
  }
  // A point just inside the label, halfway down its row, for clicks and drags that must hit the
  // item itself.
  POINT On(HTREEITEM item) {
    const RECT r = Label(item);
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  }
  HWND tree_ = nullptr;
  HTREEITEM root_, a_, a1_, a2_, b_;
  LPARAM params_ = 0;
};

TEST_F(TreeViews, ExpandingNotifiesOnlyTheFirstTimeUnlessTheUserDoesIt) {
  tree_ = Make(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT, 150, 120);
  HTREEITEM root = Insert(TVI_ROOT, "root", I_CHILDRENCALLBACK);
  g_host.on_notify = [](NMHDR* hdr) -> INT_PTR {
    // Answers the callback: the root was inserted without a fixed child count, so the tree asks
    // before it expands.
    if (hdr->code == TVN_GETDISPINFOA) reinterpret_cast<NMTVDISPINFOA*>(hdr)->item.cChildren = 1;
    if (hdr->code == TVN_ITEMEXPANDINGA) {
      // Children go in when the group first opens, as the editor inserts them.
      const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(hdr);
      TVINSERTSTRUCTA ins{};
      ins.hParent = nm->itemNew.hItem;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT;
      ins.item.pszText = const_cast<LPSTR>("child");
      // Inserts only when there is no child yet, because an expansion by the user notifies again
      // and would add a second one.
      if (!SendMessageA(hdr->hwndFrom, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(nm->itemNew.hItem))) {
        SendMessageA(hdr->hwndFrom, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
      }
    }
    return 0;
  };
  g_host.log.clear();
  EXPECT_TRUE(SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  // The order matters: the child is inserted during ITEMEXPANDING, before the tree opens the
  // group.
  EXPECT_EQ(g_host.log, (Strings{"GETDISPINFO", "ITEMEXPANDING ->root", "ITEMEXPANDED ->root"}));
  EXPECT_EQ(Name(Next(root, TVGN_CHILD)), "child");
  // EXPANDEDONCE stays set after a collapse, and it is what keeps later TVM_EXPAND calls silent.
  EXPECT_EQ(SendMessageA(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED | TVIS_EXPANDEDONCE),
            TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  g_host.log.clear();
  SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
  SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  EXPECT_TRUE(g_host.log.empty()) << "after the first time TVM_EXPAND tells nothing";
  // The root is open at this point, so the double click closes it.
  DoubleClick(tree_, On(root));
  EXPECT_EQ(g_host.log.back(), "ITEMEXPANDED ->root") << "the user's collapse is told";
  EXPECT_EQ(SendMessageA(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED), 0);
}

TEST_F(TreeViews, GetNextItemInEveryDirection) {
  Build();
  EXPECT_EQ(Next(nullptr, TVGN_ROOT), root_);
  EXPECT_EQ(Next(root_, TVGN_CHILD), a_);
  EXPECT_EQ(Next(a_, TVGN_NEXT), b_);
  EXPECT_EQ(Next(b_, TVGN_PREVIOUS), a_);
  EXPECT_EQ(Next(a2_, TVGN_PARENT), a_);
  EXPECT_EQ(Next(root_, TVGN_PARENT), nullptr);
  // Visible order crosses levels: after a2, the last child of a, comes b, one level up.
  EXPECT_EQ(Next(a2_, TVGN_NEXTVISIBLE), b_);
  EXPECT_EQ(Next(b_, TVGN_PREVIOUSVISIBLE), a2_);
  EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), root_);
  EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), b_);
  // No item has been selected yet, so there is no caret.
  EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);
  // The drop highlight is kept apart from the caret and has a state bit of its own.
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(a1_));
  EXPECT_EQ(Next(nullptr, TVGN_DROPHILITE), a1_);
  EXPECT_EQ(SendMessageA(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a1_), TVIS_DROPHILITED), TVIS_DROPHILITED);
  SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a_));
  EXPECT_EQ(Next(a_, TVGN_NEXTVISIBLE), b_) << "collapsed children are not visible";
  // Counts all items, including the two hidden under the collapsed a.
  EXPECT_EQ(SendMessageA(tree_, TVM_GETCOUNT, 0, 0), 5);
}

TEST_F(TreeViews, HitTestsAndItemRectangles) {
  Build();
  const int h = static_cast<int>(SendMessageA(tree_, TVM_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(h, 16);
  const RECT a = Label(a_);
  // a is the second row, so it spans 16 to 32 below the top.
  EXPECT_EQ(a.top, h);
  EXPECT_EQ(a.bottom, 2 * h);
  TVHITTESTINFO info{};
  info.pt = POINT{a.left + 2, a.top + 8};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))), a_);
  EXPECT_EQ(info.flags, TVHT_ONITEMLABEL);
  info.pt = POINT{a.right + 3, a.top + 8};
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.flags, TVHT_ONITEMRIGHT);
  // Ten pixels left of the label: the middle of the 19-pixel column that holds the button.
  info.pt = POINT{a.left - 19 + 9, a.top + 8};
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.flags, TVHT_ONITEMBUTTON);
  info.pt = POINT{5, -3};
  EXPECT_EQ(SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.flags, TVHT_ABOVE);
  // Five rows of 16 pixels end at 80, so 96 lies below them; the client area must reach at least
  // that far.
  info.pt = POINT{5, 6 * h};
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.flags, TVHT_NOWHERE) << "below the last row, inside the client area";
  SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a_));
  RECT hidden{};
  // An item inside a collapsed parent has no rectangle, and the call reports failure.
  EXPECT_FALSE(TreeView_GetItemRect(tree_, a1_, &hidden, TRUE));
}

TEST_F(TreeViews, DeletingTheCaretItemMovesTheSelectionFirst) {
  Build();
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a_));
  g_host.log.clear();
  // Collects the numbers that Insert gave the items, in the order they are deleted.
  std::vector<LPARAM> deleted;
  g_host.on_notify = [&](NMHDR* hdr) -> INT_PTR {
    if (hdr->code == TVN_DELETEITEMA) deleted.push_back(reinterpret_cast<NMTREEVIEWA*>(hdr)->itemOld.lParam);
    return 0;
  };
  g_host.log_notifies = true;
  EXPECT_TRUE(SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a_)));
  ASSERT_GE(g_host.log.size(), 2u);
  // The caret moves to the next sibling before the first item is deleted, so the parent never sees
  // a deleted item as the selection.
  EXPECT_EQ(g_host.log[0], "SELCHANGING a>b");
  EXPECT_EQ(g_host.log[1], "SELCHANGED a>b");
  EXPECT_EQ(std::count_if(g_host.log.begin(), g_host.log.end(), [](const std::string& e) { return e.rfind("DELETEITEM", 0) == 0; }), 3);
  // a1 is 3, a2 is 4 and their parent a is 2.
  EXPECT_EQ(deleted, (std::vector<LPARAM>{3, 4, 2})) << "children before their parent";
  EXPECT_EQ(Next(nullptr, TVGN_CARET), b_);
  EXPECT_EQ(SendMessageA(tree_, TVM_GETCOUNT, 0, 0), 2);
  // Uses a handle whose item went with its parent; the tree must recognise that instead of reading
  // freed data.
  TVITEMA stale{};
  stale.mask = TVIF_PARAM;
  stale.hItem = a1_;
  EXPECT_FALSE(SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&stale))) << "handles of deleted items are refused";

  g_host.log.clear();
  SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b_));
  EXPECT_EQ(g_host.log[1], "SELCHANGED b>root") << "no sibling left: the parent";
}

TEST_F(TreeViews, LabelEditEndsWithEnterAndEscapeThroughTheDialog) {
  Build();
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b_));
  // The dialog gets IDOK and IDCANCEL from Enter and Escape and ends the edit, as the editor.
  g_host.on_command = [this](WORD id) {
    // The message's first argument says whether to cancel: FALSE for IDOK keeps the text, TRUE for
    // IDCANCEL drops it.
    if (id == IDOK || id == IDCANCEL) SendMessageA(tree_, TVM_ENDEDITLABELNOW, id == IDCANCEL, 0);
  };
  std::string ended_with = "?";
  g_host.on_notify = [&](NMHDR* hdr) -> INT_PTR {
    if (hdr->code != TVN_ENDLABELEDITA) return 0;
    const auto* nm = reinterpret_cast<const NMTVDISPINFOA*>(hdr);
    // A null text means that the edit was cancelled.
    ended_with = nm->item.pszText ? nm->item.pszText : "(null)";
    // TRUE accepts the new text. Other notifications get 0, which also lets the edit begin.
    return TRUE;
  };
  g_host.log.clear();
  HWND edit = reinterpret_cast<HWND>(SendMessageA(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b_)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(g_host.log, Strings{"BEGINLABELEDIT"});
  Type("renamed");
  PressKey(VK_RETURN);
  // Not "brenamed": the typed text replaces the old label as a whole.
  EXPECT_EQ(ended_with, "renamed");
  EXPECT_EQ(Name(b_), "renamed");
  EXPECT_TRUE(IsWindow(dialog_)) << "Enter ended the edit, not the dialog";
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(GetFocus(), tree_);

  SendMessageA(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b_));
  Type("dropped");
  PressKey(VK_ESCAPE);
  EXPECT_EQ(ended_with, "(null)");
  // The hook answered TRUE here too, but a cancelled edit has no text to accept, so the earlier
  // name stays.
  EXPECT_EQ(Name(b_), "renamed");

  // A nonzero answer to BEGINLABELEDIT stops the edit, and no edit window is returned.
  g_host.on_notify = [](NMHDR* hdr) -> INT_PTR { return hdr->code == TVN_BEGINLABELEDITA; };
  EXPECT_EQ(SendMessageA(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b_)), 0) << "the parent may refuse the edit";
}

TEST_F(TreeViews, ClickSelectsAndDragStartsWithoutSelecting) {
  Build();
  Click(tree_, On(a1_));
  // The click is reported before the selection changes, so a handler for it still finds the old
  // caret.
  EXPECT_EQ(g_host.log, (Strings{"NM_CLICK", "SELCHANGING ->a1", "SELCHANGED ->a1"}));
  EXPECT_EQ(Next(nullptr, TVGN_CARET), a1_);

  g_host.log.clear();
  POINT drag_at{};
  g_host.on_notify = [&](NMHDR* hdr) -> INT_PTR {
    if (hdr->code == TVN_BEGINDRAGA) drag_at = reinterpret_cast<NMTREEVIEWA*>(hdr)->ptDrag;
    return 0;
  };
  const POINT from = On(b_);
  Drag(tree_, from, POINT{from.x, from.y + 30}, 3);
  EXPECT_EQ(g_host.log.front(), "BEGINDRAG ->b");
  // The reported point is where the button went down, not where the pointer was when the drag was
  // recognised.
  EXPECT_EQ(drag_at.x, from.x);
  EXPECT_EQ(drag_at.y, from.y);
  EXPECT_EQ(Next(nullptr, TVGN_CARET), a1_) << "dragging does not select";
}

TEST_F(TreeViews, SingleExpandOpensTheNewCaretAndClosesTheOld) {
  Build(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SINGLEEXPAND);
  // Gives b a real child, so opening it can be checked by which row follows b.
  HTREEITEM b1 = Insert(b_, "b1");
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a_));
  g_host.log.clear();
  Click(tree_, On(b_));
  // The caret moves first, then the parent is told of the single expansion, the old item closes,
  // and the new one opens last.
  EXPECT_EQ(g_host.log, (Strings{"NM_CLICK", "SELCHANGING a>b", "SELCHANGED a>b", "SINGLEEXPAND", "ITEMEXPANDING ->a",
                                 "ITEMEXPANDED ->a", "ITEMEXPANDING ->b", "ITEMEXPANDED ->b"}));
  EXPECT_EQ(Next(b_, TVGN_NEXTVISIBLE), b1);
  // a's children are hidden again, so the row after it is b.
  EXPECT_EQ(Next(a_, TVGN_NEXTVISIBLE), b_);
}

TEST_F(TreeViews, WideParentsGetWideNotifications) {
  tree_ = Make(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_EDITLABELS, 150, 120, true);
  // Still inserted with the narrow message: the parent's kind affects what the tree sends, not
  // what it accepts.
  HTREEITEM item = Insert(TVI_ROOT, "x");
  std::u16string ended;
  g_host.on_notify = [&](NMHDR* hdr) -> INT_PTR {
    if (hdr->code != TVN_ENDLABELEDITW) return 0;
    ended = reinterpret_cast<NMTVDISPINFOW*>(hdr)->item.pszText;
    return TRUE;
  };
  g_host.log.clear();
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageA(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
  // One byte in the ANSI code page, which must reach the parent as U+00E4 and read back as the
  // same byte. The letter n is no hex digit, so the escape ends before it.
  Type("\xE4nd");
  SendMessageA(tree_, TVM_ENDEDITLABELNOW, FALSE, 0);
  EXPECT_EQ(g_host.log, (Strings{"SELCHANGING(W)", "SELCHANGED(W)", "BEGINLABELEDIT(W)", "ENDLABELEDIT(W)"}));
  EXPECT_EQ(ended, u"\u00E4nd");
  EXPECT_EQ(Name(item), "\xE4nd");
}

TEST_F(TreeViews, InfoTipsAskTheParentAfterTheHoverDelay) {
  Build(TVS_HASBUTTONS | TVS_INFOTIP);
  g_host.on_notify = [](NMHDR* hdr) -> INT_PTR {
    if (hdr->code == TVN_GETINFOTIPA) {
      auto* nm = reinterpret_cast<NMTVGETINFOTIPA*>(hdr);
      std::snprintf(nm->pszText, static_cast<std::size_t>(nm->cchTextMax), "tip of param %d", static_cast<int>(nm->lParam));
    }
    return 0;
  };
  g_host.log.clear();
  // Moving onto the row starts the hover delay but asks for nothing yet.
  MoveMouse(tree_, On(a2_));
  EXPECT_TRUE(g_host.log.empty());
  // Moves the simulated clock on by the double-click time, which is enough to end the hover delay.
  AdvanceClock(GetDoubleClickTime());
  EXPECT_EQ(g_host.log, Strings{"GETINFOTIP"});
  HWND tip = nullptr;
  // Walks the top-level windows, because the tip is not a child of the tree or the dialog.
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "tooltips_class32") tip = h;
  }
  ASSERT_NE(tip, nullptr);
  char text[64];
  GetWindowTextA(tip, text, sizeof text);
  // The hook built the text from lParam, so the 4 of a2 shows that the tree passed the right item.
  EXPECT_STREQ(text, "tip of param 4");
  EXPECT_TRUE(IsWindowVisible(tip));
}

// The pixels of the window drawn in the colour.
int PixelsOf(HWND hwnd, COLORREF colour) {
  const std::string path = "tree_pixels.png";
  if (!winplat::ui::driver::Snapshot(hwnd, path)) return -1;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  HBITMAP bitmap = GdiBitmapFromPng(bytes.data(), bytes.size());
  if (!bitmap) return -1;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  int count = 0;
  for (int y = 0; y < info.bmHeight; ++y) {
    // The comparison adds 1 for a matching pixel and 0 otherwise.
    for (int x = 0; x < info.bmWidth; ++x) count += GetPixel(dc, x, y) == colour;
  }
  // The bitmap has to leave the device context before either is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return count;
}

// The row under the pointer is hot and shows its tip; both go when the pointer leaves the
// tree, whichever way it leaves.
TEST_F(TreeViews, TheHotRowAndTheTipGoWhenThePointerLeaves) {
  Build(TVS_HASBUTTONS | TVS_TRACKSELECT | TVS_INFOTIP);
  g_host.on_notify = [](NMHDR* hdr) -> INT_PTR {
    if (hdr->code == TVN_GETINFOTIPA) {
      auto* nm = reinterpret_cast<NMTVGETINFOTIPA*>(hdr);
      std::snprintf(nm->pszText, static_cast<std::size_t>(nm->cchTextMax), "a tip");
    }
    return 0;
  };
  const HWND ok = GetDlgItem(dialog_, IDOK);
  const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
  struct Case {
    std::function<void()> leave;
    const char* what;
  };
  const Case cases[] = {
      {[&] {
         MoveMouse(ok, POINT{3, 3});
       },
       "onto the OK button"},
      {[&] {
         MoveMouse(GetDesktopWindow(), POINT{-400, -400});
       },
       "off every window"},
      {[&] {
         // With the mouse captured the moves go to the dialog, so the tree gets no message of its
         // own about where the pointer is.
         SetCapture(dialog_);
         MoveMouse(tree_, On(b_));
         ReleaseCapture();
       },
       "over the tree while the dialog holds the mouse, as in a drag"},
  };
  for (const Case& c : cases) {
    // Starts a case afresh: the pointer returns to a2 and waits until the row is hot and the tip
    // shows.
    MoveMouse(tree_, On(a2_));
    AdvanceClock(GetDoubleClickTime());
    ASSERT_GT(PixelsOf(tree_, hot), 0) << "the row under the pointer is hot";
    ASSERT_NE(ShownTip(), nullptr);
    c.leave();
    // Checked without moving the clock, so the highlight must go at once and not after a delay.
    EXPECT_EQ(PixelsOf(tree_, hot), 0) << c.what;
    EXPECT_EQ(ShownTip(), nullptr) << c.what;
  }
}

TEST_F(TreeViews, DragImageIsTheItemsIconAndLabel) {
  Build();
  HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
  SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
  auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(tree_, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a1_)));
  ASSERT_NE(list, nullptr);
  int w = 0;
  int h = 0;
  ImageList_GetIconSize(list, &w, &h);
  const RECT label = Label(a1_);
  // The icon's 16 pixels, a gap of 3, and the label's width.
  EXPECT_EQ(w, 16 + 3 + (label.right - label.left));
  EXPECT_EQ(h, 16);
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  // The list made for the drag belongs to the caller. The icon list is destroyed after the dialog,
  // as the tree refers to it until then.
  ImageList_Destroy(list);
  DestroyWindow(dialog_);
  ImageList_Destroy(icons);
}

}  // namespace
