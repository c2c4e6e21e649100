/*
 * Drives real windows to check scrolling, window scroll bars and the loading of icons and bitmaps,
 * reading back pixels, rectangles, messages and handles. Each test builds its own window or dialog
 * and calls Pump where queued painting or messages must be handled first. The resource test draws
 * its pictures itself, turns them into PNG bytes and registers them under this program's module,
 * so the loaders can then find them by id. Windows left open are destroyed by the fixture's
 * TearDown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "platform/win/error.h"
#include "ui_test_support.h"

namespace {

using winplat::ui::driver::Pump;
using Strings = std::vector<std::string>;

// The class has to exist before the window is made; Register sees to that once, however often it
// runs. The RECT holds edges while creation wants a size, so {0, 0, 100, 60} becomes 100 wide and
// 60 high.
HWND MakeWindow(DWORD style, RECT r) {
  Recorder::Register();
  return CreateWindowExA(0, "Recorder", "w", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                         nullptr, nullptr);
}

class Painting : public UiTest {};

TEST_F(Painting, ScrollingMovesThePixelsAndRepaintsWhatTheyLeave) {
  HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 60});
  Pump();
  HDC dc = GetDC(w);
  // Scrolled 30 to the right the mark covers x 40 to 50, so the probe at (45, 15) lies inside it
  // and (15, 15) in the place it left.
  const RECT mark{10, 10, 20, 20};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &mark, red);
  DeleteObject(red);
  // The update region is kept as one rectangle, so each scroll here uncovers a single strip.
  RECT uncovered;
  EXPECT_EQ(ScrollWindowEx(w, 30, 0, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE | SW_ERASE), SIMPLEREGION);
  EXPECT_EQ(GetPixel(dc, 45, 15), RGB(255, 0, 0)) << "the mark moved right";
  const RECT strip{0, 0, 30, 60};
  EXPECT_TRUE(EqualRect(&uncovered, &strip));
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
  EXPECT_TRUE(EqualRect(&pending, &uncovered)) << "the strip the pixels left waits to be repainted";
  Pump();
  EXPECT_EQ(GetPixel(dc, 15, 15), GetSysColor(COLOR_WINDOW)) << "the old mark's place was erased";
  EXPECT_EQ(GetPixel(dc, 45, 15), RGB(255, 0, 0)) << "what moved is not repainted";
  // Moving down 5 puts the mark at y 15 to 25. Row 22 was below its old bottom edge at 20, so red
  // there can only come from this scroll.
  ScrollWindowEx(w, 0, 5, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
  EXPECT_EQ(GetPixel(dc, 45, 22), RGB(255, 0, 0)) << "the mark moved down";
  EXPECT_EQ(uncovered.bottom, 5);
  ReleaseDC(w, dc);

  HWND child = CreateWindowExA(0, "Recorder", "c", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, w, nullptr, nullptr, nullptr);
  ScrollWindowEx(w, -4, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
  RECT cr;
  // The popup sits at the screen's origin without a frame, so screen and client coordinates agree
  // and 10 - 4 gives 6.
  GetWindowRect(child, &cr);
  EXPECT_EQ(cr.left, 6) << "children move with the pixels";
}

TEST_F(Painting, WindowScrollBarsComeWithTheNeedForThem) {
  HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100});
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  // The last position is nMax - nPage + 1, here 399 - 200 + 1 = 200, so the requested 500 is cut
  // back to it.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 399, 200, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_HORZ, &si, TRUE), 200) << "the position stops where the page reaches the end";
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_HSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
  // The range 0 to 150 is 151 units, less than the page of 200.
  si.nMax = 150;
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_HSCROLL) << "a page as large as the range needs no bar";

  // A press on the bar's arrow makes the bar report; the release ends the scroll.
  ShowScrollBar(w, SB_VERT, TRUE);
  SetScrollRange(w, SB_VERT, 0, 50, FALSE);
  // A lambda turned into a plain function pointer cannot capture, so the list is static; clearing
  // it drops codes from an earlier run in the same process.
  static Strings codes;
  codes.clear();
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_VSCROLL) codes.push_back(std::to_string(LOWORD(wp)));
    return DefWindowProcA(h, m, wp, lp);
  }));
  Pump();
  // 8 in from the right edge and 4 down from the top falls on the vertical bar's up arrow.
  winplat::ui::driver::Click(w, POINT{200 - 8, 4});
  EXPECT_EQ(codes, (Strings{"0", "8"})) << "SB_LINEUP, then SB_ENDSCROLL";
}

// PNG bytes of a square picture of one colour, made with the software GDI.
std::vector<char> SquarePng(int side, COLORREF colour) {
  GdiSurface* s = GdiSurfaceCreate(side, side);
  const RECT all{0, 0, side, side};
  HDC dc = GdiSurfaceGetDC(s, POINT{0, 0}, &all, 1);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  GdiSurfaceReleaseDC(dc);
  // The side in the name keeps the two pictures apart; the file only carries the bytes back into
  // memory.
  const std::string path = "square_" + std::to_string(side) + ".png";
  EXPECT_TRUE(GdiSurfaceWritePng(s, nullptr, path.c_str()));
  GdiSurfaceDestroy(s);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return bytes;
}

SIZE SizeOf(HICON icon) {
  ICONINFO info{};
  // GetIconInfo hands out copies of both bitmaps, which the caller must delete; the icon itself
  // stays intact.
  GetIconInfo(icon, &info);
  BITMAP bm{};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

TEST_F(Painting, IconsAndBitmapsOfTheModule) {
  // The table registers with the module its object lives in, so it is static like a module's own.
  static const std::vector<char> icon = SquarePng(48, RGB(0, 0, 255));
  static const std::vector<char> bitmap = SquarePng(20, RGB(0, 255, 0));
  // The entries hold raw pointers into the two vectors, so those are declared first and live as
  // long.
  static const winplat::ResourceEntry entries[] = {
      {RT_GROUP_ICON, MAKEINTRESOURCEA(24), icon.data(), static_cast<DWORD>(icon.size())},
      {RT_BITMAP, MAKEINTRESOURCEA(1), bitmap.data(), static_cast<DWORD>(bitmap.size())},
      {"REGISTRY", "SERVER", "x", 1},
  };
  static const winplat::ModuleResources resources(entries, std::size(entries));

  HICON shared = LoadIconA(Self(), MAKEINTRESOURCEA(24));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadIconA(Self(), "#24"), shared) << "LoadIcon answers one shared icon";
  EXPECT_EQ(SizeOf(shared).cx, 32) << "at the system's icon size";
  // Without LR_SHARED the load makes a new icon that the caller owns, hence DestroyIcon here and
  // none for the shared one.
  auto small = static_cast<HICON>(LoadImageA(Self(), MAKEINTRESOURCEA(24), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, shared);
  EXPECT_EQ(SizeOf(small).cx, 16);
  EXPECT_TRUE(DestroyIcon(small));
  auto own = static_cast<HICON>(LoadImageA(Self(), MAKEINTRESOURCEA(24), IMAGE_ICON, 0, 0, 0));
  EXPECT_EQ(SizeOf(own).cx, 48) << "size 0 without LR_DEFAULTSIZE keeps the picture's own";
  DestroyIcon(own);
  HBITMAP bm = LoadBitmapA(Self(), MAKEINTRESOURCEA(1));
  BITMAP info{};
  GetObjectA(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 20);
  DeleteObject(bm);
  // Icons are in the table but id 25 is not, so the error concerns the name. Below, the type
  // itself is absent and the error says so, although a bitmap has id 1.
  EXPECT_EQ(LoadIconA(Self(), MAKEINTRESOURCEA(25)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_NE(FindResourceA(Self(), "server", "registry"), nullptr) << "named resources compare without case";
  EXPECT_EQ(FindResourceA(Self(), MAKEINTRESOURCEA(1), "NOSUCHTYPE"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_NE(LoadIconA(nullptr, IDI_QUESTION), nullptr) << "the system's icons";

  // A static names its picture in its template; the dialog's module has it.
  const DLGITEMTEMPLATE items[] = {{SS_ICON | WS_VISIBLE, 0, 4, 4, 10, 10, 100, WC_STATICA, "#24"}};
  const DLGTEMPLATE tmpl{WS_POPUP | DS_SETFONT, 0, 1, 0, 0, 60, 40, nullptr, "", 8, "MS Sans Serif", items};
  HWND dlg = CreateDialogIndirectParamA(Self(), &tmpl, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, 100, STM_GETICON, 0, 0)), shared);
  RECT r;
  GetWindowRect(GetDlgItem(dlg, 100), &r);
  EXPECT_EQ(r.right - r.left, 32) << "an icon static takes its icon's size";
  DestroyWindow(dlg);
}

}  // namespace
