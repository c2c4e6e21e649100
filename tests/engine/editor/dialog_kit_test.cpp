// The dialog and menu kit: menus from row tables, dialog items, centring, message boxes,
// combo boxes from tables and their owner drawing, and modal dialogs from the resources.
#include "engine/editor/dialog_kit.h"

#include <string>

#include "editor_fixture.h"
#include "engine/editor/menu_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_metrics.h"

namespace {

using winplat::ui::driver::Pump;
namespace script = winplat::ui::script;

// Control ids of the test dialog. They have to stay non-zero, because 0 ends the id lists used
// below and stands for the dialog itself in a label table.
constexpr int kEdit = 10;
constexpr int kNumber = 11;
constexpr int kCombo = 12;
constexpr int kPlainCombo = 13;
constexpr int kCheck = 14;

// The two combo boxes share their list style except for CBS_OWNERDRAWFIXED, so the same rows can
// be tried with and without owner drawing.
const DLGITEMTEMPLATE kItems[] = {
    {ES_MULTILINE | WS_VISIBLE, WS_EX_CLIENTEDGE, 6, 6, 120, 30, kEdit, WC_EDITA, ""},
    {WS_VISIBLE, WS_EX_CLIENTEDGE, 6, 40, 60, 12, kNumber, WC_EDITA, ""},
    {CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_VISIBLE, 0, 6, 56, 130, 80, kCombo, WC_COMBOBOXA, ""},
    {CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE, 0, 6, 76, 130, 80, kPlainCombo, WC_COMBOBOXA, ""},
    {BS_AUTOCHECKBOX | WS_VISIBLE, 0, 70, 40, 60, 12, kCheck, WC_BUTTONA, "Farbe"},
    {BS_DEFPUSHBUTTON | WS_VISIBLE, 0, 6, 96, 50, 14, IDOK, WC_BUTTONA, "Ok"},
};
// The item count comes from the array, so a control added to kItems is created without touching
// this line. Position and size are in dialog units, and DS_SETFONT is what makes the 8 point font
// take effect.
const DLGTEMPLATE kDialog{DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, std::size(kItems), 0, 0, 142, 116,
                          nullptr, "Kit", 8, "MS Sans Serif", kItems};
constexpr WORD kDialogResource = 3;
// The same template is also served as resource 3: RunDialog is handed only a number, whereas
// Open() passes the template straight from memory.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(kDialogResource), &kDialog, DialogTemplateSize(kDialog)},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// A null text ends the table, so these four entries make three combo rows. The data values differ
// from each other and from the row indices, which lets a test tell a lookup by data from one by
// index: 30 sits at index 2.
const ComboRow kRows[] = {{"Standard - Effekt", 10, 1}, {"Ohne Symbol", 20, 0}, {"Referenz", 30, 2}, {nullptr, 0, 0}};
// Zero ends the list. kPlainCombo is left out on purpose, as the example of a control that
// ComboOwnerDraw must decline.
const std::uint16_t kOwnerDrawn[] = {kCombo, 0};
const IconComboTable kIconCombos{kOwnerDrawn, kRows};

// A dialog procedure has no parameter for the context, so the fixture leaves it here. It must be
// set before a dialog is created, since WM_MEASUREITEM for a fixed owner-drawn combo is sent
// during creation, before WM_INITDIALOG.
EditorContext* g_context = nullptr;

// Handles the two owner-draw messages and reports WM_INITDIALOG as handled so that the default
// focus is set. Everything else returns 0, WM_COMMAND included, so no button closes a dialog run
// with this procedure; the test has to end it.
INT_PTR KitProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MEASUREITEM || message == WM_DRAWITEM)
    return ComboOwnerDraw(g_context, &kIconCombos, dialog, message, wparam, lparam);
  return message == WM_INITDIALOG;
}

class Kit : public EditorControlsTest {
 protected:
  // The base set-up runs first because context_ is used right after it. The test keeps its own
  // copies of the icon handles for the clean-up.
  void SetUp() override {
    EditorControlsTest::SetUp();
    g_context = context_;
    icons_[0] = SquareIcon(RGB(0, 140, 0), 3, false);
    icons_[1] = SquareIcon(RGB(200, 0, 0), 3, false);
    context_->icons[0] = icons_[0];
    context_->icons[1] = icons_[1];
  }
  void TearDown() override {
    // The icons are the test's own: the context is not to give them back.
    context_->icons[0] = context_->icons[1] = nullptr;
    EditorControlsTest::TearDown();
    // The handles are freed from icons_, since the context's slots have already been cleared.
    for (HICON icon : icons_) DestroyIcon(icon);
  }
  HICON icons_[2] = {};
  // Creates the dialog modeless, so the test carries on while it is up. The check is an EXPECT
  // because a gtest ASSERT cannot be used in a function that returns a value.
  HWND Open() {
    HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, KitProc, 0);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
};

// The buffer must stay larger than the longest text tested, 3000 characters, or the cut would come
// from here and not from the code under test.
std::string Text(HWND dialog, int id) {
  char buffer[4096] = "";
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// The menu's rows as text: "name" items, "-" separators, "[x]" checked, "(g)" grayed, and a
// submenu's rows in braces.
std::string Describe(HMENU menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (i) out += ' ';
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // Separators leave the loop body early, as they have neither text nor a submenu; the space
    // before them is already written.
    if (state & MF_SEPARATOR) {
      out += '-';
      continue;
    }
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out += text;
    if (state & MF_CHECKED) out += "[x]";
    if (state & MF_GRAYED) out += "(g)";
    // GetSubMenu gives null for a plain row, which ends the recursion. A submenu with a checked c,
    // a separator and a grayed d comes out as "More{c[x] - d(g)}".
    if (HMENU sub = GetSubMenu(menu, i)) out += "{" + Describe(sub) + "}";
  }
  return out;
}

TEST_F(Kit, MenuTablesBuildTheirRowsAndAHiddenCaptionDropsItsSubmenu) {
  const MenuRow table[] = {
      {"Edit", MENU_ITEM, 1, nullptr},
      {"View", MENU_SUB | MENU_HIDDEN, 0, nullptr},
      {"a", MENU_SUB, 2, nullptr},
      {"", MENU_SUB_SEPARATOR, 0, nullptr},
      {"b", MENU_SUB, 3, nullptr},
      {"", MENU_SUB_END, 0, nullptr},
      {"Next", MENU_ITEM, 4, nullptr},
      {"More", MENU_SUB, 0, nullptr},
      {"c", MENU_SUB | MENU_CHECKED, 5, nullptr},
      {"", MENU_SUB_SEPARATOR, 0, nullptr},
      {"d", MENU_SUB | MENU_GRAYED, 6, nullptr},
      {"e", MENU_SUB | MENU_HIDDEN, 7, nullptr},
      {"Top", MENU_ITEM, 8, nullptr},
      {"f", MENU_SUB, 9, nullptr},
      {"g", MENU_SUB, 10, nullptr},
      {"", MENU_SUB_END, 0, nullptr},
      {"", MENU_SEPARATOR, 0, nullptr},
      {"Last", MENU_ITEM | MENU_GRAYED, 11, nullptr},
      {nullptr, 0, 0, nullptr},
  };
  // Hidden "View" takes a, the separator and b with it, up to its MENU_SUB_END. "More" then opens
  // a submenu without needing MENU_ITEM, and hidden "e" drops out alone. "Top" ends that submenu
  // with no end row, so "f" becomes a caption and "g" its only row.
  HMENU menu = MenuBuild(context_, table);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Describe(menu), "Edit Next More{c[x] - d(g)} Top f{g} - Last(g)")
      << "a top-level item closes the open submenu, so the next submenu row opens a new one";
  DestroyMenu(menu);
}

TEST_F(Kit, MenusAreTrackedAtAPointAndTheirPickComesBack) {
  HWND dialog = Open();
  const MenuRow table[] = {{"Eins", MENU_ITEM, 41, nullptr}, {"Zwei", MENU_ITEM, 42, nullptr}, {nullptr, 0, 0, nullptr}};
  POINT seen{};
  // The answer is queued before the call because tracking is modal: the script runs inside
  // MenuTrack and records the point the menu was opened at.
  script::Menu([&](const winplat::ui::MenuView& view) {
    seen = view.at;
    return 42u;
  });
  EXPECT_EQ(MenuTrack(context_, dialog, table, 300, 200), 42);
  EXPECT_EQ(seen.x, 300);
  EXPECT_EQ(seen.y, 200);
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, dialog, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) << "the pick was taken off the queue";

  // Zero means that nothing was picked, so a row with id 0 could not be told apart from a
  // dismissed menu.
  script::Menu(0u);
  EXPECT_EQ(MenuTrack(context_, dialog, table, 10, 10), 0) << "nothing picked";

  script::Menu(41u);
  // Unlike MenuTrack, the return value here is only checked for success; the picked id arrives as
  // a WM_COMMAND message to the owner.
  EXPECT_NE(MenuShow(context_, dialog, table, 10, 10), 0);
  ASSERT_TRUE(PeekMessageA(&msg, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "MenuShow leaves the pick to the owner";
  EXPECT_EQ(LOWORD(msg.wParam), 41);
}

TEST_F(Kit, ABuiltMenuIsTrackedAndStaysUntilDestroyed) {
  HWND dialog = Open();
  const MenuRow table[] = {{"Eins", MENU_ITEM, 41, nullptr},
                           {"Mehr", MENU_SUB, 0, nullptr},
                           {"Zwei", MENU_SUB, 42, nullptr},
                           {"", MENU_SUB_END, 0, nullptr},
                           {nullptr, 0, 0, nullptr}};
  HMENU menu = MenuBuild(context_, table);
  ASSERT_NE(menu, nullptr);
  // Two rounds on one handle show that tracking does not use the menu up. The first pick lies in
  // the submenu, the second at the top level.
  for (UINT pick : {42u, 41u}) {
    POINT seen{};
    script::Menu([&](const winplat::ui::MenuView& view) {
      seen = view.at;
      return pick;
    });
    EXPECT_NE(MenuTrackBuilt(dialog, menu, POINT{120, 80}), 0);
    EXPECT_EQ(seen.x, 120);
    EXPECT_EQ(seen.y, 80);
    MSG msg{};
    // The message must be removed: otherwise the second round, which expects 41, would find the 42
    // left by the first.
    ASSERT_TRUE(PeekMessageA(&msg, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the pick goes to the owner";
    EXPECT_EQ(LOWORD(msg.wParam), pick);
    EXPECT_TRUE(IsMenu(menu)) << "the menu is the caller's to destroy";
  }
  MenuDestroy(menu);
  EXPECT_FALSE(IsMenu(menu));
}

TEST_F(Kit, TextConversionPutsCarriageReturnsBeforeLoneLineFeedsAndCutsLongTexts) {
  HWND dialog = Open();
  struct Case {
    std::string in;
    std::string out;
  };
  // A line feed already preceded by a carriage return stays as it is, and so does one at the very
  // start. In the last case one place is left before the limit, but the pair needs two, so neither
  // character is written and the text ends at limit - 1.
  const Case cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"\nb", "\nb"},
      {"a\n\nb", "a\r\n\r\nb"},
      {std::string(3000, 'x'), std::string(kDialogTextConvertLimit, 'x')},
      {std::string(kDialogTextConvertLimit - 1, 'x') + "\ny", std::string(kDialogTextConvertLimit - 1, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogSetText(context_, dialog, kEdit, c.in.c_str(), 1), 1);
    EXPECT_EQ(Text(dialog, kEdit), c.out) << c.in.substr(0, 20);
  }
  EXPECT_EQ(DialogSetText(context_, dialog, kEdit, "a\nb", 0), 1);
  EXPECT_EQ(Text(dialog, kEdit), "a\nb") << "without conversion the text stays";
  // The control still holds "a\nb" from the step before, so the empty result proves that a null
  // text clears it and is not merely ignored.
  EXPECT_EQ(DialogSetText(context_, dialog, kEdit, nullptr, 1), 1);
  EXPECT_EQ(Text(dialog, kEdit), "");
}

TEST_F(Kit, DialogItemsReadAndWriteNumbersTextsAndLabels) {
  HWND dialog = Open();
  DialogSetDouble(context_, dialog, kNumber, 1.5);
  EXPECT_EQ(Text(dialog, kNumber), "1.50");
  EXPECT_DOUBLE_EQ(DialogGetDouble(context_, dialog, kNumber), 1.5);
  SetDlgItemTextA(dialog, kNumber, " -2.25");
  EXPECT_DOUBLE_EQ(DialogGetDouble(context_, dialog, kNumber), -2.25);
  // Text that is no number reads as 0, so callers cannot tell it from a typed zero.
  SetDlgItemTextA(dialog, kNumber, "abc");
  EXPECT_DOUBLE_EQ(DialogGetDouble(context_, dialog, kNumber), 0.0);
  EXPECT_EQ(DialogGetInt(context_, dialog, kNumber), 0) << "no number";
  DialogSetInt(context_, dialog, kNumber, -12);
  EXPECT_EQ(DialogGetInt(context_, dialog, kNumber), -12);

  char* slot = DialogGetTextNew(context_, dialog, kNumber);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot, "-12");
  SetDlgItemTextA(dialog, kNumber, "");
  // The slot's address is passed so that the string it points to can be replaced. Only the pointer
  // held afterwards is freed, once, through the context.
  EXPECT_STREQ(DialogGetTextAlloc(context_, dialog, kNumber, &slot), "") << "an empty text is an empty string";
  ContextStringFree(context_, slot);

  // Id 0 addresses the dialog's own caption, any other id a control; a null text ends the table.
  const LabelRow labels[] = {{"Titel", 0}, {"Farbig", kCheck}, {nullptr, 0}};
  EXPECT_NE(DialogApplyLabels(context_, dialog, labels), 0);
  char caption[32] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Titel");
  EXPECT_EQ(Text(dialog, kCheck), "Farbig");
  EXPECT_EQ(DialogApplyLabels(context_, dialog, nullptr), 0);

  DialogSetCheck(context_, dialog, kCheck, BST_CHECKED);
  EXPECT_EQ(DialogIsChecked(context_, dialog, kCheck), static_cast<UINT>(BST_CHECKED));
  // The first number after the dialog is the new state, followed by the ids and a closing 0. The
  // list form below takes the same ids as an array.
  DialogEnableItems(context_, dialog, 0, kEdit, kCheck, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kEdit)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kCheck)));
  const int ids[] = {kEdit, 0};
  DialogEnableItemList(context_, dialog, 1, ids);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kEdit)));
  EXPECT_EQ(DialogEnableItemList(context_, dialog, 1, nullptr), 0);
}

// CentredOrigin works on plain numbers, so this needs no fixture and can try screen sizes the
// machine does not have.
TEST(Centring, WindowsStayOnScreensOfEverySize) {
  struct Case {
    const char* name;
    RECT reference;
    SIZE window;
    SIZE screen;
    POINT at;
  };
  // The window's centre goes onto the reference's centre, then the origin is clamped. At the right
  // edge, centre (1000, 700) less half the size gives (850, 600), limited to 1024 - 300 = 724 and
  // 768 - 200 = 568. A window wider than the screen would get (640 - 800) / 2 = -80 and starts at
  // 0, keeping its left edge visible.
  const Case cases[] = {
      {"on the screen", {0, 0, 1024, 768}, {200, 100}, {1024, 768}, {412, 334}},
      {"over a parent", {100, 100, 500, 400}, {200, 100}, {1024, 768}, {200, 200}},
      {"parent at the right edge", {900, 600, 1100, 800}, {300, 200}, {1024, 768}, {724, 568}},
      {"parent off the left edge", {-300, -200, -100, 0}, {100, 100}, {1024, 768}, {0, 0}},
      {"wider than the screen", {0, 0, 640, 480}, {800, 200}, {640, 480}, {0, 140}},
      {"higher than a small screen", {0, 0, 320, 240}, {100, 300}, {320, 240}, {110, 0}},
      {"a large screen", {0, 0, 2560, 1440}, {1000, 700}, {2560, 1440}, {780, 370}},
  };
  for (const Case& c : cases) {
    const POINT at = CentredOrigin(c.reference, c.window, c.screen);
    EXPECT_EQ(at.x, c.at.x) << c.name;
    EXPECT_EQ(at.y, c.at.y) << c.name;
  }
}

TEST_F(Kit, CentreWindowPlacesADialogOverTheScreen) {
  HWND dialog = Open();
  RECT before{};
  GetWindowRect(dialog, &before);
  CentreWindow(context_, dialog);
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // The expected place is worked out from the screen and window sizes at run time, so it does not
  // depend on the font or the display.
  EXPECT_EQ(after.left, (GetSystemMetrics(SM_CXSCREEN) - (after.right - after.left)) / 2);
  EXPECT_EQ(after.top, (GetSystemMetrics(SM_CYSCREEN) - (after.bottom - after.top)) / 2);
  SetTopmost(dialog, 1);
  EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
  SetTopmost(dialog, 0);
  EXPECT_EQ(GetWindowLongA(dialog, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
}

TEST_F(Kit, MessageBoxesAnswerByTheirButtonsUnderTheProductCaption) {
  struct Case {
    int answer;
    int result;
  };
  // No is 2 and Cancel is 0, so a caller that only tests for non-zero would treat No like Yes; the
  // values have to be compared.
  for (const Case c : {Case{IDYES, 1}, Case{IDNO, 2}, Case{IDCANCEL, 0}}) {
    script::MessageBox(c.answer, [](const winplat::ui::MessageBoxView& box) {
      EXPECT_EQ(box.caption, "Orvalis");
      EXPECT_EQ(box.text, "Effekt \"x\" speichern?");
      EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNOCANCEL);
      EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONQUESTION);
    });
    EXPECT_EQ(AskYesNoCancel(context_, nullptr, "Effekt \"%s\" speichern?", "x"), c.result);
  }
  script::MessageBox(IDOK);
  EXPECT_EQ(AskOkCancel(context_, nullptr, "Weiter?"), 1);
  script::MessageBox(IDCANCEL);
  EXPECT_EQ(AskOkCancel(context_, nullptr, "Weiter?"), 0);

  // A name far longer than the buffer is cut, never written past it.
  const std::string name(2000, 'n');
  // One place of the buffer goes to the terminating zero, hence size - 1. "Datei " takes six
  // characters and the name fills the rest, so " fehlt" is lost.
  script::MessageBox(IDOK, [](const winplat::ui::MessageBoxView& box) {
    EXPECT_EQ(box.text.size(), static_cast<std::size_t>(kEditorBoxTextSize - 1));
    EXPECT_EQ(box.text.substr(0, 9), "Datei nnn");
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
  });
  ShowError(context_, nullptr, "Datei %s fehlt", name.c_str());
  script::MessageBox(IDOK, [](const winplat::ui::MessageBoxView& box) { EXPECT_EQ(box.type & MB_ICONMASK, 0u); });
  ShowInfo(context_, nullptr, "%d Effekte", 3);
}

TEST_F(Kit, CombosAreFilledFromTablesAndSelectedByData) {
  HWND dialog = Open();
  EXPECT_EQ(ComboFill(context_, dialog, kPlainCombo, kRows), 1);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kPlainCombo, CB_GETCOUNT, 0, 0), 3);
  // Without a selection the result is 0, the same as for a row whose data is 0; the table's data
  // values avoid that.
  EXPECT_EQ(ComboGetSelectedData(dialog, kPlainCombo), 0u) << "nothing selected";
  EXPECT_EQ(ComboSelectByData(context_, dialog, kPlainCombo, 30), 1);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kPlainCombo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(ComboSelectByData(context_, dialog, kPlainCombo, 99), 0);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kPlainCombo, CB_GETCURSEL, 0, 0), 2) << "no match keeps the selection";
  EXPECT_EQ(ComboGetSelectedData(dialog, kPlainCombo), 30u);

  // The handler is called directly with a zeroed structure, so the sizes checked for the listed
  // control below can only come from this call.
  MEASUREITEMSTRUCT other{ODT_COMBOBOX, kPlainCombo, 0, 0, 0, 0};
  EXPECT_EQ(ComboOwnerDraw(context_, &kIconCombos, dialog, WM_MEASUREITEM, kPlainCombo, reinterpret_cast<LPARAM>(&other)),
            0)
      << "a control outside the table is left to the dialog procedure";
  MEASUREITEMSTRUCT listed{ODT_COMBOBOX, kCombo, 0, 0, 0, 0};
  EXPECT_EQ(ComboOwnerDraw(context_, &kIconCombos, dialog, WM_MEASUREITEM, kCombo, reinterpret_cast<LPARAM>(&listed)), 1);
  EXPECT_EQ(listed.itemWidth, 20u);
  EXPECT_EQ(listed.itemHeight, 17u);
}

TEST_F(Kit, OneStringIsAddedWithItsData) {
  HWND dialog = Open();
  EXPECT_EQ(ComboAdd(dialog, kPlainCombo, "Erste", 7), 0);
  // The return value is the new row's index. 0xFFFF checks that 16-bit data with its top bit set
  // comes back as 65535 and not as a negative number.
  EXPECT_EQ(ComboAdd(dialog, kPlainCombo, "Zweite", 0xFFFFu), 1);
  char text[16] = "";
  SendDlgItemMessageA(dialog, kPlainCombo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Zweite");
  EXPECT_EQ(ComboSelectByData(context_, dialog, kPlainCombo, 0xFFFF), 1);
  EXPECT_EQ(ComboGetSelectedData(dialog, kPlainCombo), 0xFFFFu);
  EXPECT_EQ(ComboAdd(dialog, 999, "nirgends", 1), -1) << "no such control";
}

TEST_F(Kit, OwnerDrawnComboRowsShowTheirIcons) {
  HWND dialog = Open();
  ComboFill(context_, dialog, kCombo, kRows);
  // Selected before the list opens, so the picture includes a row drawn in its selected state.
  ComboSelectByData(context_, dialog, kCombo, 30);
  HWND combo = GetDlgItem(dialog, kCombo);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the structure's size is filled in first. It is needed because the
  // dropped list is a window of its own, not part of the combo's area.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  ASSERT_NE(info.hwndList, nullptr);
  ExpectPinnedSnapshot(info.hwndList, "icon_combo_rows");
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(Kit, ModalDialogsComeFromTheLibrarysResources) {
  // RunDialog does not return until the dialog is closed, so the script has to be queued first and
  // must call CloseDialog itself. The 77 given there travels back as RunDialog's result.
  script::Dialog([](HWND dialog) {
    char caption[16] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Kit");
    CloseDialog(dialog, 77);
  });
  EXPECT_EQ(RunDialog(kDialogResource, nullptr, KitProc), 77);
}

}  // namespace
