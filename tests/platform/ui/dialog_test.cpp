/*
 * Drives dialogs, message boxes, popup menus and module strings through Win32-style calls and
 * checks results, focus and notifications. The sample template, resource 7, usually runs with
 * SampleProc, which records what it sees in the shared g_seen; the fixture empties that record
 * before each test. A modal call returns only once its window has ended, so a test queues the
 * answer with script::Dialog, script::MessageBox or script::Menu first and makes the call
 * afterwards. Modeless dialogs are driven directly with keys and clicks, and the test destroys
 * them itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/timers.h"
#include "platform/win/error.h"
#include "ui_test_support.h"

namespace {

using winplat::ui::driver::AdvanceClock;
using winplat::ui::driver::Click;
using winplat::ui::driver::PressKey;
using winplat::ui::driver::Pump;
using winplat::ui::driver::Type;
namespace script = winplat::ui::script;
using Strings = std::vector<std::string>;

// These ids share one number space with IDOK and IDCANCEL in the template, and SampleProc tells
// the controls apart by them alone, so they must stay distinct.
constexpr WORD kEdit = 101;
constexpr WORD kCheck = 102;
constexpr WORD kMulti = 103;
constexpr WORD kCombo = 104;
constexpr WORD kNested = 105;

// The array order is the tab order the keyboard tests walk: edit, check box, multi-line edit,
// combo, nested button, OK, Cancel. The label has no WS_TABSTOP and is never a stop. Moving or
// adding a tab stop changes the expected focus steps.
const DLGITEMTEMPLATE kItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 8, 8, 60, 10, 300, WC_STATICA, "&Name:"},
    {ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 70, 6, 100, 12, kEdit, WC_EDITA, "start"},
    {BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 8, 24, 80, 12, kCheck, WC_BUTTONA, "Check"},
    {ES_MULTILINE | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 8, 40, 160, 24, kMulti, WC_EDITA, ""},
    {CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 0, 100, 24, 70, 60, kCombo, WC_COMBOBOXA, ""},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 8, 80, 50, 14, kNested, WC_BUTTONA, "Nested"},
    {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 64, 80, 50, 14, IDOK, WC_BUTTONA, "OK"},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 120, 80, 50, 14, IDCANCEL, WC_BUTTONA, "Cancel"},
};
// There is no WS_VISIBLE here, so tests that need real keyboard focus call ShowWindow first.
// DS_SETFONT with the 8-point font is what makes the dialog receive WM_SETFONT and sets the size
// of its units.
const DLGTEMPLATE kDialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          0, std::size(kItems), 10, 10, 180, 100, nullptr, "Sample", 8, "MS Sans Serif", kItems};

const char kTitle[] = "Orvalis";
// The tests look these up by number through Self(). The string's size includes its terminator, 8
// bytes for 7 letters, while LoadStringA is expected to report 7.
const winplat::ResourceEntry kResources[] = {
    {RT_DIALOG, MAKEINTRESOURCEA(7), &kDialog, DialogTemplateSize(kDialog)},
    {RT_STRING, MAKEINTRESOURCEA(102), kTitle, sizeof kTitle},
};
const winplat::ModuleResources g_resources(kResources, std::size(kResources));

// What the sample dialog's procedure saw, and how it answers.
struct Seen {
  // Entries are kept in arrival order, and some tests compare the whole list, so a new push in
  // SampleProc can break them.
  Strings log;
  std::string edit_text;
  // Overwritten by each WM_INITDIALOG that reaches SampleProc, so after a nested dialog opens it
  // names the nested one, not its owner.
  HWND dialog = nullptr;
  INT_PTR nested_result = 0;
};
Seen g_seen;

// Returns nullptr for a code that is not logged. Callers must test for that before building a
// string, since appending a null pointer to a std::string is undefined.
const char* CodeName(WORD code) {
  switch (code) {
    case EN_UPDATE: return "EN_UPDATE";
    case EN_CHANGE: return "EN_CHANGE";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    default: return nullptr;
  }
}

// Serves the outer and the nested dialog alike, so both write to the same g_seen. A TRUE from
// WM_INITDIALOG leaves the first focus to the dialog manager.
INT_PTR SampleProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  switch (m) {
    case WM_SETFONT:
      g_seen.log.push_back("WM_SETFONT");
      return FALSE;
    case WM_INITDIALOG:
      g_seen.dialog = dlg;
      // Looks for Cancel, the last item of the template, so "with controls" shows that the items
      // were created before this message came.
      g_seen.log.push_back(std::string("WM_INITDIALOG ") + (GetDlgItem(dlg, IDCANCEL) ? "with controls" : "empty"));
      return TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wp);
      const WORD code = HIWORD(wp);
      if (id == kEdit && CodeName(code)) g_seen.log.push_back(std::string("edit ") + CodeName(code));
      if (id == kMulti && CodeName(code)) g_seen.log.push_back(std::string("multi ") + CodeName(code));
      if (id == kCombo && code == CBN_SELCHANGE) g_seen.log.push_back("combo CBN_SELCHANGE");
      if (id == kCheck && code == BN_CLICKED) g_seen.log.push_back("check BN_CLICKED");
      // Runs a second modal loop inside this handler, so the result is stored only after the
      // nested dialog has ended. The notification code is not checked: a bare WM_COMMAND with this
      // id opens the dialog even while the button is disabled.
      if (id == kNested) g_seen.nested_result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(7), dlg, SampleProc, 0);
      // Clicks, Enter and Escape all arrive here as one of these two ids. The text is read before
      // EndDialog, while the edit control still exists.
      if (id == IDOK || id == IDCANCEL) {
        char text[64];
        GetDlgItemTextA(dlg, kEdit, text, sizeof text);
        g_seen.edit_text = text;
        g_seen.log.push_back(id == IDOK ? "IDOK" : "IDCANCEL");
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Static state outlives a test, so without this reset one test's log and window handle would
    // show up in the next.
    g_seen = Seen{};
  }
  // Finds a control in the dialog that SampleProc saw start last. Once a nested dialog has opened,
  // handles for the outer one have to come from its own HWND.
  static HWND Item(int id) { return GetDlgItem(g_seen.dialog, id); }
};

TEST_F(Dialogs, TemplatesBecomeDialogsLaidOutInFixedDialogUnits) {
  HRSRC res = FindResourceA(Self(), MAKEINTRESOURCEA(7), RT_DIALOG);
  ASSERT_NE(res, nullptr);
  const auto* tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(Self(), res)));
  EXPECT_EQ(tmpl->cx, 180);
  EXPECT_EQ(tmpl->cy, 100);
  EXPECT_EQ(SizeofResource(Self(), res), DialogTemplateSize(kDialog));
  EXPECT_EQ(FindResourceA(Self(), "#7", RT_DIALOG), res) << "#7 names number 7";
  EXPECT_EQ(FindResourceA(Self(), MAKEINTRESOURCEA(8), RT_DIALOG), nullptr);
  // The error has to be read straight after the failed lookup, before another call can replace it.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

  HWND dlg = CreateDialogIndirectParamA(Self(), tmpl, nullptr, SampleProc, 0);
  ASSERT_NE(dlg, nullptr);
  // The whole sequence is fixed: the font comes first so the controls can be laid out with it,
  // then the initialisation with the controls in place, then the focus.
  EXPECT_EQ(g_seen.log, (Strings{"WM_SETFONT", "WM_INITDIALOG with controls", "edit EN_SETFOCUS"}))
      << "WM_INITDIALOG answered TRUE: the first tab stop gets the focus after it";
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 270) << "180 units of 1.5 pixels";
  EXPECT_EQ(client.bottom, 163) << "100 units of 1.625 pixels";
  // Values that do not divide evenly show the rounding: 361 x 1.5 = 541.5 becomes 542, and 311 x
  // 1.625 = 505.375 becomes 505.
  RECT units{0, 0, 361, 311};
  MapDialogRect(dlg, &units);
  EXPECT_EQ(units.right, 542);
  EXPECT_EQ(units.bottom, 505);
  // The system-wide base units, 8 by 16, differ from those of this dialog's font, 6 by 13, which
  // give the 6/4 and 13/8 pixels per unit used above.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(GetDialogBaseUnits())), 8);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(GetDialogBaseUnits())), 16);
  RECT edit;
  GetWindowRect(GetDlgItem(dlg, kEdit), &edit);
  // Treats the rectangle as two points and moves both from screen to client coordinates. The
  // edit's template position (70, 6) then gives 70 x 1.5 = 105 and 6 x 1.625 = 9.75, rounded to
  // 10.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&edit), 2);
  EXPECT_EQ(edit.left, 105);
  EXPECT_EQ(edit.top, 10);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));
  EXPECT_FALSE(IsWindowVisible(dlg)) << "no WS_VISIBLE in the template";
  DestroyWindow(dlg);
}

TEST_F(Dialogs, ModalRunDisablesTheOwnerAndTakesTheScriptsInput) {
  HWND owner = CreateWindowExA(0, "Button", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  bool owner_enabled_inside = true;
  // Only queued here; it runs inside the DialogBoxParamA call below. The captured locals are
  // therefore read after that call has returned.
  script::Dialog([&](HWND dlg) {
    owner_enabled_inside = IsWindowEnabled(owner);
    SetFocus(GetDlgItem(dlg, kEdit));
    // Selects the whole of "start", so the first typed letter replaces it and the field ends as
    // "Abc" rather than a mix of both.
    SendDlgItemMessageA(dlg, kEdit, EM_SETSEL, 0, -1);
    Type("Abc");
    Click(GetDlgItem(dlg, kCheck));
    Click(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(DialogBoxParamA(Self(), MAKEINTRESOURCEA(7), owner, SampleProc, 0), IDOK);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(g_seen.dialog)) << "the modal loop destroys its dialog";
  EXPECT_EQ(g_seen.edit_text, "Abc");
  EXPECT_EQ(std::count(g_seen.log.begin(), g_seen.log.end(), "edit EN_CHANGE"), 3) << "one per typed character";
  EXPECT_EQ(std::count(g_seen.log.begin(), g_seen.log.end(), "check BN_CLICKED"), 1);
}

TEST_F(Dialogs, KeyboardEnterEscapeAndTab) {
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
  ShowWindow(dlg, SW_SHOW);
  Pump();
  ASSERT_EQ(GetFocus(), Item(kEdit));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kCheck));
  // Two steps at once: from the check box to the multi-line edit, which does not keep Tab for
  // itself, and on to the combo.
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kCombo));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(IDOK)) << "the disabled button is passed over";
  PressKey(VK_TAB, true);
  EXPECT_EQ(GetFocus(), Item(kCombo));

  // Each key is tried on a fresh dialog, since the answer ends the dialog.
  const auto command_after = [&](int focus, int vk) {
    // The lambda holds dlg by reference, so each call destroys the dialog before it and leaves the
    // new one there; the DestroyWindow at the end of the test takes the last.
    DestroyWindow(dlg);
    dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
    ShowWindow(dlg, SW_SHOW);
    SetFocus(Item(focus));
    // Creation and SetFocus have already logged focus notifications, so the log is emptied just
    // before the key. The loop below then keeps only the two closing commands.
    g_seen.log.clear();
    PressKey(vk);
    Strings commands;
    for (const auto& e : g_seen.log) {
      if (e == "IDOK" || e == "IDCANCEL") commands.push_back(e);
    }
    return commands;
  };
  EXPECT_EQ(command_after(kEdit, VK_RETURN), Strings{"IDOK"}) << "Enter presses the default button";
  EXPECT_EQ(command_after(IDCANCEL, VK_RETURN), Strings{"IDCANCEL"}) << "a focused push button takes Enter";
  EXPECT_EQ(command_after(kMulti, VK_RETURN), Strings{"IDOK"}) << "without ES_WANTRETURN Enter is the dialog's";
  EXPECT_EQ(command_after(kMulti, VK_ESCAPE), Strings{"IDCANCEL"});
  DestroyWindow(dlg);
}

TEST_F(Dialogs, SettingTextNotifiesOnlySingleLineEditsAndSettersOfStateSendNothing) {
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
  SendDlgItemMessageA(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendDlgItemMessageA(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
  // Drops the entries from creating the dialog, so the comparison sees only what SetDlgItemTextA
  // causes.
  g_seen.log.clear();
  SetDlgItemTextA(dlg, kEdit, "x");
  EXPECT_EQ(g_seen.log, (Strings{"edit EN_UPDATE", "edit EN_CHANGE"}));
  g_seen.log.clear();
  // One silent setter of each kind in a row: multi-line text, check state and combo selection. A
  // single empty-log check then covers all three.
  SetDlgItemTextA(dlg, kMulti, "a\r\nb");
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  SendDlgItemMessageA(dlg, kCombo, CB_SETCURSEL, 1, 0);
  EXPECT_TRUE(g_seen.log.empty());
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(dlg, kCombo, CB_GETCURSEL, 0, 0), 1);
  // The list has two entries, so index 5 is out of range. The failed call also clears the earlier
  // selection of 1, as the next line checks.
  EXPECT_EQ(SendDlgItemMessageA(dlg, kCombo, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageA(dlg, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, DialogItemIntegers) {
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
  // A refused text gives the value 0 with ok FALSE. Spaces around the number and a leading plus
  // are accepted, trailing letters are not. The limits depend on the sign flag: 4294967295 fits
  // unsigned, while 2147483648 is one past the signed maximum.
  const struct {
    const char* text;
    BOOL is_signed;
    BOOL ok;
    UINT value;
  } cases[] = {{"42", TRUE, TRUE, 42}, {"  -17 ", TRUE, TRUE, static_cast<UINT>(-17)}, {"-17", FALSE, FALSE, 0},
               {"12abc", TRUE, FALSE, 0}, {"", TRUE, FALSE, 0}, {"4294967295", FALSE, TRUE, 4294967295u},
               {"2147483648", TRUE, FALSE, 0}, {"+5", TRUE, TRUE, 5}};
  for (const auto& c : cases) {
    SetDlgItemTextA(dlg, kEdit, c.text);
    // Neither TRUE nor FALSE, so the check on ok also fails if the call does not write it.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, kEdit, &ok, c.is_signed), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // The value travels as an unsigned 4294967293; the TRUE makes it print as -3.
  SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-3), TRUE);
  char text[16];
  GetDlgItemTextA(dlg, kEdit, text, sizeof text);
  EXPECT_STREQ(text, "-3");
  DestroyWindow(dlg);
}

TEST_F(Dialogs, NestedModalLoopsKeepTheOwnersTimerRunning) {
  // Static because the window procedure is a lambda converted to a plain function pointer and
  // cannot capture. It is set to 0 again below in case the test is repeated in one process.
  static int owner_ticks = 0;
  owner_ticks = 0;
  WNDCLASSA wc{};
  wc.lpszClassName = "TickOwner";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER && w == 998) ++owner_ticks;
    return DefWindowProcA(h, m, w, l);
  };
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "TickOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetTimer(owner, 998, 40, nullptr);
  // Starts at -1 so that a script that never ran cannot be mistaken for one that saw no ticks.
  int ticks_in_outer = -1;
  int ticks_in_inner = -1;
  // Scripts are taken in the order queued: this one answers the outer dialog, the next one the
  // nested dialog. The click on the nested button does not return until the nested dialog has
  // ended, and only then is OK clicked.
  script::Dialog([&](HWND dlg) {
    AdvanceClock(400);
    ticks_in_outer = owner_ticks;
    // The template creates this button disabled, and a disabled button would ignore the click.
    EnableWindow(GetDlgItem(dlg, kNested), TRUE);
    Click(GetDlgItem(dlg, kNested));
    Click(GetDlgItem(dlg, IDOK));
  });
  script::Dialog([&](HWND dlg) {
    AdvanceClock(200);
    ticks_in_inner = owner_ticks;
    PressKey(VK_ESCAPE);
    (void)dlg;
  });
  EXPECT_EQ(DialogBoxParamA(Self(), MAKEINTRESOURCEA(7), owner, SampleProc, 0), IDOK);
  // A 40 ms timer gives 10 ticks in 400 ms, and the 200 ms more in the nested dialog bring the
  // total to 15.
  EXPECT_EQ(ticks_in_outer, 10);
  EXPECT_EQ(ticks_in_inner, 15) << "the owner two modal levels down still ticks";
  EXPECT_EQ(g_seen.nested_result, IDCANCEL);
  DestroyWindow(owner);
  UnregisterClassA("TickOwner", nullptr);
}

TEST_F(Dialogs, AModalThatNoScriptAnswersFailsAndEndsWithEscape) {
  std::vector<std::string> failures;
  // Collects the reports in a list, so the test can check that each unanswered modal causes
  // exactly one.
  script::SetFailureHandler([&](const std::string& what) { failures.push_back(what); });
  EXPECT_EQ(DialogBoxParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0), IDCANCEL);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("no script answer for dialog \"Sample\""), std::string::npos) << failures[0];

  failures.clear();
  // This script does run but closes nothing, which is reported differently from having no script
  // at all. Both cases end with Escape, which SampleProc turns into IDCANCEL.
  script::Dialog([](HWND) {});
  EXPECT_EQ(DialogBoxParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0), IDCANCEL);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("left open by its script"), std::string::npos) << failures[0];
}

TEST_F(Dialogs, MessageBoxesTakeScriptedAnswersAndOtherwiseTheirDefault) {
  std::string text;
  std::string caption;
  // The callback runs while the box is open, so its text and visibility are checked there and the
  // strings are carried out through the captures.
  script::MessageBox(IDNO, [&](const winplat::ui::MessageBoxView& v) {
    text = v.text;
    caption = v.caption;
    EXPECT_TRUE(IsWindowVisible(v.box));
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Verlassen ?", "Orvalis", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(text, "Verlassen ?");
  EXPECT_EQ(caption, "Orvalis");

  script::MessageBox(IDCANCEL, [](const winplat::ui::MessageBoxView& v) { PressKey(VK_ESCAPE); (void)v; });
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNOCANCEL), IDCANCEL) << "Escape answers Cancel";

  std::vector<std::string> failures;
  script::SetFailureHandler([&](const std::string& what) { failures.push_back(what); });
  // With MB_OKCANCEL the second button is Cancel, so MB_DEFBUTTON2 makes IDCANCEL the default
  // answer.
  EXPECT_EQ(MessageBoxA(nullptr, "Delete <x> node ?", "Orvalis", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL)
      << "an unanswered box takes its default button";
  EXPECT_EQ(failures.size(), 1u);
  // With scripting ended, a box takes its default answer and leaves a line in the UI log. The
  // Begin at the end of the test switches scripting back on.
  script::End();
  EXPECT_EQ(MessageBoxA(nullptr, "no script", "Orvalis", MB_OK), IDOK);
  const Strings log = winplat::ui::UiLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "message box \"no script\" took its default answer"), log.end());
  script::Begin();
}

TEST_F(Dialogs, TheFocusComesBackWhenABoxAMenuOrAModalEnds) {
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
  ShowWindow(dlg, SW_SHOW);
  Pump();
  // The nested dialogs below are of the same template: the items are this one's.
  HWND multi = GetDlgItem(dlg, kMulti);
  SetFocus(multi);
  // Run after each kind of window has closed: it checks the activation, the focus and that typing
  // arrives. The field is emptied first, so exactly "k" shows that this call's key got through.
  const auto expect_back = [&](const char* after) {
    EXPECT_EQ(GetActiveWindow(), dlg) << after;
    EXPECT_EQ(GetFocus(), multi) << after;
    // The keyboard reaches the control again.
    SetWindowTextA(multi, "");
    Type("k");
    char text[8] = "";
    GetWindowTextA(multi, text, sizeof text);
    EXPECT_STREQ(text, "k") << after;
  };
  script::MessageBox(IDOK);
  MessageBoxA(dlg, "Weiter", "Orvalis", MB_OK);
  expect_back("a message box");

  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 77, "Eins");
  script::Menu(0u);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, 20, 20, 0, dlg, nullptr);
  expect_back("a menu left without a pick");
  script::Menu(77u);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, 20, 20, 0, dlg, nullptr);
  // Without TPM_RETURNCMD a pick is posted as WM_COMMAND, so it is delivered here before the focus
  // is checked. SampleProc has no action for id 77.
  Pump();
  expect_back("a menu's pick");
  DestroyMenu(menu);

  script::Dialog([](HWND nested) { Click(GetDlgItem(nested, IDCANCEL)); });
  // Sent directly because the nested button is disabled. The call returns after the queued script
  // has closed the nested dialog, so nested_result is already set.
  SendMessageA(dlg, WM_COMMAND, kNested, 0);
  Pump();
  EXPECT_EQ(g_seen.nested_result, IDCANCEL);
  expect_back("a modal dialog");
  script::Dialog([](HWND nested) {
    script::MessageBox(IDOK);
    MessageBoxA(nested, "innen", "Orvalis", MB_OK);
    EXPECT_EQ(GetActiveWindow(), nested) << "the box gives the activation back to the dialog it was over";
    Click(GetDlgItem(nested, IDOK));
  });
  SendMessageA(dlg, WM_COMMAND, kNested, 0);
  Pump();
  expect_back("a modal dialog over a box");
  DestroyWindow(dlg);
}

const DLGITEMTEMPLATE kPageItems[] = {
    {ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 60, 12, 201, WC_EDITA, "one"},
    {ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, 0, 4, 20, 60, 12, 202, WC_EDITA, "two"},
};
// WS_CAPTION is given on purpose: the test expects DS_CONTROL to take it off again.
const DLGTEMPLATE kPage{DS_CONTROL | DS_SETFONT | WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, std::size(kPageItems), 0, 0, 80,
                        40, nullptr, "Page", 8, "MS Sans Serif", kPageItems};

TEST_F(Dialogs, ChildPagesAreControlParentsTheKeyboardGoesThrough) {
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, SampleProc, 0);
  ShowWindow(dlg, SW_SHOW);
  // The page has its own procedure that does not touch g_seen, so Item() still finds the outer
  // dialog's controls. It answers TRUE to WM_INITDIALOG, yet the focus must stay where it was.
  HWND page = CreateDialogIndirectParamA(Self(), &kPage, dlg, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
    return m == WM_INITDIALOG;
  }, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), dlg);
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  EXPECT_EQ(GetWindowLongA(page, GWL_STYLE) & WS_CAPTION, 0) << "a control page has no caption";
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit)) << "a child page takes no focus of its own when it starts";
  // Cancel is the dialog's last tab stop, so the next Tab enters the page. After the page's second
  // edit the order wraps round to the dialog's first.
  SetFocus(Item(IDCANCEL));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(page, 201)) << "the tab order goes into the page after the dialog's own controls";
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(page, 202));
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kEdit));
  DestroyWindow(dlg);
  EXPECT_FALSE(IsWindow(page));
}

TEST_F(Dialogs, TheEndOfTheSessionIsAskedThenTold) {
  static Strings seen;
  seen.clear();
  // FALSE leaves the query to the default handling, which agrees to the end of the session;
  // WM_ENDSESSION then comes with a nonzero wParam and is logged as "end".
  HWND dlg = CreateDialogParamA(Self(), MAKEINTRESOURCEA(7), nullptr, [](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_QUERYENDSESSION) seen.push_back("query");
    if (m == WM_ENDSESSION) seen.push_back(wp ? "end" : "not ending");
    return FALSE;
  }, 0);
  winplat::ui::driver::EndSession();
  EXPECT_EQ(seen, (Strings{"query", "end"}));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, StringsOfTheModule) {
  char text[16];
  EXPECT_EQ(LoadStringA(Self(), 102, text, sizeof text), 7);
  EXPECT_STREQ(text, "Orvalis");
  // The size counts the terminator: a buffer of 4 holds three letters, and the result is the
  // number copied, not the full length.
  EXPECT_EQ(LoadStringA(Self(), 102, text, 4), 3);
  EXPECT_STREQ(text, "Orv");
  char16_t wide[16];
  EXPECT_EQ(LoadStringW(Self(), 102, wide, 16), 7);
  EXPECT_EQ(std::u16string(wide), u"Orvalis");
  EXPECT_EQ(LoadStringA(Self(), 103, text, sizeof text), 0);
}

}  // namespace
