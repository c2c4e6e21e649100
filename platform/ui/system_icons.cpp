// The system's icons (IDI_*), drawn here once at the system's icon size: the application's
// window, and the error, question, warning and information signs of message boxes.
#include <cmath>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_internal.h"

namespace {

constexpr int kSize = 32;

std::vector<POINT> Disc(int cx, int cy, int radius) {
  std::vector<POINT> points;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 2 * M_PI / 40;
    points.push_back(POINT{cx + static_cast<LONG>(std::lround(radius * std::cos(a))),
                           cy + static_cast<LONG>(std::lround(radius * std::sin(a)))});
  }
  return points;
}

void Shape(HDC dc, const std::vector<POINT>& points, COLORREF fill, COLORREF line) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, line);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  Polygon(dc, points.data(), static_cast<int>(points.size()));
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void Sign(HDC dc, const char* text, COLORREF colour, int top) {
  static const HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT r{0, top, kSize, kSize};
  DrawTextA(dc, text, -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

// Draws the icon's picture; with mask set, the same shapes in black (drawn) for the mask.
void Draw(HDC dc, WORD id, bool mask) {
  const auto c = [&](COLORREF colour) { return mask ? RGB(0, 0, 0) : colour; };
  switch (id) {
    case 32512: {  // the application: a window with its caption
      const std::vector<POINT> frame{{2, 4}, {29, 4}, {29, 27}, {2, 27}};
      Shape(dc, frame, c(RGB(255, 255, 255)), c(RGB(0, 0, 0)));
      const RECT caption{3, 5, 29, 10};
      HBRUSH b = CreateSolidBrush(c(RGB(0, 0, 128)));
      FillRect(dc, &caption, b);
      DeleteObject(b);
      break;
    }
    case 32513: {  // error: a red disc with a white cross
      Shape(dc, Disc(16, 16, 14), c(RGB(255, 0, 0)), c(RGB(128, 0, 0)));
      if (!mask) {
        Shape(dc, {{9, 11}, {11, 9}, {23, 21}, {21, 23}}, RGB(255, 255, 255), RGB(255, 255, 255));
        Shape(dc, {{21, 9}, {23, 11}, {11, 23}, {9, 21}}, RGB(255, 255, 255), RGB(255, 255, 255));
      }
      break;
    }
    case 32514:  // question: a white disc with a blue question mark
      Shape(dc, Disc(16, 16, 14), c(RGB(255, 255, 255)), c(RGB(0, 0, 0)));
      if (!mask) Sign(dc, "?", RGB(0, 0, 255), 4);
      break;
    case 32515:  // warning: a yellow triangle with a black exclamation mark
      Shape(dc, {{16, 2}, {30, 29}, {2, 29}}, c(RGB(255, 255, 0)), c(RGB(0, 0, 0)));
      if (!mask) Sign(dc, "!", RGB(0, 0, 0), 7);
      break;
    default:  // information: a white disc with a blue i
      Shape(dc, Disc(16, 16, 14), c(RGB(255, 255, 255)), c(RGB(0, 0, 0)));
      if (!mask) Sign(dc, "i", RGB(0, 0, 255), 4);
      break;
  }
}

}  // namespace

namespace winplat::ui {

HICON SystemIcon(WORD id) {
  if (id < 32512 || id > 32516) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(dc, kSize, kSize);
  HBITMAP mask = CreateCompatibleBitmap(dc, kSize, kSize);
  HGDIOBJ old = SelectObject(dc, mask);
  const RECT all{0, 0, kSize, kSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Draw(dc, id, true);
  SelectObject(dc, colour);
  Draw(dc, id, false);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

}  // namespace winplat::ui
