/*
 * Draws a progress bar whose whole state is a 16-bit position kept in the window's extra bytes.
 * Setting a position sends a command that stores it and then invalidates the bar with erasing, and
 * the erase message does all the drawing. Registration has to come before the first bar is
 * created; it also looks up the gradient function, and without that the bar is drawn with two
 * plain fills.
 */
#include "engine/editor/time_slide.h"

#include "engine/editor/window_lock.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

namespace {

HMODULE g_imaging = nullptr;
GradientFillFn g_gradient_fill = nullptr;

// Windows finds a class by name and instance, so registering, creating and unregistering all have
// to use this same module.
HINSTANCE Self() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&TimeSlideRegisterClass)); }

// Vertex colours have 16 bits per channel with the intensity in the high byte: 0x80 becomes
// 0x8000.
COLOR16 High(BYTE component) { return static_cast<COLOR16>(component << 8); }

void Paint(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  const LONG p = static_cast<LONG>(GetWindowLongA(hwnd, 0) & 0xFFFF);
  // Maps 0..65535 onto the client width: with a width of 200, position 32768 gives x = 100 and
  // 65535 gives the full 200. The multiplication comes first, as dividing first would leave 0 for
  // nearly every position.
  const LONG x = r.left + p * (r.right - r.left) / 65535;
  const RECT rest{x, r.top, r.right, r.bottom};
  FillRect(dc, &rest, GetSysColorBrush(g_gradient_fill ? COLOR_SCROLLBAR : COLOR_ACTIVECAPTION));
  if (g_gradient_fill) {
    const COLORREF from = GetSysColor(COLOR_ACTIVECAPTION);
    const COLORREF to = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
    TRIVERTEX v[2] = {{r.left, r.top, High(GetRValue(from)), High(GetGValue(from)), High(GetBValue(from)), 0},
                      {x, r.bottom, High(GetRValue(to)), High(GetGValue(to)), High(GetBValue(to)), 0}};
    GRADIENT_RECT mesh{0, 1};
    g_gradient_fill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
  } else {
    const RECT filled{r.left, r.top, x, r.bottom};
    FillRect(dc, &filled, GetSysColorBrush(COLOR_WINDOW));
  }
  ReleaseDC(hwnd, dc);
}

LRESULT TimeSlideWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  EditorWindowLock lock;
  switch (message) {
    case WM_COMMAND:
      if (wparam != TIMESLIDE_SET_POSITION) return 0;
      SetWindowLongA(hwnd, 0, static_cast<LONG>(lparam));
      return 1;
    case WM_ERASEBKGND:
      Paint(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

int TimeSlideRegisterClass() {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TimeSlideWndProc;
  // Room for the one LONG at offset 0 that holds the position. Windows zeroes it, so a new bar
  // starts empty.
  wc.cbWndExtra = 4;
  wc.hInstance = Self();
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kTimeSlideClass;
  RegisterClassA(&wc);
  HMODULE imaging = LoadLibraryA("Msimg32.dll");
  // Handles below 32 are the platform's old way of saying that a load failed.
  g_imaging = reinterpret_cast<std::uintptr_t>(imaging) < 32 ? nullptr : imaging;
  g_gradient_fill = g_imaging ? reinterpret_cast<GradientFillFn>(GetProcAddress(g_imaging, "GradientFill")) : nullptr;
  return 1;
}

int TimeSlideUnregisterClass() {
  if (g_imaging) FreeLibrary(g_imaging);
  g_imaging = nullptr;
  // The pointer leads into the library just released; once it is null, a bar that still paints
  // uses the plain fills.
  g_gradient_fill = nullptr;
  return UnregisterClassA(kTimeSlideClass, Self());
}

HWND TimeSlideCreate(HWND parent, const RECT* rect) {
  // The rectangle's right and bottom edges belong to the bar, hence the + 1: left 10 and right 109
  // make a width of 100.
  return CreateWindowExA(WS_EX_CLIENTEDGE, kTimeSlideClass, "timeslide", WS_CHILD | WS_VISIBLE | WS_BORDER, rect->left,
                         rect->top, rect->right - rect->left + 1, rect->bottom - rect->top + 1, parent, nullptr, Self(),
                         nullptr);
}

int TimeSlideSetPosition(HWND window, int id, std::uint32_t position) {
  HWND bar = id ? GetDlgItem(window, id) : window;
  // The window procedure answers 1 only to this command, so a missing bar or a window that does
  // not know it ends here. The mask wraps larger values: 65536 becomes 0.
  if (!SendMessageA(bar, WM_COMMAND, TIMESLIDE_SET_POSITION, static_cast<LPARAM>(position & 0xFFFF))) return 0;
  return InvalidateRect(bar, nullptr, TRUE);
}
