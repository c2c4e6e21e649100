/*
 * Runs a scrollable, zoomable window in which shapes are dragged over a field, and turns menu
 * commands into changes of a geometry. WINPOS_ATTACH creates the instance, whose pointer lives in
 * the window's extra bytes. Mouse messages are converted to canvas coordinates and walked through
 * a handler list: the hover handler picks a shape, and on a press puts the drag handler in front
 * until the button is released. Shapes paint, hit-test and react through their own message
 * function, and the client callback is told of changes. Shape nodes are part of the instance and
 * move between a free list and the displayed list.
 */
#include "engine/editor/geometry_canvas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/editor/window_lock.h"
#include "engine/store/editor_context.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

// WinPosCommand turns most of these ids into table indexes by subtraction, so an id and its table
// position must change together. Some ids appear twice, such as 922, which serves as "normal, 0
// DEG" and as the reset of the rotation. The rows are writable because WinPosMarkMenu sets the
// check mark in place, and the row with null text ends the table.
MenuRow kWinPosMenu[] = {
    {"Edit...", MENU_ITEM, 947, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Anzeige", MENU_SUB, 0, nullptr},
    {"zentrieren", MENU_SUB, 954, nullptr},
    {"5%", MENU_SUB, 955, nullptr},
    {"10%", MENU_SUB, 956, nullptr},
    {"20%", MENU_SUB, 957, nullptr},
    {"30%", MENU_SUB, 958, nullptr},
    {"60%", MENU_SUB, 959, nullptr},
    {"90%", MENU_SUB, 960, nullptr},
    {"120%", MENU_SUB, 961, nullptr},
    {"150%", MENU_SUB, 962, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Skalierung", MENU_SUB, 0, nullptr},
    {"25%", MENU_SUB, 902, nullptr},
    {"50%", MENU_SUB, 903, nullptr},
    {"75%", MENU_SUB, 904, nullptr},
    {"100%", MENU_SUB, 905, nullptr},
    {"125%", MENU_SUB, 906, nullptr},
    {"150%", MENU_SUB, 907, nullptr},
    {"200%", MENU_SUB, 908, nullptr},
    {"250%", MENU_SUB, 909, nullptr},
    {"300%", MENU_SUB, 910, nullptr},
    {"400%", MENU_SUB, 911, nullptr},
    {"500%", MENU_SUB, 912, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Position", MENU_SUB, 0, nullptr},
    {"oben-links", MENU_SUB, 913, nullptr},
    {"oben-mitte", MENU_SUB, 914, nullptr},
    {"oben-rechts", MENU_SUB, 915, nullptr},
    {"mitte-links", MENU_SUB, 916, nullptr},
    {"mitte", MENU_SUB, 917, nullptr},
    {"mitte-rechts", MENU_SUB, 918, nullptr},
    {"unten-links", MENU_SUB, 919, nullptr},
    {"unten-mitte", MENU_SUB, 920, nullptr},
    {"unten-rechts", MENU_SUB, 921, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Rotation", MENU_SUB, 0, nullptr},
    {"1/1 links,  -360 DEG", MENU_SUB, 934, nullptr},
    {"1/2 links,  -180 DEG", MENU_SUB, 933, nullptr},
    {"3/8 links,  -135 DEG", MENU_SUB, 932, nullptr},
    {"1/4 links,  -90 DEG", MENU_SUB, 931, nullptr},
    {"1/8 links,  -45 DEG", MENU_SUB, 930, nullptr},
    {"1/16 links, -22.5 DEG", MENU_SUB, 929, nullptr},
    {"normal, 0 DEG", MENU_SUB, 922, nullptr},
    {"1/16 rechts, 22.5 DEG", MENU_SUB, 923, nullptr},
    {"1/8 rechts,  45 DEG", MENU_SUB, 924, nullptr},
    {"1/4 rechts,  90 DEG", MENU_SUB, 925, nullptr},
    {"3/8 rechts, 135 DEG", MENU_SUB, 926, nullptr},
    {"1/2 rechts, 180 DEG", MENU_SUB, 927, nullptr},
    {"1/1 rechts, 360 DEG", MENU_SUB, 928, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"Dynamik", MENU_SUB, 0, nullptr},
    {"invertieren", MENU_SUB, 950, nullptr},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"invertiere Modus", MENU_SUB, 951, nullptr},
    {"invertiere Zeit", MENU_SUB, 952, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"", MENU_SEPARATOR, 0, nullptr},
    {"Grundzustand", MENU_SUB, 0, nullptr},
    {"IN und OUT Seite", MENU_SUB, 900, nullptr},
    {"aktuelle Seite", MENU_SUB, 901, nullptr},
    {"", MENU_SUB_SEPARATOR, 0, nullptr},
    {"Rotation", MENU_SUB, 922, nullptr},
    {"Position", MENU_SUB, 917, nullptr},
    {"Skalierung", MENU_SUB, 905, nullptr},
    {"Eckpunkte", MENU_SUB, 935, nullptr},
    {"Dynamik", MENU_SUB, 953, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {"\xdc" "bernehmen", MENU_SUB, 0, nullptr},
    {"Startsituation >> Endsituation", MENU_SUB, 944, nullptr},
    {"Endsituation >> Startsituation", MENU_SUB, 945, nullptr},
    {"Startsituation < > Endsituation", MENU_SUB, 946, nullptr},
    {"", MENU_SUB_END, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

namespace {

// The field's share of the client area. The matching zoom is three times as large, 1.8, because
// the virtual plane is three fields wide and high.
constexpr double kDefaultView = 0.6;

// Finds the module that contains this code from the address of one of its functions, so the class
// and its icon belong to that module even when it is not the executable.
HINSTANCE Self() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&WinPosRegisterClass)); }

// These casts hold only while links is at the very start of the structure.
CanvasShape* ShapeOf(ListNode* n) { return reinterpret_cast<CanvasShape*>(n); }
CanvasHandler* HandlerOf(ListNode* n) { return reinterpret_cast<CanvasHandler*>(n); }

// Nothing needs erasing, since Paint covers the whole client area.
void Invalidate(WinPosCanvas* canvas) { InvalidateRect(canvas->window, nullptr, FALSE); }

// The drag ends without its shape hearing of it: the shape is going away or the canvas is.
void AbandonDrag(WinPosCanvas* canvas) {
  // The drag handler is linked only while dragging is set, so this test also keeps an unlinked
  // node from being removed.
  if (!canvas->dragging) return;
  ListRemove(&canvas->drag_handler.links);
  canvas->dragging = false;
  if (GetCapture() == canvas->window) ReleaseCapture();
}

// The old shape hears SHAPE_LEAVE while it is still canvas->hover, and the new one hears
// SHAPE_ENTER once it has taken that place. Nothing is sent when the shape stays the same; a null
// hit just clears the hover.
void SetHover(WinPosCanvas* canvas, CanvasShape* hit) {
  if (hit == canvas->hover) return;
  if (canvas->hover) canvas->hover->message(canvas, canvas->hover, SHAPE_LEAVE);
  canvas->hover = hit;
  if (hit) hit->message(canvas, hit, SHAPE_ENTER);
}

// The shape goes first, so the observer sees the state the shape has after handling the message.
void ToShapeAndObserver(WinPosCanvas* canvas, CanvasShape* shape, int message) {
  shape->message(canvas, shape, message);
  if (shape->observer) shape->observer(canvas, message, shape);
}

int HoverHandler(WinPosCanvas* canvas, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_MOUSEMOVE:
      SetHover(canvas, WinPosHitTest(canvas));
      return HANDLER_STOP;
    case WM_LBUTTONDOWN:
      // Tested again because a press can arrive without a mouse move before it.
      SetHover(canvas, WinPosHitTest(canvas));
      if (!canvas->hover) return HANDLER_STOP;
      // The drag handler leads from now on and hears this press first.
      ListAddHead(&canvas->handlers, &canvas->drag_handler.links);
      canvas->dragging = true;
      return HANDLER_RESTART;
    default:
      return 0;
  }
}

// dragging is cleared before the shape hears SHAPE_DRAG_END. If that callback clears the shapes,
// AbandonDrag then does nothing, and the handler is removed just once, by WalkHandlers acting on
// HANDLER_UNLINK.
int EndDrag(WinPosCanvas* canvas) {
  if (GetCapture() == canvas->window) ReleaseCapture();
  canvas->dragging = false;
  if (canvas->hover) ToShapeAndObserver(canvas, canvas->hover, SHAPE_DRAG_END);
  return HANDLER_UNLINK;
}

// The hover shape is the one being dragged. It cannot change with the pointer here, because each
// move stops at this handler and does not reach HoverHandler.
int DragHandler(WinPosCanvas* canvas, UINT message, WPARAM, LPARAM) {
  CanvasShape* shape = canvas->hover;
  switch (message) {
    case WM_MOUSEMOVE:
      if (shape) ToShapeAndObserver(canvas, shape, SHAPE_DRAG_MOVE);
      return HANDLER_STOP;
    case WM_LBUTTONDOWN:
      canvas->drag_mouse = canvas->mouse;
      if (shape) ToShapeAndObserver(canvas, shape, SHAPE_DRAG_START);
      // With the capture, moves and the release still arrive when the pointer leaves the window.
      SetCapture(canvas->window);
      return HANDLER_STOP;
    case WM_LBUTTONUP:
      return EndDrag(canvas);
    // Swallowed, because the release of the right button is what cancels the drag.
    case WM_RBUTTONDOWN:
      return HANDLER_STOP;
    case WM_RBUTTONUP:
      // Cancel: back to where the drag started, then as a release.
      canvas->mouse = canvas->drag_mouse;
      if (shape) ToShapeAndObserver(canvas, shape, SHAPE_DRAG_MOVE);
      return EndDrag(canvas);
    default:
      return 0;
  }
}

// The memory comes zeroed, so the client callback, hover shape and scroll positions start out
// empty. The drag handler gets its function here but is not linked until a drag starts.
WinPosCanvas* InstanceCreate(EditorContext* context, HWND hwnd) {
  auto* c = static_cast<WinPosCanvas*>(PoolAlloc(context->pool, sizeof(WinPosCanvas), MEM_ZERO));
  if (!c) return nullptr;
  c->context = context;
  ListInit(&c->shapes);
  ListInit(&c->handlers);
  ListInit(&c->free_shapes);
  c->hover_handler.function = HoverHandler;
  c->drag_handler.function = DragHandler;
  ListAddTail(&c->handlers, &c->hover_handler.links);
  c->parent = GetParent(hwnd);
  c->window = hwnd;
  RECT r{};
  GetClientRect(hwnd, &r);
  // This is the full client size; WinPosClientSize takes off the room of the scroll bars where
  // that matters.
  c->client_width = r.right - r.left;
  c->client_height = r.bottom - r.top;
  for (CanvasShape& node : c->nodes) ListAddTail(&c->free_shapes, &node.links);
  return c;
}

void Attach(HWND hwnd, EditorContext* context) {
  WinPosCanvas* c = context ? InstanceCreate(context, hwnd) : nullptr;
  // Without a context or memory, null is stored and the window goes on without an instance.
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(c));
  if (!c) return;
  c->view = kDefaultView;
  c->canvas_menu = kWinPosMenu;
  c->shape_menu = kWinPosMenu;
  // The zoom comes before the centring, which needs the virtual size computed from it.
  WinPosSetZoom(c, 3 * kDefaultView);
  WinPosCentre(c);
  Invalidate(c);
}

void InstanceFree(HWND hwnd, WinPosCanvas* canvas) {
  AbandonDrag(canvas);
  // Windows sends further messages after WM_DESTROY; with the slot cleared they go to the default
  // procedure instead of reaching freed memory.
  SetWindowLongPtrA(hwnd, 0, 0);
  PoolFree(canvas->context->pool, canvas, sizeof(WinPosCanvas));
}

// Walks the handler list with a mouse message: the flags of the last handler called.
int WalkHandlers(WinPosCanvas* canvas, UINT message, WPARAM wparam, LPARAM lparam) {
  int flags = 0;
  // A press over a shape runs HoverHandler, which asks for a restart, then DragHandler from the
  // new head, which stops the walk. A handler that asks for a restart must have put another one in
  // front, or it would be called again without end.
  for (ListNode* n = ListFirst(&canvas->handlers); n;) {
    flags = HandlerOf(n)->function(canvas, message, wparam, lparam);
    if (flags & HANDLER_UNLINK) {
      ListRemove(n);
      break;
    }
    if (flags & HANDLER_STOP) break;
    n = (flags & HANDLER_RESTART) ? ListFirst(&canvas->handlers) : ListNextNode(n);
  }
  return flags;
}

// The window class has no cursor of its own, so it is set again after each mouse move.
void SetCanvasCursor(const WinPosCanvas* canvas) {
  const std::int32_t kind = canvas->hover ? canvas->hover->cursor : 0;
  SetCursor(LoadCursorA(nullptr, kind == CURSOR_CROSS ? IDC_CROSS : kind == CURSOR_MOVE ? IDC_SIZEALL : IDC_ARROW));
}

void Paint(WinPosCanvas* c, HDC dc) {
  const RECT client{0, 0, c->client_width, c->client_height};
  // The field is the middle third of the plane, from one unit to two, shifted by the scroll
  // position. With units of 180 pixels and a scroll of 120 it spans 60 to 240.
  const RECT f{static_cast<LONG>(c->unit_x) - c->scroll_x, static_cast<LONG>(c->unit_y) - c->scroll_y,
               static_cast<LONG>(2 * c->unit_x) - c->scroll_x, static_cast<LONG>(2 * c->unit_y) - c->scroll_y};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // Four strips fill the surroundings without touching the field, so no pixel of it is first
  // painted grey and then again, which would flicker.
  const RECT above{client.left, client.top, client.right, f.top};
  const RECT below{client.left, f.bottom, client.right, client.bottom};
  const RECT left{client.left, f.top, f.left, f.bottom};
  const RECT right{f.right, f.top, client.right, f.bottom};
  for (const RECT& r : {above, below, left, right}) FillRect(dc, &r, face);
  FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  // The lines run across the whole client area, so they extend the edges of the field. FillRect
  // leaves out the right and bottom edges, hence the + 1 for a width of one pixel.
  const auto vertical = [&](LONG x, HBRUSH b) {
    const RECT r{x, client.top, x + 1, client.bottom};
    FillRect(dc, &r, b);
  };
  const auto horizontal = [&](LONG y, HBRUSH b) {
    const RECT r{client.left, y, client.right, y + 1};
    FillRect(dc, &r, b);
  };
  vertical(f.left - 1, shadow);
  vertical(f.left, light);
  vertical(f.right, shadow);
  vertical(f.right + 1, light);
  horizontal(f.top - 1, shadow);
  horizontal(f.top, light);
  horizontal(f.bottom, shadow);
  horizontal(f.bottom + 1, light);
  // The first shape of the list is drawn last, on top.
  for (ListNode* n = c->shapes.tailPred; n->prev; n = n->prev) ShapeOf(n)->message(c, ShapeOf(n), SHAPE_PAINT);
}

// Computes the new position, clamps it, then moves the bar and the contents. Codes not listed
// leave the position alone and end at the comparison with start.
void Scroll(WinPosCanvas* c, int bar, WORD code, WORD track) {
  const bool horizontal = bar == SB_HORZ;
  std::int32_t& scroll = horizontal ? c->scroll_x : c->scroll_y;
  const SIZE available = WinPosClientSize(c);
  const std::int32_t page = horizontal ? available.cx : available.cy;
  const std::int32_t range = horizontal ? c->virtual_width : c->virtual_height;
  // Centring a plane smaller than the client gives a negative scroll, while bar positions begin at
  // 0.
  const std::int32_t start = std::max(scroll, 0);
  std::int32_t p = start;
  switch (code) {
    case SB_LINEUP: p -= 1; break;
    case SB_LINEDOWN: p += 1; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBTRACK: p = track; break;
    default: break;
  }
  if (p < 0) p = 0;
  // The last position still shows a full page: a range of 540 with a page of 300 ends at 240.
  p = std::min(p, range - page);
  if (p == start) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  si.nPos = p;
  SetScrollInfo(c->window, bar, &si, TRUE);
  // scroll refers to scroll_x or scroll_y of the canvas and must be stored before
  // WinPosApplyScroll, which compares it with the position already on screen.
  scroll = p;
  WinPosApplyScroll(c);
}

void MoveCorners(WinPosCanvas* c, double dx, double dy) {
  for (CanvasPoint& p : c->geometry.corners) {
    p.x += dx;
    p.y += dy;
  }
}

// corner_edit is set around the four calls, so the client can tell that these changes belong
// together. The corners are numbered from 1.
void NotifyCorners(WinPosCanvas* c) {
  c->corner_edit = 1;
  for (int n = 1; n <= 4; ++n) WinPosNotify(c, CANVAS_CHANGED, n);
  c->corner_edit = 0;
}

LRESULT WinPosWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The lock object lives for the whole call, including messages that calls made from here send
  // back into this procedure.
  EditorWindowLock lock;
  WinPosCanvas* c = WinPosCanvasOf(hwnd);
  switch (message) {
    case WM_CREATE:
      SetWindowTextA(hwnd, "Bewegung ...");
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_COMMAND:
      // Handled before the test for an instance, because this command is what creates it. lparam
      // carries the context.
      if (wparam == WINPOS_ATTACH) {
        Attach(hwnd, reinterpret_cast<EditorContext*>(lparam));
        return 1;
      }
      return c ? WinPosCommand(c, LOWORD(wparam)) : 0;
    default:
      break;
  }
  if (!c) return DefWindowProcA(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // paint_dc is set only during Paint, so shapes can draw through it in SHAPE_PAINT and at no
      // other time. EndPaint runs even without a device context.
      c->paint_dc = BeginPaint(hwnd, &ps);
      if (c->paint_dc) Paint(c, c->paint_dc);
      EndPaint(hwnd, &ps);
      c->paint_dc = nullptr;
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills everything itself; erasing first would only flicker.
      return 0;
    case WM_CONTEXTMENU: {
      // A hovered shape shows its own menu, and one without a menu shows none, not the canvas
      // menu.
      MenuRow* table = c->hover ? c->hover->menu : c->canvas_menu;
      if (table) {
        WinPosMarkMenu(c, table);
        // Screen coordinates are negative on a monitor left of or above the primary one, so the
        // words are read as signed: 65526 means -10.
        MenuShow(c->context, hwnd, table, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scroll(c, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      c->mouse_pixel = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Must precede the handlers: hit tests and drags are given no point and have to take it from
      // the canvas.
      c->mouse = WinPosPointOfPixel(c, c->mouse_pixel.x, c->mouse_pixel.y);
      const int flags = WalkHandlers(c, message, wparam, lparam);
      // Outside a drag the hover shape lasts while the pointer is over the canvas.
      if (!c->dragging) {
        // A leave request lapses once WM_MOUSELEAVE has been sent, so it is renewed with each
        // mouse message.
        TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&leave);
      }
      if (message == WM_MOUSEMOVE) {
        SetCanvasCursor(c);
        return 0;
      }
      // An unhandled right-button release has to reach DefWindowProcA, which turns it into
      // WM_CONTEXTMENU. A release that cancels a drag returns non-zero flags, so no menu opens
      // after it.
      return flags ? 1 : DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case WM_MOUSELEAVE:
      if (!c->dragging) SetHover(c, nullptr);
      return 0;
    case WM_DESTROY:
      InstanceFree(hwnd, c);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

// Null for a null handle and for a window without an instance. The window must be of this class,
// since slot 0 of its extra bytes is read as the pointer.
WinPosCanvas* WinPosCanvasOf(HWND control) {
  return control ? reinterpret_cast<WinPosCanvas*>(GetWindowLongPtrA(control, 0)) : nullptr;
}

int WinPosRegisterClass() {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WinPosWndProc;
  // Room for the instance pointer that Attach stores at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = Self();
  wc.hIcon = LoadIconA(Self(), MAKEINTRESOURCEA(1));
  // Used only until an instance is attached; after that WM_ERASEBKGND is ignored.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kWinPosClass;
  RegisterClassA(&wc);
  return 1;
}

// Needs the same module handle as the registration and fails while a window of the class still
// exists.
int WinPosUnregisterClass() { return UnregisterClassA(kWinPosClass, Self()); }

// One unit is the size of the field, and the plane is three units each way. A client width of 300
// at zoom 1.8 gives a unit of 180 and a plane of 540. The scroll bars and position still fit the
// old size afterwards, so WinPosCentre has to follow.
void WinPosSetZoom(WinPosCanvas* canvas, double zoom) {
  canvas->unit_x = canvas->client_width * zoom / 3;
  canvas->unit_y = canvas->client_height * zoom / 3;
  canvas->virtual_width = static_cast<std::int32_t>(canvas->client_width * zoom);
  canvas->virtual_height = static_cast<std::int32_t>(canvas->client_height * zoom);
}

void WinPosUpdateScrollBars(WinPosCanvas* canvas) {
  std::uint8_t flags = 0;
  std::int32_t width = canvas->client_width;
  std::int32_t height = canvas->client_height;
  // Twice: a bar that takes room may make the other one needed.
  for (int pass = 0; pass < 2; ++pass) {
    // Bit 0 stands for the horizontal bar and bit 1 for the vertical one. Bits are only added, so
    // the second pass cannot take back a bar found necessary in the first.
    if (width < canvas->virtual_width) flags |= 1;
    if (height < canvas->virtual_height) flags |= 2;
    width = canvas->client_width - ((flags & 2) ? GetSystemMetrics(SM_CYVTHUMB) : 0);
    height = canvas->client_height - ((flags & 1) ? GetSystemMetrics(SM_CXHTHUMB) : 0);
  }
  canvas->scroll_bars = flags;
  ShowScrollBar(canvas->window, SB_HORZ, (flags & 1) ? TRUE : FALSE);
  ShowScrollBar(canvas->window, SB_VERT, (flags & 2) ? TRUE : FALSE);
  // Shared by both bars; just the range, page and position change between the two calls.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (flags & 1) {
    si.nMax = canvas->virtual_width;
    si.nPage = static_cast<UINT>(std::max(width, 0));
    si.nPos = canvas->scroll_x;
    SetScrollInfo(canvas->window, SB_HORZ, &si, TRUE);
  }
  if (flags & 2) {
    si.nMax = canvas->virtual_height;
    si.nPage = static_cast<UINT>(std::max(height, 0));
    si.nPos = canvas->scroll_y;
    SetScrollInfo(canvas->window, SB_VERT, &si, TRUE);
  }
}

// Relies on the scroll_bars flags from the last WinPosUpdateScrollBars, which must run first after
// a change of zoom.
SIZE WinPosClientSize(const WinPosCanvas* canvas) {
  return {canvas->client_width - ((canvas->scroll_bars & 2) ? GetSystemMetrics(SM_CYVTHUMB) : 0),
          canvas->client_height - ((canvas->scroll_bars & 1) ? GetSystemMetrics(SM_CXHTHUMB) : 0)};
}

// The first update decides which bars exist and so how much room is left; the second gives them
// the new position. A plane of 540 with 300 available scrolls to 120. A plane of 45 scrolls to
// -127, which puts the small field in the middle.
void WinPosCentre(WinPosCanvas* canvas) {
  WinPosUpdateScrollBars(canvas);
  const SIZE available = WinPosClientSize(canvas);
  canvas->scroll_x = (canvas->virtual_width - available.cx) / 2;
  canvas->scroll_y = (canvas->virtual_height - available.cy) / 2;
  WinPosUpdateScrollBars(canvas);
  WinPosApplyScroll(canvas);
}

// Shifts the pixels already on screen by the difference between the applied and the wanted
// position and invalidates the uncovered part. Going from 100 to 120 moves the contents 20 pixels
// to the left.
void WinPosApplyScroll(WinPosCanvas* canvas) {
  if (canvas->scroll_x == canvas->applied_x && canvas->scroll_y == canvas->applied_y) return;
  ScrollWindowEx(canvas->window, canvas->applied_x - canvas->scroll_x, canvas->applied_y - canvas->scroll_y, nullptr,
                 nullptr, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
  canvas->applied_x = canvas->scroll_x;
  canvas->applied_y = canvas->scroll_y;
}

// In canvas coordinates (0, 0) is the top left corner of the field and (1, 1) its bottom right;
// the + 1 skips the margin of one unit. With a unit of 180 and a scroll of 120, x = 0 lands on
// pixel 60.
POINT WinPosPixel(const WinPosCanvas* canvas, CanvasPoint p) {
  return {static_cast<LONG>((p.x + 1) * canvas->unit_x) - canvas->scroll_x,
          static_cast<LONG>((p.y + 1) * canvas->unit_y) - canvas->scroll_y};
}

// The inverse of WinPosPixel, to within the pixel fraction cut off there: (60 + 120) / 180 - 1 is
// 0 again. The units must not be zero.
CanvasPoint WinPosPointOfPixel(const WinPosCanvas* canvas, int x, int y) {
  return {(x + canvas->scroll_x) / canvas->unit_x - 1, (y + canvas->scroll_y) / canvas->unit_y - 1};
}

void WinPosMarkMenu(WinPosCanvas* canvas, MenuRow* table) {
  struct Threshold {
    std::uint16_t id;
    double view;
  };
  // Each limit lies a little above the view its command sets, so the comparison does not depend on
  // exact floating-point equality.
  static constexpr Threshold kThresholds[] = {{955, 0.051}, {956, 0.11}, {957, 0.21}, {958, 0.4},
                                              {959, 0.61},  {960, 0.91}, {961, 1.21}, {962, 1.51}};
  // Old marks go first, since the table can be shared by several canvases and may still show the
  // view of another.
  for (MenuRow* row = table; row->text; ++row) row->flags &= MENU_KIND_MASK;
  for (MenuRow* row = table; row->text; ++row) {
    const std::uint16_t kind = row->flags & MENU_KIND_MASK;
    if (kind != MENU_ITEM && kind != MENU_SUB) continue;
    const auto t = std::find_if(std::begin(kThresholds), std::end(kThresholds),
                                [&](const Threshold& th) { return th.id == row->id; });
    // The first row whose limit reaches the view is marked, so the rows must stand in rising
    // order. For a view of 0.6 the 0.4 of "30%" is too small and the 0.61 of "60%" fits.
    if (t != std::end(kThresholds) && t->view >= canvas->view) {
      row->flags |= MENU_CHECKED;
      return;
    }
  }
}

// Handles menu commands and the corner moves 936 to 943, which have no row in kWinPosMenu. Ranges
// of ids index the tables below; single ids go to the switch. Unknown commands do nothing, and the
// result is 0 in each case.
int WinPosCommand(WinPosCanvas* c, WORD command) {
  static constexpr double kScales[] = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500};
  // Rotations are in percent of a full turn: 923 picks 6.25, which is 22.5 degrees. The negative
  // values follow from index 7, command 929.
  static constexpr double kRotations[] = {0, 6.25, 12.5, 25, 37.5, 50, 100, -6.25, -12.5, -25, -37.5, -50, -100};
  struct View {
    double view;
    double zoom;
  };
  // The zoom is three times the view. 0.9999 stays just below 1, so the plane is no larger than
  // the client and needs no scroll bars.
  static constexpr View kViews[] = {{0.05, 0.15}, {0.1, 0.3},  {0.2, 0.6}, {0.3333, 0.9999},
                                    {0.6, 1.8},   {0.9, 2.7},  {1.2, 3.6}, {1.5, 4.5}};
  // Steps are in field sizes, in the order right, down, left, up, first small and then large.
  static constexpr CanvasPoint kCornerMoves[] = {{0.1, 0}, {0, 0.1}, {-0.1, 0}, {0, -0.1},
                                                 {0.5, 0}, {0, 0.5}, {-0.5, 0}, {0, -0.5}};
  CanvasGeometry& g = c->geometry;
  if (command >= 902 && command <= 912) {
    g.scale_x = g.scale_y = kScales[command - 902];
    Invalidate(c);
    WinPosNotify(c, CANVAS_CHANGED, 0);
  } else if (command >= 913 && command <= 921) {
    // The nine positions form a grid read row by row. Command 915 gives k = 2, column 2 and row 0,
    // so move_x is 100 and move_y is -100: top right.
    const int k = command - 913;
    g.move_x = (k % 3 - 1) * 100.0;
    g.move_y = (k / 3 - 1) * 100.0;
    Invalidate(c);
    WinPosNotify(c, CANVAS_CHANGED, 0);
  } else if (command >= 922 && command <= 934) {
    g.rotation = kRotations[command - 922];
    Invalidate(c);
    WinPosNotify(c, CANVAS_CHANGED, 0);
  } else if (command >= 936 && command <= 943) {
    const CanvasPoint d = kCornerMoves[command - 936];
    MoveCorners(c, d.x, d.y);
    NotifyCorners(c);
  } else if (command >= 955 && command <= 962) {
    const View& v = kViews[command - 955];
    // Kept for WinPosMarkMenu, which finds the row to check from it.
    c->view = v.view;
    WinPosSetZoom(c, v.zoom);
    WinPosCentre(c);
    // Centring redraws nothing when the scroll position happens to stay the same, yet the scale
    // has changed.
    Invalidate(c);
  } else {
    switch (command) {
      case 900:
        // Invalidating first is fine, because painting waits for a later WM_PAINT while the
        // notifications run at once.
        Invalidate(c);
        WinPosNotify(c, CANVAS_RESET_SIDE, 0);
        WinPosNotify(c, CANVAS_TAKE_SIDE, 1);
        WinPosNotify(c, CANVAS_TAKE_SIDE, 2);
        break;
      case 901:
        Invalidate(c);
        WinPosNotify(c, CANVAS_RESET_SIDE, 0);
        break;
      case 935:
        // The corners of the field itself, clockwise from the top left.
        g.corners[0] = {0, 0};
        g.corners[1] = {1, 0};
        g.corners[2] = {1, 1};
        g.corners[3] = {0, 1};
        NotifyCorners(c);
        break;
      case 944:
      case 945:
      case 946:
        // The three copy codes must be consecutive and in the order of commands 944 to 946.
        WinPosNotify(c, CANVAS_START_TO_END + (command - 944), 0);
        Invalidate(c);
        break;
      case 947: WinPosNotify(c, CANVAS_EDIT_CORNERS, 0); break;
      case 950: WinPosNotify(c, CANVAS_INVERT_DYNAMICS, 0); break;
      case 951: WinPosNotify(c, CANVAS_INVERT_MODE, 0); break;
      case 952: WinPosNotify(c, CANVAS_INVERT_TIME, 0); break;
      case 953: WinPosNotify(c, CANVAS_RESET_DYNAMICS, 0); break;
      case 954:
        WinPosCentre(c);
        Invalidate(c);
        break;
      default:
        break;
    }
  }
  return 0;
}

// Null when all nodes are in use. A node taken belongs to neither list until WinPosNodeAdd, so one
// that is never added is not recovered by WinPosClearShapes. Its fields are not reset here and may
// hold values from earlier use.
CanvasShape* WinPosNodeTake(WinPosCanvas* canvas) {
  ListNode* n = ListFirst(&canvas->free_shapes);
  if (!n) return nullptr;
  ListRemove(n);
  return ShapeOf(n);
}

// Added at the tail, so a new shape lies beneath the earlier ones and is hit-tested after them.
void WinPosNodeAdd(WinPosCanvas* canvas, CanvasShape* node) { ListAddTail(&canvas->shapes, &node->links); }

void WinPosClearShapes(WinPosCanvas* canvas) {
  // Shapes that go must not stay the hover shape or the one being dragged.
  AbandonDrag(canvas);
  canvas->hover = nullptr;
  // Starts from the head each time, because the node just handled has moved to the other list.
  for (ListNode* n = ListFirst(&canvas->shapes); n; n = ListFirst(&canvas->shapes)) {
    ListRemove(n);
    ListAddTail(&canvas->free_shapes, n);
    if (canvas->window) ShapeOf(n)->message(canvas, ShapeOf(n), SHAPE_REMOVED);
  }
}

// The first match wins. Painting runs the other way round, so this is the topmost shape under the
// pointer.
CanvasShape* WinPosHitTest(WinPosCanvas* canvas) {
  for (ListNode* n = ListFirst(&canvas->shapes); n; n = ListNextNode(n))
    if (ShapeOf(n)->message(canvas, ShapeOf(n), SHAPE_HIT_TEST)) return ShapeOf(n);
  return nullptr;
}

// Replaces an earlier observer; a null function turns it off. The data is not passed to the
// observer, which reads it from the shape.
void WinPosSetObserver(CanvasShape* shape, ShapeObserverFn function, void* data) {
  shape->observer = function;
  shape->observer_data = data;
}

// Calls the client directly, so its reaction is complete when this returns. Without a client
// nothing happens.
void WinPosNotify(WinPosCanvas* canvas, int code, int sub) {
  if (canvas->client) canvas->client(code, sub, canvas->client_user);
}

// A null rectangle invalidates the whole client area.
void WinPosInvalidate(WinPosCanvas* canvas, const RECT* rect) {
  if (canvas->window) InvalidateRect(canvas->window, rect, FALSE);
}
