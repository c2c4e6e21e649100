// The preview control: picture sizes, content records and repaints, ticks with their pause
// counters and busy rule, stepping by clicks, the band blit against a direct render, the
// position bar and the preview settings in the registry, and a pinned live preview.
#include "engine/editor/preview_control.h"

#include <cstdlib>
#include <memory>

#include "editor_fixture.h"
#include "engine/core/foundation/pool.h"
#include "engine/editor/picture_blit.h"
#include "engine/editor/preview_settings.h"
#include "engine/store/registry_values.h"
#include "platform/ui/paint.h"
#include "platform/win/scratch_dir.h"
#include "tools/orv-render/sample_effects.h"

namespace {

using winplat::ui::driver::Pump;
namespace script = winplat::ui::script;

// Builds a named sample effect on the heap with no picture files. The name must be a known sample,
// since the lookup's result is used at once. The caller owns the settings and has to keep them
// alive while a preview uses them.
std::unique_ptr<FxSettings> Sample(const char* name) {
  auto s = std::make_unique<FxSettings>();
  FxSettingsInit(s.get());
  SampleEffectNamed(name)->build(s.get(), SamplePictureFiles{});
  return s;
}

// Reads one client pixel from the window itself, so it sees only what has been painted so far.
// Tests call Pump first to let pending paints run.
COLORREF Pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

class Preview : public EditorControlsTest {
 protected:
  // The base fixture has to be set up before the dialog is opened, and the dialog before its
  // preview is looked up. Pump then handles the waiting messages, so that a test starts with the
  // first paint done.
  void SetUp() override {
    EditorControlsTest::SetUp();
    dialog_ = OpenHost();
    view_ = GetDlgItem(dialog_, kPreviewId);
    Pump();
  }
  WinViewInstance* Instance(int id = kPreviewId) { return WinViewInstanceOf(GetDlgItem(dialog_, id)); }
  // A preview of exactly this client size in the host dialog, attached to the context.
  HWND Control(int width, int height, int id = 300) {
    // For a child window the menu parameter carries the control's id, hence the cast. The tests
    // use that id to address the control through the dialog.
    HWND control = CreateWindowExA(0, kWinViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, dialog_,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), Self(), nullptr);
    // Sent, not posted, so the control is attached by the time the handle is returned.
    SendMessageA(control, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context_));
    return control;
  }
  HWND dialog_ = nullptr;
  HWND view_ = nullptr;
};

TEST(PreviewPictureSize, FitsTheClientAtTheAspectAndScales) {
  struct Case {
    std::uint16_t cw, ch;
    float aspect;
    std::uint16_t scale;
    std::uint16_t w, h;
  };
  // The width is tried first: 160 / 1.25 = 128 exceeds 120, so the height decides and the width is
  // 120 x 1.25 = 150. The scale is a fraction of 65535 applied afterwards and rounded down: 150 x
  // 32767 / 65535 is just under 75 and gives 74, and 120 gives 59 in the same way.
  const Case cases[] = {
      {160, 120, 1.25f, 65535, 150, 120},  // 160 x 128 would be too high
      {160, 120, 1.25f, 32767, 74, 59},
      {200, 100, 1.25f, 65535, 125, 100},
      {100, 200, 1.25f, 65535, 100, 80},
      {60, 100, 1.0f, 65535, 60, 60},
      {60, 100, 1.25f, 65535, 60, 48},
  };
  for (const Case& c : cases) {
    std::uint16_t w = 0, h = 0;
    WinViewPictureSize(c.cw, c.ch, c.aspect, c.scale, &w, &h);
    EXPECT_EQ(w, c.w) << c.cw << "x" << c.ch << " scale " << c.scale;
    EXPECT_EQ(h, c.h) << c.cw << "x" << c.ch << " scale " << c.scale;
  }
}

TEST_F(Preview, ContentRecordsRepaintOnlyWhenTheyChange) {
  ASSERT_NE(Instance(), nullptr);
  EXPECT_EQ(Instance()->content.kind, WINVIEW_CLEAR);
  // Bytes 0x33, 0x22, 0x11, 0x00 from the least significant: red 0x22, green 0x11, blue 0.
  EXPECT_NE(WinViewSetColour(dialog_, kPreviewId, 0x00112233u, 0), 0);
  Pump();
  EXPECT_EQ(Pixel(view_, 10, 10), RGB(0x22, 0x11, 0x00));
  EXPECT_EQ(WinViewSetColour(dialog_, kPreviewId, 0x00112233u, 0), 0) << "the same colour again changes nothing";

  EXPECT_NE(WinViewSetVideoSample(dialog_, kPreviewId, 0, 0), 0);
  EXPECT_EQ(WinViewSetVideoSample(dialog_, kPreviewId, 0, 0), 0) << "the same still twice does not repaint";
  EXPECT_NE(WinViewSetVideoSample(dialog_, kPreviewId, 1, 0), 0);

  auto effect = Sample("cross-fade");
  EXPECT_NE(WinViewSetEffect(dialog_, kPreviewId, effect.get()), 0);
  // The pointer is the same as before, so comparing it alone could not tell whether the settings
  // behind it had been edited.
  EXPECT_NE(WinViewSetEffect(dialog_, kPreviewId, effect.get()), 0) << "an effect always counts as changed";
  // The 0 does not mean failure here: the next line shows that the position was stored.
  EXPECT_EQ(WinViewSetPosition(dialog_, kPreviewId, 3), 0);
  EXPECT_EQ(Instance()->position, 3u);

  EXPECT_EQ(WinViewClear(nullptr, kPreviewId, 1), 0) << "no control, nothing sent";
  // The dialog exists but has no child with this id, so again nothing is sent.
  EXPECT_EQ(WinViewSetColour(dialog_, 999, 1, 1), 0);
}

TEST_F(Preview, AStillOfVideoAShowsTheSourceAtThePictureSize) {
  WinViewSetVideoSample(dialog_, kPreviewId, 0, 0);
  Pump();
  const WinViewInstance* v = Instance();
  // The still is drawn at the top-left corner at the picture size, from input A's frames.
  EXPECT_GT(inputs_.pictures, 0);
  // Two columns inside the right edge, where the red ramp is near its top. The width comes from
  // the instance because it depends on the dialog's layout.
  const COLORREF c = Pixel(view_, v->picture_width - 2, 0);
  EXPECT_GT(GetRValue(c), 200) << "input A's red grows to the right";
  // Columns run from 0 to picture_width - 1, so this is the first one outside the picture.
  EXPECT_EQ(Pixel(view_, v->picture_width, 0), GetSysColor(COLOR_BTNFACE)) << "beside the picture the control stays";
  EXPECT_LT(GetGValue(Pixel(view_, 0, 0)), 10) << "and its green downwards";
}

TEST_F(Preview, TicksRunTheFramesRoundAndTheBarFollows) {
  context_->preview_frames = 25;
  // Changing the context does not reach the control by itself; the recount takes the new number
  // over into frame_count.
  WinViewRecountFrames(dialog_, kPreviewId);
  SendMessageA(view_, WM_COMMAND, WINVIEW_POSITION_BAR, 1);
  WinViewInstance* v = Instance();
  ASSERT_NE(v->position_bar, nullptr);
  EXPECT_EQ(v->frame_count, 25u);
  RECT bar{};
  RECT control{};
  GetWindowRect(v->position_bar, &bar);
  GetWindowRect(view_, &control);
  EXPECT_EQ(bar.left, control.left);
  EXPECT_EQ(bar.top, control.bottom) << "directly below the preview";
  EXPECT_EQ(bar.right - bar.left, control.right - control.left + 1);
  EXPECT_EQ(bar.bottom - bar.top, 10);

  auto effect = Sample("cross-fade");
  WinViewSetEffect(dialog_, kPreviewId, effect.get());
  // The bar keeps its value in the first window extra bytes, on a scale from 0 to 65535.
  const auto bar_value = [&] { return GetWindowLongA(v->position_bar, 0); };
  PreviewTick(context_);
  EXPECT_EQ(v->position, 0u) << "tick counter 0 starts at the first frame";
  EXPECT_EQ(bar_value(), 0);
  PreviewTick(context_);
  // The value is position x 65535 / (frame count - 1), rounded down. With 25 frames, position 1
  // gives 65535 / 24 = 2730 and position 2 gives 5461, so the last frame, 24, fills the bar
  // completely.
  EXPECT_EQ(bar_value(), 2730);
  PreviewTick(context_);
  EXPECT_EQ(bar_value(), 5461);
  // Three ticks have run and the first of them showed frame 0, so 22 more make 25 ticks and end on
  // frame 24.
  for (int i = 0; i < 22; ++i) PreviewTick(context_);
  EXPECT_EQ(v->position, 24u);
  EXPECT_EQ(bar_value(), 65535);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 0u) << "the frames wrap";

  // This tick moves on to frame 1. Without the restart the next one would show frame 2.
  PreviewTick(context_);
  PreviewRestart(context_);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 0u) << "a restart puts the preview back to its first frame";

  // A position at the frame count itself (a fraction of 1.0) also wraps on the next tick.
  WinViewCommand c{};
  c.kind = WINVIEW_FRACTION;
  c.fraction = 1.0f;
  // The command is passed by address from the stack, which works because SendMessageA returns only
  // after the control has handled it.
  SendMessageA(view_, WM_COMMAND, WINVIEW_APPLY, reinterpret_cast<LPARAM>(&c));
  EXPECT_EQ(v->position, 25u) << "a fraction of 1.0 gives the frame count, not the last frame";
  PreviewTick(context_);
  EXPECT_EQ(v->position, 0u);
  c.fraction = 0.5f;
  SendMessageA(view_, WM_COMMAND, WINVIEW_APPLY, reinterpret_cast<LPARAM>(&c));
  // 0.5 x 25 = 12.5 is cut down to 12.
  EXPECT_EQ(v->position, 12u);

  context_->preview_rate = 0;
  WinViewRecountFrames(dialog_, kPreviewId);
  EXPECT_EQ(v->frame_count, 0u) << "no rate, no frames";
  // The position was 12. With a frame count of 0 a wrap by remainder would divide by zero, so the
  // tick has to settle on 0 instead.
  PreviewTick(context_);
  EXPECT_EQ(v->position, 0u);
}

TEST_F(Preview, BusyStopAndPauseHoldTheTicksButAStepMovesOn) {
  auto effect = Sample("cross-fade");
  WinViewSetEffect(dialog_, kPreviewId, effect.get());
  WinViewInstance* v = Instance();
  // The first tick shows frame 0 and the second frame 1, the starting point for the counts below.
  PreviewTick(context_);
  PreviewTick(context_);
  ASSERT_EQ(v->position, 1u);

  PreviewBusyBegin(context_);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 1u) << "busy previews do not tick";
  // PreviewStep goes past the busy rule that holds PreviewTick, so the position moves from 1 to 2
  // while the previews are still busy.
  PreviewStep(context_);
  EXPECT_EQ(v->position, 2u) << "a step moves them all the same";
  PreviewBusyEnd(context_);

  // The return value is the state just set, 1 for stopped and 0 for running.
  EXPECT_EQ(PreviewSetStopped(context_, 1), 1);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 2u);
  EXPECT_EQ(PreviewSetStopped(context_, 0), 0);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 3u);

  // Pauses are counted in the control's ticker, so each one needs its own resume: two pauses give
  // 2, one resume leaves 1.
  PreviewPauseAll(context_);
  PreviewPauseAll(context_);
  PreviewResumeAll(context_);
  EXPECT_EQ(v->ticker->paused, 1) << "two pauses and one resume leave it paused";
  // Created while the first preview's counter stands at 1. The counter belongs to the ticker, so
  // the new control does not inherit the pause.
  HWND late = Control(40, 30);
  WinViewSetEffect(dialog_, 300, effect.get());
  EXPECT_EQ(WinViewInstanceOf(late)->ticker->paused, 0) << "a control made during a pause starts unpaused";
  PreviewTick(context_);
  EXPECT_EQ(v->position, 3u);
  // The second resume matches the second pause, so the next tick moves the first preview from 3 to
  // 4.
  PreviewResumeAll(context_);
  PreviewTick(context_);
  EXPECT_EQ(v->position, 4u);
}

TEST_F(Preview, ClicksStopThePreviewsAndStepThemUntilTheMenuKey) {
  auto effect = Sample("cross-fade");
  WinViewSetEffect(dialog_, kPreviewId, effect.get());
  SendMessageA(view_, WM_COMMAND, WINVIEW_POSITION_BAR, 1);
  WinViewInstance* v = Instance();
  PreviewTick(context_);
  // The preview stands on frame 0 after its single tick, so the step of this click takes it to
  // frame 1.
  winplat::ui::driver::Click(view_);
  EXPECT_TRUE(context_->flags & CONTEXT_PREVIEWS_STOPPED);
  EXPECT_EQ(v->position, 1u) << "the click stops the previews and steps once";
  PreviewTick(context_);
  EXPECT_EQ(v->position, 1u);
  // The second press of a double click arrives as a message of its own and has to step as well,
  // from 1 by way of 2 to 3.
  winplat::ui::driver::DoubleClick(view_, winplat::ui::driver::Centre(view_));
  EXPECT_EQ(v->position, 3u) << "both clicks of a double click step";
  // The right click clears the stopped flag without stepping, which is why the following tick
  // gives 4.
  winplat::ui::driver::RightClick(view_);
  EXPECT_FALSE(context_->flags & CONTEXT_PREVIEWS_STOPPED) << "the menu key lets the previews run again";
  PreviewTick(context_);
  EXPECT_EQ(v->position, 4u);
}

int g_handled = 0;
// Adds the action's value instead of counting calls, so the sum also shows that the row's own
// action was passed in. The 1 reports the action as handled.
int CountHandler(EditorContext*, MenuAction* action) {
  g_handled += action->value;
  return 1;
}

TEST_F(Preview, ClickCommandsAndMenuRowsReachTheDialog) {
  Recorder::Register();
  // A recording window takes the dialog's place as parent, so that the commands the control sends
  // upwards can be read from its log.
  HWND parent = CreateWindowExA(0, "Recorder", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                nullptr);
  HWND control = CreateWindowExA(0, kWinViewClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 60, parent,
                                 reinterpret_cast<HMENU>(7), Self(), nullptr);
  SendMessageA(control, WM_COMMAND, WINVIEW_ATTACH, reinterpret_cast<LPARAM>(context_));
  WinViewSetClickCommands(parent, 7, 501, 502);
  // Empties the log, so that messages from creating and attaching the control are not counted.
  Recorder::Take();
  winplat::ui::driver::Click(control);
  winplat::ui::driver::DoubleClick(control, {5, 5});
  int commands = 0;
  for (const std::string& line : Recorder::Take()) commands += line == "host WM_COMMAND";
  EXPECT_EQ(commands, 3) << "a click, then a double click's first click and its double click";

  MenuAction action{5, nullptr, CountHandler};
  // The text is in the Windows code page; the escape ends after e4 because h is not a hexadecimal
  // digit. The row with a null text ends the table, as no count is passed along.
  const MenuRow menu[] = {{"Z\xe4hlen", MENU_ITEM, 601, &action}, {"Weiter", MENU_ITEM, 602, nullptr}, {nullptr, 0, 0, nullptr}};
  WinViewSetMenu(parent, 7, menu);
  // The sum is a global and would keep its value if the test ran again in the same process.
  g_handled = 0;
  // The answer is queued before the click, because the menu opens and closes inside the right
  // click.
  script::Menu(601u);
  winplat::ui::driver::RightClick(control);
  EXPECT_EQ(g_handled, 5) << "a row with a handler runs it";
  script::Menu(602u);
  winplat::ui::driver::RightClick(control);
  commands = 0;
  // The log covers both right clicks, so a count of 1 also shows that the row with a handler sent
  // nothing to the dialog.
  for (const std::string& line : Recorder::Take()) commands += line == "host WM_COMMAND";
  EXPECT_EQ(commands, 1) << "a row without one goes to the dialog";
  EXPECT_EQ(SendMessageA(control, WM_COMMAND, 603, 0), 0) << "no row with that id";
}

// The control's pixels of a picture drawn at (x, y), against the picture's planes.
void ExpectDrawn(HWND control, const Picture* p, int x0, int y0, bool colour) {
  HDC dc = GetDC(control);
  int differing = 0;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const BYTE r = *PictureAt(p, PLANE_INDEX_RED, x, y);
      const BYTE g = *PictureAt(p, PLANE_INDEX_GREEN, x, y);
      const BYTE b = *PictureAt(p, PLANE_INDEX_BLUE, x, y);
      // The grey is the whole-number mean of the three colours. The sum is formed as int, so up to
      // 765 it does not overflow a byte.
      const BYTE grey = static_cast<BYTE>((r + g + b) / 3);
      const COLORREF want = colour ? RGB(r, g, b) : RGB(grey, grey, grey);
      // Mismatches are counted and checked once, because a shifted picture would otherwise report
      // thousands of single failures.
      differing += GetPixel(dc, x0 + x, y0 + y) != want;
    }
  ReleaseDC(control, dc);
  EXPECT_EQ(differing, 0);
}

TEST_F(Preview, EffectFramesAreBlittedPixelForPixelAsRendered) {
  auto effect = Sample("zoom-rotate");
  // 60 x 100 pixels: the width decides, and a new aspect changes only the picture's height.
  HWND control = Control(60, 100);
  for (const float aspect : {1.25f, 1.0f}) {
    for (const int colour : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "aspect " << aspect << " colour " << colour);
      // Changed on the context before the still is set, so that the control works out its picture
      // size with the new aspect.
      context_->preview_aspect = aspect;
      WinViewSetEffectStill(dialog_, 300, effect.get(), colour, 0.4f);
      Pump();
      const WinViewInstance* v = WinViewInstanceOf(control);
      // A frame that could not be rendered would have turned the content to WINVIEW_CLEAR, and
      // there would be nothing to compare.
      ASSERT_EQ(v->content.kind, WINVIEW_EFFECT_STILL) << "the frame was rendered";
      // The width stays 60, so the height is 60 / 1.25 = 48, or 60 at an aspect of 1.
      EXPECT_EQ(v->picture_height, aspect == 1.0f ? 60 : 48);

      // The same frame through a chain of the control's picture size.
      StageChain* chain = StageChainCreate();
      StageChainSelect(chain, effect.get());
      ASSERT_EQ(StageChainInit(chain, effect.get(), v->picture_width, v->picture_height), 0);
      StageChainUpdate(chain, effect.get());
      RenderRequest request{};
      request.context = &inputs_;
      request.input = SyntheticInputs::Pull;
      request.settings = effect.get();
      // Clearing the lowest bit rounds the position down to an even frame, 9 to 8 for example. The
      // control draws even frames for this still, so the direct render must ask for the same one.
      request.frame_index = v->position & ~1u;
      request.frame_count = v->frame_count;
      request.axis_factor = 1.0f;
      // The comparison is exact, so the direct render has to use the same modes as the control's
      // own.
      const std::uint32_t flags = RENDER_AXIS_FACTOR | RENDER_SMALL_PREVIEW | RENDER_CACHE_VIDEO | RENDER_DRAFT |
                                  RENDER_NO_FRAME_COUNT;
      Picture* direct = PreviewRenderFrame(chain, &request, v->picture_width, v->picture_height, flags);
      ASSERT_NE(direct, nullptr);
      // Effect frames are centred in the client area: 48 rows in a height of 100 start at row 26,
      // and 60 rows at row 20.
      ExpectDrawn(control, direct, (60 - direct->width) / 2, (100 - direct->height) / 2, colour != 0);
      PreviewReleaseFrame(direct);
      StageChainRelease(chain);
      StageChainFree(chain);
    }
  }
}

TEST_F(Preview, AnEffectThatCannotRenderFallsBackToTheButtonFace) {
  auto effect = Sample("cross-fade");
  HWND control = Control(40, 30);
  // A scale of 0 shrinks the picture to 0 x 0, which leaves the effect without anything to render
  // into.
  WinViewSetScale(dialog_, 300, 0);
  WinViewSetEffect(dialog_, 300, effect.get());
  Pump();
  EXPECT_EQ(WinViewInstanceOf(control)->content.kind, WINVIEW_CLEAR) << "a picture of no size renders nothing";
  EXPECT_EQ(Pixel(control, 5, 5), GetSysColor(COLOR_BTNFACE));
}

// Draws into a bitmap in memory, so the blits are tested without a window or its clipping. The
// bitmap is wider than the longest row used, which leaves room to check the pixels beside it.
class Blits : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = PoolCreate(nullptr, 65536, 0);
    dc_ = CreateCompatibleDC(nullptr);
    target_ = CreateCompatibleBitmap(dc_, 5400, 8);
    old_ = SelectObject(dc_, target_);
    const RECT all{0, 0, 5400, 8};
    // A new bitmap's contents are not defined. Black makes an undrawn pixel recognisable as RGB(0,
    // 0, 0).
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  void TearDown() override {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first. The pool goes last and takes the pictures from Make with it.
    SelectObject(dc_, old_);
    DeleteObject(target_);
    DeleteDC(dc_);
    PoolDelete(pool_);
  }
  Picture* Make(std::int32_t w, std::int32_t h) {
    Picture* p = PictureNew(pool_, w, h, PLANES_ALL);
    // The value depends on column, row and plane, so a shifted row or swapped planes change the
    // colour. It wraps at 256: plane 0 at (160, 6) is 160 + 240 + 1 = 401, stored as 145.
    for (int plane = 0; plane < 4; ++plane)
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) *PictureAt(p, plane, x, y) = static_cast<std::uint8_t>(x + 40 * y + plane * 9 + 1);
    return p;
  }
  COLORREF Colour(const Picture* p, std::int32_t x, std::int32_t y) {
    return RGB(*PictureAt(p, 1, x, y), *PictureAt(p, 2, x, y), *PictureAt(p, 3, x, y));
  }
  Pool* pool_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP target_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Blits, RowsTooLongForTheBandBufferAreNotDrawn) {
  // Rows are padded to a multiple of 4 pixels at 3 bytes each: 5333 becomes 5336, or 16008 bytes,
  // more than the buffer's 16000. The 5332 pixels below need 15996 and just fit.
  Picture* wide = Make(5333, 3);
  PictureBlit(dc_, wide, 0, 0, BLIT_COLOUR);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 0, 0)) << "rows of 5336 pixels do not fit";
  Picture* fits = Make(5332, 3);
  PictureBlit(dc_, fits, 0, 0, BLIT_COLOUR);
  // The buffer has no room for a second row of this length, so this also checks that successive
  // bands move down by one row.
  for (const int y : {0, 1, 2}) {
    EXPECT_EQ(GetPixel(dc_, 0, y), Colour(fits, 0, y)) << "one row per band, row " << y;
    EXPECT_EQ(GetPixel(dc_, 5331, y), Colour(fits, 5331, y));
  }
  EXPECT_EQ(GetPixel(dc_, 5332, 0), RGB(0, 0, 0));
}

TEST_F(Blits, BandsClipsAndModesDrawThePlanesTheyName) {
  Picture* p = Make(161, 7);
  // The grey mode takes plane 0 for all three channels and leaves the colour planes aside.
  PictureBlit(dc_, p, 2, 1, BLIT_GREY);
  EXPECT_EQ(GetPixel(dc_, 2 + 160, 1 + 6), RGB(*PictureAt(p, 0, 160, 6), *PictureAt(p, 0, 160, 6), *PictureAt(p, 0, 160, 6)));
  EXPECT_EQ(GetPixel(dc_, 2 + 161, 1), RGB(0, 0, 0)) << "rows of 164 pixels show 161";

  // A clip that cuts into the left, top, right and bottom: the source moves with the clip.
  const PixelRect clip{5, 3, 20, 4};
  PictureBlitBands(dc_, p, {0, 0, 3, 1, 161, 7}, &clip, BLIT_COLOUR);
  EXPECT_EQ(GetPixel(dc_, 5, 3), Colour(p, 2, 2));
  // The clip includes its right and bottom edges, so (20, 4) is still drawn. The picture starts at
  // (3, 1), which makes that source pixel (17, 3).
  EXPECT_EQ(GetPixel(dc_, 20, 4), Colour(p, 17, 3));
  EXPECT_NE(GetPixel(dc_, 21, 4), Colour(p, 18, 3)) << "right of the clip stays";

  PictureBlit(dc_, p, 0, 0, 0);
  // The colour planes hold 94, 103 and 112 at (4, 2), so the mean is 103. Plane 0 holds 85 there,
  // so a grey taken from it would not pass.
  const int mix = (*PictureAt(p, 1, 4, 2) + *PictureAt(p, 2, 4, 2) + *PictureAt(p, 3, 4, 2)) / 3;
  EXPECT_EQ(GetPixel(dc_, 4, 2), RGB(mix, mix, mix)) << "neither mode bit: grey mixed from the colour planes";

  // Many bands: 16000 / (164 x 3) = 32 rows each.
  Picture* tall = PictureNew(pool_, 161, 70, PLANES_COLOUR);
  // Only the colour planes were asked for, so the loop starts at plane 1. The row values run from
  // 0 to 207 without wrapping and differ from row to row, which exposes a band in the wrong place.
  // The 70 rows make bands of 32, 32 and 6.
  for (std::int32_t y = 0; y < 70; ++y)
    for (int plane = 1; plane < 4; ++plane) std::fill_n(PictureAt(tall, plane, 0, y), 161, static_cast<std::uint8_t>(y * 3));
  // The fixture's bitmap is only 8 rows high, so the tall picture gets a target of its own.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 161, 70);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PictureBlit(dc, tall, 0, 0, BLIT_COLOUR);
  int wrong_rows = 0;
  for (int y = 0; y < 70; ++y) wrong_rows += GetPixel(dc, 80, y) != RGB(y * 3, y * 3, y * 3);
  EXPECT_EQ(wrong_rows, 0) << "every band's rows land in order";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(Preview, PositionBarsFillFromTheLeft) {
  const RECT at{10, 10, 120, 19};
  HWND bar = TimeSlideCreate(dialog_, &at);
  ASSERT_NE(bar, nullptr);
  RECT client{};
  GetClientRect(bar, &client);
  // The first bar only serves to measure how much of the window its frame takes up.
  DestroyWindow(bar);
  // Made again so that the client area is 101 pixels wide.
  const RECT sized{10, 10, 120 + 101 - client.right, 19};
  bar = TimeSlideCreate(dialog_, &sized);
  GetClientRect(bar, &client);
  ASSERT_EQ(client.right, 101);
  const COLORREF rest = GetSysColor(COLOR_SCROLLBAR);
  // The filled width is position x 101 / 65535, rounded down: 32768 gives 50.5 and so 50 pixels,
  // while 65535 gives all 101.
  const struct {
    std::uint32_t position;
    int filled;
  } cases[] = {{0, 0}, {32768, 50}, {65535, 101}};
  for (const auto& c : cases) {
    EXPECT_NE(TimeSlideSetPosition(bar, 0, c.position), 0);
    Pump();
    // At 0 there is no filled column to look at, and at 101 the first unfilled one would lie
    // outside the client area, so both ends skip one check.
    if (c.filled > 0) {
      EXPECT_NE(Pixel(bar, c.filled - 1, 2), rest) << c.position;
    }
    if (c.filled < 101) {
      EXPECT_EQ(Pixel(bar, c.filled, 2), rest) << c.position;
    }
  }
  // An unknown command returns 0 and must not disturb the value left by the last case.
  EXPECT_EQ(SendMessageA(bar, WM_COMMAND, 1002, 7), 0);
  EXPECT_EQ(GetWindowLongA(bar, 0), 65535) << "other commands are ignored";
}

TEST_F(Preview, WithoutTheImagingLibraryBarsAreFilledFlat) {
  // The class has to be registered again while the module is refused, because that is when the bar
  // finds out whether the library is there. The refusal is lifted straight afterwards, so it does
  // not affect later loads.
  TimeSlideUnregisterClass();
  winplat::RefuseBuiltinModule("msimg32.dll", true);
  TimeSlideRegisterClass();
  winplat::RefuseBuiltinModule("msimg32.dll", false);
  const RECT at{10, 10, 110, 19};
  HWND bar = TimeSlideCreate(dialog_, &at);
  TimeSlideSetPosition(bar, 0, 32768);
  Pump();
  EXPECT_EQ(Pixel(bar, 1, 2), GetSysColor(COLOR_WINDOW));
  RECT client{};
  GetClientRect(bar, &client);
  EXPECT_EQ(Pixel(bar, client.right - 1, 2), GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(Preview, ALivePreviewOfASampleEffect) {
  context_->preview_frames = 10;
  WinViewRecountFrames(dialog_, kPreviewId);
  SendMessageA(view_, WM_COMMAND, WINVIEW_POSITION_BAR, 1);
  auto effect = Sample("zoom-rotate");
  WinViewSetEffect(dialog_, kPreviewId, effect.get());
  WinViewSetVideoSample(dialog_, kSmallPreviewId, 1, 0);
  // Seven ticks from the start end on frame 6, short of the 10 at which the frames would wrap.
  for (int i = 0; i < 7; ++i) PreviewTick(context_);
  Pump();
  EXPECT_EQ(Instance()->position, 6u);
  // The picture covers the whole dialog, so it also pins the small preview's still and the
  // position bar. The fixed number of ticks and the finished paints keep it repeatable.
  ExpectPinnedSnapshot(dialog_, "live_preview");
}

// Points the registry at a file in a scratch directory for the length of one test, so that stored
// settings neither leak in nor remain. The test framework makes a new fixture per test, and with
// it a new directory.
class PreviewRegistry : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ORV_REGISTRY", scratch_.Fs("registry.reg").c_str(), 1); }
  void TearDown() override { unsetenv("ORV_REGISTRY"); }
  ScratchDir scratch_;
};

TEST_F(PreviewRegistry, SettingsRoundTripAndOddValuesReadAsTheirLowBits) {
  PreviewSettings s{};
  // Nothing has been stored yet, so these are the defaults.
  PreviewSettingsLoad(&s);
  EXPECT_EQ(s.scale_percent, 100);
  EXPECT_EQ(s.render_mode, 32);
  EXPECT_EQ(s.window_flags, 0);
  EXPECT_EQ(s.fps, 0);
  EXPECT_EQ(s.length, -2);

  s = {75, 0x11, 1, 0, 0};
  PreviewSettingsSave(&s);
  std::uint32_t value = 0;
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_USER, "PreviewFrames", &value, 0), 0) << "a length of 0 is not written";
  EXPECT_EQ(RegistryReadDword(REGISTRY_KEY_USER, "PreviewFPS", &value, 0), 0);
  PreviewSettings back{};
  PreviewSettingsLoad(&back);
  EXPECT_EQ(back.scale_percent, 75);
  EXPECT_EQ(back.render_mode, 0x11);
  EXPECT_EQ(back.window_flags, 1);
  EXPECT_EQ(back.fps, 0);
  // The length saved was 0, yet -2 comes back: nothing was written for it, so the load falls back
  // to the default.
  EXPECT_EQ(back.length, -2);

  s = {50, 0x20, 0, 30, -2};
  PreviewSettingsSave(&s);
  ASSERT_EQ(RegistryReadDword(REGISTRY_KEY_USER, "PreviewFrames", &value, 0), 1);
  // The length is negative and is widened to 32 bits with its sign. Reading it back takes the low
  // 16 bits, 0xFFFE, which are -2 again.
  EXPECT_EQ(value, 0xFFFFFFFEu) << "sign-extended";
  PreviewSettingsLoad(&back);
  EXPECT_EQ(back.fps, 30);
  EXPECT_EQ(back.length, -2);

  struct Case {
    const char* name;
    std::uint32_t value;
    int field;  // 0 scale, 1 length, 2 rate
    int expected;
  };
  // The scale is cut to 8 bits first and limited to 1 to 100 afterwards, so 300 becomes 44 and not
  // 100. For the length, zero is tested on the full value: a stored 0 gives the default -2, but
  // 0x00010000 passes the test and its low 16 bits then give 0. A rate of 256 is cut to 0.
  const Case cases[] = {
      {"PreviewScalePrecent", 300, 0, 44},  {"PreviewScalePrecent", 0, 0, 1},
      {"PreviewScalePrecent", 150, 0, 100}, {"PreviewFrames", 0, 1, -2},
      {"PreviewFrames", 0x00010005, 1, 5},  {"PreviewFrames", 0x00010000, 1, 0},
      {"PreviewFPS", 256, 2, 0},            {"PreviewFPS", 0, 2, 0},
  };
  for (const Case& c : cases) {
    // Saving first overwrites the odd value left by the previous case, since the rate of 30 and
    // the length of -2 are both non-zero and therefore written.
    PreviewSettingsSave(&s);
    RegistryWriteDword(REGISTRY_KEY_USER, c.name, c.value);
    PreviewSettingsLoad(&back);
    const int got = c.field == 0 ? back.scale_percent : c.field == 1 ? back.length : back.fps;
    EXPECT_EQ(got, c.expected) << c.name << " = " << c.value;
  }
}

}  // namespace
