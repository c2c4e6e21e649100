// The shapes of the geometry canvas (the quad and its corner handles), the client's interface
// through which a page hands over and reads back one keyframe, and the projection between the
// layer's unit square and canvas coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/editor/geometry_canvas.h"
#include "platform/ui/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace {

// In the order of the corner arrays: index n names the same corner in the labels, the geometry,
// the keyframe and the quad's handles.
constexpr const char* kCornerLabels[4] = {"left top", "right top", "right bottom", "left bottom"};
constexpr COLORREF kQuadEnd = RGB(0x40, 0xDC, 0x40);
constexpr COLORREF kQuadStart = RGB(0x40, 0x40, 0xDC);
constexpr COLORREF kFirstHandle = RGB(0xDC, 0xDC, 0x40);
constexpr double kFixed = 65536.0;

// The right and bottom edges are exclusive, as GDI expects: Square(p, 5, 5) at x 100 runs from 95
// up to but not including 105. HandleBox therefore leaves one pixel to spare around the painted
// handle on the left and two on the right.
RECT Square(POINT p, int before, int after) { return {p.x - before, p.y - before, p.x + after, p.y + after}; }

// The box of a handle, as an area to repaint.
RECT HandleBox(const WinPosCanvas* c, const CanvasShape* h) { return Square(WinPosPixel(c, h->handle.point), 6, 7); }

RECT CentreBox(const WinPosCanvas* c, const CanvasShape* q) { return Square(WinPosPixel(c, q->quad.centre), 9, 10); }

RECT Exclusive(RECT r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

// The label counts only while it is shown, and its place follows the handle's point and text. A
// caller that changes one of these must call this before the change for the old area and after it
// for the new one.
void InvalidateHandle(WinPosCanvas* c, const CanvasShape* h) {
  const RECT box = HandleBox(c, h);
  WinPosInvalidate(c, &box);
  if (h->handle.label_shown && h->handle.label[0]) {
    const RECT label = WinPosLabelRect(c, h);
    WinPosInvalidate(c, &label);
  }
}

// The centre cross has its own box because it can lie outside the corners' bounds: it is projected
// from the geometry and not computed from the corners.
void InvalidateQuad(WinPosCanvas* c, const CanvasShape* q) {
  const RECT bounds = Exclusive(WinPosCornersBounds(c, q->quad.corners));
  const RECT centre = CentreBox(c, q);
  WinPosInvalidate(c, &bounds);
  WinPosInvalidate(c, &centre);
}

WinPosCanvas* CanvasOf(HWND dialog, int id) { return WinPosCanvasOf(GetDlgItem(dialog, id)); }

CanvasPoint FromFixed(const std::int32_t* xy) { return {xy[0] / kFixed, xy[1] / kFixed}; }

// Fixed point with 16 fraction bits, cut toward zero: 0.5 becomes 32768 and 1.0 becomes 65536.
std::int32_t ToFixed(double v) { return static_cast<std::int32_t>(v * kFixed); }

// The member pointer lets the five setters share one path: store the value, then project the whole
// quad anew. A dialog item without a canvas is passed over.
void SetGeometryValue(HWND dialog, int id, double CanvasGeometry::*field, double value) {
  if (WinPosCanvas* c = CanvasOf(dialog, id)) {
    c->geometry.*field = value;
    WinPosUpdateQuad(c);
  }
}

void FillRectColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void PaintHandle(WinPosCanvas* c, const CanvasShape* h) {
  HDC dc = c->paint_dc;
  const POINT p = WinPosPixel(c, h->handle.point);
  const RECT r = Square(p, 5, 5);
  FillRectColour(dc, r, h->handle.colour == 1 ? kFirstHandle : GetSysColor(COLOR_3DLIGHT));
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  // Light and shadow change places while the handle is pressed, which makes it look sunken. These
  // brushes belong to the system and are not deleted, unlike the one FillRectColour creates.
  if (h->handle.pressed) std::swap(light, shadow);
  const RECT left{r.left, r.top, r.left + 1, r.bottom};
  const RECT top{r.left, r.top, r.right, r.top + 1};
  const RECT right{r.right - 1, r.top, r.right, r.bottom};
  const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
  FillRect(dc, &left, light);
  FillRect(dc, &top, light);
  // The shadow edges are drawn after the light ones, so they win the pixels shared at the top
  // right and bottom left.
  FillRect(dc, &right, shadow);
  FillRect(dc, &bottom, shadow);
  if (h->handle.label_shown && h->handle.label[0]) {
    const RECT label = WinPosLabelRect(c, h);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, label.left, label.top, h->handle.label, static_cast<int>(std::strlen(h->handle.label)));
    SetBkMode(dc, old_mode);
  }
}

void PaintQuad(WinPosCanvas* c, const CanvasShape* q) {
  HDC dc = c->paint_dc;
  POINT corners[5];
  for (int n = 0; n < 4; ++n) corners[n] = WinPosPixel(c, q->quad.corners[n]);
  corners[4] = corners[0];
  HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH fill = CreateSolidBrush(q->quad.side == 1 ? kQuadEnd : kQuadStart);
  HGDIOBJ old_pen = SelectObject(dc, edge);
  HGDIOBJ old_brush = SelectObject(dc, fill);
  // With ALTERNATE, a quad whose edges have been dragged across each other is filled by the
  // even-odd rule.
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, corners, 5);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  const POINT centre = WinPosPixel(c, q->quad.centre);
  MoveToEx(dc, centre.x - 8, centre.y, nullptr);
  LineTo(dc, centre.x + 8, centre.y);
  MoveToEx(dc, centre.x, centre.y - 8, nullptr);
  LineTo(dc, centre.x, centre.y + 8);
  // The old pen and brush must go back into the device context first, since a GDI object must not
  // be deleted while it is selected.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(edge);
  DeleteObject(fill);
}

// The whole distance since the press is added to the position at the press, so rounding does not
// build up over many mouse moves.
CanvasPoint Moved(CanvasPoint from, CanvasPoint press, CanvasPoint now) {
  return {from.x + (now.x - press.x), from.y + (now.y - press.y)};
}

}  // namespace

// ---- projection ----------------------------------------------------------------------------

CanvasTransform WinPosTransformOf(const CanvasGeometry* g) {
  // Geometry values are in hundredths: a rotation of 100 is a full turn, so 25 gives pi / 2, and a
  // scale of 100 gives 1.
  return {g->rotation * std::numbers::pi / 50, g->move_x / 100, g->move_y / 100, g->scale_x / 100, g->scale_y / 100};
}

Mat4 WinPosGeometryMatrix(const CanvasTransform* t) {
  Mat4 m;
  Mat4Identity(&m);
  // The unit square is centred on the origin, scaled and turned there, then moved back with the
  // offset added. Its centre thus depends on the move alone: a move_x of 0.1 puts it at x 0.6.
  Mat4Translate(&m, {-0.5, -0.5, 0});
  Mat4Scale(&m, {t->scale_x, t->scale_y, 1});
  Mat4Rotate(&m, t->angle);
  Mat4Translate(&m, {t->move_x + 0.5, t->move_y + 0.5, 0});
  return m;
}

namespace {

void ProjectPoints(const Mat4& m, const CanvasPoint* points, CanvasPoint* out, int count) {
  for (int i = 0; i < count; ++i) {
    const Vec3 v = Mat4TransformPoint(&m, {points[i].x, points[i].y, 0});
    out[i] = {v.x, v.y};
  }
}

}  // namespace

void WinPosTransformPoints(const CanvasTransform* transform, const CanvasPoint* points, CanvasPoint* out, int count) {
  ProjectPoints(WinPosGeometryMatrix(transform), points, out, count);
}

void WinPosInverseTransformPoints(const CanvasTransform* transform, const CanvasPoint* points, CanvasPoint* out,
                                  int count) {
  // Undoes the same matrix that WinPosTransformPoints applies, so both directions must keep using
  // WinPosGeometryMatrix to stay a matching pair.
  Mat4 m = WinPosGeometryMatrix(transform);
  Mat4Invert(&m, &m);
  ProjectPoints(m, points, out, count);
}

RECT WinPosCornersBounds(const WinPosCanvas* canvas, const CanvasPoint* points) {
  // Starts inside out so that the first corner sets all four sides; this holds for pixels within
  // -8000..8000. Corners from x 10 to 50 give 9 to 51, one pixel wider on each side.
  RECT r{8000, 8000, -8000, -8000};
  for (int n = 0; n < 4; ++n) {
    const POINT p = WinPosPixel(canvas, points[n]);
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
}

// ---- the client's interface ----------------------------------------------------------------

void WinPosSetKeyframe(HWND dialog, int id, std::int32_t side, const PageKeyframe* keyframe) {
  WinPosCanvas* c = CanvasOf(dialog, id);
  if (!c) return;
  c->keyframe = *keyframe;
  c->side = side;
  // Only the corners go into the geometry. Rotation, move and scale keep their values there until
  // their own setters are called, whatever the keyframe holds.
  for (int n = 0; n < 4; ++n) c->geometry.corners[n] = FromFixed(keyframe->corners[n]);
  WinPosUpdateQuad(c);
}

void WinPosSetCorner(HWND dialog, int id, const PageKeyframe* keyframe, int n) {
  WinPosCanvas* c = CanvasOf(dialog, id);
  if (!c || n < 0 || n > 3) return;
  c->geometry.corners[n] = FromFixed(keyframe->corners[n]);
  // The fixed-point copy is kept in step because WinPosGetTransform hands out its corners from
  // there.
  c->keyframe.corners[n][0] = keyframe->corners[n][0];
  c->keyframe.corners[n][1] = keyframe->corners[n][1];
  WinPosUpdateQuad(c);
}

void WinPosGetCorner(HWND dialog, int id, PageKeyframe* keyframe, int n) {
  WinPosCanvas* c = CanvasOf(dialog, id);
  if (!c || n < 0 || n > 3) return;
  CanvasPoint p = c->geometry.corners[n];
  // Dragging moves the quad's projected corners. Outside corner editing the layer's corner is
  // found by taking the projected one back through the inverse transform; otherwise, or without a
  // quad, the geometry's corner is given as it is.
  if (!c->corner_edit && c->quad) {
    const CanvasTransform t = WinPosTransformOf(&c->geometry);
    WinPosInverseTransformPoints(&t, &c->quad->quad.corners[n], &p, 1);
  }
  keyframe->corners[n][0] = ToFixed(p.x);
  keyframe->corners[n][1] = ToFixed(p.y);
}

void WinPosSetRotation(HWND dialog, int id, double value) { SetGeometryValue(dialog, id, &CanvasGeometry::rotation, value); }
void WinPosSetMoveX(HWND dialog, int id, double value) { SetGeometryValue(dialog, id, &CanvasGeometry::move_x, value); }
void WinPosSetMoveY(HWND dialog, int id, double value) { SetGeometryValue(dialog, id, &CanvasGeometry::move_y, value); }
void WinPosSetScaleX(HWND dialog, int id, double value) { SetGeometryValue(dialog, id, &CanvasGeometry::scale_x, value); }
void WinPosSetScaleY(HWND dialog, int id, double value) { SetGeometryValue(dialog, id, &CanvasGeometry::scale_y, value); }

void WinPosGetTransform(HWND dialog, int id, PageKeyframe* keyframe) {
  WinPosCanvas* c = CanvasOf(dialog, id);
  if (!c) return;
  const CanvasGeometry& g = c->geometry;
  // Hundredths become fixed point: a value of 50 gives 32768. For the rotation, 65536 is therefore
  // one full turn.
  keyframe->rotation = static_cast<std::int32_t>(g.rotation * kFixed / 100);
  keyframe->move_x = static_cast<std::int32_t>(g.move_x * kFixed / 100);
  keyframe->move_y = static_cast<std::int32_t>(g.move_y * kFixed / 100);
  keyframe->scale_x = static_cast<std::int32_t>(g.scale_x * kFixed / 100);
  keyframe->scale_y = static_cast<std::int32_t>(g.scale_y * kFixed / 100);
  // These are the corners of the stored keyframe, not those of the quad on the canvas;
  // WinPosGetCorner reads back a corner from the quad.
  std::memcpy(keyframe->corners, c->keyframe.corners, sizeof keyframe->corners);
}

void WinPosSetClientData(HWND dialog, int id, void* data) {
  if (WinPosCanvas* c = CanvasOf(dialog, id)) c->client_user = data;
}

void WinPosSetClientCallback(HWND dialog, int id, CanvasClientFn function) {
  if (WinPosCanvas* c = CanvasOf(dialog, id)) {
    c->client = function;
    // Forgetting the quad makes the next WinPosUpdateQuad clear the shapes and build a new one.
    c->quad = nullptr;
  }
}

void WinPosSetRole(HWND dialog, int id, std::uint8_t role) {
  if (WinPosCanvas* c = CanvasOf(dialog, id)) c->role = role;
}

// ---- shapes --------------------------------------------------------------------------------

void WinPosUpdateQuad(WinPosCanvas* c) {
  // The canvas is emptied before a quad is built, so shapes left from before do not stay beside
  // it. If no node can be had, c->quad stays null and a later update tries again.
  if (!c->quad) {
    WinPosClearShapes(c);
    c->quad = WinPosQuadCreate(c);
    if (!c->quad) return;
  }
  WinPosQuadSetSide(c, c->quad, c->side ? 1 : 0);
  const CanvasTransform t = WinPosTransformOf(&c->geometry);
  CanvasPoint corners[4];
  WinPosTransformPoints(&t, c->geometry.corners, corners, 4);
  // This moves each handle along with its corner. It sends no notice to the client, so a page that
  // sets values is not told of its own change.
  for (int n = 0; n < 4; ++n) WinPosQuadSetCorner(c, c->quad, corners[n], n);
  const CanvasPoint middle{0.5, 0.5};
  CanvasPoint centre;
  WinPosTransformPoints(&t, &middle, &centre, 1);
  WinPosQuadSetCentre(c, c->quad, centre);
}

CanvasShape* WinPosQuadCreate(WinPosCanvas* c) {
  CanvasShape* q = WinPosNodeTake(c);
  if (!q) return nullptr;
  // Clears the fields behind the leading ListNode only; zeroing the node as well would lose what
  // WinPosNodeTake left in it.
  std::memset(reinterpret_cast<char*>(q) + sizeof(ListNode), 0, sizeof *q - sizeof(ListNode));
  q->type = SHAPE_QUAD;
  q->message = WinPosQuadMessage;
  q->cursor = CURSOR_MOVE;
  q->menu = c->shape_menu;
  for (int n = 0; n < 4; ++n) {
    CanvasShape* h = WinPosHandleCreate(c);
    q->quad.handles[n] = h;
    // A quad may lack a handle when no node was left, so code that uses handles[n] has to test it
    // for null.
    if (!h) continue;
    h->menu = c->shape_menu;
    WinPosHandleSetLabel(c, h, kCornerLabels[n]);
    // The observer gets the quad as its data, which is how a dragged handle finds the corner it
    // has to move.
    WinPosSetObserver(h, WinPosCornerObserver, q);
  }
  if (q->quad.handles[0]) WinPosHandleSetColour(c, q->quad.handles[0], 1);
  WinPosNodeAdd(c, q);
  InvalidateQuad(c, q);
  return q;
}

CanvasShape* WinPosHandleCreate(WinPosCanvas* c) {
  CanvasShape* h = WinPosNodeTake(c);
  if (!h) return nullptr;
  std::memset(reinterpret_cast<char*>(h) + sizeof(ListNode), 0, sizeof *h - sizeof(ListNode));
  h->type = SHAPE_HANDLE;
  h->message = WinPosHandleMessage;
  h->cursor = CURSOR_CROSS;
  WinPosNodeAdd(c, h);
  InvalidateHandle(c, h);
  return h;
}

void WinPosQuadSetCorner(WinPosCanvas* c, CanvasShape* q, CanvasPoint point, int n) {
  q->quad.corners[n] = point;
  if (q->quad.handles[n]) WinPosMoveHandle(c, q->quad.handles[n], point);
  InvalidateQuad(c, q);
}

CanvasPoint WinPosQuadGetCorner(const CanvasShape* q, int n) { return q->quad.corners[n]; }

void WinPosQuadSetCentre(WinPosCanvas* c, CanvasShape* q, CanvasPoint point) {
  q->quad.centre = point;
  InvalidateQuad(c, q);
}

void WinPosQuadSetSide(WinPosCanvas* c, CanvasShape* q, std::int32_t side) {
  q->quad.side = side;
  InvalidateQuad(c, q);
}

void WinPosMoveHandle(WinPosCanvas* c, CanvasShape* h, CanvasPoint point) {
  // Marks the old place for repainting while the point is still known, then the new one after the
  // move.
  InvalidateHandle(c, h);
  h->handle.point = point;
  InvalidateHandle(c, h);
}

void WinPosHandleSetLabel(WinPosCanvas* c, CanvasShape* h, const char* text) {
  InvalidateHandle(c, h);
  std::memset(h->handle.label, 0, sizeof h->handle.label);
  // The cleared buffer and the length of one less keep the label null-ended even when the text is
  // cut. A null text leaves an empty label.
  if (text) std::strncpy(h->handle.label, text, sizeof h->handle.label - 1);
  InvalidateHandle(c, h);
}

void WinPosHandleSetColour(WinPosCanvas* c, CanvasShape* h, std::uint8_t flag) {
  InvalidateHandle(c, h);
  h->handle.colour = flag;
  InvalidateHandle(c, h);
}

CanvasPoint WinPosHandleGetPoint(const CanvasShape* h) { return h->handle.point; }

RECT WinPosLabelRect(WinPosCanvas* c, const CanvasShape* h) {
  SIZE extent{};
  if (HDC dc = GetDC(c->window)) {
    GetTextExtentPoint32A(dc, h->handle.label, static_cast<int>(std::strlen(h->handle.label)), &extent);
    ReleaseDC(c->window, dc);
  }
  const POINT p = WinPosPixel(c, h->handle.point);
  const SIZE available = WinPosClientSize(c);
  LONG left = p.x - extent.cx / 2;
  // The label is centred over the handle, then pushed left to fit. At x 50, 40 wide in a client
  // area of 60, it starts at 30, would end at 70 and so moves to 20. If it is wider than the area,
  // the left edge wins.
  if (left + extent.cx > available.cx) left -= left + extent.cx - available.cx;
  if (left < 0) left = 0;
  // Above the handle if there is room, else below: at y 20 with a height of 16 the top would be
  // -3, so it becomes 27.
  const LONG top = p.y - extent.cy - 7 >= 0 ? p.y - extent.cy - 7 : p.y + 7;
  return {left, top, left + extent.cx, top + extent.cy};
}

int WinPosQuadMessage(WinPosCanvas* c, CanvasShape* q, int message) {
  switch (message) {
    case SHAPE_PAINT:
      PaintQuad(c, q);
      return 1;
    case SHAPE_HIT_TEST: {
      const RECT b = WinPosCornersBounds(c, q->quad.corners);
      const POINT m = c->mouse_pixel;
      // Tests the pixel box around the corners, not the polygon, so a point beside a slanted edge
      // also hits. Corners from x 10 to 50 hit from 8 to 52.
      return m.x >= b.left - 1 && m.x <= b.right + 1 && m.y >= b.top - 1 && m.y <= b.bottom + 1;
    }
    case SHAPE_DRAG_START:
      c->press_mouse = c->mouse;
      // The corners at the press are the base for every later move of this drag.
      std::memcpy(c->press_corners, q->quad.corners, sizeof c->press_corners);
      WinPosNotify(c, CANVAS_DRAG_START, 0);
      return 1;
    case SHAPE_DRAG_END:
      WinPosNotify(c, CANVAS_DRAG_END, 0);
      return 1;
    case SHAPE_DRAG_MOVE:
      InvalidateQuad(c, q);
      for (int n = 0; n < 4; ++n) {
        q->quad.corners[n] = Moved(c->press_corners[n], c->press_mouse, c->mouse);
        if (q->quad.handles[n]) WinPosMoveHandle(c, q->quad.handles[n], q->quad.corners[n]);
        // Corners are numbered from 1 in notices, as 0 stands for the whole quad. The notice for
        // one corner goes out before the next corner has moved.
        WinPosNotify(c, CANVAS_CHANGED, n + 1);
      }
      InvalidateQuad(c, q);
      return 1;
    case SHAPE_REMOVED:
      InvalidateQuad(c, q);
      return 1;
    case SHAPE_ENTER:
    case SHAPE_LEAVE:
      return 0;
    default:
      return 1;
  }
}

int WinPosHandleMessage(WinPosCanvas* c, CanvasShape* h, int message) {
  HandlePayload& p = h->handle;
  switch (message) {
    case SHAPE_PAINT:
      PaintHandle(c, h);
      return 1;
    case SHAPE_HIT_TEST: {
      const double dx = c->mouse.x - p.point.x;
      const double dy = c->mouse.y - p.point.y;
      // Five pixels turned into canvas units, compared as squares to avoid a root: with both units
      // at 100 the handle is hit within 0.05.
      return dx * dx + dy * dy <= (5 / c->unit_x) * (5 / c->unit_y);
    }
    case SHAPE_DRAG_START:
      c->press_mouse = c->mouse;
      c->press_point = p.point;
      p.pressed = 1;
      InvalidateHandle(c, h);
      return 1;
    case SHAPE_DRAG_END:
      p.pressed = 0;
      InvalidateHandle(c, h);
      return 1;
    case SHAPE_DRAG_MOVE:
      InvalidateHandle(c, h);
      p.point = Moved(c->press_point, c->press_mouse, c->mouse);
      InvalidateHandle(c, h);
      return 1;
    case SHAPE_REMOVED:
      InvalidateHandle(c, h);
      return 1;
    case SHAPE_ENTER:
      p.label_shown = 1;
      InvalidateHandle(c, h);
      return 1;
    case SHAPE_LEAVE:
      // The repaint comes before the flag is cleared, since InvalidateHandle skips a hidden label
      // and its text would stay on screen. On entering, the flag is set first for the same reason.
      InvalidateHandle(c, h);
      p.label_shown = 0;
      return 1;
    default:
      return 0;
  }
}

void WinPosCornerObserver(WinPosCanvas* c, int message, CanvasShape* h) {
  auto* q = static_cast<CanvasShape*>(h->observer_data);
  int n = 0;
  while (n < 4 && q->quad.handles[n] != h) ++n;
  // A handle that is not one of this quad's four changes nothing.
  if (n == 4) return;
  // Taken before the corner changes, because the area the old outline covered cannot be worked out
  // afterwards.
  const RECT noted = Exclusive(WinPosCornersBounds(c, q->quad.corners));
  q->quad.corners[n] = h->handle.point;
  switch (message) {
    case SHAPE_DRAG_START:
      // WinPosHandleMessage itself tells the client nothing; the notices for a dragged corner come
      // from here, with the corner's number from 1 to 4.
      WinPosNotify(c, CANVAS_DRAG_START, n + 1);
      break;
    case SHAPE_DRAG_END:
      WinPosNotify(c, CANVAS_DRAG_END, n + 1);
      break;
    case SHAPE_DRAG_MOVE:
      WinPosNotify(c, CANVAS_CHANGED, n + 1);
      WinPosInvalidate(c, &noted);
      break;
    default:
      break;
  }
}
