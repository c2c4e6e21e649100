/*
 * Gives the built-in controls their common parts: the font, the parent's background brush, text
 * measures and the embossed look of disabled text and icons. FontMessage stores the font in the
 * control's record and FontOf reads it back for drawing and measuring. The drawing helpers work on
 * the caller's DC, while the measuring ones make and delete their own.
 */
#include "platform/ui/control_internal.h"

#include "platform/ui/rect.h"

namespace winplat::ui {

HFONT FontOf(const ControlBase& c) {
  return c.font ? c.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool FontMessage(HWND hwnd, ControlBase& c, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message == WM_SETFONT) {
    // Only the handle is kept, so the font has to outlive its use by the control.
    c.font = reinterpret_cast<HFONT>(wparam);
    if (LOWORD(static_cast<std::uintptr_t>(lparam))) InvalidateWindow(hwnd, nullptr, true, false, false);
    *result = 0;
    return true;
  }
  // Answers null until a font is set; FontOf's fallback is not reported.
  if (message == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(c.font);
    return true;
  }
  return false;
}

HBRUSH ParentBrush(HWND control, HDC dc, UINT message) {
  WindowPtr w = Peek(control);
  LRESULT brush = 0;
  if (w && w->child()) brush = Send(w->parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // A zero answer means the parent supplied no brush; this also covers a control that is not a
  // child.
  if (!brush) brush = DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(brush);
}

SIZE TextSize(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
  // The old object goes back first, so the caller's font is not still selected when the DC is
  // deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return s;
}

int LineHeight(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm.tmHeight;
}

void DrawDisabledText(HDC dc, const std::string& text, RECT r, UINT format) {
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = GetTextColor(dc);
  RECT shifted = r;
  OffsetRect(&shifted, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
  // The light copy goes first, so that the gray text painted next covers it where they overlap.
  DrawTextA(dc, text.c_str(), -1, &shifted, format);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, text.c_str(), -1, &r, format);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
}

void DrawDisabledIcon(HDC dc, int x, int y, HICON icon, int width, int height) {
  // The icon's shape: black where it covers, white elsewhere.
  HDC shape_dc = CreateCompatibleDC(nullptr);
  HBITMAP shape = CreateCompatibleBitmap(nullptr, width, height);
  const HGDIOBJ old = SelectObject(shape_dc, shape);
  const RECT all{0, 0, width, height};
  FillRect(shape_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(shape_dc, 0, 0, icon, width, height, 0, nullptr, DI_MASK);
  // The order matters, as the gray pass must win where the two overlap. With x = 10 and y = 20,
  // the shape's pixel (2, 3) lights (13, 24) and then grays (12, 23).
  const struct {
    int offset;
    COLORREF colour;
  } passes[] = {{1, GetSysColor(COLOR_3DHILIGHT)}, {0, GetSysColor(COLOR_GRAYTEXT)}};
  for (const auto& pass : passes) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        if (GetPixel(shape_dc, column, row) == RGB(0, 0, 0)) {
          SetPixel(dc, x + column + pass.offset, y + row + pass.offset, pass.colour);
        }
      }
    }
  }
  SelectObject(shape_dc, old);
  DeleteObject(shape);
  DeleteDC(shape_dc);
}

}  // namespace winplat::ui
