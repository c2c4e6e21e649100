/*
 * Builds a message box as an in-memory dialog template, runs it modally and returns the id of the
 * button that ended it. MessageBoxA derives the buttons and the default from the type bits, keeps
 * them in a Box on its stack and passes its address through WM_INITDIALOG to BoxProc, which stores
 * it in the dialog's DWLP_USER slot. The template gives its controls empty rectangles, so nothing
 * has a size until Layout measures the text and places everything. A click, a script's answer and
 * the unattended default each finish through EndDialog, and the Box has to stay alive until then.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"

namespace {

// Kept apart from the button ids (IDOK to IDNO are 1 to 7), because buttons and these two statics
// are looked up by the same GetDlgItem.
constexpr WORD kIconId = 20;
constexpr WORD kTextId = 21;
// Pixels, not dialog units: Layout hands these straight to SetWindowPos.
constexpr int kMargin = 11;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// buttons runs left to right as shown; default_button holds a button id, not an index into it.
struct Box {
  std::string text;
  UINT type;
  std::vector<int> buttons;
  int default_button;
};

// IDNO falls under default, so a new button id needs its own case or it will read "&No".
const char* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    default:
      return "&No";
  }
}

// The order matters twice: it is the order on screen and what the MB_DEFBUTTON index counts
// through. An unknown type gets a lone OK.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

// The masked value is compared whole, not bit by bit: 0x30 is the exclamation mark, not hand plus
// question. Null means no icon, and Layout then gives its space to the text.
LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

// What Escape and the close box answer: Cancel where there is one, OK for a box with only
// OK; nothing otherwise.
int EscapeAnswer(const Box& box) {
  for (int id : box.buttons) {
    if (id == IDCANCEL) return IDCANCEL;
  }
  // A Yes/No or Abort/Retry/Ignore box yields 0, which BoxProc takes as a request to stay open.
  return box.buttons.size() == 1 && box.buttons[0] == IDOK ? IDOK : 0;
}

// Works in client coordinates from the text outwards, and converts to the outer window size only
// at the end, once the text and the button row have fixed the client size.
void Layout(HWND dlg, const Box& box) {
  const LPCSTR icon_name = IconOf(box.type);
  HWND icon = GetDlgItem(dlg, kIconId);
  HWND text = GetDlgItem(dlg, kTextId);
  // 11 + 32 + 11 = 54 beside an icon, 11 without one.
  const int text_left = icon_name ? kMargin + 32 + kMargin : kMargin;
  // 400 is the width at which lines wrap; DT_CALCRECT draws nothing and writes the size the text
  // needs back into this rectangle.
  RECT measured{0, 0, 400, 0};
  HDC dc = GetDC(text);
  // The dialog's font must be in the DC while measuring, or the size would be that of the DC's own
  // font and the text could be cut off.
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dlg, WM_GETFONT, 0, 0)));
  DrawTextA(dc, box.text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  const int text_w = measured.right - measured.left;
  const int text_h = measured.bottom - measured.top;
  int text_top = kMargin;
  // Centres short text on the icon: a 13-pixel line moves down by (32 - 13) / 2 = 9, to 20.
  if (icon_name && text_h < 32) text_top += (32 - text_h) / 2;
  const int content_bottom = std::max(text_top + text_h, icon_name ? kMargin + 32 : 0);
  const int count = static_cast<int>(box.buttons.size());
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  // The widest need wins. Three buttons make a row of 3 * 75 + 2 * 6 = 237, so the client is at
  // least 259 wide even for a short text.
  const int client_w = std::max({text_left + text_w + kMargin, row + 2 * kMargin, 120});
  const int buttons_top = content_bottom + 14;
  const int client_h = buttons_top + kButtonHeight + kMargin;

  if (icon_name) {
    SetWindowPos(icon, nullptr, kMargin, kMargin, 32, 32, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon_name)), 0);
  } else {
    // The template makes the icon control in every case, so a box without an icon hides it.
    ShowWindow(icon, SW_HIDE);
  }
  SetWindowPos(text, nullptr, text_left, text_top, text_w, text_h, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextA(text, box.text.c_str());
  int x = (client_w - row) / 2;
  for (int id : box.buttons) {
    SetWindowPos(GetDlgItem(dlg, id), nullptr, x, buttons_top, kButtonWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += kButtonWidth + kButtonGap;
  }
  RECT outer{0, 0, client_w, client_h};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dlg, GWL_EXSTYLE)));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT ref{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The box is centred over its owner, or over the screen when it has none.
  if (HWND owner = GetWindow(dlg, GW_OWNER)) GetWindowRect(owner, &ref);
  const int left = std::clamp(ref.left + (ref.right - ref.left - width) / 2, 0, GetSystemMetrics(SM_CXSCREEN) - width);
  const int top = std::clamp(ref.top + (ref.bottom - ref.top - height) / 2, 0, GetSystemMetrics(SM_CYSCREEN) - height);
  SetWindowPos(dlg, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR BoxProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      box = reinterpret_cast<Box*>(lparam);
      // Later messages find the Box through this slot; it is empty until now.
      SetWindowLongPtrA(dlg, DWLP_USER, lparam);
      Layout(dlg, *box);
      SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(box->default_button), 0);
      SetFocus(GetDlgItem(dlg, box->default_button));
      // FALSE keeps the focus set above; TRUE would let the dialog code choose the focus itself.
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      // Escape and the close box arrive as IDCANCEL even where no such button exists. With a lone
      // OK that becomes IDOK; with Yes/No it becomes 0 and the box stays.
      if (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL)) id = EscapeAnswer(*box);
      if (id && GetDlgItem(dlg, id)) EndDialog(dlg, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Box box{text ? text : "", type, ButtonsOf(type), 0};
  const std::size_t def = (type & MB_DEFMASK) >> 8;
  // MB_YESNO | MB_DEFBUTTON2 gives index 1, so IDNO. An index past the last button falls back to
  // the first.
  box.default_button = box.buttons[def < box.buttons.size() ? def : 0];

  std::vector<DLGITEMTEMPLATE> items;
  items.push_back(DLGITEMTEMPLATE{SS_ICON | WS_VISIBLE, 0, 0, 0, 0, 0, kIconId, WC_STATICA, ""});
  items.push_back(DLGITEMTEMPLATE{SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 0, 0, 0, 0, kTextId, WC_STATICA, ""});
  for (int id : box.buttons) {
    items.push_back(DLGITEMTEMPLATE{WS_VISIBLE | WS_TABSTOP | (id == box.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                                    0, 0, 0, 0, 0, static_cast<WORD>(id), WC_BUTTONA, ButtonText(id)});
  }
  // The template points into items, so the vector must not grow from here until the dialog is
  // created.
  const DLGTEMPLATE tmpl{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                         (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0u,
                         static_cast<WORD>(items.size()),
                         0, 0, 0, 0, nullptr, caption ? caption : "Error", 8, "MS Sans Serif", items.data()};
  // A child window cannot own the box, so its top-level ancestor does; the desktop counts as no
  // owner.
  const HWND owner_top = owner && owner != GetDesktopWindow() ? GetAncestor(owner, GA_ROOT) : nullptr;
  const HWND hwnd = winplat::ui::CreateDialogFromTemplate(nullptr, &tmpl, owner_top, BoxProc,
                                                          reinterpret_cast<LPARAM>(&box), false);
  if (!hwnd) return 0;
  winplat::ui::ModalRun run{winplat::ui::ModalKind::kMessageBox, box.text};
  const auto apply = [&](winplat::ui::ScriptAnswer& a) {
    // The script's check runs first, while the box still exists and can be inspected.
    if (a.box_check) a.box_check(winplat::ui::MessageBoxView{hwnd, owner, box.text, caption ? caption : "Error", type});
    // An answer naming an absent button is reported as a script failure and does not end the
    // dialog.
    if (!GetDlgItem(hwnd, a.box_answer)) {
      winplat::ui::ScriptFailure("message box \"" + box.text + "\" has no button " + std::to_string(a.box_answer));
      return;
    }
    EndDialog(hwnd, a.box_answer);
  };
  const INT_PTR r = winplat::ui::RunModalDialog(hwnd, owner_top, run, apply,
                                                [&] { EndDialog(hwnd, box.default_button); });
  return static_cast<int>(r);
}

BOOL MessageBeep(UINT type) {
  // 0xFFFFFFFF is logged as -1, other values as unsigned decimals: MB_ICONHAND gives "beep 16".
  winplat::ui::UiLogAdd("beep " + std::to_string(type == 0xFFFFFFFF ? -1 : static_cast<long long>(type)));
  return TRUE;
}
