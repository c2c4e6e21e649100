// Window geometry: frames and client areas, screen mapping, moving, sizing and stacking,
// showing and hiding, enabling, and finding the window under a point.
#include <algorithm>

#include "platform/ui/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::Window;
using winplat::ui::WindowPtr;
using winplat::ui::kNoClientMove;
using winplat::ui::kNoClientSize;

// Answers the frame's thickness on one side. The first three styles exclude each other, while the
// two edge styles add to whichever was chosen. WS_CAPTION contains the WS_DLGFRAME bit, so a
// captioned window without WS_THICKFRAME gets the dialog frame.
int FrameWidth(DWORD style, DWORD ex_style) {
  int b = 0;
  if (style & WS_THICKFRAME) {
    b = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    b = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    b = GetSystemMetrics(SM_CXBORDER);
  }
  if (ex_style & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (ex_style & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
  return b;
}

int CaptionHeight(DWORD style, DWORD ex_style) {
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a window
  // with WS_BORDER alone has no caption.
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

bool Shown(const Window& w) { return (w.style & WS_VISIBLE) != 0; }

// The area of the window in its parent's client coordinates, invalidated in the parent (or
// nothing for a top-level window, which has a surface of its own).
void InvalidateInParent(const Window& w, const RECT& area) {
  if (!w.child()) return;
  winplat::ui::InvalidateWindow(w.parent, &area, true, true, false);
}

// Silently does nothing for a child, hidden or disabled window.
void Activate(HWND hwnd) {
  WindowPtr w = Peek(hwnd);
  if (w && !w->child() && Shown(*w) && !(w->style & WS_DISABLED)) SetActiveWindow(hwnd);
}

// After a top-level window went away or was hidden: the next visible, enabled top-level
// window becomes active, its owner first.
void ActivateAnother(const Window& gone) {
  if (winplat::ui::Input().active != gone.handle) return;
  // Cleared before the search, so that if no window qualifies none is left active.
  winplat::ui::Input().active = nullptr;
  if (WindowPtr o = Peek(gone.owner); o && Shown(*o) && !(o->style & WS_DISABLED)) {
    SetActiveWindow(o->handle);
    return;
  }
  // Only windows of the same thread are considered, in the order TopLevelWindows gives them.
  for (HWND h : winplat::ui::TopLevelWindows()) {
    WindowPtr o = Peek(h);
    if (o && h != gone.handle && Shown(*o) && !(o->style & WS_DISABLED) &&
        o->thread == gone.thread) {
      SetActiveWindow(h);
      return;
    }
  }
}

// Moves a child within its parent's list, whose front is the top of the stack. True means the
// child was taken out and put back, even if it landed where it was.
bool ZOrderChange(Window& w, HWND after) {
  std::vector<HWND>* list = nullptr;
  WindowPtr parent;
  if (w.child()) {
    parent = Peek(w.parent);
    if (!parent) return false;
    list = &parent->children;
  }
  if (!list) {
    // Top-level windows move within the process list through the window manager's table.
    return false;
  }
  auto it = std::find(list->begin(), list->end(), w.handle);
  if (it == list->end()) return false;
  // Erased before the position of after is looked up, since erasing would invalidate that
  // iterator. With {A, B, C}, moving C after A gives {A, C, B}; a window that is not in the list
  // sends the child to the bottom.
  list->erase(it);
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    list->insert(list->begin(), w.handle);
  } else if (after == HWND_BOTTOM) {
    list->push_back(w.handle);
  } else {
    auto pos = std::find(list->begin(), list->end(), after);
    list->insert(pos == list->end() ? list->end() : pos + 1, w.handle);
  }
  return true;
}

}  // namespace

namespace winplat::ui {

// Defined with the table in window.cpp.
void MoveTopLevel(HWND hwnd, HWND after);

// Answers the client area relative to the window's own upper left corner. With a frame of 4 and a
// caption of 18, a 200 x 100 window gives {4, 22, 196, 96}; scroll bars then take from the right
// and the bottom.
RECT ClientAreaFor(int width, int height, DWORD style, DWORD ex_style) {
  const int b = FrameWidth(style, ex_style);
  RECT c{b, b + CaptionHeight(style, ex_style), width - b, height - b};
  if (style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty area, not an inverted one: width 5 with a frame
  // of 4 gives left 4 and right 1, which is raised to 4.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

// A child's rect is in its parent's client coordinates, so the offsets are summed up to the first
// window that is not a child. A child at (10, 20) with client offset (1, 1), in a top-level window
// at (100, 50) with client offset (4, 22), gives (115, 93).
POINT ClientOriginOnScreen(const Window& w) {
  POINT p{w.rect.left + w.client.left, w.rect.top + w.client.top};
  WindowPtr c = w.child() ? Peek(w.parent) : nullptr;
  while (c) {
    p.x += c->rect.left + c->client.left;
    p.y += c->rect.top + c->client.top;
    c = c->child() ? Peek(c->parent) : nullptr;
  }
  return p;
}

// Adds the parent's client origin, not the window's own, because rect includes the window's own
// frame.
RECT WindowRectOnScreen(const Window& w) {
  RECT r = w.rect;
  if (w.child()) {
    if (WindowPtr p = Peek(w.parent)) {
      const POINT o = ClientOriginOnScreen(*p);
      OffsetRect(&r, o.x, o.y);
    }
  }
  return r;
}

// WS_VISIBLE on the window itself is not enough: one hidden ancestor on the chain hides it too.
bool VisibleOnScreen(const Window& w) {
  if (!Shown(w)) return false;
  WindowPtr p = w.child() ? Peek(w.parent) : nullptr;
  while (p) {
    if (!Shown(*p)) return false;
    p = p->child() ? Peek(p->parent) : nullptr;
  }
  return true;
}

// Like VisibleOnScreen, but for WS_DISABLED: a disabled ancestor disables the whole branch,
// whereas IsWindowEnabled looks at the window's own bit alone.
bool EnabledChain(const Window& w) {
  if (w.style & WS_DISABLED) return false;
  WindowPtr p = w.child() ? Peek(w.parent) : nullptr;
  while (p) {
    if (p->style & WS_DISABLED) return false;
    p = p->child() ? Peek(p->parent) : nullptr;
  }
  return true;
}

}  // namespace winplat::ui

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = winplat::ui::WindowRectOnScreen(*w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !point) return FALSE;
  const POINT o = winplat::ui::ClientOriginOnScreen(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || !point) return FALSE;
  const POINT o = winplat::ui::ClientOriginOnScreen(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Null or the desktop window stands for the screen, whose origin is (0, 0). With origins (100, 50)
// for from and (30, 20) for to, each point moves by (70, 30). Both windows are looked up before
// any point is changed, so a failure leaves the points as they were.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0};
  POINT b{0, 0};
  if (from && from != GetDesktopWindow()) {
    WindowPtr w = winplat::ui::Find(from);
    if (!w) return 0;
    a = winplat::ui::ClientOriginOnScreen(*w);
  }
  if (to && to != GetDesktopWindow()) {
    WindowPtr w = winplat::ui::Find(to);
    if (!w) return 0;
    b = winplat::ui::ClientOriginOnScreen(*w);
  }
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  for (UINT i = 0; i < count && points; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // An offset of (0, 0) answers 0, just as a failure does; the cleared error code lets a caller
  // tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// The central path for moving, sizing, stacking, showing and hiding; MoveWindow, BringWindowToTop
// and ShowWindow end here. It lets the window adjust the request, applies it, recomputes the
// client area, invalidates what changed and then reports the result. Only the window's own thread
// may call it.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w || hwnd == GetDesktopWindow()) return FALSE;
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  // These two bits report a result and are worked out below, so a caller's values are dropped.
  flags &= ~(kNoClientSize | kNoClientMove);
  // Showing a shown window or hiding a hidden one is struck from the flags, so from here on either
  // flag means a real change.
  if (Shown(*w) && (flags & SWP_SHOWWINDOW)) flags &= ~SWP_SHOWWINDOW;
  if (!Shown(*w) && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  // new_rect is built from pos without looking at these flags again, so the current position and
  // size must be filled in here.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  winplat::ui::Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The handler can destroy the window; nothing of it may be changed after that.
  if (w->destroyed) return FALSE;
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);

  // Taken after the message, since its handler may itself have moved or resized the window.
  const RECT old_rect = w->rect;
  const RECT old_client = w->client;
  const bool was_shown = Shown(*w);
  const RECT new_rect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  const bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  const bool sized = (new_rect.right - new_rect.left) != (old_rect.right - old_rect.left) ||
                     (new_rect.bottom - new_rect.top) != (old_rect.bottom - old_rect.top);

  if (!(pos.flags & SWP_NOZORDER)) {
    if (!w->child()) {
      if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      // Top-level windows are ordered in the window table, which ZOrderChange does not reach.
      winplat::ui::MoveTopLevel(hwnd, insert_after);
    } else if (ZOrderChange(*w, insert_after) && was_shown) {
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, true, true);
    }
  }
  // Set before WM_NCCALCSIZE, so a handler that asks for the window's rectangle gets the new one.
  w->rect = new_rect;
  if (sized || moved || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS calc{};
    // The first rectangle goes in as the new window area and comes back as the client area in the
    // same coordinates; client is then stored relative to the window's corner. For new_rect {10,
    // 20, 110, 80} and the answer {14, 42, 106, 76}, client becomes {4, 22, 96, 56}.
    calc.rgrc[0] = new_rect;
    calc.rgrc[1] = old_rect;
    calc.lppos = &pos;
    winplat::ui::Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calc));
    if (w->destroyed) return FALSE;
    w->client = RECT{calc.rgrc[0].left - new_rect.left, calc.rgrc[0].top - new_rect.top,
                     calc.rgrc[0].right - new_rect.left, calc.rgrc[0].bottom - new_rect.top};
  }
  if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) {
    // Cleared before focus and activation move on, so that code run from there finds the window
    // hidden.
    w->style &= ~WS_VISIBLE;
    winplat::ui::FocusLost(hwnd, false);
    if (!w->child()) ActivateAnother(*w);
  }
  const bool client_sized = (w->client.right - w->client.left) != (old_client.right - old_client.left) ||
                            (w->client.bottom - w->client.top) != (old_client.bottom - old_client.top);
  const bool client_moved = moved || w->client.left != old_client.left || w->client.top != old_client.top;
  // Tells the receiver of WM_WINDOWPOSCHANGED whether the client area really changed; a move of
  // the whole window counts as a client move even when its offset within the frame is the same.
  if (!client_sized) pos.flags |= kNoClientSize;
  if (!client_moved) pos.flags |= kNoClientMove;

  if (!(pos.flags & SWP_NOREDRAW)) {
    const bool shown = Shown(*w);
    // The parent repaints the place the window left and then the place it now takes. Hiding
    // touches the old area alone, and showing in place the new one alone.
    if (was_shown && (moved || sized || !shown)) InvalidateInParent(*w, old_rect);
    if (shown && (moved || sized || (pos.flags & SWP_SHOWWINDOW))) InvalidateInParent(*w, w->rect);
    // A window that only moved is not invalidated itself. Being shown, a changed frame, a class
    // with a redraw style or a resized top-level window calls for the full form; any other resize
    // takes the second call.
    const bool redraw_all = (pos.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) ||
                            (sized && (w->cls->style & (CS_HREDRAW | CS_VREDRAW))) ||
                            (sized && !w->child());
    if (shown && redraw_all) {
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, true, true);
    } else if (shown && sized) {
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, true);
    }
  }
  winplat::ui::Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // Comes last, when the window is in place and has been told so.
  if ((pos.flags & SWP_SHOWWINDOW) && !w->child() && !(pos.flags & SWP_NOACTIVATE)) Activate(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD ex_style) {
  if (!rect) return FALSE;
  // A window as large as the client area plus any frame: the frame is what ClientAreaFor
  // takes off a window of a large size.
  const RECT c = winplat::ui::ClientAreaFor(10000, 10000, style, ex_style);
  // With a client area of {4, 22, 9996, 9996}, the rectangle {0, 0, 100, 50} grows to {-4, -22,
  // 104, 54}.
  rect->left -= c.left;
  rect->top -= c.top;
  rect->right += 10000 - c.right;
  rect->bottom += 10000 - c.bottom;
  return TRUE;
}

// Answers whether the window was shown before, not whether the call worked. Every command but
// SW_HIDE counts as showing, and a window already in the wanted state gets no message.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  const bool was = Shown(*w);
  const bool show = command != SW_HIDE;
  if (show == was) return was;
  // Sent while the old state still holds; the handler can destroy the window, hence the check that
  // follows.
  winplat::ui::Send(hwnd, WM_SHOWWINDOW, show, 0);
  if (w->destroyed) return was;
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // Hiding, the commands that say so, and children must not change which window is active.
  if (!show || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || w->child()) flags |= SWP_NOACTIVATE;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowPtr w = winplat::ui::Find(hwnd);
  return w && winplat::ui::VisibleOnScreen(*w);
}

// Answers TRUE if the window was disabled before the call, whichever way it is being switched.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return FALSE;
  const bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (was_disabled == !enable) return was_disabled;
  if (!enable) {
    // Sent before the disabled bit is set, so the window can end a drag or other mode while still
    // enabled.
    winplat::ui::Send(hwnd, WM_CANCELMODE, 0, 0);
    w->style |= WS_DISABLED;
    winplat::ui::FocusLost(hwnd, false);
    // Asked after the messages, since their handlers may already have given up the capture.
    if (winplat::ui::Input().capture == hwnd) ReleaseCapture();
  } else {
    w->style &= ~WS_DISABLED;
  }
  winplat::ui::Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowPtr w = winplat::ui::Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

namespace {

// The deepest child of w under the client point p that the mouse reaches: visible, and for
// hits a window that answers HTTRANSPARENT is looked through.
HWND ChildUnder(const WindowPtr& w, POINT p, bool hit_test) {
  // The list runs from top to bottom, so the first child that takes the point wins over those
  // beneath it.
  for (HWND c : w->children) {
    WindowPtr cw = Peek(c);
    if (!cw || !Shown(*cw) || !PtInRect(&cw->rect, p)) continue;
    if (hit_test) {
      // A disabled child does not let the point through to a sibling below; its parent gets the
      // hit.
      if (cw->style & WS_DISABLED) return w->handle;
      // WM_NCHITTEST carries screen coordinates, so the origin of w is added back to the client
      // point.
      const POINT o = winplat::ui::ClientOriginOnScreen(*w);
      const LRESULT hit = winplat::ui::Send(c, WM_NCHITTEST, 0,
                                            MAKELPARAM(static_cast<WORD>(p.x + o.x), static_cast<WORD>(p.y + o.y)));
      if (hit == HTTRANSPARENT) continue;
    }
    // Moves the point into the child's client coordinates: (50, 40) in a child at (10, 10) with
    // client offset (1, 1) becomes (39, 29).
    const POINT inner{p.x - cw->rect.left - cw->client.left, p.y - cw->rect.top - cw->client.top};
    const RECT client{0, 0, cw->client.right - cw->client.left, cw->client.bottom - cw->client.top};
    // On the child's frame or scroll bars the child itself is the answer; its own children lie
    // only in its client area.
    if (!PtInRect(&client, inner)) return c;
    return ChildUnder(cw, inner, hit_test);
  }
  return w->handle;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
  for (HWND h : winplat::ui::TopLevelWindows()) {
    WindowPtr w = Peek(h);
    if (!w || !Shown(*w) || !PtInRect(&w->rect, point)) continue;
    // A window of another thread is answered whole, so no hit-test message is sent across threads.
    if (w->thread != std::this_thread::get_id()) return h;
    const POINT p{point.x - w->rect.left - w->client.left, point.y - w->rect.top - w->client.top};
    const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return PtInRect(&client, p) ? ChildUnder(w, p, true) : h;
  }
  return nullptr;
}

// CWP_ALL skips nothing, so hidden and disabled children are found too.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// Looks at direct children only and sends no hit-test message, unlike WindowFromPoint. Outside the
// client area the answer is null; inside it but on no accepted child it is the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  WindowPtr w = winplat::ui::Find(parent);
  if (!w) return nullptr;
  const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (!PtInRect(&client, point)) return nullptr;
  for (HWND c : w->children) {
    WindowPtr cw = Peek(c);
    if (!cw || !PtInRect(&cw->rect, point)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !Shown(*cw)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->ex_style & WS_EX_TRANSPARENT)) continue;
    return c;
  }
  return parent;
}
