// The scroll bars of windows: their values, their pictures in the window frame, and the
// user working them with the mouse.
#include "platform/ui/scroll_bar.h"

#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

using winplat::ui::ScrollBarState;
using winplat::ui::Window;
using winplat::ui::WindowPtr;

// Only the two single-bar codes name a state. SB_CTL, SB_BOTH and anything else give null with
// ERROR_INVALID_PARAMETER as the last error, so callers test for null and need not set an error
// themselves.
ScrollBarState* BarOf(Window& w, int bar) {
  if (bar == SB_HORZ) return &w.hbar;
  if (bar == SB_VERT) return &w.vbar;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// The highest position that still leaves a full page in view. With 0..99 and page 10 it is 99 - 9
// = 90; pages 0 and 1 both give 99. It never falls below min, which keeps the clamp in
// SetScrollInfo valid.
int LastPosition(const ScrollBarState& s) {
  return std::max(s.min, s.max - std::max<int>(static_cast<int>(s.page) - 1, 0));
}

// True when there is at least one step to scroll. LayoutOf and PositionAt measure travel as
// LastPosition - min, and this test is what keeps that divisor above zero in LayoutOf.
bool Needed(const ScrollBarState& s) { return s.min < LastPosition(s); }

DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// The bar's rectangle in window coordinates; empty when it is not shown.
RECT BarRect(const Window& w, int bar) {
  if (!(w.style & StyleBit(bar))) return RECT{0, 0, 0, 0};
  if (bar == SB_VERT) {
    // The bar lies just outside the client area, against its right edge, and is exactly as long as
    // the client side. When both bars show, neither covers the square where they would meet.
    return RECT{w.client.right, w.client.top, w.client.right + GetSystemMetrics(SM_CXVSCROLL), w.client.bottom};
  }
  return RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

struct Layout {
  int length;     // along the bar
  int arrow;      // each arrow button
  int thumb_at;   // from the bar's start; 0 when there is no thumb
  int thumb_len;  // 0 when there is no thumb
};

// Turns a state and a rectangle into pixel measures along the bar. Drawing and mouse tracking both
// use it, so the picture and the clickable zones agree. Example: a vertical bar 17 by 200 with
// 0..99, page 10 and pos 45 has arrows of 17, a track of 166, a thumb of 166 * 10 / 100 = 16,
// placed at 17 + 150 * 45 / 90 = 92.
Layout LayoutOf(const ScrollBarState& s, const RECT& r, bool vertical, int pos) {
  Layout l{};
  l.length = vertical ? r.bottom - r.top : r.right - r.left;
  const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  // Arrows are square until the bar gets too short, then they share it: at length 20 and thickness
  // 17 each gets 10 and no track is left.
  l.arrow = std::min(thickness, l.length / 2);
  const int track = l.length - 2 * l.arrow;
  // The arrows are already set here, so a bar without a thumb still draws and hit-tests them; both
  // thumb fields stay 0 from the initialiser.
  if (!s.enabled || !Needed(s) || track < 8) return l;
  const int range = s.max - s.min + 1;
  // The product is taken in 64 bits because track times page can exceed an int with large ranges.
  // Without a page the thumb is as long as the bar is thick; with one it is never under 8 pixels.
  l.thumb_len = s.page ? std::max(8, static_cast<int>(static_cast<long long>(track) * s.page / range)) : thickness;
  // The thickness can exceed a short track: at thickness 17 and length 44 the track is 10, so the
  // thumb is cut to 10.
  l.thumb_len = std::min(l.thumb_len, track);
  const int span = LastPosition(s) - s.min;
  l.thumb_at = l.arrow + static_cast<int>(static_cast<long long>(track - l.thumb_len) * (pos - s.min) / span);
  return l;
}

void DrawBar(HDC dc, const ScrollBarState& s, RECT r, bool vertical) {
  const bool usable = s.enabled && Needed(s);
  const Layout l = LayoutOf(s, r, vertical, s.pos);
  RECT first = r;
  RECT second = r;
  if (vertical) {
    first.bottom = r.top + l.arrow;
    second.top = r.bottom - l.arrow;
  } else {
    first.right = r.left + l.arrow;
    second.left = r.right - l.arrow;
  }
  const UINT inactive = usable ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &second, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  RECT track = r;
  if (vertical) {
    track.top = first.bottom;
    track.bottom = second.top;
  } else {
    track.left = first.right;
    track.right = second.left;
  }
  // FillRect accepts a system colour index plus one in place of a brush handle, so there is no
  // brush to create or delete. The whole track is filled first and the thumb is painted over it.
  FillRect(dc, &track, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_SCROLLBAR + 1)));
  if (l.thumb_len > 0) {
    RECT thumb = r;
    if (vertical) {
      thumb.top = r.top + l.thumb_at;
      thumb.bottom = thumb.top + l.thumb_len;
    } else {
      thumb.left = r.left + l.thumb_at;
      thumb.right = thumb.left + l.thumb_len;
    }
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
}

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, false, false, true); }

// The position the point (along the bar, from its start) puts the thumb's start at.
int PositionAt(const ScrollBarState& s, const Layout& l, int along) {
  // The inverse of the placement in LayoutOf. Here the track is only the pixels the thumb can
  // travel: 200 - 34 - 16 = 150 in the example there, so a thumb start of 92 gives offset 75 and
  // (75 * 90 + 75) / 150 = 45.
  const int track = l.length - 2 * l.arrow - l.thumb_len;
  if (track <= 0) return s.min;
  const int span = LastPosition(s) - s.min;
  // Dragging past either arrow holds the thumb at the first or last position.
  const int offset = std::clamp(along - l.arrow, 0, track);
  return s.min + static_cast<int>((static_cast<long long>(offset) * span + track / 2) / track);
}

void SendScroll(HWND hwnd, int bar, WORD code, int pos) {
  // The message carries just the low 16 bits of the position, so 70000 arrives as 4464. A window
  // with larger ranges reads the full value through GetScrollInfo with SIF_TRACKPOS.
  winplat::ui::Send(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

}  // namespace

namespace winplat::ui {

void DrawWindowScrollBars(HDC dc, const Window& w) {
  const RECT v = BarRect(w, SB_VERT);
  const RECT h = BarRect(w, SB_HORZ);
  if (!IsRectEmpty(&v)) DrawBar(dc, w.vbar, v, true);
  if (!IsRectEmpty(&h)) DrawBar(dc, w.hbar, h, false);
  // With both bars shown, the square between their ends belongs to neither and has to be filled
  // separately.
  if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
    const RECT corner{v.left, h.top, v.right, h.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
}

LRESULT ScrollBarHitTest(const Window& w, POINT in_window) {
  RECT v = BarRect(w, SB_VERT);
  RECT h = BarRect(w, SB_HORZ);
  // PtInRect is false for an empty rectangle, so a hidden bar is never hit.
  if (PtInRect(&v, in_window)) return HTVSCROLL;
  if (PtInRect(&h, in_window)) return HTHSCROLL;
  return HTNOWHERE;
}

// The user presses the left button on a scroll bar: the bar sends its codes while the
// button is held, and SB_ENDSCROLL when it is let go. The gesture is read from the queue as
// it comes; without a real display a gesture that was not all posted ends where it stops.
void ScrollBarTrack(HWND hwnd, int bar, POINT screen) {
  WindowPtr w = Find(hwnd);
  if (!w) return;
  const RECT r = BarRect(*w, bar);
  ScrollBarState* s = BarOf(*w, bar);
  if (!s || IsRectEmpty(&r) || !s->enabled || !Needed(*s)) return;
  const bool vertical = bar == SB_VERT;
  const POINT origin = ClientOriginOnScreen(*w);
  const auto along = [&](POINT p) {
    // The client origin less the client's offset in the window is the window's corner on screen;
    // adding the bar's own offset gives the bar's start.
    return vertical ? p.y - (origin.y - w->client.top + r.top) : p.x - (origin.x - w->client.left + r.left);
  };
  // Measured once at the press and kept for the whole gesture, so the thumb's length and the track
  // stay fixed under the pointer even if a handler changes the page.
  const Layout l = LayoutOf(*s, r, vertical, s->pos);
  const int at = along(screen);
  bool thumb = false;
  int grab = 0;
  // The zones are tested from the outside in: arrows, then the track on either side of the thumb,
  // then the thumb. The UP and DOWN codes equal the LEFT and RIGHT ones, so one set serves both
  // directions.
  if (at < l.arrow) {
    SendScroll(hwnd, bar, SB_LINEUP, 0);
  } else if (at >= l.length - l.arrow) {
    SendScroll(hwnd, bar, SB_LINEDOWN, 0);
  } else if (l.thumb_len && at < l.thumb_at) {
    SendScroll(hwnd, bar, SB_PAGEUP, 0);
  } else if (l.thumb_len && at >= l.thumb_at + l.thumb_len) {
    SendScroll(hwnd, bar, SB_PAGEDOWN, 0);
  } else if (l.thumb_len) {
    thumb = true;
    // Remembers where inside the thumb the press fell, so that the thumb does not jump to the
    // pointer. Pressed at 100 with the thumb at 92, grab is 8 and is taken off every later point.
    grab = at - l.thumb_at;
    // A press released without moving then reports the current position in SB_THUMBPOSITION.
    s->track = s->pos;
  }
  SetCapture(hwnd);
  for (;;) {
    MSG msg;
    // Takes the messages of all the thread's windows; those that are not mouse input are
    // dispatched below, so painting and timers go on during the drag.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!WaitForGesture()) break;
      continue;
    }
    // A quit ends the gesture and stays for the program's own loop.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE) {
      // A dispatched message or a scroll handler may have destroyed the window, so this is asked
      // again on each move.
      if (!thumb || !IsWindow(hwnd)) continue;
      const int pos = PositionAt(*s, l, along(msg.pt) - grab);
      if (pos != s->track) {
        // Stored before sending, so the handler can already read it with SIF_TRACKPOS. The
        // position itself is left alone: the window moves the thumb by setting it.
        s->track = pos;
        SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
      }
      continue;
    }
    // Other mouse messages are dropped so that no window acts on them in the middle of the
    // gesture.
    if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEWHEEL) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A handler may have moved the capture to another window, which then keeps it.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  if (thumb) SendScroll(hwnd, bar, SB_THUMBPOSITION, s->track);
  SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
}

}  // namespace winplat::ui

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !info) return 0;
  ScrollBarState* s = BarOf(*w, bar);
  if (!s) return 0;
  // Range, page and position are applied in this order because each limits the next. The clamps
  // run whatever the mask says, so a new range alone can move the position: pos 95 with 0..99 and
  // page 10 becomes 90.
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  const UINT range = static_cast<UINT>(s->max - s->min) + 1;
  // A page as large as the range leaves LastPosition at min, which makes the bar unneeded: 0..9
  // with page 20 is stored as page 10.
  s->page = std::min(s->page, range);
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  s->pos = std::clamp(s->pos, s->min, LastPosition(*s));
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // A window's bar comes and goes with the need for it, unless it is to stay disabled.
    const bool shown = (w->style & StyleBit(bar)) != 0;
    // Acts only when visibility and need differ. SIF_DISABLENOSCROLL blocks hiding but not
    // showing; the bar left in place is drawn with inactive arrows and no thumb.
    if (Needed(*s) != shown && !(!Needed(*s) && (info->fMask & SIF_DISABLENOSCROLL))) {
      ShowScrollBar(hwnd, bar, Needed(*s));
    }
  }
  if (redraw) Redraw(hwnd);
  return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !info) return FALSE;
  ScrollBarState* s = BarOf(*w, bar);
  if (!s) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->track;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  WindowPtr w = winplat::ui::Find(hwnd);
  ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
  if (!s) return 0;
  // Read before SetScrollInfo, which answers the new, clamped position instead.
  const int old = s->pos;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  WindowPtr w = winplat::ui::Find(hwnd);
  ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
  return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
  WindowPtr w = winplat::ui::Find(hwnd);
  // Checked here because SetScrollInfo answers 0 both for failure and for a valid position 0.
  if (!w || !BarOf(*w, bar)) return FALSE;
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  WindowPtr w = winplat::ui::Find(hwnd);
  ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
  if (!s || !min || !max) return FALSE;
  *min = s->min;
  *max = s->max;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  // Without a change of style there is no frame to recompute, and this still counts as success.
  if (style == w->style) return TRUE;
  w->style = style;
  // Nothing moves or changes size; SWP_FRAMECHANGED makes the window work out its client area
  // again, from whose edges BarRect places the bars.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
