// Input from the user (the test driver and the real display) routed to windows as the
// platform routes it: the capture window or the window under the pointer gets mouse
// messages (hit tests, activation, cursor and double clicks included); the focus gets keys;
// the wheel goes to what can scroll under the pointer, else to the focus.
#include <cstdlib>

#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/win_time.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::WindowPtr;

struct LastClick {
  HWND hwnd = nullptr;
  UINT message = 0;
  DWORD time = 0;
  POINT at{};
};
LastClick g_last_click;
unsigned char g_keys_down[256];

bool IsButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN; }

UINT NonClient(UINT m) { return m - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

// A press on a window that a modal window disables brings the modal window forward instead.
void RefusedPress(HWND target) {
  MessageBeep(0);
  const HWND top = winplat::ui::TopLevelOf(target);
  for (HWND h : winplat::ui::TopLevelWindows()) {
    WindowPtr w = Peek(h);
    if (w && w->owner == top && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
      SetActiveWindow(h);
      return;
    }
  }
}

// Keys go to the focus, else to the active window.
HWND KeyTarget() {
  const HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

// The wheel turns what lies under the pointer when it, or a window it lies in, can scroll (its
// vertical bar shows), so that a pane scrolls without taking the focus; else it turns at the
// focus, as keys do. A window the user cannot reach is passed over.
HWND WheelTarget(POINT screen) {
  for (HWND h = WindowFromPoint(screen); h;) {
    WindowPtr w = Peek(h);
    if (!w || !winplat::ui::EnabledChain(*w)) break;
    if (w->style & WS_VSCROLL) return h;
    if (!w->child()) break;
    h = w->parent;
  }
  return KeyTarget();
}

}  // namespace

namespace winplat::ui {

void ForgetLastClick() { g_last_click = LastClick{}; }

void NoteMouseOver(HWND hwnd) {
  InputState& in = Input();
  if (!in.leave_tracked || in.leave_tracked == hwnd) return;
  const HWND left = in.leave_tracked;
  in.leave_tracked = nullptr;
  if (IsWindow(left)) PostInput(left, WM_MOUSELEAVE, 0, 0);
}

void InjectMouse(UINT message, POINT screen, WPARAM keys) {
  NoteCursor(screen);
  const HWND capture = GetCapture();
  HWND target = capture;
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = WindowFromPoint(screen);
    WindowPtr w = Peek(target);
    if (!w) {
      NoteMouseOver(nullptr);
      return;
    }
    if (!EnabledChain(*w)) {
      NoteMouseOver(nullptr);
      if (IsButtonDown(message)) RefusedPress(target);
      return;
    }
    hit = Send(target, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    if (hit == HTNOWHERE || hit == HTERROR) {
      NoteMouseOver(nullptr);
      return;
    }
    if (IsButtonDown(message)) {
      const HWND top = TopLevelOf(target);
      if (top != GetActiveWindow()) {
        const LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (ma == MA_ACTIVATE) SetActiveWindow(top);
      }
    }
    if (!IsWindow(target)) return;
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
  }
  if (!IsWindow(target)) return;
  NoteMouseOver(hit == HTCLIENT ? target : nullptr);
  if (hit != HTCLIENT) {
    PostInput(target, NonClient(message), static_cast<WPARAM>(hit),
              MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    return;
  }
  POINT p = screen;
  ScreenToClient(target, &p);
  UINT m = message;
  if (IsButtonDown(message)) {
    const DWORD now = GetTickCount();
    WindowPtr w = Peek(target);
    const bool dbl = g_last_click.hwnd == target && g_last_click.message == message &&
                     now - g_last_click.time <= GetDoubleClickTime() &&
                     std::abs(screen.x - g_last_click.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                     std::abs(screen.y - g_last_click.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) &&
                     (w->cls->style & CS_DBLCLKS);
    if (dbl) {
      m = message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
      ForgetLastClick();
    } else {
      g_last_click = LastClick{target, message, now, screen};
    }
  }
  PostInput(target, m, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

void InjectWheel(int delta, POINT screen, WPARAM keys) {
  NoteCursor(screen);
  if (HWND target = WheelTarget(screen)) {
    PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(delta)),
              MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  }
}

void InjectKey(int vk, bool down, unsigned char ch) {
  const HWND target = KeyTarget();
  const bool was_down = (g_keys_down[vk & 0xFF] & 1) != 0;
  g_keys_down[vk & 0xFF] = down ? 1 : 0;
  if (!target) return;
  const bool alt = (g_keys_down[VK_MENU] & 1) != 0 && vk != VK_MENU;
  const UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lparam = 1 | (static_cast<LPARAM>(ch) << 16);
  if (was_down) lparam |= static_cast<LPARAM>(1) << 30;
  if (!down) lparam |= static_cast<LPARAM>(3) << 30;
  PostInput(target, message, static_cast<WPARAM>(vk), lparam);
}

}  // namespace winplat::ui
