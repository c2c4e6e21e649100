// What window-layer tests share: a fixture that runs the layer headless on a clock that only
// the test moves, with script failures as test failures, and a window class that records the
// messages its windows get.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"
#include "platform/win/win_time.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::TickClockSetManual(1000000);
    winplat::ui::script::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    winplat::ui::script::Begin();
    winplat::ui::UiLogClear();
  }
  void TearDown() override {
    for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
    winplat::ui::driver::Pump();
    winplat::ui::script::End();
    winplat::ui::script::SetFailureHandler(nullptr);
    winplat::TickClockSetReal();
  }
  // This test program's own module, under which its classes and resources are registered.
  static HINSTANCE Self() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&Self)); }
};

// A class whose windows append "name message" to Recorder::log for the messages named in
// the table below, then do the default handling.
struct Recorder {
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static const char* Name(UINT m) {
    switch (m) {
      case WM_CREATE: return "WM_CREATE";
      case WM_DESTROY: return "WM_DESTROY";
      case WM_MOVE: return "WM_MOVE";
      case WM_SIZE: return "WM_SIZE";
      case WM_ACTIVATE: return "WM_ACTIVATE";
      case WM_SETFOCUS: return "WM_SETFOCUS";
      case WM_KILLFOCUS: return "WM_KILLFOCUS";
      case WM_ENABLE: return "WM_ENABLE";
      case WM_PAINT: return "WM_PAINT";
      case WM_CLOSE: return "WM_CLOSE";
      case WM_ERASEBKGND: return "WM_ERASEBKGND";
      case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
      case WM_GETMINMAXINFO: return "WM_GETMINMAXINFO";
      case WM_WINDOWPOSCHANGING: return "WM_WINDOWPOSCHANGING";
      case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
      case WM_NCCREATE: return "WM_NCCREATE";
      case WM_NCDESTROY: return "WM_NCDESTROY";
      case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
      case WM_NCPAINT: return "WM_NCPAINT";
      case WM_NCACTIVATE: return "WM_NCACTIVATE";
      case WM_PARENTNOTIFY: return "WM_PARENTNOTIFY";
      case WM_CONTEXTMENU: return "WM_CONTEXTMENU";
      case WM_HELP: return "WM_HELP";
      case WM_TIMER: return "WM_TIMER";
      case WM_COMMAND: return "WM_COMMAND";
      case WM_NOTIFY: return "WM_NOTIFY";
      case WM_HSCROLL: return "WM_HSCROLL";
      case WM_VSCROLL: return "WM_VSCROLL";
      case WM_STYLECHANGING: return "WM_STYLECHANGING";
      case WM_STYLECHANGED: return "WM_STYLECHANGED";
      case WM_RBUTTONUP: return "WM_RBUTTONUP";
      case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
      case WM_LBUTTONUP: return "WM_LBUTTONUP";
      case WM_KEYDOWN: return "WM_KEYDOWN";
      case WM_CHAR: return "WM_CHAR";
      default: return nullptr;
    }
  }
  static LRESULT Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (const char* name = Name(m)) {
      char text[64] = "";
      GetWindowTextA(hwnd, text, sizeof text);
      Log().push_back(std::string(text) + " " + name);
    }
    return DefWindowProcA(hwnd, m, wp, lp);
  }
  static void Register() {
    static const bool once = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "Recorder";
      wc.style = CS_DBLCLKS;
      wc.cbWndExtra = 16;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(6));  // COLOR_WINDOW + 1
      return RegisterClassA(&wc) != 0;
    }();
    (void)once;
  }
  // Messages logged since the last take.
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Log());
    return out;
  }
};

// The tip window a tree view shows, when one shows.
inline HWND ShownTip() {
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) == "tooltips_class32" && IsWindowVisible(h)) return h;
  }
  return nullptr;
}

// A 16 x 16 icon: a square of the colour, inset from the edges, on a transparent ground, with
// a dark frame when framed.
inline HICON SquareIcon(COLORREF colour, int inset, bool framed) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP image = CreateCompatibleBitmap(dc, 16, 16);
  HBITMAP mask = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, mask);
  const RECT all{0, 0, 16, 16};
  const RECT square{inset, inset, 16 - inset, 16 - inset};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, image);
  HBRUSH fill = CreateSolidBrush(colour);
  FillRect(dc, &square, fill);
  if (framed) FrameRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteObject(fill);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(image);
  DeleteObject(mask);
  return icon;
}

// The pixels of two PNG files, compared; a mismatch is left beside the build for a look.
inline void ExpectSamePicture(const std::string& actual, const std::string& golden) {
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    return GdiBitmapFromPng(bytes.data(), bytes.size());
  };
  HBITMAP a = read(actual);
  HBITMAP b = read(golden);
  ASSERT_NE(a, nullptr) << actual;
  ASSERT_NE(b, nullptr) << golden;
  BITMAP ia{};
  BITMAP ib{};
  GetObjectA(a, sizeof ia, &ia);
  GetObjectA(b, sizeof ib, &ib);
  bool same = ia.bmWidth == ib.bmWidth && ia.bmHeight == ib.bmHeight;
  HDC da = CreateCompatibleDC(nullptr);
  HDC db = CreateCompatibleDC(nullptr);
  HGDIOBJ oa = SelectObject(da, a);
  HGDIOBJ ob = SelectObject(db, b);
  int differing = 0;
  for (int y = 0; same && y < ia.bmHeight; ++y) {
    for (int x = 0; x < ia.bmWidth; ++x) differing += GetPixel(da, x, y) != GetPixel(db, x, y);
  }
  SelectObject(da, oa);
  SelectObject(db, ob);
  DeleteDC(da);
  DeleteDC(db);
  DeleteObject(a);
  DeleteObject(b);
  EXPECT_TRUE(same && differing == 0) << actual << " differs from " << golden << " in " << differing << " pixels"
                                      << (same ? "" : " (sizes differ)");
}
