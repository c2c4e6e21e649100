// The non-client area of windows: borders, edges, the caption with its icon, title and close
// box, and the scroll bars, in the classic look.
#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_internal.h"

namespace {

using winplat::ui::Window;
using winplat::ui::WindowPtr;

// WS_CAPTION combines WS_BORDER and WS_DLGFRAME, so both bits must be set; a plain border alone is
// no caption.
bool HasCaption(const Window& w) { return (w.style & WS_CAPTION) == WS_CAPTION; }

// The styles are tested in the same order as in DrawWindowFrame, because the caption is placed by
// this width and must start where the painted frame ends. A captioned window also has WS_BORDER
// set, so the dialog frame has to be tested before it.
int OuterFrame(const Window& w) {
  if (w.style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((w.style & WS_DLGFRAME) || (w.ex_style & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (w.style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// In window coordinates. The last row of the caption height is left out for the face-coloured line
// that DrawCaption adds: with a frame of 3 and a height of 19 the caption covers rows 3 to 20 and
// the line is row 21.
RECT CaptionRect(const Window& w) {
  const int b = OuterFrame(w);
  const int width = w.rect.right - w.rect.left;
  const int height = GetSystemMetrics((w.ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  return RECT{b, b, width - b, b + height - 1};
}

// Two pixels in from the caption's top, right and bottom, and two wider than high: an 18-row
// caption gives a box of 16 x 14.
RECT CloseBoxRect(const Window& w) {
  const RECT c = CaptionRect(w);
  const int h = c.bottom - c.top - 4;
  return RECT{c.right - 2 - (h + 2), c.top + 2, c.right - 2, c.top + 2 + h};
}

// The title in the classic caption font: bold, white on the active caption.
void DrawCaptionText(HDC dc, const Window& w, RECT area, bool active) {
  static const HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawTextA(dc, w.text.c_str(), -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

void DrawCaption(HDC dc, const Window& w) {
  const RECT c = CaptionRect(w);
  const bool active = GetActiveWindow() == w.handle;
  FillRect(dc, &c, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  const RECT line{c.left, c.bottom, c.right, c.bottom + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
  int text_left = c.left + 2;
  if (w.style & WS_SYSMENU) {
    RECT box = CloseBoxRect(w);
    DrawFrameControl(dc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    // The window's own icons come before the class icon; without any of them the title starts at
    // the left margin.
    const HICON icon = w.small_icon ? w.small_icon : (w.big_icon ? w.big_icon : w.cls->icon_small);
    if (icon) {
      DrawIconEx(dc, c.left + 2, c.top + (c.bottom - c.top - 16) / 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
      text_left += 18;
    }
  }
  // The title stops short of the close box's place even when the window has no WS_SYSMENU and the
  // box is not drawn.
  DrawCaptionText(dc, w, RECT{text_left, c.top, CloseBoxRect(w).left - 2, c.bottom}, active);
}

}  // namespace

namespace winplat::ui {

void DrawWindowFrame(HWND hwnd) {
  WindowPtr w = Peek(hwnd);
  if (!w) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  // Works inwards: BF_ADJUST and InflateRect shrink r after each ring, so the next is drawn inside
  // it. Here that is a two-pixel edge and two face-coloured rings.
  if (w->style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
  } else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (HasCaption(*w)) {
    DrawCaption(dc, *w);
    // The edges below must enclose only the area under the caption and its line.
    r.top = CaptionRect(*w).bottom + 1;
  }
  if (w->ex_style & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w->ex_style & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DrawWindowScrollBars(dc, *w);
  ReleaseDC(hwnd, dc);
}

LRESULT FrameHitTest(const Window& w, POINT screen) {
  const RECT outer = WindowRectOnScreen(w);
  if (!PtInRect(&outer, screen)) return HTNOWHERE;
  const POINT p{screen.x - outer.left, screen.y - outer.top};
  if (PtInRect(&w.client, p)) return HTCLIENT;
  // Zero means the point is on no scroll bar, and the search goes on.
  if (const LRESULT bar = ScrollBarHitTest(w, p)) return bar;
  if (HasCaption(w)) {
    const RECT c = CaptionRect(w);
    const RECT box = CloseBoxRect(w);
    // The close box lies within the caption, so it must be tested first or it would answer
    // HTCAPTION.
    if ((w.style & WS_SYSMENU) && PtInRect(&box, p)) return HTCLOSE;
    if (PtInRect(&c, p)) return HTCAPTION;
  }
  return HTBORDER;
}

}  // namespace winplat::ui
