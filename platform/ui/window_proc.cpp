// The default window procedure.
//
// Rules callers rely on: WM_RBUTTONUP becomes WM_CONTEXTMENU (window, screen point), and a
// child passes WM_CONTEXTMENU and WM_HELP on to its parent; a window with a vertical scroll
// bar scrolls three lines a notch of WM_MOUSEWHEEL (WM_VSCROLL to itself), a child without
// one passes the wheel to its parent; F1 makes WM_HELP
// (HELPINFO with the window's control id), Shift+F10 and the menu key make WM_CONTEXTMENU at
// (-1, -1); WM_CLOSE destroys the window; WM_ERASEBKGND fills with the class brush;
// WM_WINDOWPOSCHANGED sends WM_SIZE and WM_MOVE; WM_NOTIFYFORMAT answers by the window's
// character set.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window_internal.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::Window;
using winplat::ui::WindowPtr;
using winplat::ui::kNoClientMove;
using winplat::ui::kNoClientSize;

LPARAM ScreenPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// The lines a notch of the wheel scrolls, as the platform's default setting has it.
constexpr int kWheelLines = 3;

// A window with a vertical scroll bar scrolls by the wheel's notches; a part notch counts
// whole. Else a child leaves the wheel to its parent.
LRESULT Wheel(const Window& w, WPARAM wparam, LPARAM lparam) {
  if (!(w.style & WS_VSCROLL)) return w.child() ? winplat::ui::Send(w.parent, WM_MOUSEWHEEL, wparam, lparam) : 0;
  const int delta = static_cast<short>(HIWORD(wparam));
  const int notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
  const WPARAM code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
  for (int i = 0; delta && i < notches * kWheelLines && IsWindow(w.handle); ++i)
    winplat::ui::Send(w.handle, WM_VSCROLL, code, 0);
  return 0;
}

void SendHelp(const Window& w) {
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = w.child() ? static_cast<int>(w.id) : 0;
  info.hItemHandle = w.handle;
  info.MousePos = winplat::ui::CursorPosition();
  winplat::ui::Send(w.handle, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT ControlColour(HDC dc, UINT message) {
  const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_3DFACE));
}

// The user drags a top-level window by its caption: it follows the pointer until the button
// is let go (the gesture is read from the queue, as scroll bars read theirs).
void MoveByCaption(HWND hwnd, POINT start) {
  RECT r;
  GetWindowRect(hwnd, &r);
  SetCapture(hwnd);
  for (;;) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!winplat::ui::WaitForGesture()) break;
      continue;
    }
    // A quit ends the gesture and stays for the program's own loop.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP || !IsWindow(hwnd)) break;
    if (msg.message == WM_MOUSEMOVE) {
      SetWindowPos(hwnd, nullptr, r.left + msg.pt.x - start.x, r.top + msg.pt.y - start.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEWHEEL) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
}

LRESULT DefProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_NCCALCSIZE: {
      auto* calc = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
      RECT& r = calc->rgrc[0];
      const RECT c = winplat::ui::ClientAreaFor(r.right - r.left, r.bottom - r.top, w->style, w->ex_style);
      r = RECT{r.left + c.left, r.top + c.top, r.left + c.right, r.top + c.bottom};
      return 0;
    }
    case WM_NCHITTEST:
      return winplat::ui::FrameHitTest(*w, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_NCPAINT:
      winplat::ui::DrawWindowFrame(hwnd);
      return 0;
    case WM_NCACTIVATE:
      winplat::ui::InvalidateWindow(hwnd, nullptr, false, false, true);
      return TRUE;
    case WM_NCLBUTTONDOWN:
      if (wparam == static_cast<WPARAM>(HTVSCROLL) || wparam == static_cast<WPARAM>(HTHSCROLL)) {
        winplat::ui::ScrollBarTrack(hwnd, wparam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                                    POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      } else if (!w->child()) {
        SetActiveWindow(hwnd);
        if (wparam == static_cast<WPARAM>(HTCAPTION)) MoveByCaption(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      }
      return 0;
    case WM_NCLBUTTONUP:
      if (wparam == static_cast<WPARAM>(HTCLOSE)) winplat::ui::Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
      return 0;
    case WM_SETTEXT: {
      w->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION) winplat::ui::InvalidateWindow(hwnd, nullptr, false, false, true);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!wparam || !lparam) return 0;
      const std::size_t n = std::min<std::size_t>(w->text.size(), wparam - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), w->text.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!w->cls->background) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, w->cls->background);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) winplat::ui::Send(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ClientToScreen(hwnd, &p);
      winplat::ui::Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), ScreenPoint(p));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      return w->child() ? winplat::ui::Send(w->parent, message, wparam, lparam) : 0;
    case WM_MOUSEWHEEL:
      return Wheel(*w, wparam, lparam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wparam == static_cast<WPARAM>(VK_F1)) {
        SendHelp(*w);
      } else if (wparam == static_cast<WPARAM>(VK_APPS) ||
                 (wparam == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000))) {
        winplat::ui::Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
      }
      return 0;
    case WM_SETCURSOR: {
      if (w->child() && winplat::ui::Send(w->parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      if (LOWORD(static_cast<std::uintptr_t>(lparam)) == HTCLIENT) {
        if (!w->cls->cursor) return FALSE;
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if (w->child()) {
        if (const LRESULT r = winplat::ui::Send(w->parent, WM_MOUSEACTIVATE, wparam, lparam)) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (!(pos->flags & kNoClientMove)) {
        winplat::ui::Send(hwnd, WM_MOVE, 0,
                          MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left),
                                     static_cast<WORD>(w->rect.top + w->client.top)));
      }
      if (!(pos->flags & kNoClientSize)) {
        winplat::ui::Send(hwnd, WM_SIZE, SIZE_RESTORED,
                          MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                                     static_cast<WORD>(w->client.bottom - w->client.top)));
      }
      return 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NOTIFYFORMAT:
      return w->unicode ? NFR_UNICODE : NFR_ANSI;
    case WM_SETICON: {
      HICON& slot = wparam == ICON_BIG ? w->big_icon : w->small_icon;
      const HICON old = slot;
      slot = reinterpret_cast<HICON>(lparam);
      winplat::ui::InvalidateWindow(hwnd, nullptr, false, false, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->big_icon : w->small_icon);
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColour(reinterpret_cast<HDC>(wparam), message);
    default:
      return 0;
  }
}

}  // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefProc(hwnd, message, wparam, lparam);
}

// Text messages carry code-page text inside the layer whatever the window's character set,
// so the two forms are one.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefProc(hwnd, message, wparam, lparam);
}
