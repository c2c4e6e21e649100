/*
 * Decides which windows need repainting and hands out the drawing contexts they paint through.
 * Windows of one top-level window share its pixel surface, so a child's DC is an origin plus a
 * list of clip rectangles on that surface. Invalidation gathers in per-window state (one update
 * box, an erase flag and a frame flag), which NextWindowToPaint searches and BeginPaint consumes.
 * UpdateWindow and RedrawWindow can send WM_PAINT at once instead. Three coordinate systems meet
 * here: client, window and surface, and much of the arithmetic converts between them.
 */
#include "platform/ui/paint.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_internal.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/rect.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::Window;
using winplat::ui::WindowPtr;

// The client rectangle is stored relative to the window's own corner; this shifts it to start at
// 0,0, the coordinates callers use for invalid and scrolled areas.
RECT ClientBox(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

// Where the window's own top-left corner lies on its top-level window's surface.
POINT OffsetInTopLevel(const Window& w) {
  // The loop adds nothing for the top-level window's own position, because the surface starts at
  // its corner. A child at 10,20 in a top-level window whose client area starts at 4,24 gives
  // 14,44.
  POINT p{0, 0};
  const Window* c = &w;
  // Holds a reference to the parent that c points to while its fields are read.
  WindowPtr hold;
  while (c->child()) {
    p.x += c->rect.left;
    p.y += c->rect.top;
    hold = Peek(c->parent);
    if (!hold) break;
    c = hold.get();
    p.x += c->client.left;
    p.y += c->client.top;
  }
  return p;
}

// Cuts one rectangle out of every rectangle in the list. A piece may split into several, so the
// result is built in a new list rather than changed in place.
void SubtractAll(std::vector<RECT>* area, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& r : *area) winplat::gdi::Subtract(r, cut, &out);
  *area = std::move(out);
}

// The part of area (surface pixels) that window w may draw on: inside every parent's client
// area, less the windows that clip it.
std::vector<RECT> VisibleArea(const Window& w, RECT area, bool clip_children) {
  std::vector<RECT> rects;
  // Walk up: each parent's client area bounds what a child shows.
  const Window* c = &w;
  WindowPtr hold;
  while (c->child()) {
    hold = Peek(c->parent);
    // A missing parent, or an area wholly outside a parent's client area, leaves an empty list:
    // nothing of the window may be drawn.
    if (!hold) return rects;
    const Window& p = *hold;
    const POINT po = OffsetInTopLevel(p);
    RECT pc{po.x + p.client.left, po.y + p.client.top, po.x + p.client.right, po.y + p.client.bottom};
    if (!IntersectRect(&area, &area, &pc)) return rects;
    c = hold.get();
  }
  rects.push_back(area);
  // Siblings in front clip a window with WS_CLIPSIBLINGS, at every level of the chain.
  c = &w;
  while (c->child()) {
    hold = Peek(c->parent);
    if (!hold) break;
    if (c->style & WS_CLIPSIBLINGS) {
      for (HWND s : hold->children) {
        // Children are kept front first, so the walk stops at the window itself: only siblings
        // ahead of it cover it.
        if (s == c->handle) break;
        WindowPtr sw = Peek(s);
        if (!sw || !(sw->style & WS_VISIBLE)) continue;
        const POINT so = OffsetInTopLevel(*sw);
        SubtractAll(&rects, RECT{so.x, so.y, so.x + (sw->rect.right - sw->rect.left),
                                 so.y + (sw->rect.bottom - sw->rect.top)});
      }
    }
    c = hold.get();
  }
  if (clip_children) {
    for (HWND ch : w.children) {
      WindowPtr cw = Peek(ch);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      const POINT co = OffsetInTopLevel(*cw);
      SubtractAll(&rects, RECT{co.x, co.y, co.x + (cw->rect.right - cw->rect.left),
                               co.y + (cw->rect.bottom - cw->rect.top)});
    }
  }
  return rects;
}

// Finds the surface of the window's top-level window, creating it on first use and resizing it
// when the window size has changed. The size is at least 1 by 1, even for an empty window. It is
// marked dirty on each request, since the caller is about to draw on it.
GdiSurface* SurfaceOf(const Window& w) {
  WindowPtr top = Peek(winplat::ui::TopLevelOf(w.handle));
  if (!top) return nullptr;
  const int width = std::max<int>(top->rect.right - top->rect.left, 1);
  const int height = std::max<int>(top->rect.bottom - top->rect.top, 1);
  if (!top->surface) {
    top->surface = GdiSurfaceCreate(width, height);
  } else if (GdiSurfaceWidth(top->surface) != width || GdiSurfaceHeight(top->surface) != height) {
    GdiSurfaceResize(top->surface, width, height);
  }
  top->surface_dirty = true;
  return top->surface;
}

// A DC of the window's client area (or whole window), limited to limit in client
// coordinates when given.
HDC WindowDc(Window& w, bool whole_window, const RECT* limit) {
  GdiSurface* surface = SurfaceOf(w);
  if (!surface) return nullptr;
  const POINT o = OffsetInTopLevel(w);
  RECT area;
  POINT origin;
  if (whole_window) {
    area = RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
    origin = o;
  } else {
    area = RECT{o.x + w.client.left, o.y + w.client.top, o.x + w.client.right, o.y + w.client.bottom};
    origin = POINT{o.x + w.client.left, o.y + w.client.top};
  }
  if (limit) {
    // The limit arrives in coordinates relative to the DC's origin and must be moved to surface
    // pixels before it can be intersected with area.
    RECT l = *limit;
    OffsetRect(&l, origin.x, origin.y);
    IntersectRect(&area, &area, &l);
  }
  const bool clip_children = (w.style & WS_CLIPCHILDREN) != 0;
  std::vector<RECT> clip = VisibleArea(w, area, clip_children && !whole_window);
  if (whole_window && !w.children.empty()) {
    // The frame never draws over the client area's children.
    SubtractAll(&clip, RECT{o.x + w.client.left, o.y + w.client.top, o.x + w.client.right,
                            o.y + w.client.bottom});
  }
  return GdiSurfaceGetDC(surface, origin, clip.data(), static_cast<int>(clip.size()));
}

// Merges r into the single update box, which may then cover more than was invalidated: {0,0,10,10}
// and {90,90,100,100} become {0,0,100,100}. An empty r changes nothing, not even the erase flag.
// Once set, erase stays set through later calls that do not ask for it.
void AddUpdate(Window& w, const RECT& r, bool erase) {
  if (IsRectEmpty(&r)) return;
  if (w.has_update) {
    UnionRect(&w.update, &w.update, &r);
  } else {
    w.update = r;
    w.has_update = true;
  }
  if (erase) w.erase = true;
}

void SendPaintNow(HWND hwnd, bool children) {
  WindowPtr w = Peek(hwnd);
  if (!w || !winplat::ui::VisibleOnScreen(*w)) return;
  if (winplat::ui::NeedsPaint(*w)) {
    winplat::ui::Send(hwnd, WM_PAINT, 0, 0);
    // The window is looked up again because its procedure may have destroyed it. The flags are
    // cleared even if the procedure never called BeginPaint, so an ignored WM_PAINT does not leave
    // the window pending.
    if (WindowPtr again = Peek(hwnd)) {
      again->has_update = false;
      again->erase = false;
      again->frame = false;
    }
  }
  if (!children) return;
  // Copied because the paint handlers called below may add or remove children.
  const std::vector<HWND> list = w->children;
  for (HWND child : list) SendPaintNow(child, true);
}

// Depth-first search that returns a parent before its children; a hidden window rules out its
// whole subtree. The filter does not stop the descent: windows above it are passed through, and
// once it is reached, inside stays true for all its descendants.
HWND FindToPaint(const WindowPtr& w, HWND filter, bool inside) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  inside = inside || !filter || w->handle == filter;
  if (inside && winplat::ui::NeedsPaint(*w)) return w->handle;
  // Siblings are served front first, as on the platform: without WS_CLIPSIBLINGS a sibling
  // further back paints later, over what lies in front of it.
  for (HWND child : w->children) {
    if (WindowPtr c = Peek(child)) {
      if (HWND h = FindToPaint(c, filter, inside)) return h;
    }
  }
  return nullptr;
}

}  // namespace

namespace winplat::ui {

// Adds client_rect (null: the whole client area) to the window's update and passes it down to the
// children it touches. Even with children false it goes down unless the window has
// WS_CLIPCHILDREN, because without that style the parent's painting is not clipped around its
// children and would overwrite them.
void InvalidateWindow(HWND hwnd, const RECT* client_rect, bool erase, bool children, bool frame) {
  WindowPtr w = Peek(hwnd);
  if (!w || w->destroyed) return;
  const RECT box = ClientBox(*w);
  RECT r = box;
  if (client_rect) IntersectRect(&r, client_rect, &box);
  AddUpdate(*w, r, erase);
  if (frame) w->frame = true;
  if (!children && (w->style & WS_CLIPCHILDREN)) return;
  const RECT area = client_rect ? *client_rect : box;
  for (HWND c : w->children) {
    WindowPtr cw = Peek(c);
    if (!cw) continue;
    RECT hit;
    if (!IntersectRect(&hit, &area, &cw->rect)) continue;
    // The child's client area is moved into the parent's client coordinates, where hit lies. For a
    // child at {10,10,110,60} with client {2,2,98,48}, it becomes {12,12,108,58}. Invalidating
    // {0,0,50,50} gives hit {10,10,50,50} and inner {12,12,50,50}; they differ, so the frame is
    // touched too. Hit then becomes {-2,-2,38,38}, which the recursive call clips to {0,0,38,38}.
    RECT client = cw->client;
    OffsetRect(&client, cw->rect.left, cw->rect.top);
    RECT inner;
    IntersectRect(&inner, &hit, &client);
    const bool touches_frame = !EqualRect(&inner, &hit);
    OffsetRect(&hit, -client.left, -client.top);
    InvalidateWindow(c, &hit, erase, children, touches_frame);
  }
}

// A frame flag alone is enough to bring a WM_PAINT, since WM_NCPAINT is sent from within
// BeginPaint.
bool NeedsPaint(const Window& w) { return w.has_update || w.frame; }

void ReleaseSurface(Window& w) {
  if (w.surface) GdiSurfaceDestroy(w.surface);
  w.surface = nullptr;
}

// Considers only windows of the calling thread, as window procedures run on their own thread. A
// null within accepts any window.
HWND NextWindowToPaint(HWND within) {
  const std::thread::id me = std::this_thread::get_id();
  for (HWND h : TopLevelWindows()) {
    WindowPtr w = Peek(h);
    if (!w || w->thread != me) continue;
    if (HWND found = FindToPaint(w, within, false)) return found;
  }
  return nullptr;
}

}  // namespace winplat::ui

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !ps) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  if (w->frame) {
    // Cleared before the send, so a frame invalidation made by the WM_NCPAINT handler is kept.
    w->frame = false;
    winplat::ui::Send(hwnd, WM_NCPAINT, 1, 0);
    if (w->destroyed) return nullptr;
  }
  // Read after WM_NCPAINT, so whatever that handler invalidated is included. The state is then
  // reset before the background is erased, so later invalidations start a new box. With only the
  // frame pending, rcPaint is empty.
  const RECT update = w->has_update ? w->update : RECT{0, 0, 0, 0};
  const bool erase = w->erase;
  w->has_update = false;
  w->erase = false;
  ps->rcPaint = update;
  ps->hdc = WindowDc(*w, false, &update);
  if (!ps->hdc) return nullptr;
  // A zero answer to WM_ERASEBKGND means the background was not erased, so fErase tells the
  // painter to do it.
  ps->fErase = erase && !winplat::ui::Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0);
  return ps->hdc;
}

// Only releases the DC; the update state was already reset in BeginPaint.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  GdiSurfaceReleaseDC(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    // Without a window, the DC comes from a 1 by 1 surface created on the first call and kept, so
    // no window's surface is involved.
    static GdiSurface* screen = GdiSurfaceCreate(1, 1);
    const RECT nothing{0, 0, 0, 0};
    return GdiSurfaceGetDC(screen, POINT{0, 0}, &nothing, 0);
  }
  WindowPtr w = winplat::ui::Find(hwnd);
  return w ? WindowDc(*w, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
  WindowPtr w = winplat::ui::Find(hwnd);
  return w ? WindowDc(*w, true, nullptr) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  GdiSurfaceReleaseDC(dc);
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // A null window invalidates every top-level window with its children and frames; rect is
    // ignored.
    for (HWND h : winplat::ui::TopLevelWindows()) winplat::ui::InvalidateWindow(h, nullptr, erase, true, true);
    return TRUE;
  }
  if (!winplat::ui::Find(hwnd)) return FALSE;
  winplat::ui::InvalidateWindow(hwnd, rect, erase != FALSE, false, false);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  // The update area is kept as one box: validating covers it only when the part given
  // covers the whole box.
  if (!rect) {
    w->has_update = false;
    w->erase = false;
  } else if (w->has_update) {
    RECT common;
    IntersectRect(&common, &w->update, rect);
    // With an update of {0,0,50,50}, validating {0,0,50,40} leaves the whole box pending, as one
    // box cannot describe the remaining strip exactly.
    if (EqualRect(&common, &w->update)) {
      w->has_update = false;
      w->erase = false;
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->has_update ? w->update : RECT{0, 0, 0, 0};
  // Erases early but leaves the update pending. If the handler erased, the flag is cleared and
  // BeginPaint will not erase again; otherwise it stays set.
  if (erase && w->has_update && w->erase) {
    HDC dc = WindowDc(*w, false, &w->update);
    w->erase = !winplat::ui::Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    GdiSurfaceReleaseDC(dc);
  }
  return w->has_update;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!winplat::ui::Find(hwnd)) return FALSE;
  SendPaintNow(hwnd, false);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (region) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!hwnd) {
    // The same rect is applied to each top-level window in that window's own client coordinates.
    for (HWND h : winplat::ui::TopLevelWindows()) RedrawWindow(h, rect, nullptr, flags | RDW_ALLCHILDREN);
    return TRUE;
  }
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  if (flags & RDW_INVALIDATE) {
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    // Bypasses InvalidateWindow, which would reach the children of a window without
    // WS_CLIPCHILDREN.
    if (flags & RDW_NOCHILDREN) {
      RECT box = ClientBox(*w);
      if (rect) IntersectRect(&box, &box, rect);
      AddUpdate(*w, box, (flags & RDW_ERASE) != 0);
      if (flags & RDW_FRAME) w->frame = true;
    } else {
      winplat::ui::InvalidateWindow(hwnd, rect, (flags & RDW_ERASE) != 0, children, (flags & RDW_FRAME) != 0);
    }
  } else if (flags & RDW_VALIDATE) {
    ValidateRect(hwnd, rect);
    if (flags & RDW_NOFRAME) w->frame = false;
  }
  if (flags & RDW_UPDATENOW) {
    // Children are painted too unless RDW_NOCHILDREN is given without RDW_ALLCHILDREN.
    SendPaintNow(hwnd, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN));
  } else if ((flags & RDW_ERASENOW) && w->erase) {
    // Called only for its effect of sending WM_ERASEBKGND; the update box stays for a later
    // WM_PAINT.
    GetUpdateRect(hwnd, nullptr, TRUE);
  }
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update, UINT flags) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return ERROR;
  if (update_region) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return ERROR;
  }
  const RECT box = ClientBox(*w);
  RECT area = scroll ? *scroll : box;
  IntersectRect(&area, &area, &box);
  RECT limit = area;
  if (clip) IntersectRect(&limit, &limit, clip);

  // The pixels move inside the surface; what they leave is repainted.
  RECT moved = area;
  OffsetRect(&moved, dx, dy);
  RECT kept{};
  // Kept is where moved pixels land inside the limit. Scrolling a 100 by 100 client area by dy =
  // -10 gives moved {0,-10,100,90} and kept {0,0,100,90}, leaving {0,90,100,100} to repaint.
  IntersectRect(&kept, &moved, &limit);
  WindowPtr top = Peek(winplat::ui::TopLevelOf(hwnd));
  if (GdiSurface* surface = top ? top->surface : nullptr) {
    const POINT o = OffsetInTopLevel(*w);
    const int sw = GdiSurfaceWidth(surface);
    const int sh = GdiSurfaceHeight(surface);
    std::uint32_t* px = GdiSurfacePixels(surface);
    const int x0 = std::max<int>(kept.left + w->client.left + o.x, 0);
    const int x1 = std::min<int>(kept.right + w->client.left + o.x, sw);
    if (x1 > x0 && !IsRectEmpty(&kept)) {
      const auto copy_row = [&](int y) {
        const int ys = y - dy;
        // A row is skipped as a whole when its source or target would fall outside the surface.
        if (y < 0 || y >= sh || ys < 0 || ys >= sh || x0 - dx < 0 || x1 - dx > sw) return;
        // Source and target overlap within one row when dy is 0, which memmove allows.
        std::memmove(px + static_cast<std::size_t>(y) * sw + x0, px + static_cast<std::size_t>(ys) * sw + x0 - dx,
                     static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
      };
      const int y0 = kept.top + w->client.top + o.y;
      const int y1 = kept.bottom + w->client.top + o.y;
      // Rows are copied from the side the content moves towards, so each source row is read before
      // it is overwritten: bottom up when scrolling down, top down otherwise.
      if (dy > 0) {
        for (int y = y1 - 1; y >= y0; --y) copy_row(y);
      } else {
        for (int y = y0; y < y1; ++y) copy_row(y);
      }
    }
  }
  // A pending update moves with the pixels.
  if (w->has_update) OffsetRect(&w->update, dx, dy);
  std::vector<RECT> uncovered;
  winplat::gdi::Subtract(limit, kept, &uncovered);
  RECT bounds{0, 0, 0, 0};
  // A diagonal scroll can uncover more than one rectangle; the caller's update receives their
  // bounding box, while each piece is invalidated separately.
  for (const RECT& r : uncovered) UnionRect(&bounds, &bounds, &r);
  if (update) *update = bounds;
  if (flags & SW_INVALIDATE) {
    for (const RECT& r : uncovered) winplat::ui::InvalidateWindow(hwnd, &r, (flags & SW_ERASE) != 0, false, false);
  }
  if (flags & SW_SCROLLCHILDREN) {
    const std::vector<HWND> children = w->children;
    for (HWND c : children) {
      WindowPtr cw = Peek(c);
      if (!cw) continue;
      RECT hit;
      // Only children touching the scroll rectangle move; without one, all of them do.
      if (scroll && !IntersectRect(&hit, &cw->rect, scroll)) continue;
      // Moved without a redraw, because the full invalidation that follows repaints the child, its
      // frame and its own children.
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      winplat::ui::InvalidateWindow(c, nullptr, true, true, true);
    }
  }
  return uncovered.empty() ? NULLREGION : SIMPLEREGION;
}
