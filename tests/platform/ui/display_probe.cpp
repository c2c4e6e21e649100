// A program with one dialog on the real display, for the display test: it writes the dialog's
// snapshot, prints where the dialog, its OK button, a point of its caption and the down arrow
// of its scroll bar are on the screen, and ends when the button is clicked (or after 30
// seconds without a click), saying where the dialog then stands and how far the bar scrolled.
#include <cstdio>
#include <iterator>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/timers.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/window.h"

namespace {

constexpr int kScroller = 101;
constexpr const char* kScrollerClass = "ProbeScroller";

const DLGITEMTEMPLATE kItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 8, 8, 120, 20, 100, WC_STATICA, "Click OK to end the display test."},
    {WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 134, 6, 28, 44, kScroller, kScrollerClass, ""},
    {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 60, 34, 50, 14, IDOK, WC_BUTTONA, "OK"},
};
const DLGTEMPLATE kDialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                          std::size(kItems), 60, 50, 170, 56, nullptr, "Display", 8, "MS Sans Serif", kItems};

// A window with a bar of 0..20 that moves by the bar's own lines and pages.
LRESULT ScrollerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 20, 5, 0, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    return 0;
  }
  if (message == WM_VSCROLL) {
    const int pos = GetScrollPos(hwnd, SB_VERT);
    switch (LOWORD(wparam)) {
      case SB_LINEUP: SetScrollPos(hwnd, SB_VERT, pos - 1, TRUE); break;
      case SB_LINEDOWN: SetScrollPos(hwnd, SB_VERT, pos + 1, TRUE); break;
      case SB_PAGEUP: SetScrollPos(hwnd, SB_VERT, pos - 5, TRUE); break;
      case SB_PAGEDOWN: SetScrollPos(hwnd, SB_VERT, pos + 5, TRUE); break;
      default: break;
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

INT_PTR Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    RECT r;
    GetWindowRect(dialog, &r);
    std::printf("clicked\nat %ld %ld scrolled %d\n", static_cast<long>(r.left), static_cast<long>(r.top),
                GetScrollPos(GetDlgItem(dialog, kScroller), SB_VERT));
    std::fflush(stdout);
    PostQuitMessage(0);
  }
  return message == WM_COMMAND;
}

POINT ScreenPoint(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  return p;
}

// The first point down the middle of the window whose part is the one asked for.
POINT PointOnPart(HWND hwnd, LRESULT part) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int x = (r.left + r.right) / 2;
  for (int y = r.top; y < r.bottom; ++y) {
    if (SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))) == part) {
      return POINT{x, y + 2};
    }
  }
  return POINT{-1, -1};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ScrollerProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kScrollerClass;
  RegisterClassA(&wc);
  HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, Proc, 0);
  if (!dialog) return 3;
  winplat::ui::driver::Pump();
  if (!winplat::ui::driver::Snapshot(dialog, argv[1])) return 4;
  RECT r;
  GetWindowRect(dialog, &r);
  RECT button;
  const HWND ok_button = GetDlgItem(dialog, IDOK);
  GetClientRect(ok_button, &button);
  const POINT ok = ScreenPoint(ok_button, POINT{button.right / 2, button.bottom / 2});
  const POINT caption = PointOnPart(dialog, HTCAPTION);
  // The down arrow is the bar's last square, at the bottom of the scroller's right edge.
  const HWND scroller = GetDlgItem(dialog, kScroller);
  RECT client;
  GetClientRect(scroller, &client);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  const POINT down = ScreenPoint(scroller, POINT{client.right + arrow / 2, client.bottom - arrow / 2});
  std::printf("window %ld %ld %ld %ld button %ld %ld caption %ld %ld arrow %ld %ld\n", static_cast<long>(r.left),
              static_cast<long>(r.top), static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top),
              static_cast<long>(ok.x), static_cast<long>(ok.y), static_cast<long>(caption.x),
              static_cast<long>(caption.y), static_cast<long>(down.x), static_cast<long>(down.y));
  std::fflush(stdout);
  SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(5); });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}
