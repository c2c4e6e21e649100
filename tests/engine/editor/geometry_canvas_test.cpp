// The geometry canvas: zoom and scroll, the mouse's canvas point, the menu's marks and
// commands against a recording client, scripted drags of the quad and its handles, labels at
// the edges, and a pinned picture of a layer's shapes.
#include "engine/editor/geometry_canvas.h"

#include <thread>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "engine/core/foundation/engine_mutex.h"
#include "platform/ui/input.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"

namespace {

using winplat::ui::driver::MouseButton;
using winplat::ui::driver::MoveMouse;
using winplat::ui::driver::Pump;
namespace script = winplat::ui::script;
using Events = std::vector<std::pair<int, int>>;

// The control id of the canvas under test. The WinPos calls find a canvas by its parent window and
// this id, while SendMessageA goes to the canvas window itself.
constexpr int kOwnCanvas = 400;

// What a client has heard from the canvas. Record appends to both vectors together, so entry n of
// corner_edit belongs to entry n of events; a test that compares either one clears it first.
struct Recording {
  Events events;
  std::vector<int> corner_edit;  // the canvas's corner-edit flag at each event
  // Null until SetUp has made the canvas; Record then notes -1 instead of a flag.
  WinPosCanvas* canvas = nullptr;
};

// The client callback. It casts user without a check, so a canvas that calls it must have been
// given a Recording through WinPosSetClientData.
void Record(int code, int sub, void* user) {
  auto* r = static_cast<Recording*>(user);
  r->events.emplace_back(code, sub);
  r->corner_edit.push_back(r->canvas ? r->canvas->corner_edit : -1);
}

// The neutral keyframe: 65536 stands for 1.0, so the scale is one and the corners span the unit
// square. They run left top, right top, right bottom, left bottom with y downwards, the order in
// which the tests index quad.corners and quad.handles. Fields not named here, rotation among them,
// stay zero.
PageKeyframe DefaultKeyframe() {
  PageKeyframe k{};
  k.scale_x = k.scale_y = 65536;
  const std::int32_t corners[4][2] = {{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}};
  std::memcpy(k.corners, corners, sizeof corners);
  return k;
}

class Canvas : public EditorControlsTest {
 protected:
  // Builds the canvas in the order it needs: window class, host, canvas, then the attach command,
  // after which its state can be fetched. A fatal failure here keeps the test body from running,
  // so the tests use canvas_ without checking it.
  void SetUp() override {
    EditorControlsTest::SetUp();
    Recorder::Register();
    // The host is larger than the canvas, leaving a margin of 10 pixels at the left and top, 30 at
    // the right and 40 at the bottom. The label test moves the pointer into that margin.
    host_ = CreateWindowExA(0, "Recorder", "host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr, nullptr,
                            nullptr);
    // A canvas of exactly 200 x 160 client pixels.
    window_ = CreateWindowExA(0, kWinPosClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 160, host_,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kOwnCanvas)), Self(), nullptr);
    SendMessageA(window_, WM_COMMAND, WINPOS_ATTACH, reinterpret_cast<LPARAM>(context_));
    canvas_ = WinPosCanvasOf(window_);
    ASSERT_NE(canvas_, nullptr);
    recording_.canvas = canvas_;
    Pump();
  }
  // The client's part: its callback, then the default keyframe and geometry handed over.
  void HandOver(int id = kOwnCanvas) {
    WinPosSetClientCallback(host_, id, Record);
    WinPosSetClientData(host_, id, &recording_);
    // The scale setters take percent, so 100 matches the 65536 that the keyframe uses for the same
    // size.
    const PageKeyframe k = DefaultKeyframe();
    WinPosSetScaleX(host_, id, 100);
    WinPosSetScaleY(host_, id, 100);
    WinPosSetKeyframe(host_, id, 0, &k);
  }
  // The message is sent, not posted, so the command and the client calls it makes are over when
  // this returns.
  void Command(WORD id) { SendMessageA(window_, WM_COMMAND, id, 0); }
  POINT PixelOf(CanvasPoint p) { return WinPosPixel(canvas_, p); }

  HWND host_ = nullptr;
  HWND window_ = nullptr;
  WinPosCanvas* canvas_ = nullptr;
  Recording recording_;
};

TEST_F(Canvas, ZoomsScrollAndMapsTheMouse) {
  // Attached: view 0.6, zoom 1.8, both bars, centred.
  EXPECT_DOUBLE_EQ(canvas_->unit_x, 120);
  // A unit is the client size times the view: 200 x 0.6 = 120 across and 160 x 0.6 = 96 down. The
  // zoom is three times the view, and 3 x 0.6 in doubles falls just short of 1.8, which is why the
  // width below is 359 and not 360.
  EXPECT_DOUBLE_EQ(canvas_->unit_y, 96);
  EXPECT_EQ(canvas_->virtual_width, 359) << "200 x 1.8 in doubles, truncated";
  EXPECT_EQ(canvas_->scroll_bars, 3);
  const SIZE available = WinPosClientSize(canvas_);
  EXPECT_EQ(available.cx, 200 - GetSystemMetrics(SM_CYVTHUMB));
  // Centred means half of what does not fit. With a thumb metric of 17, 183 pixels are available
  // and the scroll is (359 - 183) / 2 = 88.
  EXPECT_EQ(canvas_->scroll_x, (359 - available.cx) / 2);
  EXPECT_EQ(canvas_->applied_x, canvas_->scroll_x);

  Command(958);  // "30%": view 0.3333, zoom 0.9999
  EXPECT_NEAR(canvas_->unit_x, 66.66, 1e-9);
  EXPECT_EQ(canvas_->virtual_width, 199);
  EXPECT_EQ(canvas_->scroll_bars & 1, 0) << "no horizontal bar";
  EXPECT_EQ(canvas_->scroll_x, 0) << "(199 - 200) / 2";
  // A pixel is (point + 1) x unit less the scroll, truncated: 1 x 66.66 gives 66 and 2 x 66.66 =
  // 133.32 gives 133.
  EXPECT_EQ(PixelOf({0, 0}).x, 66);
  EXPECT_EQ(PixelOf({1, 0}).x, 133);

  // Back to 60%, with the scroll set to zero by hand so that the mapping can be read without it:
  // pixel 0 is 0 / 120 - 1 = -1 and pixel 120 is 120 / 120 - 1 = 0.
  Command(959);
  canvas_->scroll_x = canvas_->scroll_y = 0;
  const CanvasPoint corner = WinPosPointOfPixel(canvas_, 0, 0);
  EXPECT_DOUBLE_EQ(corner.x, -1);
  EXPECT_DOUBLE_EQ(corner.y, -1);
  const CanvasPoint frame = WinPosPointOfPixel(canvas_, 120, 96);
  EXPECT_DOUBLE_EQ(frame.x, 0);
  EXPECT_DOUBLE_EQ(frame.y, 0);
}

TEST_F(Canvas, ScrollCodesMoveTheViewWithinTheRange) {
  const SIZE available = WinPosClientSize(canvas_);
  // The last scroll position, at which the right edge of the virtual canvas meets the right edge
  // of the available width.
  const int end = canvas_->virtual_width - available.cx;
  const int start = canvas_->scroll_x;
  SendMessageA(window_, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(canvas_->scroll_x, start + 1) << "a line is one pixel";
  SendMessageA(window_, WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(canvas_->scroll_x, 0);
  // The thumb's position travels in the high word of wParam. Tracking applies it at once, so the
  // different position sent with the release below must leave 50 in place.
  SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 0);
  EXPECT_EQ(canvas_->scroll_x, 50);
  EXPECT_EQ(GetScrollPos(window_, SB_HORZ), 50);
  SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
  EXPECT_EQ(canvas_->scroll_x, 50) << "the thumb's release changes nothing";
  SendMessageA(window_, WM_HSCROLL, SB_PAGERIGHT, 0);
  SendMessageA(window_, WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(canvas_->scroll_x, end);
  SendMessageA(window_, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(canvas_->scroll_x, end) << "at the end a line changes nothing";
  SendMessageA(window_, WM_VSCROLL, SB_LINEDOWN, 0);
  // scroll_y is the wanted position and applied_y the one in effect; they must agree once the
  // message has been handled.
  EXPECT_EQ(canvas_->applied_y, canvas_->scroll_y);
}

TEST_F(Canvas, TheWheelScrollsTheCanvasUnderThePointer) {
  // The canvas never takes the focus; the host has it.
  SetFocus(host_);
  const int start = canvas_->scroll_y;
  MoveMouse(window_, {50, 50});
  winplat::ui::driver::Wheel(-WHEEL_DELTA);
  EXPECT_EQ(canvas_->scroll_y, start + 3) << "a notch is three lines of a pixel";
  // Two notches the other way take off six pixels from start + 3, which leaves start - 3.
  winplat::ui::driver::Wheel(2 * WHEEL_DELTA);
  EXPECT_EQ(canvas_->scroll_y, start - 3);
  EXPECT_EQ(canvas_->applied_y, canvas_->scroll_y);
  EXPECT_EQ(GetFocus(), host_);
}

TEST_F(Canvas, TheMenuMarksTheViewRow) {
  // Walks the table up to the row without text and returns the id of the last checked row, or 0
  // where none is. All cases share one table, so a mark that WinPosMarkMenu failed to clear would
  // show up in a later case, at the latest with view 2.0, which has no row.
  const auto checked = [] {
    int id = 0;
    for (const MenuRow* row = kWinPosMenu; row->text; ++row)
      if (row->flags & MENU_CHECKED) id = row->id;
    return id;
  };
  const std::pair<double, int> cases[] = {{0.6, 959}, {0.3333, 958}, {0.05, 955}, {1.5, 962}, {2.0, 0}};
  for (const auto& [view, id] : cases) {
    canvas_->view = view;
    WinPosMarkMenu(canvas_, kWinPosMenu);
    EXPECT_EQ(checked(), id) << "view " << view;
  }

  // The context menu shows the mark and its pick comes back as a command.
  canvas_->view = 0.6;
  // The script stands in for the user: it looks at the open menu and returns the id to pick. It
  // has to be in place before the right click that opens the menu.
  script::Menu([](const winplat::ui::MenuView& menu) {
    for (const auto& row : menu.rows) {
      if (row.text != "Anzeige") continue;
      for (const auto& item : row.submenu) EXPECT_EQ(item.checked, item.text == "60%") << item.text;
    }
    return 957u;
  });
  winplat::ui::driver::RightClick(window_, {5, 5});
  EXPECT_DOUBLE_EQ(canvas_->view, 0.2);
  // The pick, 957, sets view 0.2, so the unit is 200 x 0.2 = 40.
  EXPECT_NEAR(canvas_->unit_x, 200 * 0.6 / 3, 1e-12);
}

// Runs commands one after the other on the same canvas and compares the whole list of client
// calls, order included. The geometry is read after the loop, so it also shows that later commands
// left the earlier move, rotation and scale alone.
TEST_F(Canvas, MenuCommandsSetTheGeometryAndTellTheClient) {
  HandOver();
  struct Case {
    WORD id;
    Events events;
  };
  const Case cases[] = {
      {918, {{1, 0}}},
      {925, {{1, 0}}},
      {909, {{1, 0}}},
      {900, {{4, 0}, {6, 1}, {6, 2}}},
      {901, {{4, 0}}},
      {935, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {944, {{7, 0}}},
      {945, {{8, 0}}},
      {946, {{9, 0}}},
      {947, {{5, 0}}},
      {950, {{11, 0}}},
      {951, {{12, 0}}},
      {952, {{13, 0}}},
      {953, {{10, 0}}},
      {954, {}},
  };
  for (const Case& c : cases) {
    recording_.events.clear();
    recording_.corner_edit.clear();
    Command(c.id);
    EXPECT_EQ(recording_.events, c.events) << c.id;
  }
  EXPECT_EQ(canvas_->geometry.move_x, 100) << "\"mitte-rechts\"";
  EXPECT_EQ(canvas_->geometry.move_y, 0);
  // Rotation is counted in percent of a full turn, positive to the right: 25 is 90 degrees, and
  // -100 below is one whole turn to the left.
  EXPECT_EQ(canvas_->geometry.rotation, 25) << "\"1/4 rechts,  90 DEG\"";
  EXPECT_EQ(canvas_->geometry.scale_x, 250);
  Command(934);
  EXPECT_EQ(canvas_->geometry.rotation, -100) << "\"1/1 links,  -360 DEG\"";
  Command(919);
  EXPECT_EQ(canvas_->geometry.move_x, -100) << "\"unten-links\"";
  EXPECT_EQ(canvas_->geometry.move_y, 100);

  // The loop above has already filled the flags for its own events, so they are cleared to leave
  // just the four calls of this command.
  recording_.corner_edit.clear();
  Command(935);
  EXPECT_EQ(recording_.corner_edit, (std::vector<int>{1, 1, 1, 1})) << "the corner edit flag holds during the calls";
  EXPECT_EQ(canvas_->corner_edit, 0);
  Command(936);
  EXPECT_DOUBLE_EQ(canvas_->geometry.corners[2].x, 1.1) << "a client's corner nudge";
  EXPECT_EQ(SendMessageA(window_, WM_COMMAND, 999, 0), 0);
}

// Sends a keyframe through the canvas's doubles and back. A corner may come back one off in
// 65536ths, because the conversion truncates.
TEST_F(Canvas, TheClientsKeyframeComesBackUpToTruncation) {
  HandOver();
  PageKeyframe k = DefaultKeyframe();
  k.corners[0][0] = 6554;  // 0.1
  k.corners[2][1] = 72090;  // 1.1
  WinPosSetKeyframe(host_, kOwnCanvas, 1, &k);
  WinPosSetRotation(host_, kOwnCanvas, 12.5);
  PageKeyframe back{};
  // Fills one corner of back per call. The rotation has been set by now, so these reads also show
  // that it does not leak into the corners handed back.
  for (int n = 0; n < 4; ++n) WinPosGetCorner(host_, kOwnCanvas, &back, n);
  for (int n = 0; n < 4; ++n) {
    EXPECT_NEAR(back.corners[n][0], k.corners[n][0], 1) << n;
    EXPECT_NEAR(back.corners[n][1], k.corners[n][1], 1) << n;
  }
  WinPosGetTransform(host_, kOwnCanvas, &back);
  // 12.5 percent of a turn is 0.125 x 65536 = 8192 in the keyframe's units.
  EXPECT_EQ(back.rotation, 8192) << "an eighth of a turn";
  EXPECT_EQ(back.scale_x, 65536);
  EXPECT_EQ(back.corners[2][1], 72090) << "the corners are the keyframe's";
  EXPECT_EQ(canvas_->quad->quad.side, 1);
}

TEST_F(Canvas, DraggingAHandleMovesItsCornerAndTheRightButtonPutsItBack) {
  HandOver();
  ASSERT_NE(canvas_->quad, nullptr);
  const POINT from = PixelOf({1, 1});  // right bottom
  const POINT to{from.x + 12, from.y + 6};
  MoveMouse(window_, from);
  EXPECT_EQ(canvas_->hover, canvas_->quad->quad.handles[2]);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
  recording_.events.clear();
  winplat::ui::driver::Drag(window_, from, to, 3);
  ASSERT_FALSE(recording_.events.empty());
  // Code 2 opens a drag, 1 reports a move and 3 closes it. The second number is the corner's index
  // plus one, so handle 2 reports 3.
  EXPECT_EQ(recording_.events.front(), std::make_pair(2, 3));
  EXPECT_EQ(recording_.events.back(), std::make_pair(3, 3));
  EXPECT_EQ(recording_.events[recording_.events.size() - 2], std::make_pair(1, 3));
  EXPECT_EQ(GetCapture(), nullptr);
  PageKeyframe k{};
  WinPosGetCorner(host_, kOwnCanvas, &k, 2);
  // The corner moves by the pointer's distance in units: 12 / 120 gives x = 1.1 and 6 / 96 gives y
  // = 1.0625. The tolerance leaves room for truncation to 65536ths.
  EXPECT_NEAR(k.corners[2][0] / 65536.0, 1 + 12 / canvas_->unit_x, 1e-4);
  EXPECT_NEAR(k.corners[2][1] / 65536.0, 1 + 6 / canvas_->unit_y, 1e-4);

  // A drag cancelled with the right button.
  const POINT start = PixelOf(canvas_->quad->quad.corners[0]);
  // A copy, taken before the button goes down, since the drag changes the corner in place.
  const CanvasPoint before = canvas_->quad->quad.corners[0];
  recording_.events.clear();
  MouseButton(window_, start, WM_LBUTTONDOWN);
  EXPECT_EQ(GetCapture(), window_) << "the drag holds the mouse";
  MoveMouse(window_, {start.x + 20, start.y + 20});
  MouseButton(window_, {start.x + 20, start.y + 20}, WM_RBUTTONDOWN);
  MouseButton(window_, {start.x + 20, start.y + 20}, WM_RBUTTONUP);
  ASSERT_GE(recording_.events.size(), 3u);
  EXPECT_EQ(recording_.events.front(), std::make_pair(2, 1));
  // The client is told of the restored corner before the end of the drag, so the last position it
  // hears is the one that counts.
  EXPECT_EQ(recording_.events[recording_.events.size() - 2], std::make_pair(1, 1)) << "back to the start";
  EXPECT_EQ(recording_.events.back(), std::make_pair(3, 1)) << "then the end";
  EXPECT_DOUBLE_EQ(canvas_->quad->quad.corners[0].x, before.x);
  EXPECT_DOUBLE_EQ(canvas_->quad->quad.corners[0].y, before.y);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(canvas_->dragging);
}

TEST_F(Canvas, DraggingTheQuadMovesAllFourCorners) {
  HandOver();
  // Half size shrinks the quad about its middle, so its corners lie at 0.25 and 0.75. The point
  // picked below is inside the quad and clear of the handles, so the quad itself takes the drag.
  WinPosSetScaleX(host_, kOwnCanvas, 50);
  WinPosSetScaleY(host_, kOwnCanvas, 50);
  const POINT from = PixelOf({0.6, 0.4});
  MoveMouse(window_, from);
  EXPECT_EQ(canvas_->hover, canvas_->quad);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEALL));
  recording_.events.clear();
  MouseButton(window_, from, WM_LBUTTONDOWN);
  MoveMouse(window_, {from.x - 24, from.y + 12});
  MouseButton(window_, {from.x - 24, from.y + 12}, WM_LBUTTONUP);
  ASSERT_GE(recording_.events.size(), 6u);
  EXPECT_EQ(recording_.events.front(), std::make_pair(2, 0));
  EXPECT_EQ(recording_.events.back(), std::make_pair(3, 0));
  // Between start and end, both with 0 for the whole quad, the calls come in rounds of 1, 2, 3, 4:
  // entry 4 must be corner 4 and entry 5 corner 1 again.
  for (std::size_t i = 1; i + 1 < recording_.events.size(); ++i)
    EXPECT_EQ(recording_.events[i], std::make_pair(1, static_cast<int>((i - 1) % 4) + 1)) << "each move tells all four";
  // The pointer went 24 pixels left and 12 down, so x goes from 0.25 to 0.25 - 24 / 120 = 0.05 and
  // y from 0.75 to 0.75 + 12 / 96 = 0.875.
  EXPECT_NEAR(canvas_->quad->quad.corners[0].x, 0.25 - 24 / canvas_->unit_x, 1e-12);
  EXPECT_NEAR(canvas_->quad->quad.corners[3].y, 0.75 + 12 / canvas_->unit_y, 1e-12);
  // The handles keep their own point, which has to follow the corner.
  EXPECT_DOUBLE_EQ(WinPosHandleGetPoint(canvas_->quad->quad.handles[3]).y, canvas_->quad->quad.corners[3].y);
}

// A handle shows its label while the pointer is over it; the label goes when the pointer
// leaves the canvas, also where a drag of the handle ends outside it.
TEST_F(Canvas, AHandlesLabelGoesWhenThePointerLeavesTheCanvas) {
  HandOver();
  CanvasShape* left_top = canvas_->quad->quad.handles[0];
  const POINT at = PixelOf({0, 0});
  // Where the pointer goes, in the canvas's client coordinates, and whether it drags the
  // handle there.
  struct Case {
    POINT to;
    bool drag;
    const char* what;
  };
  // The drag comes last because it carries the corner away from the pixel in at, where the next
  // case would look for the handle.
  const Case cases[] = {
      {{222, 180}, false, "onto the host beside the canvas"},
      {{-410, -410}, false, "off every window"},
      {{-6, 40}, true, "dragged to the host and let go there"},
  };
  for (const Case& c : cases) {
    MoveMouse(window_, at);
    ASSERT_EQ(canvas_->hover, left_top);
    ASSERT_EQ(left_top->handle.label_shown, 1);
    if (c.drag) {
      winplat::ui::driver::Drag(window_, at, c.to, 3);
    } else {
      MoveMouse(window_, c.to);
    }
    EXPECT_EQ(canvas_->hover, nullptr) << c.what;
    EXPECT_EQ(left_top->handle.label_shown, 0) << c.what;
  }
}

// The button goes down on a handle and never comes up, so the window is destroyed in the middle of
// a drag.
TEST_F(Canvas, ADestroyedCanvasLetsGoOfTheMouse) {
  HandOver();
  MouseButton(window_, PixelOf({0, 0}), WM_LBUTTONDOWN);
  ASSERT_EQ(GetCapture(), window_);
  DestroyWindow(window_);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Canvas, ANewClientClearsTheShapesOfTheOldOne) {
  HandOver();
  MoveMouse(window_, PixelOf({0, 0}));
  ASSERT_NE(canvas_->hover, nullptr);
  HandOver();
  // hover points into the shapes, so it must be cleared together with them.
  EXPECT_EQ(canvas_->hover, nullptr) << "the old shapes are gone";
  int shapes = 0;
  for (ListNode* n = ListFirst(&canvas_->shapes); n; n = ListNextNode(n)) ++shapes;
  EXPECT_EQ(shapes, 5) << "one quad and its four handles";
  // Takes what is left of the pool. With sixteen shapes and five in use, eleven must be free; had
  // the first client's five not been returned, there would be just six.
  for (int i = 0; i < kCanvasShapeCount - 5; ++i) EXPECT_NE(WinPosNodeTake(canvas_), nullptr);
  EXPECT_EQ(WinPosNodeTake(canvas_), nullptr) << "sixteen shapes at most";
}

TEST_F(Canvas, LabelsStayInsideTheCanvas) {
  HandOver();
  CanvasShape* handle = canvas_->quad->quad.handles[1];
  const SIZE available = WinPosClientSize(canvas_);
  // Three pixels from the right and four from the top, a label centred above the handle would
  // stick out on both sides, so this one point tests both corrections.
  WinPosMoveHandle(canvas_, handle, WinPosPointOfPixel(canvas_, available.cx - 3, 4));
  const RECT edge = WinPosLabelRect(canvas_, handle);
  EXPECT_EQ(edge.right, available.cx) << "moved left to end at the available width";
  EXPECT_EQ(edge.top, WinPosPixel(canvas_, handle->handle.point).y + 7) << "below the handle at the top edge";
  WinPosMoveHandle(canvas_, handle, WinPosPointOfPixel(canvas_, 80, 80));
  const RECT middle = WinPosLabelRect(canvas_, handle);
  EXPECT_EQ(middle.bottom, 80 - 7) << "above the handle";
  EXPECT_EQ((middle.left + middle.right) / 2, 80);
}

// Compares a picture, so the values are chosen to make the shapes tell apart: 6.25 percent is a
// sixteenth of a turn, the two scales differ, and 13107 / 65536 puts one corner of side 1 at 0.2.
TEST_F(Canvas, ALayersShapesOnTheCanvas) {
  const HWND dialog_ = OpenHost();
  WinPosSetClientCallback(dialog_, kCanvasId, Record);
  const PageKeyframe start = DefaultKeyframe();
  WinPosSetKeyframe(dialog_, kCanvasId, 0, &start);
  WinPosSetRotation(dialog_, kCanvasId, 6.25);
  WinPosSetScaleX(dialog_, kCanvasId, 60);
  WinPosSetScaleY(dialog_, kCanvasId, 45);
  WinPosSetMoveX(dialog_, kCanvasId, 20);
  PageKeyframe k = DefaultKeyframe();
  k.corners[1][1] = 13107;  // the right top corner a fifth down
  WinPosSetKeyframe(dialog_, kCanvasId, 1, &k);
  HWND canvas = GetDlgItem(dialog_, kCanvasId);
  WinPosCanvas* c = WinPosCanvasOf(canvas);
  // Resting the pointer on the right bottom corner brings that handle's label into the picture.
  MoveMouse(canvas, WinPosPixel(c, c->quad->quad.corners[2]));
  Pump();
  ExpectPinnedSnapshot(dialog_, "canvas_shapes");
}

}  // namespace

namespace {

// Whether another thread could take the engine lock right now.
bool LockFreeForOthers(HANDLE mutex) {
  bool taken = false;
  std::thread other([&] {
    taken = MutexLockTimed(mutex, 0) != 0;
    if (taken) MutexUnlock(mutex);
  });
  other.join();
  return taken;
}

struct LockProbe {
  HANDLE mutex;
  HWND preview;
  std::vector<bool> free_during;
};

// A client callback that samples the lock twice, before and after a nested message to another
// control. The second sample would be true if the nested handling gave up the outer hold.
void ProbeLock(int, int, void* user) {
  auto* probe = static_cast<LockProbe*>(user);
  probe->free_during.push_back(LockFreeForOthers(probe->mutex));
  // A message sent from inside the canvas's handling neither waits nor lets go of the lock.
  SendMessageA(probe->preview, WM_COMMAND, WINVIEW_RECOUNT + 1000, 0);
  probe->free_during.push_back(LockFreeForOthers(probe->mutex));
}

TEST_F(Canvas, TheEngineLockIsHeldWhileTheControlsHandleMessages) {
  HANDLE mutex = MutexCreate();
  ASSERT_NE(mutex, nullptr);
  EngineMutexInstall(mutex);
  const HWND dialog = OpenHost();
  LockProbe probe{mutex, GetDlgItem(dialog, kPreviewId), {}};
  WinPosSetClientCallback(host_, kOwnCanvas, ProbeLock);
  WinPosSetClientData(host_, kOwnCanvas, &probe);
  // Command 947 makes a single client call, hence exactly two samples.
  Command(947);
  EXPECT_EQ(probe.free_during, (std::vector<bool>{false, false}));
  EXPECT_TRUE(LockFreeForOthers(mutex)) << "given back after the outermost call";
  // Uninstalled before it is closed, so that messages during the teardown do not reach for a
  // closed handle.
  EngineMutexInstall(nullptr);
  MutexClose(mutex);
}

}  // namespace
