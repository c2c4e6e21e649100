/*
 * Builds dialog windows from templates, runs the modal ones and gives dialogs their default
 * message handling and keyboard navigation. The creation functions end in CreateDialogImpl, which
 * attaches a DialogInfo to the new window; that record holds the state the rest shares: procedure,
 * font, default button id, saved focus and result. DefDlgProcA offers a message to the dialog
 * procedure first and passes it to DefDlgDefault when the answer is 0. RunModalDialog pumps the
 * queue through IsDialogMessageA until the record is marked ended, the window is gone or WM_QUIT
 * arrives, then reads the result and destroys the window. Sending a message runs callers' code
 * that may destroy the dialog, hence the repeated IsWindow tests.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal.h"
#include "platform/ui/rect.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

using winplat::ui::DialogInfo;
using winplat::ui::Peek;
using winplat::ui::WindowPtr;

// Pixels per 4 dialog units across and per 8 down, which is why the conversions below divide by 4
// and by 8.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// Computes a * b / c rounded to nearest, halves away from zero; c must be positive. The product is
// taken in 64 bits so that it cannot overflow. Seven units across give (42 + 2) / 4 = 11 for 10.5,
// and -7 gives -11, because the sign is taken off before the division and put back after it.
int MulDivRound(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

// The procedure in the window's extra bytes wins over the one given at creation, so code that
// replaces DWLP_DLGPROC takes effect from the next message. A window class with too few extra
// bytes has no such slot and keeps using info.proc.
DLGPROC ProcOf(const winplat::ui::Window& w, const DialogInfo& info) {
  if (w.extra.size() >= static_cast<std::size_t>(DWLP_DLGPROC) + sizeof(DLGPROC)) {
    DLGPROC proc;
    // Copied bytewise because the extra bytes carry no type or alignment promise for a function
    // pointer.
    std::memcpy(&proc, w.extra.data() + DWLP_DLGPROC, sizeof proc);
    return proc;
  }
  return info.proc;
}

// Looks at the control's own style bits only; a hidden or disabled ancestor does not count here.
bool Usable(HWND h) {
  WindowPtr w = Peek(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The tab stops of a dialog in tab order, looking into child dialogs that are control parents.
void TabStops(HWND parent, std::vector<HWND>* out) {
  WindowPtr p = Peek(parent);
  if (!p) return;
  for (HWND c : p->children) {
    WindowPtr cw = Peek(c);
    // Tested before descending, so a hidden or disabled child dialog takes all its controls out of
    // the tab order.
    if (!cw || !Usable(c)) continue;
    // A control parent is never a stop itself, even with WS_TABSTOP; only what it contains is
    // listed, at the container's place in the order.
    if (cw->ex_style & WS_EX_CONTROLPARENT) {
      TabStops(c, out);
    } else if (cw->style & WS_TABSTOP) {
      out->push_back(c);
    }
  }
}

// The focus moves to a control; an edit control gets all its text selected, as the dialog
// manager does when the keyboard brings the focus.
void FocusControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  if (winplat::ui::Send(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    winplat::ui::Send(control, EM_SETSEL, 0, -1);
  }
}

// Puts the focus back where SaveFocus found it, with SetFocus alone so that an edit control's
// selection is left as it was. If that control is gone or no longer inside the dialog, the first
// tab stop gets the focus as if reached by keyboard.
void RestoreFocus(HWND dialog, DialogInfo& info) {
  if (info.saved_focus && IsWindow(info.saved_focus) && IsChild(dialog, info.saved_focus)) {
    SetFocus(info.saved_focus);
    return;
  }
  FocusControl(GetNextDlgTabItem(dialog, nullptr, FALSE));
}

// When the focus is outside the dialog the earlier saved control is kept, so a second call after
// the focus has left does not lose it.
void SaveFocus(HWND dialog, DialogInfo& info) {
  const HWND f = GetFocus();
  if (f && IsChild(dialog, f)) info.saved_focus = f;
}

// A std::string cannot be built from a null pointer, so a missing class name becomes the empty
// string.
std::string ItemClass(const DLGITEMTEMPLATE& item) { return item.windowClass ? item.windowClass : ""; }

// Creates the window hidden, attaches the record, creates the controls, sends WM_INITDIALOG and
// only then shows the dialog. Answers null with nothing left behind when the window or a required
// control cannot be created, and also when a handler destroys the dialog on the way.
HWND CreateDialogImpl(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND parent, DLGPROC proc, LPARAM param,
                      bool unicode) {
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD style = tmpl->style;
  DWORD ex_style = tmpl->dwExtendedStyle;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  // A child page has no caption or frame of its own; WS_EX_CONTROLPARENT is what makes TabStops
  // look inside it.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    ex_style |= WS_EX_CONTROLPARENT;
    ex_style &= ~WS_EX_DLGMODALFRAME;
  }
  if (style & DS_CONTEXTHELP) ex_style |= WS_EX_CONTEXTHELP;

  auto info = std::make_unique<DialogInfo>();
  info->proc = proc;
  if (style & DS_SETFONT) {
    // Points become pixels at 96 per inch: 8 points give (768 + 36) / 72 = 11. The negative height
    // asks for character height rather than cell height.
    info->font = CreateFontA(-MulDivRound(tmpl->pointsize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, tmpl->typeface ? tmpl->typeface : "");
    info->own_font = info->font != nullptr;
  }
  // The stock font is the fallback when no font is named or its creation fails; own_font stays
  // false then, so it is never deleted.
  if (!info->font) info->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));

  RECT r{tmpl->x, tmpl->y, tmpl->x + tmpl->cx, tmpl->y + tmpl->cy};
  // The edges are converted, not the position and size, so rectangles that touch in dialog units
  // still touch in pixels after rounding.
  r = RECT{MulDivRound(r.left, kBaseX, 4), MulDivRound(r.top, kBaseY, 8), MulDivRound(r.right, kBaseX, 4),
           MulDivRound(r.bottom, kBaseY, 8)};
  const int client_w = r.right - r.left;
  const int client_h = r.bottom - r.top;
  RECT outer{0, 0, client_w, client_h};
  // The template gives the client size, so the frame and caption are added around it.
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int x = r.left;
  int y = r.top;
  HWND owner = parent;
  // A child dialog keeps its position relative to its parent. A top-level one is owned by the
  // parent's root window and is placed in screen coordinates, counted from that owner's client
  // area unless DS_ABSALIGN is set.
  if (!(style & WS_CHILD)) {
    owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (owner && !(style & DS_ABSALIGN)) {
      POINT o{0, 0};
      ClientToScreen(owner, &o);
      x += o.x;
      y += o.y;
    }
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    if (style & DS_CENTER) {
      RECT ref{0, 0, sw, sh};
      if (owner) GetWindowRect(owner, &ref);
      x = ref.left + (ref.right - ref.left - width) / 2;
      y = ref.top + (ref.bottom - ref.top - height) / 2;
    }
    // Keeps the dialog on the screen. The outer max wins when the dialog is larger than the
    // screen: with a width of 1100 on 1024 pixels, sw - width is -76 and x becomes 0, so the left
    // and top edges stay in view.
    x = std::max(0, std::min(x, sw - width));
    y = std::max(0, std::min(y, sh - height));
  }

  const bool visible = (style & WS_VISIBLE) != 0;
  const char* cls = tmpl->windowClass ? tmpl->windowClass : winplat::ui::kDialogClass;
  // WS_VISIBLE is held back, so the user does not see the dialog while its controls are being
  // added and WM_INITDIALOG is running.
  HWND hwnd = CreateWindowExA(ex_style, cls, tmpl->title ? tmpl->title : "", style & ~WS_VISIBLE, x, y, width,
                              height, owner, nullptr, instance, nullptr);
  if (!hwnd) {
    // The record is not attached yet, so the WM_NCDESTROY handling cannot release the font and it
    // has to be done here.
    if (info->own_font) DeleteObject(info->font);
    return nullptr;
  }
  WindowPtr w = Peek(hwnd);
  w->unicode = unicode;
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so di stays
  // usable. Until the record is attached, DialogOf finds nothing, which is why messages sent
  // during CreateWindowExA do not reach the dialog procedure.
  DialogInfo* di = info.get();
  w->dialog = std::move(info);
  if (w->extra.size() >= static_cast<std::size_t>(DWLP_DLGPROC) + sizeof(DLGPROC)) {
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  }
  if (style & DS_SETFONT) winplat::ui::Send(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(di->font), FALSE);

  // Creating a control can send messages to the dialog, whose procedure may destroy it, so the
  // window is tested before each item.
  for (WORD i = 0; i < tmpl->cdit && IsWindow(hwnd); ++i) {
    const DLGITEMTEMPLATE& item = tmpl->items[i];
    const RECT ir{MulDivRound(item.x, kBaseX, 4), MulDivRound(item.y, kBaseY, 8),
                  MulDivRound(item.x + item.cx, kBaseX, 4), MulDivRound(item.y + item.cy, kBaseY, 8)};
    HWND control = CreateWindowExA(item.dwExtendedStyle | WS_EX_NOPARENTNOTIFY, item.windowClass,
                                   item.title ? item.title : "", item.style | WS_CHILD, ir.left, ir.top,
                                   ir.right - ir.left, ir.bottom - ir.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, nullptr);
    if (!control) {
      // With DS_NOFAILCREATE the dialog goes on without the control; otherwise one failure gives
      // up the whole dialog, including the controls already made.
      if (style & DS_NOFAILCREATE) continue;
      winplat::ui::UiLogAdd("dialog \"" + std::string(tmpl->title ? tmpl->title : "") +
                            "\": control of class \"" + ItemClass(item) + "\" cannot be created");
      DestroyWindow(hwnd);
      return nullptr;
    }
    winplat::ui::Send(control, WM_SETFONT, reinterpret_cast<WPARAM>(di->font), FALSE);
    // The first default push button in template order sets the default id and later ones are
    // ignored. Without one, def_id keeps its initial IDOK.
    if (ItemClass(item) == "Button" && (item.style & 0x0F) == BS_DEFPUSHBUTTON && !di->def_button_seen) {
      di->def_id = item.id;
      di->def_button_seen = true;
    }
  }
  if (!IsWindow(hwnd)) return nullptr;
  const HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  const LRESULT focus = winplat::ui::Send(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  // The procedure answers 0 when it has set the focus itself. It may also have destroyed the first
  // tab stop, so that handle is tested again.
  if (focus && !(style & WS_CHILD) && first && IsWindow(first)) FocusControl(first);
  // Skipped when the procedure has already shown the dialog during WM_INITDIALOG.
  if (visible && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

const DLGTEMPLATE* TemplateOf(HINSTANCE instance, LPCSTR name) {
  HRSRC res = FindResourceA(instance, name, RT_DIALOG);
  return res ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(instance, res))) : nullptr;
}

// Escape, as the user leaving the dialog would; a dialog that does not end on it is ended.
void EndByDefault(HWND hwnd, const DialogInfo& info) {
  // The procedure gets the chance to cancel in its own way, with its own result, before the dialog
  // is forced to end.
  winplat::ui::Send(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
  // IsWindow comes first because info belongs to the window and must not be read once that is
  // gone.
  if (IsWindow(hwnd) && !info.ended) EndDialog(hwnd, IDCANCEL);
}

// Asks the control through WM_GETDLGCODE instead of comparing class names, so any control that
// reports itself as a push button counts.
bool IsPushButton(HWND h) {
  return (winplat::ui::Send(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// A focused push button is pressed in preference to the default one. Otherwise the dialog is asked
// for its default id, with IDOK if it names none. The command is sent even when no control has
// that id, with a null handle, so dialogs without buttons still receive Enter.
void PressReturn(HWND dialog) {
  const HWND focus = GetFocus();
  if (focus && IsPushButton(focus)) {
    winplat::ui::Send(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                      reinterpret_cast<LPARAM>(focus));
    return;
  }
  WORD id = IDOK;
  const auto def = static_cast<DWORD>(winplat::ui::Send(dialog, DM_GETDEFID, 0, 0));
  // The high word only marks the answer as valid; the id is in the low word.
  if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
  const HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  winplat::ui::Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A character the focused control does not take presses the control whose text marks it
// with '&' (a label passes it to the control after it).
void Mnemonic(HWND dialog, char c) {
  std::vector<HWND> all;
  // The windows are gathered before any is touched, since a focus change or a click can create or
  // destroy windows during the walk.
  EnumChildWindows(dialog, [](HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  for (std::size_t i = 0; i < all.size(); ++i) {
    WindowPtr w = Peek(all[i]);
    if (!w || !Usable(all[i])) continue;
    const std::size_t amp = w->text.find('&');
    if (amp == std::string::npos || amp + 1 >= w->text.size()) continue;
    // The unsigned char casts are required because tolower is undefined for negative values, which
    // plain char gives for characters above 127. Case does not matter: 'n' finds "&Name".
    if (std::tolower(static_cast<unsigned char>(w->text[amp + 1])) != std::tolower(static_cast<unsigned char>(c))) continue;
    const LRESULT code = winplat::ui::Send(all[i], WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
      // A label cannot take the focus, so it goes to the window next in the enumeration; the
      // control a label describes must therefore follow it directly.
      if (i + 1 < all.size()) FocusControl(all[i + 1]);
    } else if (code & DLGC_BUTTON) {
      SetFocus(all[i]);
      winplat::ui::Send(all[i], BM_CLICK, 0, 0);
    } else {
      FocusControl(all[i]);
    }
    return;
  }
}

// Handles what the dialog procedure left unanswered. A window without a record, such as one still
// being created, gets the plain window default.
LRESULT DefDlgDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Peek(hwnd);
  DialogInfo* info = w ? winplat::ui::DialogOf(*w) : nullptr;
  if (!info) return DefWindowProcA(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND: {
      // Sent to the dialog itself so that its procedure can supply the background brush;
      // DefDlgProcA returns that answer unchanged.
      auto brush = reinterpret_cast<HBRUSH>(winplat::ui::Send(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
      return 1;
    }
    case WM_NCDESTROY:
      if (info->own_font) DeleteObject(info->font);
      // Cleared so that the font cannot be deleted a second time.
      info->own_font = false;
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SHOWWINDOW:
      // Saved as the dialog is being hidden, so that RestoreFocus can return to the same control
      // when it is activated again.
      if (!wparam) SaveFocus(hwnd, *info);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        SaveFocus(hwnd, *info);
      } else {
        RestoreFocus(hwnd, *info);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(hwnd, *info);
      return 0;
    // Demotes the old default button and then promotes the new one. If both ids are the same, each
    // pass compares equal and the button stays default. IsPushButton keeps other kinds of control
    // with that id from being restyled.
    case DM_SETDEFID: {
      const WORD old = info->def_id;
      info->def_id = static_cast<WORD>(wparam);
      for (WORD id : {old, info->def_id}) {
        if (HWND b = GetDlgItem(hwnd, id); b && IsPushButton(b)) {
          winplat::ui::Send(b, BM_SETSTYLE, id == info->def_id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
      }
      return TRUE;
    }
    case DM_GETDEFID:
      return info->def_id ? static_cast<LRESULT>(MAKELONG(info->def_id, DC_HASDEFID)) : 0;
    case WM_NEXTDLGCTL: {
      // lparam decides how wparam is read: as the handle of the control to go to, or as a
      // direction from the current focus, nonzero meaning backwards.
      HWND next = lparam ? reinterpret_cast<HWND>(wparam) : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0);
      FocusControl(next);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(info->font);
    // Closing is turned into the cancel command and destroys nothing by itself; what happens next
    // is up to the dialog procedure. A disabled Cancel button refuses the close with a beep. The
    // command is posted, so it runs after the current message is finished.
    case WM_CLOSE: {
      const HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

namespace winplat::ui {

const char* const kDialogClass = "#32770";

// The cast is unchecked, so a window's dialog slot must hold nothing but a DialogInfo. A null slot
// gives null.
DialogInfo* DialogOf(const Window& w) { return static_cast<DialogInfo*>(w.dialog.get()); }

HWND CreateDialogFromTemplate(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND parent, DLGPROC proc,
                              LPARAM param, bool unicode) {
  return CreateDialogImpl(instance, tmpl, parent, proc, param, unicode);
}

INT_PTR RunModalDialog(HWND hwnd, HWND owner, ModalRun& run, const std::function<void(ScriptAnswer&)>& apply,
                       const std::function<void()>& end_by_default) {
  WindowPtr w = Peek(hwnd);
  DialogInfo* info = w ? DialogOf(*w) : nullptr;
  if (!info) return -1;
  // An owner that is already disabled is neither touched nor recorded, so it is not enabled by
  // mistake when this dialog ends.
  if (owner && IsWindowEnabled(owner)) {
    info->owner_disabled = owner;
    EnableWindow(owner, FALSE);
  }
  // A modal dialog is shown even if its template lacks WS_VISIBLE, unless the procedure ended it
  // during WM_INITDIALOG.
  if (!info->ended && !(w->style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
  while (IsWindow(hwnd) && !info->ended) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (owner) Send(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hwnd));
      // The owner's idle handler may have ended the dialog or queued work, so both are looked at
      // before the run is treated as idle.
      if (!IsWindow(hwnd) || info->ended || QueueHasWork()) continue;
      if (ModalIdle(run, apply) == Idle::kDefault && IsWindow(hwnd) && !info->ended) end_by_default();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit request is put back for the loop outside this one, which must stop too. Unless
      // the dialog had already been given a result, the answer is then the initial 0.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessageA(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Reached with the owner still disabled when the loop stopped without EndDialog, through WM_QUIT
  // or a destroyed window. It is enabled before the dialog is destroyed so that it can take the
  // activation.
  if (info->owner_disabled) {
    EnableWindow(info->owner_disabled, TRUE);
    info->owner_disabled = nullptr;
  }
  const INT_PTR result = info->result;
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return result;
}

}  // namespace winplat::ui

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const DLGTEMPLATE* tmpl = TemplateOf(instance, name);
  if (!tmpl) return -1;
  return DialogBoxIndirectParamA(instance, tmpl, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                LPARAM param) {
  // A bad owner handle answers 0, while a dialog that cannot be created answers -1.
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The root window is used, so passing a control or child page as owner disables its whole
  // top-level window.
  const HWND owner_top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  const HWND hwnd = CreateDialogImpl(instance, tmpl, owner_top, proc, param, false);
  if (!hwnd) return -1;
  WindowPtr w = Peek(hwnd);
  winplat::ui::ModalRun run{winplat::ui::ModalKind::kDialog, w->text};
  // The lambdas capture locals by reference, which holds because RunModalDialog returns before
  // they go out of scope.
  return winplat::ui::RunModalDialog(
      hwnd, owner_top, run, [&](winplat::ui::ScriptAnswer& a) { a.dialog(hwnd); },
      [&] { EndByDefault(hwnd, *winplat::ui::DialogOf(*w)); });
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const DLGTEMPLATE* tmpl = TemplateOf(instance, name);
  return tmpl ? CreateDialogImpl(instance, tmpl, parent, proc, param, false) : nullptr;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM param) {
  return CreateDialogImpl(instance, tmpl, parent, proc, param, false);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                LPARAM param) {
  return CreateDialogImpl(instance, tmpl, parent, proc, param, true);
}

// Only records the result, enables the owner and hides the window, so it can be called from inside
// the dialog procedure. A modeless dialog remains hidden until someone destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  WindowPtr w = winplat::ui::Find(dialog);
  DialogInfo* info = w ? winplat::ui::DialogOf(*w) : nullptr;
  if (!info) {
    if (w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->result = result;
  info->ended = true;
  // The owner comes back before the dialog goes, so that it takes the activation.
  if (info->owner_disabled) {
    EnableWindow(info->owner_disabled, TRUE);
    info->owner_disabled = nullptr;
  }
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Gives the queue a message, so that a loop waiting for one comes round and sees the ended flag.
  PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Peek(hwnd);
  DialogInfo* info = w ? winplat::ui::DialogOf(*w) : nullptr;
  const DLGPROC proc = info ? ProcOf(*w, *info) : nullptr;
  const bool result_slot = w && w->extra.size() >= sizeof(LRESULT);
  // Cleared before each call so that a result left from an earlier message is not returned for
  // this one.
  if (result_slot) SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
  const INT_PTR r = proc ? proc(hwnd, message, wparam, lparam) : 0;
  // The procedure may have destroyed the window, so no default handling is tried and the slot is
  // not read.
  if (!IsWindow(hwnd)) return r;
  if (!r) return DefDlgDefault(hwnd, message, wparam, lparam);
  switch (message) {
    // For these messages the procedure's return value is itself the answer, for example a brush
    // handle, so DWLP_MSGRESULT is not consulted.
    case WM_INITDIALOG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return r;
    default:
      return result_slot ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
  }
}

LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefDlgProcA(hwnd, message, wparam, lparam);
}

// TRUE means the message has been dealt with, and the caller must not dispatch it again.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
  if (!msg || !dialog) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control is given the actual key and message, so it can claim some keys and leave others
    // to the dialog.
    const LRESULT code = winplat::ui::Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      switch (static_cast<int>(msg->wParam)) {
        case VK_TAB:
          // This break leaves only the switch, so a key the control wants goes on to the dispatch
          // at the end. Keys handled here return before TranslateMessage and thus produce no
          // WM_CHAR.
          if (code & DLGC_WANTTAB) break;
          winplat::ui::Send(dialog, WM_NEXTDLGCTL, shift, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          const bool back = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
          const HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
          if (next) {
            FocusControl(next);
            // Moving onto a radio button with an arrow key also selects it.
            if (winplat::ui::Send(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) winplat::ui::Send(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_ESCAPE:
          winplat::ui::Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        case VK_RETURN:
          PressReturn(dialog);
          return TRUE;
        default:
          break;
      }
    }
  } else if (msg->message == WM_CHAR) {
    const LRESULT code = winplat::ui::Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      // An unwanted character is used up even if no control matches it.
      Mnemonic(dialog, static_cast<char>(msg->wParam));
      return TRUE;
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  TabStops(dialog, &stops);
  if (stops.empty()) return control;
  const auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is not a stop, or null, starts the search at an end: the last stop going back,
  // the first going forward.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  const std::size_t i = static_cast<std::size_t>(it - stops.begin());
  // Wraps at both ends. Adding the size first keeps the unsigned index from dropping below zero:
  // from stop 0 of 3 going back, (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

// Walks the control's siblings, so arrows stay within the child page that holds it. With A
// (WS_GROUP), B, C, D (WS_GROUP) the group of B is A, B, C; next is C, and going back from A gives
// C. Unusable controls are passed over, and the control itself is returned when no other is
// usable.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  WindowPtr c = Peek(control);
  WindowPtr p = c && c->child() ? Peek(c->parent) : Peek(dialog);
  if (!p || !c) return nullptr;
  const std::vector<HWND>& siblings = p->children;
  const auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return nullptr;
  // The group runs from the nearest WS_GROUP control at or before this one to the control
  // before the next WS_GROUP control.
  auto first = at;
  while (first != siblings.begin()) {
    WindowPtr w = Peek(*first);
    if (w && (w->style & WS_GROUP)) break;
    --first;
  }
  // Starts after the control, since its own WS_GROUP begins the group and must not end it.
  auto last = at + 1;
  while (last != siblings.end()) {
    WindowPtr w = Peek(*last);
    if (w && (w->style & WS_GROUP)) break;
    ++last;
  }
  std::vector<HWND> group(first, last);
  const auto pos = std::find(group.begin(), group.end(), control);
  const std::size_t n = group.size();
  for (std::size_t step = 1; step < n; ++step) {
    const std::size_t i = static_cast<std::size_t>(pos - group.begin());
    const HWND h = group[previous ? (i + n - step) % n : (i + step) % n];
    if (Usable(h)) return h;
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect || !winplat::ui::Find(dialog)) return FALSE;
  rect->left = MulDivRound(rect->left, kBaseX, 4);
  rect->right = MulDivRound(rect->right, kBaseX, 4);
  rect->top = MulDivRound(rect->top, kBaseY, 8);
  rect->bottom = MulDivRound(rect->bottom, kBaseY, 8);
  return TRUE;
}

// Sizes of 200 by 100 units give 300 by 163 pixels, as 162.5 rounds up.
SIZE DialogTemplateClientSize(const DLGTEMPLATE& tmpl) {
  return SIZE{MulDivRound(tmpl.cx, kBaseX, 4), MulDivRound(tmpl.cy, kBaseY, 8)};
}

// Packs the width in the low word and the height in the high word. The conversions above use
// kBaseX and kBaseY instead.
LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(8, 16)); }

// A missing item answers 0, which cannot be told apart from a control that answered 0.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wparam, lparam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller has a valid string even when the item does not exist.
  if (buffer && size > 0) buffer[0] = '\0';
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

// The longest text, "-2147483648", takes 12 bytes with its terminator. The same bits read
// differently by mode: 0xFFFFFFFF is written as "-1" when signed and "4294967295" when not.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  char text[16];
  if (is_signed) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return SetDlgItemTextA(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  // Set to FALSE up front so that each early return below reports failure; a real 0 differs only
  // by this flag.
  if (translated) *translated = FALSE;
  char text[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemTextA(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (is_signed && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  long long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    // Checked at each digit, so a long run of digits cannot overflow v.
    if (v > 0xFFFFFFFFLL) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (negative) v = -v;
  // The digit loop admits values up to 0xFFFFFFFF, so the signed range is tested here:
  // "4294967295" fails, "-2147483648" passes. A negative value is returned as its unsigned bits,
  // "-5" as 4294967291.
  if (is_signed ? (v < INT_MIN || v > INT_MAX) : v > 0xFFFFFFFFLL) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// Clears every button in the range except the chosen one. Ids without a control are skipped, and a
// check value outside the range leaves all of them cleared.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    if (HWND item = GetDlgItem(dialog, id)) SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
