// Focus, activation, capture, cursors and key state.
#include "platform/ui/input.h"

#include <map>

#include "platform/ui/gdi.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::WindowPtr;

// A null hwnd counts as outside, so callers can pass a stored focus or capture that nobody holds.
bool Within(HWND outer, HWND hwnd) { return hwnd && (hwnd == outer || IsChild(outer, hwnd)); }

// The system cursors by resource number, made once; the shapes are the real display's
// (display.h), so the pictures here are blank.
std::map<WORD, HCURSOR>& SystemCursors() {
  // Made with new and not deleted, so the map outlives static destructors that may still ask for a
  // cursor at exit.
  static auto* cursors = new std::map<WORD, HCURSOR>;
  return *cursors;
}

// The same numbers as the IDC_ names in input.h. LoadCursorA refuses a number that is not listed
// here, so a new name needs a new case.
bool KnownCursor(WORD id) {
  switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace winplat::ui {

InputState& Input() {
  static auto* state = new InputState;
  return *state;
}

// Capture and focus are given up separately, since either can lie in hwnd or below it without the
// other.
void FocusLost(HWND hwnd, bool destroying) {
  InputState& in = Input();
  if (Within(hwnd, in.capture)) ReleaseCapture();
  if (!Within(hwnd, in.focus)) return;
  // A destroyed control leaves the focus to its parent (a dialog passes it on); a hidden or
  // disabled one leaves nobody with it.
  WindowPtr w = Peek(hwnd);
  WindowPtr parent = w && w->child() ? Peek(w->parent) : nullptr;
  // The parent must be visible and enabled up its whole chain to inherit the focus. In the other
  // cases SetFocus(nullptr) still sends WM_KILLFOCUS and leaves the active window as it is.
  if (destroying && parent && VisibleOnScreen(*parent) && EnabledChain(*parent)) {
    SetFocus(parent->handle);
  } else {
    SetFocus(nullptr);
  }
}

// The reverse of LoadCursorA, by a walk over the cursors made so far; 0 for a handle that is not
// among them.
WORD SystemCursorId(HCURSOR cursor) {
  for (const auto& [id, handle] : SystemCursors()) {
    if (handle == cursor) return id;
  }
  return 0;
}

void NoteKeyMessage(UINT message, WPARAM wparam) {
  InputState& in = Input();
  const auto set = [&](int vk, bool down) {
    unsigned char& k = in.keys[vk & 0xFF];
    // The toggle bit flips on the change from up to down, so auto-repeat leaves it alone. From
    // 0x00 a press gives 0x81, a repeat stays 0x81, the release gives 0x01 and the next press
    // 0x80.
    if (down && !(k & 0x80)) k ^= 0x01;
    k = static_cast<unsigned char>(down ? (k | 0x80) : (k & ~0x80));
  };
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      set(static_cast<int>(wparam), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      set(static_cast<int>(wparam), false);
      break;
    case WM_LBUTTONDOWN:
    // A double click arrives in place of the second button-down, so it must count as a press or
    // the button would read as up while held.
    case WM_LBUTTONDBLCLK:
      set(VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      set(VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      set(VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      set(VK_RBUTTON, false);
      break;
    default:
      break;
  }
}

}  // namespace winplat::ui

using winplat::ui::Input;

// Answers the focus held before the call, read before activation can change it. Null means failure
// or that nobody had it.
HWND SetFocus(HWND hwnd) {
  winplat::ui::InputState& in = Input();
  const HWND old = in.focus;
  if (hwnd) {
    WindowPtr w = winplat::ui::Find(hwnd);
    if (!w) return nullptr;
    if (w->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return nullptr;
    }
    // The top-level window is activated first. That sends messages whose handlers may destroy
    // hwnd, hence the second IsWindow check.
    const HWND top = winplat::ui::TopLevelOf(hwnd);
    if (in.active != top) {
      SetActiveWindow(top);
      if (!IsWindow(hwnd)) return nullptr;
    }
  }
  if (in.focus == hwnd) return old;
  // Read again rather than taken from old: SetActiveWindow may have cleared the focus and sent its
  // WM_KILLFOCUS already, and the window must not get a second one.
  const HWND losing = in.focus;
  in.focus = hwnd;
  if (losing && IsWindow(losing)) winplat::ui::Send(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed hwnd; WM_SETFOCUS is
  // then left out.
  if (hwnd && in.focus == hwnd && IsWindow(hwnd)) {
    winplat::ui::Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
  }
  return old;
}

HWND GetFocus() {
  const HWND f = Input().focus;
  return IsWindow(f) ? f : nullptr;
}

// A child handle stands for its top-level window. The old window loses the focus if it lies
// inside, but the new one is not given it here; SetFocus does that after this returns.
HWND SetActiveWindow(HWND hwnd) {
  winplat::ui::InputState& in = Input();
  const HWND old = in.active;
  if (hwnd) {
    WindowPtr w = winplat::ui::Find(hwnd);
    if (!w) return nullptr;
    hwnd = winplat::ui::TopLevelOf(hwnd);
  }
  if (old == hwnd) return old;
  if (old && IsWindow(old)) {
    winplat::ui::Send(old, WM_NCACTIVATE, FALSE, 0);
    winplat::ui::Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (Within(old, in.focus)) {
      const HWND losing = in.focus;
      // Cleared before the message, so a handler that asks for the focus finds nobody holding it.
      in.focus = nullptr;
      winplat::ui::Send(losing, WM_KILLFOCUS, 0, 0);
    }
  }
  // Changed after the old window was told, so its WM_ACTIVATE handler still sees itself as active,
  // while the new window's handler sees the new state.
  in.active = hwnd;
  if (hwnd) {
    winplat::ui::InvalidateWindow(hwnd, nullptr, false, false, true);
    // Raises the window without moving or sizing it; SWP_NOACTIVATE keeps the raise from starting
    // another activation.
    if (WindowPtr w = Peek(hwnd); w && !(w->style & WS_CHILD)) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    winplat::ui::Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    winplat::ui::Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  if (old && IsWindow(old)) winplat::ui::InvalidateWindow(old, nullptr, false, false, true);
  return old;
}

HWND GetActiveWindow() {
  const HWND a = Input().active;
  return IsWindow(a) ? a : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!winplat::ui::Find(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// Null gives the capture up. An unknown handle leaves the present capture alone, and taking it
// again for the same window sends nothing.
HWND SetCapture(HWND hwnd) {
  winplat::ui::InputState& in = Input();
  const HWND old = in.capture;
  if (hwnd && !winplat::ui::Find(hwnd)) return nullptr;
  in.capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) {
    winplat::ui::Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return IsWindow(old) ? old : nullptr;
}

BOOL ReleaseCapture() {
  winplat::ui::InputState& in = Input();
  const HWND old = in.capture;
  // Cleared before the message, so a WM_CAPTURECHANGED handler that calls ReleaseCapture again
  // finds nothing to release.
  in.capture = nullptr;
  if (old && IsWindow(old)) winplat::ui::Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  const HWND c = Input().capture;
  return IsWindow(c) ? c : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* event) {
  if (!event || event->cbSize != sizeof(TRACKMOUSEEVENT) ||
      (event->dwFlags & ~(TME_LEAVE | TME_QUERY | TME_CANCEL)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  winplat::ui::InputState& in = Input();
  // A query overwrites the caller's structure with the present tracking and changes nothing else.
  if (event->dwFlags & TME_QUERY) {
    const bool tracked = IsWindow(in.leave_tracked) != FALSE;
    event->dwFlags = tracked ? TME_LEAVE : 0;
    event->hwndTrack = tracked ? in.leave_tracked : nullptr;
    event->dwHoverTime = 0;
    return TRUE;
  }
  if (!winplat::ui::Find(event->hwndTrack)) return FALSE;
  if (!(event->dwFlags & TME_LEAVE)) return TRUE;
  if (event->dwFlags & TME_CANCEL) {
    if (in.leave_tracked == event->hwndTrack) in.leave_tracked = nullptr;
    return TRUE;
  }
  // A window the pointer is not over (or that another window's capture keeps the mouse from)
  // hears at once that it was left.
  const HWND capture = GetCapture();
  const bool over =
      capture ? capture == event->hwndTrack : WindowFromPoint(winplat::ui::CursorPosition()) == event->hwndTrack;
  // A different window tracked until now gets its WM_MOUSELEAVE here, before the new request takes
  // the single slot.
  winplat::ui::NoteMouseOver(over ? event->hwndTrack : nullptr);
  if (over) {
    in.leave_tracked = event->hwndTrack;
  } else {
    winplat::ui::PostInput(event->hwndTrack, WM_MOUSELEAVE, 0, 0);
  }
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  // The name has to be a number below 0x10000 held in a pointer; a pointer to real text lies above
  // that and is refused.
  if (instance || reinterpret_cast<std::uintptr_t>(name) >= 0x10000 || !KnownCursor(id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The lookup adds a null entry on first use, and the reference fills it in place, so later calls
  // return the same handle.
  HCURSOR& cursor = SystemCursors()[id];
  if (!cursor) {
    HBITMAP colour = CreateCompatibleBitmap(nullptr, 32, 32);
    HBITMAP mask = CreateCompatibleBitmap(nullptr, 32, 32);
    ICONINFO info{FALSE, 0, 0, mask, colour};
    cursor = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
  }
  return cursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = Input().cursor;
  Input().cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return Input().cursor; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = winplat::ui::CursorPosition();
  return TRUE;
}

short GetKeyState(int vk) {
  const unsigned char k = Input().keys[vk & 0xFF];
  // A key that is down and toggled (0x81) gives 0x8001, negative as a short, so callers may test
  // for less than zero.
  return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

short GetAsyncKeyState(int vk) { return GetKeyState(vk); }
