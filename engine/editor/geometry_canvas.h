// The geometry canvas: child windows of the class "winpos" on which the placement of a
// picture layer is seen and dragged. The output frame is a highlighted rectangle in the middle
// of a larger scrollable area; the layer is a quadrilateral with four corner handles. The
// canvas keeps a small list of shapes, routes mouse messages through a list of handlers,
// scrolls and zooms its view, offers a menu of ready-made values, and tells its client of
// every change through a callback with CanvasEvent codes; the client owns the geometry.
//
// Canvas coordinates: the frame spans 0..1 in x and y (y downwards); the scrollable area
// spans -1..2, three frame sizes. Every canvas keeps all its state itself, so canvases do not
// share drags, shapes or keyframes.
#pragma once

#include <cstdint>

#include "engine/core/foundation/list.h"
#include "engine/editor/mat4.h"
#include "engine/editor/menu_table.h"
#include "engine/editor/page_keyframe.h"
#include "platform/ui/messages.h"

struct EditorContext;
struct WinPosCanvas;
struct CanvasShape;

inline constexpr const char* kWinPosClass = "winpos";
// WM_COMMAND id that attaches a canvas to the EditorContext in lParam.
constexpr WPARAM WINPOS_ATTACH = 1;
constexpr int kCanvasShapeCount = 16;

// Codes of the client callback (code, sub code, user data).
enum CanvasEvent : int {
  CANVAS_CHANGED = 1,        // sub 0: rotation, move or scale by a menu command; 1..4: corner n
  CANVAS_DRAG_START = 2,     // sub 0: the quad; 1..4: corner handle n
  CANVAS_DRAG_END = 3,
  CANVAS_RESET_SIDE = 4,
  CANVAS_EDIT_CORNERS = 5,
  CANVAS_TAKE_SIDE = 6,      // sub 1 START, 2 END
  CANVAS_START_TO_END = 7,
  CANVAS_END_TO_START = 8,
  CANVAS_SWAP_SIDES = 9,
  CANVAS_RESET_DYNAMICS = 10,
  CANVAS_INVERT_DYNAMICS = 11,
  CANVAS_INVERT_MODE = 12,
  CANVAS_INVERT_TIME = 13,
};
using CanvasClientFn = void (*)(int code, int sub, void* user);

// Shape messages.
constexpr int SHAPE_PAINT = 1;
constexpr int SHAPE_HIT_TEST = 2;
constexpr int SHAPE_DRAG_START = 3;
constexpr int SHAPE_DRAG_END = 4;
constexpr int SHAPE_DRAG_MOVE = 5;
constexpr int SHAPE_REMOVED = 6;
constexpr int SHAPE_ENTER = 7;
constexpr int SHAPE_LEAVE = 8;

constexpr std::int32_t SHAPE_HANDLE = 0;
constexpr std::int32_t SHAPE_QUAD = 1;
constexpr std::int32_t CURSOR_CROSS = 1;
constexpr std::int32_t CURSOR_MOVE = 2;

// Handler answers.
constexpr int HANDLER_STOP = 1;
constexpr int HANDLER_RESTART = 2;
constexpr int HANDLER_UNLINK = 4;

struct CanvasPoint {
  double x;
  double y;
};

using ShapeMessageFn = int (*)(WinPosCanvas* canvas, CanvasShape* shape, int message);
using ShapeObserverFn = void (*)(WinPosCanvas* canvas, int message, CanvasShape* shape);
using CanvasHandlerFn = int (*)(WinPosCanvas* canvas, UINT message, WPARAM wparam, LPARAM lparam);

struct QuadPayload {
  CanvasPoint corners[4];  // canvas units, in the corner order
  CanvasShape* handles[4];
  CanvasPoint centre;
  std::int32_t side;       // 1: the END keyframe is edited, else START
};

struct HandlePayload {
  CanvasPoint point;
  char label[64];
  std::uint8_t colour;       // 1: the first corner's handle
  std::uint8_t pressed;
  std::uint8_t label_shown;
};

struct CanvasShape {
  ListNode links;
  std::int32_t type;  // SHAPE_QUAD or SHAPE_HANDLE
  ShapeMessageFn message;
  ShapeObserverFn observer;
  void* observer_data;
  std::int32_t cursor;  // CURSOR_*; anything else the arrow
  MenuRow* menu;
  union {
    QuadPayload quad;
    HandlePayload handle;
  };
};

struct CanvasHandler {
  ListNode links;
  CanvasHandlerFn function;
};

// The geometry of the edited side in the client's units.
struct CanvasGeometry {
  double rotation;  // 100 = one full turn clockwise
  double move_x;    // 100 = one frame width
  double move_y;
  double scale_x;   // 100 = 100 %
  double scale_y;
  CanvasPoint corners[4];  // of the unit square, before the transform
};

// What a projection between the unit square and the canvas is made of.
struct CanvasTransform {
  double angle;  // radians
  double move_x;
  double move_y;
  double scale_x;
  double scale_y;
};

struct WinPosCanvas {
  HWND parent;
  HWND window;
  HDC paint_dc;               // only while WM_PAINT is handled
  std::uint8_t corner_edit;   // set while the corner commands notify the client
  std::uint8_t role;          // kept for the client
  std::int32_t client_width;  // taken once at the attach
  std::int32_t client_height;
  std::uint8_t scroll_bars;   // bit 0 horizontal shown, bit 1 vertical shown
  EditorContext* context;
  double view;                // the frame's size as a fraction of the client size
  double unit_x;              // pixels per canvas unit
  double unit_y;
  std::int32_t scroll_x;
  std::int32_t scroll_y;
  std::int32_t applied_x;     // where the window's pixels were last scrolled to
  std::int32_t applied_y;
  std::int32_t virtual_width;
  std::int32_t virtual_height;
  ListHeader shapes;
  ListHeader handlers;
  ListHeader free_shapes;
  CanvasShape nodes[kCanvasShapeCount];
  CanvasHandler hover_handler;
  CanvasHandler drag_handler;
  bool dragging;              // the drag handler is in the list
  MenuRow* canvas_menu;
  MenuRow* shape_menu;
  CanvasPoint mouse;          // canvas units, set by every mouse message
  POINT mouse_pixel;
  CanvasShape* hover;
  void* client_user;
  CanvasClientFn client;
  CanvasGeometry geometry;
  // What the client handed over last, and the quad made of it.
  PageKeyframe keyframe;
  std::int32_t side;
  CanvasShape* quad;
  // Drag memories.
  CanvasPoint drag_mouse;     // the drag handler's press, for a cancel
  CanvasPoint press_mouse;    // the shape's own press
  CanvasPoint press_corners[4];
  CanvasPoint press_point;
};

int WinPosRegisterClass();
int WinPosUnregisterClass();

// The canvas of a control, or null.
WinPosCanvas* WinPosCanvasOf(HWND control);

// ---- view and shapes -----------------------------------------------------------------------

void WinPosSetZoom(WinPosCanvas* canvas, double zoom);
void WinPosUpdateScrollBars(WinPosCanvas* canvas);
SIZE WinPosClientSize(const WinPosCanvas* canvas);
void WinPosCentre(WinPosCanvas* canvas);
void WinPosApplyScroll(WinPosCanvas* canvas);
// A canvas point's pixel, and a pixel's canvas point.
POINT WinPosPixel(const WinPosCanvas* canvas, CanvasPoint p);
CanvasPoint WinPosPointOfPixel(const WinPosCanvas* canvas, int x, int y);
// Checks the row of the view size that fits the canvas's view.
void WinPosMarkMenu(WinPosCanvas* canvas, MenuRow* table);
// Menu commands 900..962 (and 936..943, which a client may send): 0.
int WinPosCommand(WinPosCanvas* canvas, WORD command);

CanvasShape* WinPosNodeTake(WinPosCanvas* canvas);
void WinPosNodeAdd(WinPosCanvas* canvas, CanvasShape* node);
void WinPosClearShapes(WinPosCanvas* canvas);
CanvasShape* WinPosHitTest(WinPosCanvas* canvas);
void WinPosSetObserver(CanvasShape* shape, ShapeObserverFn function, void* data);
// Calls the client callback when one is set.
void WinPosNotify(WinPosCanvas* canvas, int code, int sub);
void WinPosInvalidate(WinPosCanvas* canvas, const RECT* rect);

// ---- the client's interface (dialog window and the canvas's id) ----------------------------

void WinPosSetKeyframe(HWND dialog, int id, std::int32_t side, const PageKeyframe* keyframe);
void WinPosSetCorner(HWND dialog, int id, const PageKeyframe* keyframe, int n);
void WinPosGetCorner(HWND dialog, int id, PageKeyframe* keyframe, int n);
void WinPosSetRotation(HWND dialog, int id, double value);
void WinPosSetMoveX(HWND dialog, int id, double value);
void WinPosSetMoveY(HWND dialog, int id, double value);
void WinPosSetScaleX(HWND dialog, int id, double value);
void WinPosSetScaleY(HWND dialog, int id, double value);
void WinPosGetTransform(HWND dialog, int id, PageKeyframe* keyframe);
void WinPosSetClientData(HWND dialog, int id, void* data);
// Also forgets the quad, so that the next geometry builds a new one on a cleared canvas.
void WinPosSetClientCallback(HWND dialog, int id, CanvasClientFn function);
void WinPosSetRole(HWND dialog, int id, std::uint8_t role);

// ---- projection ----------------------------------------------------------------------------

CanvasTransform WinPosTransformOf(const CanvasGeometry* geometry);
Mat4 WinPosGeometryMatrix(const CanvasTransform* transform);
// Unit-square points to canvas points, and back; a singular geometry projects back through
// the forward matrix.
void WinPosTransformPoints(const CanvasTransform* transform, const CanvasPoint* points, CanvasPoint* out, int count);
void WinPosInverseTransformPoints(const CanvasTransform* transform, const CanvasPoint* points, CanvasPoint* out,
                                  int count);
// The four points' bounding rectangle in pixels, grown by 1 on every side (inclusive edges).
RECT WinPosCornersBounds(const WinPosCanvas* canvas, const CanvasPoint* points);

// ---- shapes --------------------------------------------------------------------------------

void WinPosUpdateQuad(WinPosCanvas* canvas);
CanvasShape* WinPosQuadCreate(WinPosCanvas* canvas);
CanvasShape* WinPosHandleCreate(WinPosCanvas* canvas);
void WinPosQuadSetCorner(WinPosCanvas* canvas, CanvasShape* quad, CanvasPoint point, int n);
CanvasPoint WinPosQuadGetCorner(const CanvasShape* quad, int n);
void WinPosQuadSetCentre(WinPosCanvas* canvas, CanvasShape* quad, CanvasPoint point);
void WinPosQuadSetSide(WinPosCanvas* canvas, CanvasShape* quad, std::int32_t side);
void WinPosMoveHandle(WinPosCanvas* canvas, CanvasShape* handle, CanvasPoint point);
void WinPosHandleSetLabel(WinPosCanvas* canvas, CanvasShape* handle, const char* text);
void WinPosHandleSetColour(WinPosCanvas* canvas, CanvasShape* handle, std::uint8_t flag);
CanvasPoint WinPosHandleGetPoint(const CanvasShape* handle);
RECT WinPosLabelRect(WinPosCanvas* canvas, const CanvasShape* handle);
int WinPosQuadMessage(WinPosCanvas* canvas, CanvasShape* quad, int message);
int WinPosHandleMessage(WinPosCanvas* canvas, CanvasShape* handle, int message);
void WinPosCornerObserver(WinPosCanvas* canvas, int message, CanvasShape* handle);

// The canvas's menu; its view rows get their check marks written in.
extern MenuRow kWinPosMenu[];
