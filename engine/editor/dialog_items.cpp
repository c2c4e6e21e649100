// Modal dialogs, help, dialog items, centring and enabling.
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "engine/core/catalogue/search_paths.h"
#include "engine/editor/dialog_kit.h"
#include "engine/store/editor_context.h"
#include "engine/store/host_values.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

namespace {

// The module that holds the editor, whose resources the dialogs come from.
HINSTANCE EditorModule() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&RunDialog)); }

}  // namespace

// Blocks until the procedure ends the dialog through CloseDialog, whose result comes back here;
// DialogBoxParamA answers -1 when the dialog cannot be created.
INT_PTR RunDialog(int resource, HWND owner, DLGPROC procedure) {
  return DialogBoxParamA(EditorModule(), MAKEINTRESOURCEA(static_cast<WORD>(resource)), owner, procedure, 0);
}

void CloseDialog(HWND window, INT_PTR result) { EndDialog(window, result); }

int ShowHelpContents(EditorContext*, HWND window) {
  const char* file = HostHelpFile();
  if (!*file) return 0;
  return WinHelpA(window, file, HELP_FINDER, 0);
}

int ShowHelpPopup(EditorContext*, HWND window, int topic) {
  const char* file = HostHelpFile();
  if (!*file) return 0;
  return WinHelpA(window, file, HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(topic));
}

void ShowHelpTopic(HWND window, int topic) {
  const char* file = HostHelpFile();
  if (*file) WinHelpA(window, file, HELP_CONTEXT, static_cast<ULONG_PTR>(topic));
}

char* DialogGetTextNew(EditorContext* context, HWND window, int id) {
  HWND item = GetDlgItem(window, id);
  const int length = item ? GetWindowTextLengthA(item) : 0;
  const std::uint32_t n = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  char* text = ContextStringAlloc(context, n + 1);
  if (!text) return nullptr;
  // The count passed includes the terminating zero, hence n + 1. A read that gives nothing leaves
  // an empty string rather than whatever the allocation held.
  if (n && GetDlgItemTextA(window, id, text, static_cast<int>(n + 1)) == 0) text[0] = 0;
  return text;
}

char* DialogGetTextAlloc(EditorContext* context, HWND window, int id, char** slot) {
  // The old string goes first, so pointers to it are dead after this call. If the allocation then
  // fails, the slot holds null and not the freed pointer.
  ContextStringFree(context, *slot);
  *slot = DialogGetTextNew(context, window, id);
  return *slot;
}

int DialogSetText(EditorContext*, HWND window, int id, const char* text, int convert) {
  if (!text) text = "";
  if (!convert) return SetDlgItemTextA(window, id, text) ? 1 : 0;
  std::string copy;
  const auto limit = static_cast<std::size_t>(kDialogTextConvertLimit);
  // "a\nb" becomes "a\r\nb", while "a\r\nb" passes through unchanged because its line feed already
  // follows a carriage return.
  for (std::size_t i = 0; text[i] && copy.size() < limit; ++i) {
    if (text[i] == '\n' && i > 0 && text[i - 1] != '\r') {
      // The pair is written whole or not at all: with 2047 characters in the copy there is room
      // for one more, so the text ends there instead of on a lone carriage return.
      if (copy.size() + 2 > limit) break;
      copy += '\r';
    }
    copy += text[i];
  }
  return SetDlgItemTextA(window, id, copy.c_str()) ? 1 : 0;
}

int DialogSetCheck(EditorContext*, HWND window, int id, UINT state) {
  CheckDlgButton(window, id, state);
  return 1;
}

UINT DialogIsChecked(EditorContext*, HWND window, int id) { return IsDlgButtonChecked(window, id); }

int DialogGetInt(EditorContext*, HWND window, int id) {
  BOOL ok = FALSE;
  const UINT value = GetDlgItemInt(window, id, &ok, TRUE);
  // Empty text, text that is no number and a number out of range all clear ok, so they read like
  // an entered 0.
  return ok ? static_cast<int>(value) : 0;
}

int DialogSetInt(EditorContext*, HWND window, int id, int value) {
  SetDlgItemInt(window, id, static_cast<UINT>(value), TRUE);
  return 1;
}

int DialogSetShortPath(EditorContext*, HWND window, int id, const char* path) {
  SetDlgItemTextA(window, id, path ? SearchPathShorten(path) : "");
  return 1;
}

int DialogSetDouble(EditorContext*, HWND window, int id, double value) {
  char text[64];
  // to_chars writes no terminating zero, so one byte is held back for it. 1.5 gives "1.50"; a
  // value needing more than 63 characters leaves the field empty.
  const auto r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 2);
  *(r.ec == std::errc() ? r.ptr : text) = 0;
  SetDlgItemTextA(window, id, text);
  return 1;
}

double DialogGetDouble(EditorContext*, HWND window, int id) {
  char text[64] = "";
  if (GetDlgItemTextA(window, id, text, sizeof text) == 0) return 0.0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // from_chars takes a minus sign but neither leading blanks nor a plus, so both are skipped by
  // hand: " +2.5" reads as 2.5. Reading stops at the first character that does not fit, so "2.5 s"
  // also gives 2.5.
  if (*p == '+') ++p;
  double value = 0.0;
  if (std::from_chars(p, text + std::strlen(text), value).ec != std::errc()) return 0.0;
  // "nan" and "inf" read as numbers but are none a field can take: no clamp holds a NaN.
  return std::isfinite(value) ? value : 0.0;
}

int DialogApplyLabels(EditorContext*, HWND window, const LabelRow* table) {
  int result = 0;
  for (const LabelRow* row = table; row && row->text; ++row)
    result = row->id ? SetDlgItemTextA(window, row->id, row->text) : SetWindowTextA(window, row->text);
  return result;
}

void DialogFocusSelectAll(EditorContext*, HWND window, int id) {
  HWND item = GetDlgItem(window, id);
  SendMessageA(item, EM_SETSEL, 0, -1);
  SetFocus(item);
}

void DialogGetItemOrigin(HWND window, int id, POINT* out) {
  RECT r{};
  // For a missing control the call fails and the rectangle stays zero, so the caller gets the
  // point 0, 0.
  GetWindowRect(GetDlgItem(window, id), &r);
  *out = {r.left, r.top};
}

int DialogEnableItemList(EditorContext*, HWND window, int enable, const int* ids) {
  int result = 0;
  // EnableWindow answers whether the control was disabled before, not whether the call succeeded,
  // and that is what the result carries.
  for (const int* id = ids; id && *id; ++id) result = EnableWindow(GetDlgItem(window, *id), enable ? TRUE : FALSE);
  return result;
}

// The ids must be passed as ints and the closing 0 must be there: it is the sole end mark, and
// without it va_arg reads past the arguments.
int DialogEnableItems(EditorContext*, HWND window, int enable, ...) {
  va_list args;
  va_start(args, enable);
  int result = 0;
  for (int id = va_arg(args, int); id; id = va_arg(args, int))
    result = EnableWindow(GetDlgItem(window, id), enable ? TRUE : FALSE);
  va_end(args);
  return result;
}

void DialogSetIconButton(EditorContext* context, HWND window, int id, int icon) {
  HWND button = GetDlgItem(window, id);
  if (!button) return;
  const LONG style = GetWindowLongA(button, GWL_STYLE);
  // The new bits are added to the button's style, so those from the dialog template stay. BS_ICON
  // makes the button show the image set below.
  SetWindowLongA(button, GWL_STYLE, style | static_cast<LONG>(BS_ICON | BS_CENTER | BS_VCENTER));
  // Icon numbers count from 1, so number 1 is icons[0]. A number outside the table gives null,
  // which takes the image off the button.
  HICON handle = icon >= 1 && icon <= kEditorIconCount ? static_cast<HICON>(context->icons[icon - 1]) : nullptr;
  SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(handle));
}

// Both axes use the same steps. A window 400 wide over a reference from 700 to 1000 is first
// placed at 700 + (300 - 400) / 2 = 650; on a screen 1024 wide its right edge would be at 1050, so
// it moves to 624.
POINT CentredOrigin(const RECT& reference, SIZE window, SIZE screen) {
  const auto place = [](LONG start, LONG extent, LONG size, LONG screen_size) {
    LONG at = start + (extent - size) / 2;
    // The right (bottom) edge first, then the left (top): a window larger than the screen
    // starts at 0.
    if (at + size > screen_size) at = screen_size - size;
    if (at < 0) at = 0;
    return at;
  };
  return {place(reference.left, reference.right - reference.left, window.cx, screen.cx),
          place(reference.top, reference.bottom - reference.top, window.cy, screen.cy)};
}

void CentreWindow(EditorContext*, HWND window) {
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT reference{0, 0, screen.cx, screen.cy};
  // For a popup dialog GetParent answers the owner window, so the dialog is centred over the
  // window that opened it.
  if (HWND parent = GetParent(window)) GetWindowRect(parent, &reference);
  RECT own{};
  if (!GetWindowRect(window, &own)) return;
  const POINT at = CentredOrigin(reference, {own.right - own.left, own.bottom - own.top}, screen);
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetTopmost(HWND window, int on) {
  SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
