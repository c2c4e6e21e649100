// A sample dialog of the kind the editor shows: its owner-drawn list painted through its
// parent, and its whole picture pinned by a PNG beside the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/ui/common_controls.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "ui_test_support.h"

namespace {

using winplat::ui::driver::PickComboRow;
using winplat::ui::driver::Pump;
using Strings = std::vector<std::string>;

constexpr WORD kName = 101;
constexpr WORD kComment = 103;
constexpr WORD kKind = 105;
constexpr WORD kLevel = 106;
constexpr WORD kBusy = 107;
constexpr WORD kShare = 108;
constexpr WORD kSign = 109;

// Positions and sizes are in dialog units, scaled by the template's font, and the order is also
// the tab order. The pinned picture depends on them, so a visible change here needs a new PNG.
// CBS_OWNERDRAWFIXED sends the combo's measuring and drawing to the parent, while CBS_HASSTRINGS
// lets it keep the text itself, which leaves the item data free for the row's key.
const DLGITEMTEMPLATE kItems[] = {
    {BS_GROUPBOX | WS_VISIBLE, 0, 6, 4, 200, 28, 102, WC_BUTTONA, "Effektname"},
    {ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 12, 14, 188, 12, kName, WC_EDITA, "Neuer Name"},
    {BS_GROUPBOX | WS_VISIBLE, 0, 6, 36, 200, 48, 104, WC_BUTTONA, "Kommentar-Beschreibung"},
    {ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 12, 46, 188, 32, kComment,
     WC_EDITA, ""},
    {CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0, 6, 90, 140, 60, kKind,
     WC_COMBOBOXA, ""},
    {SS_ICON | WS_VISIBLE, 0, 184, 88, 20, 20, kSign, WC_STATICA, ""},
    {BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 6, 108, 90, 10, kShare, WC_BUTTONA, "Grafik invertieren"},
    {TBS_AUTOTICKS | WS_VISIBLE | WS_TABSTOP, 0, 100, 106, 106, 16, kLevel, TRACKBAR_CLASSA, ""},
    {WS_VISIBLE, WS_EX_STATICEDGE, 6, 124, 200, 6, kBusy, PROGRESS_CLASSA, ""},
    {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 6, 136, 56, 14, IDOK, WC_BUTTONA, "Ok"},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 76, 136, 56, 14, 110, WC_BUTTONA, "Reset"},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 150, 136, 56, 14, IDCANCEL, WC_BUTTONA, "Abbrechen"},
};
const DLGTEMPLATE kDialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                          std::size(kItems), 20, 20, 212, 156, nullptr, "New Settings", 8, "MS Sans Serif", kItems};

// The combo hands data back as itemData when a row is to be drawn, and DrawRow finds the row by
// it; icon is the fill colour of the square made for the row in SetUp.
struct Row {
  const char* text;
  ULONG_PTR data;
  COLORREF icon;
};
const Row kRows[] = {{"Standard - Effekt", 0, RGB(0, 128, 0)},
                     {"Referenz f\xfcr Gruppe / Verbindungen", 1, RGB(0, 0, 192)},
                     {"Effekt mit Referenz verbinden", 2, RGB(192, 0, 0)}};

// Measure, init and draw messages in the order they arrive; a test clears it just before the step
// it wants to see alone.
Strings g_draws;
// Runs parallel to kRows: g_icons[i] belongs to kRows[i], an index DrawRow recovers as row -
// kRows.
HICON g_icons[3];

// The owner drawing of the editor's icon lists: highlight when selected, text after the icon.
void DrawRow(const DRAWITEMSTRUCT& di) {
  const Row* row = nullptr;
  for (const Row& r : kRows) {
    if (r.data == di.itemData) row = &r;
  }
  // An owner-drawn control may ask for drawing with no item, passing -1 as the itemID; there is no
  // text or icon to show then.
  if (di.itemID == static_cast<UINT>(-1) || !row) return;
  const bool selected = (di.itemState & ODS_SELECTED) != 0;
  SetTextColor(di.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkColor(di.hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  TEXTMETRICA tm{};
  GetTextMetricsA(di.hDC, &tm);
  // ETO_OPAQUE fills the whole item with the background colour, so the icon must be drawn after
  // the text or it would be painted over. The text starts at 22, clear of the icon's columns 1 to
  // 16.
  ExtTextOutA(di.hDC, di.rcItem.left + 22, (di.rcItem.top + di.rcItem.bottom - tm.tmHeight) / 2, ETO_OPAQUE, &di.rcItem,
              row->text, static_cast<UINT>(std::strlen(row->text)), nullptr);
  DrawIconEx(di.hDC, di.rcItem.left + 1, (di.rcItem.top + di.rcItem.bottom - 16) / 2, g_icons[row - kRows], 16, 16, 0,
             nullptr, DI_NORMAL);
}

// Measuring happens while the combo is being created, before WM_INITDIALOG, so that branch must
// not rely on anything set up there.
INT_PTR SampleProc(HWND dlg, UINT m, WPARAM, LPARAM lp) {
  switch (m) {
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      g_draws.push_back("measure " + std::to_string(static_cast<int>(mi->itemID)));
      mi->itemWidth = 20;
      // One pixel more than the icon's 16; the combo test's expected field height is built on this
      // number.
      mi->itemHeight = 17;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      g_draws.push_back("draw " + std::to_string(static_cast<int>(di->itemID)) +
                        ((di->itemState & ODS_COMBOBOXEDIT) ? " field" : " row") +
                        ((di->itemState & ODS_SELECTED) ? " selected" : ""));
      DrawRow(*di);
      return TRUE;
    }
    case WM_INITDIALOG:
      g_draws.push_back("init");
      for (const Row& r : kRows) {
        // The data is attached at the index the add returned, so text and key stay together
        // wherever the row was put.
        const auto i = SendDlgItemMessageA(dlg, kKind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.text));
        SendDlgItemMessageA(dlg, kKind, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(r.data));
      }
      SendDlgItemMessageA(dlg, kKind, CB_SETCURSEL, 1, 0);
      // The literal is split after \xdc because a hex escape swallows every hex digit that
      // follows, and the b of "bergang" is one.
      SetDlgItemTextA(dlg, kComment, "Ein Effekt mit weichem \xdc" "bergang\r\nund Rauch am Rand.");
      SendDlgItemMessageA(dlg, kSign, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_INFORMATION)), 0);
      CheckDlgButton(dlg, kShare, BST_CHECKED);
      SendDlgItemMessageA(dlg, kLevel, TBM_SETRANGEMAX, FALSE, 100);
      SendDlgItemMessageA(dlg, kLevel, TBM_SETTICFREQ, 10, 0);
      SendDlgItemMessageA(dlg, kLevel, TBM_SETPOS, TRUE, 70);
      SendDlgItemMessageA(dlg, kBusy, PBM_SETPOS, 40, 0);
      SetFocus(GetDlgItem(dlg, kName));
      SendDlgItemMessageA(dlg, kName, EM_SETSEL, 0, -1);
      // FALSE says the focus was set here, so the dialog code does not move it to its default
      // control.
      return FALSE;
    default:
      return FALSE;
  }
}

class Snapshots : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The trackbar and progress bar classes must be registered before a template that names them
    // is turned into a dialog.
    InitCommonControls();
    for (int i = 0; i < 3; ++i) g_icons[i] = SquareIcon(kRows[i].icon, 2, true);
    g_draws.clear();
  }
  void TearDown() override {
    // The base destroys the remaining windows first, because painting them uses the icons deleted
    // next.
    UiTest::TearDown();
    for (HICON icon : g_icons) DestroyIcon(icon);
  }
};

TEST_F(Snapshots, OwnerDrawnComboIsMeasuredAtCreationAndDrawnByItsParent) {
  HWND dlg = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, SampleProc, 0);
  ASSERT_NE(dlg, nullptr);
  // The range below reads three entries, so a shorter log has to stop the test here. In those
  // entries -1 asks for the field's height and 0 for that of the list's rows.
  ASSERT_GE(g_draws.size(), 3u);
  EXPECT_EQ(Strings(g_draws.begin(), g_draws.begin() + 3), (Strings{"measure -1", "measure 0", "init"}))
      << "the list is measured when it is made, before the dialog initialises";
  HWND combo = GetDlgItem(dlg, kKind);
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 17 + 8) << "the field is as high as its item and its frame";

  g_draws.clear();
  Pump();
  // The list is closed, so only the field is drawn. It shows item 1, chosen in WM_INITDIALOG, and
  // is not selected because the name field has the focus.
  EXPECT_EQ(g_draws, Strings{"draw 1 field"});
  SetFocus(combo);
  g_draws.clear();
  Pump();
  EXPECT_EQ(g_draws, Strings{"draw 1 field selected"}) << "the focused field shows its item selected";
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(combo, &info);
  HDC dc = GetDC(combo);
  // Column 18 lies between the icon, which ends at 16, and the text, which starts at 22, so only
  // the highlight background can show there.
  EXPECT_EQ(GetPixel(dc, info.rcItem.left + 18, info.rcItem.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  ReleaseDC(combo, dc);

  g_draws.clear();
  PickComboRow(combo, 2);
  // Dropping the list draws more than one row, so the expected entries are searched for rather
  // than the whole log compared. Row 1 is selected because it was current when the list opened.
  EXPECT_NE(std::find(g_draws.begin(), g_draws.end(), "draw 0 row"), g_draws.end()) << "the dropped list draws its rows";
  EXPECT_NE(std::find(g_draws.begin(), g_draws.end(), "draw 1 row selected"), g_draws.end());
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 2);
}

TEST_F(Snapshots, SampleDialogMatchesItsPinnedPicture) {
  HWND dlg = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, SampleProc, 0);
  ASSERT_NE(dlg, nullptr);
  Pump();
  const std::string actual = "sample_dialog.png";
  ASSERT_TRUE(winplat::ui::driver::Snapshot(dlg, actual));
  // The golden picture lives in the source tree, which the environment has to name; the assert
  // stops a null pointer from reaching std::string.
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ExpectSamePicture(actual, std::string(source) + "/tests/platform/ui/golden/sample_dialog.png");
}

// Icon buttons, enabled and disabled, beside text buttons: a disabled one shows its icon
// greyed as the text of a disabled button is, the icon's own colour nowhere.
TEST_F(Snapshots, DisabledIconButtonsAreGreyedAsTheirText) {
  static const DLGITEMTEMPLATE items[] = {
      {BS_PUSHBUTTON | BS_ICON | WS_VISIBLE, 0, 4, 4, 16, 14, 201, WC_BUTTONA, ""},
      {BS_PUSHBUTTON | BS_ICON | WS_VISIBLE | WS_DISABLED, 0, 24, 4, 16, 14, 202, WC_BUTTONA, ""},
      {BS_PUSHBUTTON | WS_VISIBLE, 0, 44, 4, 36, 14, 203, WC_BUTTONA, "Datei"},
      {BS_PUSHBUTTON | WS_VISIBLE | WS_DISABLED, 0, 84, 4, 36, 14, 204, WC_BUTTONA, "Datei"},
  };
  static const DLGTEMPLATE dialog{
      DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, std::size(items), 20, 20, 124, 22, nullptr, "", 8, "MS Sans Serif", items};
  HWND dlg = CreateDialogIndirectParamA(
      nullptr, &dialog, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  const COLORREF green = RGB(0, 160, 0);
  // The square spans 2 to 14 and its black frame takes the outermost pixels, leaving 10 x 10 = 100
  // of pure green. Both buttons share this one icon.
  HICON icon = SquareIcon(green, 2, true);
  for (int id : {201, 202}) SendDlgItemMessageA(dlg, id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  Pump();
  // Counts exact matches only, so a blended or greyed shade of the icon's colour adds nothing.
  const auto green_pixels = [&](int id) {
    const HWND button = GetDlgItem(dlg, id);
    RECT r;
    GetClientRect(button, &r);
    HDC dc = GetDC(button);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y) {
      for (int x = 0; x < r.right; ++x) n += GetPixel(dc, x, y) == green;
    }
    ReleaseDC(button, dc);
    return n;
  };
  EXPECT_GT(green_pixels(201), 0);
  EXPECT_EQ(green_pixels(202), 0) << "the disabled button shows its icon in colour";
  const std::string actual = "icon_buttons.png";
  ASSERT_TRUE(winplat::ui::driver::Snapshot(dlg, actual));
  ExpectSamePicture(actual, std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/platform/ui/golden/icon_buttons.png");
  // The buttons still hold the icon's handle without owning it, so the dialog goes first.
  DestroyWindow(dlg);
  DestroyIcon(icon);
}

}  // namespace
