// What the built-in controls share: their state records, fonts, colours from the parent and
// text measures. For the sources of platform/ui only.
#pragma once

#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/window_internal.h"

namespace winplat::ui {

// The control's state record of type T, made on first use.
template <class T>
T* ControlOf(HWND hwnd) {
  WindowPtr w = Peek(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

// What every control keeps: the font the dialog gave it.
struct ControlBase : ControlState {
  HFONT font = nullptr;
};

// The font a control draws with: the one set with WM_SETFONT, else the GUI font.
HFONT FontOf(const ControlBase& c);
// Handles WM_SETFONT and WM_GETFONT; true when the message was one of them.
bool FontMessage(HWND hwnd, ControlBase& c, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// Asks the parent for the brush and colours of the control (WM_CTLCOLOR*), which the parent
// sets on dc; the default handling's when the parent has none.
HBRUSH ParentBrush(HWND control, HDC dc, UINT message);

// Text measures in a font, on a DC of their own.
SIZE TextSize(HFONT font, const std::string& text);
int LineHeight(HFONT font);

// Text drawn grayed the classic way, for disabled controls: light, then shadow, offset.
void DrawDisabledText(HDC dc, const std::string& text, RECT r, UINT format);
// An icon drawn grayed the same way: its shape in the light colour, offset, then in the gray
// of disabled text.
void DrawDisabledIcon(HDC dc, int x, int y, HICON icon, int width, int height);

// What every control of the layer does with the messages it leaves: it draws itself whole in
// WM_PAINT (so erasing first would only flicker), repaints when it is enabled or disabled, and
// leaves the rest to the default handling.
template <class Paint>
LRESULT ControlDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Paint paint) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_ENABLE:
      InvalidateWindow(hwnd, nullptr, true, false, false);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Registration of the standard and common controls' classes (standard_classes.cpp).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterCommonControlClasses(DWORD classes);
void RegisterStandardClasses();

}  // namespace winplat::ui
