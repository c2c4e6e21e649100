/*
 * Plays a user against the window layer: client points become screen points, input goes into the
 * thread's queue through the Inject calls, and Pump then dispatches it. The click, key and drag
 * helpers are built from a few primitives, so pressed buttons, click memory and the tick clock
 * carry over from one call to the next.
 */
#include "platform/ui/ui_driver.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/shell.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/win_time.h"

namespace winplat::ui::driver {

namespace {

POINT ToScreen(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  return p;
}

// The high bit of GetKeyState means the key is down now; the low bit is only the toggle state.
WPARAM Buttons() {
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
  return keys;
}

// The keys that make a character on a plain keyboard; others come as VK_PACKET.
int KeyOf(unsigned char c, bool* shift) {
  *shift = false;
  // Virtual-key codes of letters are their upper-case character codes: 'a' (97) becomes 65.
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') {
    *shift = true;
    return c;
  }
  if (c >= '0' && c <= '9') return c;
  if (c == ' ') return VK_SPACE;
  return 0;
}

}  // namespace

void Pump() {
  // A repaint that invalidates its own window, or a message that posts itself, would never
  // let the queue run dry; such a loop is reported instead of hanging the test.
  for (int n = 0; n < 1000000; ++n) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // Put back so that the message loop around this one also sees the quit and its exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    const HWND top = msg.hwnd ? TopLevelOf(msg.hwnd) : nullptr;
    WindowPtr w = Peek(top);
    // IsDialogMessageA dispatches what it handles, so going on to DispatchMessageA would deliver
    // the message twice.
    if (w && DialogOf(*w) && IsDialogMessageA(top, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ScriptFailure("the message queue never ran dry");
}

void AdvanceClock(DWORD milliseconds) {
  if (!winplat::TickClockIsManual()) winplat::TickClockSetManual(GetTickCount());
  Pump();
  // Tick arithmetic is unsigned and wraps: from 0xFFFFFFF0, 0x20 ms ends at 0x10, and end - now
  // still gives 0x20.
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    const DWORD now = GetTickCount();
    DWORD step = end - now;
    // Timers are read afresh on each round because handlers run by Pump can set or kill them. With
    // one 30 ms timer just started, an advance of 100 goes 30, 30, 30, 10.
    for (const Timer& t : CurrentQueue().timers) {
      // The signed difference is zero or negative for a timer already due; such a timer must not
      // shorten the step to nothing.
      const auto due_in = static_cast<std::int32_t>(t.due - now);
      if (due_in > 0 && static_cast<DWORD>(due_in) < step) step = static_cast<DWORD>(due_in);
    }
    winplat::TickClockAdvance(step);
    Pump();
    if (GetTickCount() == end) return;
  }
}

POINT Centre(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

void MoveMouse(HWND hwnd, POINT point) {
  InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, point), Buttons());
  Pump();
}

// Takes the down and up messages of the left and right buttons. The pointer is moved first, so the
// press lands where the pointer already is.
void MouseButton(HWND hwnd, POINT point, UINT message) {
  const POINT screen = ToScreen(hwnd, point);
  InjectMouse(WM_MOUSEMOVE, screen, Buttons());
  const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
  WPARAM keys = Buttons();
  const WPARAM bit = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ? MK_LBUTTON : MK_RBUTTON;
  // The button's own bit is set by hand, since its message is not yet injected: a left press with
  // Shift held carries MK_SHIFT and MK_LBUTTON, its release MK_SHIFT alone.
  keys = down ? (keys | bit) : (keys & ~bit);
  InjectMouse(message, screen, keys);
  Pump();
}

void Wheel(int delta) {
  InjectWheel(delta, CursorPosition(), Buttons());
  Pump();
}

void Click(HWND hwnd, POINT point) {
  // Without this, two clicks in quick succession at one point could pair up as a double click.
  ForgetLastClick();
  MouseButton(hwnd, point, WM_LBUTTONDOWN);
  MouseButton(hwnd, point, WM_LBUTTONUP);
}

void Click(HWND hwnd) { Click(hwnd, Centre(hwnd)); }

void DoubleClick(HWND hwnd, POINT point) {
  Click(hwnd, point);
  // Pressed through MouseButton, not Click, which would forget the first click and break the pair.
  MouseButton(hwnd, point, WM_LBUTTONDOWN);
  MouseButton(hwnd, point, WM_LBUTTONUP);
}

void RightClick(HWND hwnd, POINT point) {
  ForgetLastClick();
  MouseButton(hwnd, point, WM_RBUTTONDOWN);
  MouseButton(hwnd, point, WM_RBUTTONUP);
}

void RightClick(HWND hwnd) { RightClick(hwnd, Centre(hwnd)); }

void Drag(HWND hwnd, POINT from, POINT to, int steps) {
  ForgetLastClick();
  // Both ends are fixed on screen before the press, so a window that moves during the drag does
  // not bend the path.
  const POINT start = ToScreen(hwnd, from);
  const POINT finish = ToScreen(hwnd, to);
  MouseButton(hwnd, from, WM_LBUTTONDOWN);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on finish: from 10 to 50 in 4
    // steps gives 20, 30, 40, 50.
    const POINT p{start.x + (finish.x - start.x) * i / steps, start.y + (finish.y - start.y) * i / steps};
    InjectMouse(WM_MOUSEMOVE, p, Buttons() | MK_LBUTTON);
    Pump();
  }
  InjectMouse(WM_LBUTTONUP, finish, Buttons() & ~MK_LBUTTON);
  Pump();
}

void KeyDown(int vk) {
  InjectKey(vk, true);
  Pump();
}

void KeyUp(int vk) {
  InjectKey(vk, false);
  Pump();
}

void PressKey(int vk, bool shift) {
  if (shift) KeyDown(VK_SHIFT);
  KeyDown(vk);
  KeyUp(vk);
  if (shift) KeyUp(VK_SHIFT);
}

void Type(const std::string& text) {
  for (unsigned char c : text) {
    bool shift = false;
    const int vk = KeyOf(c, &shift);
    if (vk) {
      PressKey(vk, shift);
    } else {
      // Characters without a plain key travel as the third argument, with VK_PACKET in place of a
      // key code.
      InjectKey(VK_PACKET, true, c);
      InjectKey(VK_PACKET, false, c);
      Pump();
    }
  }
}

void PickComboRow(HWND combo, int row) {
  Click(combo);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(combo, &info);
  const HWND list = info.hwndList;
  if (!list) {
    ScriptFailure("the combo box did not drop its list");
    return;
  }
  const int height = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  const int first = GetScrollPos(list, SB_VERT);
  // Aims at the middle of the row, counted from the first visible one: row 7 with first 5 and
  // height 16 gives y = 40. The row must already be in view, as nothing here scrolls the list.
  Click(list, POINT{4, (row - first) * height + height / 2});
}

bool DropFiles(HWND hwnd, POINT point, const std::vector<std::string>& files) {
  const bool dropped = DropFilesAt(ToScreen(hwnd, point), files);
  Pump();
  return dropped;
}

void EndSession() {
  // The qualified name matters: a bare EndSession would call this function again without end.
  winplat::ui::EndSession();
  Pump();
}

bool Snapshot(HWND hwnd, const std::string& path) {
  const HWND top = TopLevelOf(hwnd);
  // Pending paint is flushed first, so the surface holds the current picture when it is read.
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  WindowPtr t = Peek(top);
  WindowPtr w = Peek(hwnd);
  if (!t || !w || !t->surface) return false;
  RECT area = WindowRectOnScreen(*w);
  // The surface starts at the top-level window's corner: a child at (130, 90) in a window at (100,
  // 50) is read from (30, 40).
  OffsetRect(&area, -t->rect.left, -t->rect.top);
  return GdiSurfaceWritePng(t->surface, &area, path.c_str());
}

}  // namespace winplat::ui::driver
