/*
 * Implements a child window that keeps a content record and renders it when painted. The setters
 * fill a record in the instance and send it through Send to the window procedure, where Apply
 * stores content or changes a setting and answers whether a repaint is due. Painting then goes
 * through Paint to a solid fill, a still from the layer slot or an effect frame from the stage
 * chain. Ticks advance the position of animated effects and invalidate the window. The instance
 * hangs on the window's extra bytes from the attach command until WM_DESTROY, and messages that
 * need it do nothing before that.
 */
#include "engine/editor/preview_control.h"

#include <cstring>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/render/preview_frame.h"
#include "engine/editor/picture_blit.h"
#include "engine/editor/preview_settings.h"
#include "engine/editor/preview_source.h"
#include "engine/editor/time_slide.h"
#include "engine/editor/window_lock.h"
#include "engine/store/editor_context.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/win/modules.h"

namespace {

constexpr std::uint16_t kFullScale = 65535;
// Render flags every preview frame carries: the axis factor is valid, a small preview, video
// layers through the engine's render cache.
constexpr std::uint32_t kPreviewRenderFlags = RENDER_AXIS_FACTOR | RENDER_SMALL_PREVIEW | RENDER_CACHE_VIDEO;

// Finds the module by an address inside this code, so registering and unregistering the class name
// the same instance even when that module is not the program itself.
HINSTANCE Self() { return winplat::ModuleOfAddress(reinterpret_cast<const void*>(&WinViewRegisterClass)); }

bool IsEffect(std::uint16_t kind) { return kind == WINVIEW_EFFECT_STILL || kind == WINVIEW_EFFECT; }

// Whether two effects switch on the same stages, so that one chain serves both.
bool SameStages(const FxSettings* a, const FxSettings* b) {
  const auto on = [](std::uint32_t flags) { return flags & FX_STAGE_ON; };
  return on(FxSettingsSources(a)->flags) == on(FxSettingsSources(b)->flags) &&
         on(FxSettingsOverlay(a)->flags) == on(FxSettingsOverlay(b)->flags) &&
         on(FxSettingsDiffusor(a)->flags) == on(FxSettingsDiffusor(b)->flags) &&
         on(FxSettingsMixer(a)->flags) == on(FxSettingsMixer(b)->flags);
}

// Scales the context's frame number by the ratio of its two rates, dropping any remainder: 50
// frames with preview_rate2 30 and preview_rate 10 give 150. A zero rate gives 0, which also
// avoids the division.
std::uint32_t FrameCount(const EditorContext* context) {
  if (context->preview_rate == 0) return 0;
  return static_cast<std::uint32_t>(context->preview_rate2) * context->preview_frames / context->preview_rate;
}

void UpdatePictureSize(WinViewInstance* v) {
  WinViewPictureSize(v->client_width, v->client_height, v->context->preview_aspect, v->scale, &v->picture_width,
                     &v->picture_height);
}

// Gives up what StageChainInit set up but keeps the chain object for the next effect. The flag
// makes a second call harmless; InstanceFree disposes of the object itself.
void ReleaseChain(WinViewInstance* v) {
  if (v->chain_ready) StageChainRelease(v->chain);
  v->chain_ready = false;
}

void SetPosition(WinViewInstance* v, std::uint32_t position) {
  v->position = position;
  if (position == 0) StageChainReset(v->chain);
}

// Moves an animated effect on by one frame and leaves other content alone. Positions run from 0 to
// frame_count - 1, so 5 frames go 0, 1, 2, 3, 4, 0. A tick count of 0 starts again from the first
// frame, and a frame count of 0 keeps the position at 0.
void WinViewTick(TickerNode*, void* user, std::uint32_t ticks) {
  auto* v = static_cast<WinViewInstance*>(user);
  if (v->content.kind != WINVIEW_EFFECT) return;
  // A position set at the frame count itself (a fraction of 1.0) wraps too.
  v->position = ticks == 0 || v->position + 1 >= v->frame_count ? 0 : v->position + 1;
  InvalidateRect(v->window, nullptr, FALSE);
  if (v->position_bar) {
    std::uint64_t bar = 0;
    // The last frame maps to the bar's full 65535: frame 2 of 5 gives 2 * 65535 / 4 = 32767. The
    // product needs 64 bits for large positions, and fewer than two frames would divide by zero or
    // less.
    if (v->frame_count >= 2) bar = std::uint64_t(v->position) * 65535 / (v->frame_count - 1);
    TimeSlideSetPosition(v->position_bar, 0, static_cast<std::uint32_t>(bar > 65535 ? 65535 : bar));
  }
}

// Builds an instance with its ticker node and chain, or undoes the partial work and returns null.
// The node is not in the ticker list yet; Attach adds it once the instance is stored.
WinViewInstance* InstanceCreate(EditorContext* context) {
  auto* v = static_cast<WinViewInstance*>(PoolAlloc(context->pool, sizeof(WinViewInstance), MEM_ZERO));
  if (!v) return nullptr;
  v->context = context;
  v->ticker = TickerNodeCreate(context->tickers, WinViewTick, v);
  v->chain = StageChainCreate();
  if (v->ticker && v->chain) return v;
  if (v->chain) StageChainFree(v->chain);
  TickerNodeFree(context->tickers, v->ticker);
  PoolFree(context->pool, v, sizeof(WinViewInstance));
  return nullptr;
}

// The ticker node must already be out of the ticker list, since this frees both the node and the
// instance its callback uses.
void InstanceFree(WinViewInstance* v) {
  if (v->chain) StageChainFree(v->chain);
  if (v->ticker) TickerNodeFree(v->context->tickers, v->ticker);
  PoolFree(v->context->pool, v, sizeof(WinViewInstance));
}

void ReleaseContent(WinViewInstance* v) {
  ReleaseChain(v);
  v->content.kind = WINVIEW_CLEAR;
  LayerSlotFree(&v->slot);
}

void Attach(HWND hwnd, EditorContext* context) {
  WinViewInstance* v = context ? InstanceCreate(context) : nullptr;
  // Stored even when null, so that a failed attach leaves a window that later messages treat as
  // having no instance.
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(v));
  if (!v) return;
  TickerListAdd(context->tickers, v->ticker);
  v->window = hwnd;
  RECT r{};
  GetClientRect(hwnd, &r);
  // The client size is measured here, and ApplyContent derives later picture sizes from these
  // fields.
  v->client_width = static_cast<std::uint16_t>(r.right - r.left);
  v->client_height = static_cast<std::uint16_t>(r.bottom - r.top);
  v->scale = kFullScale;
  v->frame_count = FrameCount(context);
  UpdatePictureSize(v);
}

// Makes the record the current content and answers 1 when a repaint is needed. The stage chain is
// kept across effect records while its stages and picture size still fit, and is otherwise
// released and initialised again.
int ApplyContent(WinViewInstance* v, const WinViewCommand* record) {
  const bool was_effect = IsEffect(v->content.kind);
  const bool is_effect = IsEffect(record->kind);
  const std::uint16_t old_width = v->picture_width;
  const std::uint16_t old_height = v->picture_height;
  // Picks up a scale or aspect that changed since the last content; a scale command alone does not
  // resize the picture.
  UpdatePictureSize(v);
  // Either side changing makes the chain's pictures the wrong size.
  const bool size_changed = v->picture_width != old_width || v->picture_height != old_height;
  // An effect counts as changed every time, because its settings hold pointers and a byte
  // comparison would not tell whether they are equal. Other content is compared byte by byte.
  const bool changed = is_effect || std::memcmp(record, &v->content, sizeof *record) != 0;
  bool new_chain = !was_effect || size_changed || !v->chain_ready;
  // Must run before the copy below overwrites the old settings. The union holds effect settings
  // only when the old kind was an effect, so was_effect is tested first.
  if (was_effect && is_effect && !SameStages(&v->content.effect.settings, &record->effect.settings)) new_chain = true;
  if ((was_effect && !is_effect) || (is_effect && new_chain)) ReleaseChain(v);
  std::memcpy(&v->content, record, sizeof *record);
  if (is_effect) {
    FxSettings* settings = &v->content.effect.settings;
    // The byte copy carried over the pointers as they stood in the record, so they are fixed up
    // before the chain sees the settings.
    FxSettingsFixPointers(settings);
    if (new_chain) {
      StageChainSelect(v->chain, settings);
      // A failed init leaves the flag false: the next paint falls back to the clear state, and the
      // next effect record tries again.
      v->chain_ready = StageChainInit(v->chain, settings, v->picture_width, v->picture_height) == 0;
    }
    if (v->chain_ready) StageChainUpdate(v->chain, settings);
  }
  return changed ? 1 : 0;
}

// Content kinds answer whether to repaint. The other kinds only change fields of the instance and
// answer 0.
int Apply(WinViewInstance* v, const WinViewCommand* record) {
  switch (record->kind) {
    case WINVIEW_EFFECT:
      // A new animated effect lifts a stop, for this control's click state and for the context's
      // stop flag, so that it starts moving.
      v->state &= static_cast<std::uint8_t>(~WINVIEW_CLICK_STOPPED);
      PreviewSetStopped(v->context, 0);
      return ApplyContent(v, record);
    case WINVIEW_CLEAR:
    case WINVIEW_COLOUR:
    case WINVIEW_STILL:
    case WINVIEW_EFFECT_STILL:
      return ApplyContent(v, record);
    case WINVIEW_MENU:
      v->menu = record->menu;
      return 0;
    case WINVIEW_POSITION:
      SetPosition(v, record->position);
      return 0;
    case WINVIEW_CLICKS:
      v->click_command = record->clicks.click;
      v->double_click_command = record->clicks.double_click;
      return 0;
    case WINVIEW_SCALE:
      v->scale = record->scale;
      // The new picture may be smaller than the old one, and painting covers only the picture, so
      // the border needs one erase to lose the old pixels.
      v->state |= WINVIEW_ERASE_ONCE;
      return 0;
    case WINVIEW_RECOUNT:
      v->position = 0;
      v->frame_count = FrameCount(v->context);
      return 0;
    case WINVIEW_FRACTION: {
      const float fraction = record->fraction;
      std::uint32_t position = 0;
      // Zero, negative and NaN fractions all fail this test and give position 0. With 100 frames,
      // 0.5 gives 50, while 1.0 or more gives 100, one past the last frame.
      if (fraction > 0.0f) {
        const double p = static_cast<double>(v->frame_count) * fraction;
        position = p >= v->frame_count ? v->frame_count : static_cast<std::uint32_t>(p);
      }
      SetPosition(v, position);
      return 0;
    }
    default:
      return 0;
  }
}

// Creates the bar as a sibling in the parent, directly below the control, equally wide and 9
// pixels high. Child windows are placed in the parent's client coordinates, so the screen corner
// is converted first: a corner at y 20 and a height of 60 put the bar at 80 to 89.
void MakePositionBar(WinViewInstance* v) {
  HWND parent = GetParent(v->window);
  RECT outer{};
  GetWindowRect(v->window, &outer);
  POINT corner{outer.left, outer.top};
  ScreenToClient(parent, &corner);
  const LONG width = outer.right - outer.left;
  const LONG top = corner.y + (outer.bottom - outer.top);
  const RECT bar{corner.x, top, corner.x + width, top + 9};
  v->position_bar = TimeSlideCreate(parent, &bar);
}

// Walks the table up to the row without text; a null table has no rows. A row with its own handler
// is run here, and others go to the parent as an ordinary WM_COMMAND. Answers 1 when the id was
// found.
int MenuCommand(WinViewInstance* v, WORD id) {
  for (const MenuRow* row = v->menu; row && row->text; ++row) {
    if (row->id != id) continue;
    if (row->action && row->action->handler)
      row->action->handler(v->context, row->action);
    else
      SendMessageA(GetParent(v->window), WM_COMMAND, id, 0);
    return 1;
  }
  return 0;
}

// Turns the preview settings into render flags, using the defaults when the context has none. A
// cleared setting bit adds a limiting flag: no quality bits means draft, for instance.
std::uint32_t RenderFlags(const EditorContext* context) {
  PreviewSettings defaults{};
  PreviewSettingsDefaults(&defaults);
  const PreviewSettings* s = context->preview_settings ? context->preview_settings : &defaults;
  std::uint32_t flags = kPreviewRenderFlags;
  if (!(s->render_mode & PREVIEW_QUALITY_MASK)) flags |= RENDER_DRAFT;
  if (!(s->render_mode & PREVIEW_SHOW_VIDEOS)) flags |= RENDER_NO_FRAME_COUNT;
  if (!(s->render_mode & PREVIEW_SHOW_ANIMATIONS)) flags |= RENDER_STILL_FRAMES;
  if (context->flags & CONTEXT_HOST_SESSION) flags |= RENDER_B_FROM_A;
  return flags;
}

void PaintStill(WinViewInstance* v, HDC dc, const RECT& client) {
  const PreviewVideoSource source = PreviewVideoSourceGet();
  RenderRequest request{};
  request.context = source.user;
  request.input = source.pull;
  // The slot points at a request on this stack frame, so it must be set to null again before
  // returning.
  v->slot.request = &request;
  const LayerTiming timing{0x8000, RENDER_DRAFT};
  const bool colour = v->content.still.colour != 0;
  const FxLayer* layer = &v->content.still.layer;
  Picture* picture = colour ? LayerRenderStill(&v->slot, layer, v->picture_width, v->picture_height, 1.0f, timing)
                            : LayerRenderStillMask(&v->slot, layer, v->picture_width, v->picture_height, 1.0f, timing);
  if (picture) {
    PictureBlit(dc, picture, client.left, client.top, colour ? BLIT_COLOUR : BLIT_GREY);
    LayerSlotReleasePicture(&v->slot, picture);
  }
  v->slot.request = nullptr;
}

void PaintEffect(WinViewInstance* v, HDC dc, const RECT& client) {
  Picture* picture = nullptr;
  if (v->chain_ready) {
    const PreviewVideoSource source = PreviewVideoSourceGet();
    const std::uint32_t flags = RenderFlags(v->context);
    RenderRequest request{};
    request.context = source.user;
    request.input = source.pull;
    request.settings = &v->content.effect.settings;
    // Draft rendering rounds down to an even frame, so positions 6 and 7 both ask for frame 6.
    request.frame_index = (flags & RENDER_DRAFT) ? v->position & ~1u : v->position;
    request.frame_count = v->frame_count;
    request.axis_factor = v->context->axis_factor;
    picture = PreviewRenderFrame(v->chain, &request, v->picture_width, v->picture_height, flags);
  }
  if (!picture) {
    // Nothing to show: the next paint shows the button face, and the chain is let go.
    ReleaseChain(v);
    v->content.kind = WINVIEW_CLEAR;
    return;
  }
  // Centres the picture: 160 pixels in a client area 200 wide start 20 from the left.
  const std::int32_t x = client.left + (client.right - client.left - picture->width) / 2;
  const std::int32_t y = client.top + (client.bottom - client.top - picture->height) / 2;
  // Mode 0 makes the blit mix grey from the three colour planes, unlike a grey still, which is
  // read from plane 0.
  PictureBlit(dc, picture, x, y, (v->content.effect.flags & 1) ? BLIT_COLOUR : 0);
  PreviewReleaseFrame(picture);
}

void Paint(WinViewInstance* v, HWND hwnd, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // A disabled control shows the plain button face but keeps its content, so enabling it brings
  // the picture back.
  if (!IsWindowEnabled(hwnd) || !IsWindowVisible(hwnd)) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  switch (v->content.kind) {
    case WINVIEW_CLEAR:
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      break;
    case WINVIEW_COLOUR: {
      const std::uint32_t c = v->content.colour;
      // Byte 0 of the colour is ignored: 0x30201000 becomes red 0x10, green 0x20, blue 0x30.
      HBRUSH brush = CreateSolidBrush(RGB(static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)));
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      break;
    }
    case WINVIEW_STILL:
      PaintStill(v, dc, client);
      break;
    case WINVIEW_EFFECT_STILL:
    case WINVIEW_EFFECT:
      PaintEffect(v, dc, client);
      break;
    default:
      break;
  }
}

LRESULT WinViewWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Lives until the message is finished, including messages sent from here. A parent that answers
  // by calling a setter re-enters this procedure and constructs another lock.
  EditorWindowLock lock;
  WinViewInstance* v = WinViewInstanceOf(hwnd);
  switch (message) {
    case WM_COMMAND:
      // Tested before the null check, since there is no instance until this command has run.
      if (wparam == WINVIEW_ATTACH) {
        Attach(hwnd, reinterpret_cast<EditorContext*>(lparam));
        return 1;
      }
      if (!v) return 0;
      if (wparam == WINVIEW_APPLY) return Apply(v, reinterpret_cast<const WinViewCommand*>(lparam));
      if (wparam == WINVIEW_POSITION_BAR) {
        // Makes at most one bar; a zero lParam does not take it away.
        if (lparam && !v->position_bar) MakePositionBar(v);
        return 0;
      }
      // The control's own commands are matched first, so a menu row with id 1, 2 or 3 would not
      // arrive here.
      return MenuCommand(v, LOWORD(wparam));
    case WM_PAINT: {
      // Begin and end run even without an instance, because they validate the window; otherwise
      // Windows would keep sending WM_PAINT.
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      if (v && dc) Paint(v, hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // The background is left alone except after a scale change, so animation frames replace each
      // other without a flash.
      if (v && (v->state & WINVIEW_ERASE_ONCE)) {
        v->state &= static_cast<std::uint8_t>(~WINVIEW_ERASE_ONCE);
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
      }
      return 0;
    case WM_ENABLE: {
      // The default handling goes first; the repaint then shows the new enabled state.
      const LRESULT result = DefWindowProcA(hwnd, message, wparam, lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONDOWN:
      if (v) {
        // A click command takes precedence. Without one, a control with a position bar stops the
        // previews and advances one step, so repeated clicks move frame by frame.
        if (v->click_command) {
          SendMessageA(GetParent(hwnd), WM_COMMAND, v->click_command, 0);
        } else if (v->position_bar) {
          v->state |= WINVIEW_CLICK_STOPPED;
          if (PreviewSetStopped(v->context, 1)) PreviewStep(v->context);
        }
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_LBUTTONDBLCLK:
      if (v) {
        // Windows reports the second press of a quick pair as a double click, not a button down,
        // so it has to step here too or fast clicking would lose steps. The double-click command
        // is sent only when no click stop is in force.
        if (v->state & WINVIEW_CLICK_STOPPED)
          PreviewStep(v->context);
        else if (v->double_click_command)
          SendMessageA(GetParent(hwnd), WM_COMMAND, v->double_click_command, 0);
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CONTEXTMENU:
      if (v) {
        // The first right click after a click stop just resumes the previews; the menu needs
        // another one.
        if (v->state & WINVIEW_CLICK_STOPPED) {
          v->state &= static_cast<std::uint8_t>(~WINVIEW_CLICK_STOPPED);
          PreviewSetStopped(v->context, 0);
        } else if (v->menu) {
          // The casts keep the sign, as screen coordinates are negative on a monitor left of or
          // above the primary one: 0xFFF6 is -10.
          MenuShow(v->context, hwnd, v->menu, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
        }
      }
      return 0;
    case WM_DESTROY:
      if (v) {
        ReleaseContent(v);
        // The node leaves the list before it is freed, so no tick can reach a dead instance.
        // Clearing the window's slot afterwards makes later messages see none.
        TickerNodeRemove(v->ticker);
        InstanceFree(v);
        SetWindowLongPtrA(hwnd, 0, 0);
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Finds the control and its instance, sends the outgoing record the caller filled, and
// repaints on a change when asked: the repaint's answer, or 0.
template <typename Fill>
int Send(HWND dialog, int id, bool repaint, BOOL erase, Fill fill) {
  HWND control = GetDlgItem(dialog, id);
  WinViewInstance* v = WinViewInstanceOf(control);
  if (!v) return 0;
  // Clears the leftovers of an earlier record, including unused union bytes and padding, which
  // would make equal content compare as different.
  std::memset(&v->outgoing, 0, sizeof v->outgoing);
  fill(v->outgoing);
  const LRESULT answer = SendMessageA(control, WM_COMMAND, WINVIEW_APPLY, reinterpret_cast<LPARAM>(&v->outgoing));
  if (!repaint) return static_cast<int>(answer);
  return answer ? InvalidateRect(control, nullptr, erase) : 0;
}

}  // namespace

WinViewInstance* WinViewInstanceOf(HWND control) {
  // Reads the extra bytes reserved by WinViewRegisterClass, so the window must be of that class.
  // Windows zeroes them at creation, which gives null before the attach.
  return control ? reinterpret_cast<WinViewInstance*>(GetWindowLongPtrA(control, 0)) : nullptr;
}

void WinViewPictureSize(std::uint16_t client_width, std::uint16_t client_height, float aspect, std::uint16_t scale,
                        std::uint16_t* width, std::uint16_t* height) {
  // Fits the full width first and shrinks both sides if the height is too large. A 200 by 100
  // client with aspect 1.25 gives 200 by 160, then 125 by 100. An aspect of 0 or less uses the
  // whole client area. The scaling cannot overflow, since 65535 * 65535 still fits 32 unsigned
  // bits.
  std::uint32_t w = client_width;
  std::uint32_t h = aspect > 0.0f ? static_cast<std::uint32_t>(client_width / aspect) : client_height;
  if (h > client_height) {
    const double r = static_cast<double>(client_height) / h;
    w = static_cast<std::uint32_t>(w * r);
    h = static_cast<std::uint32_t>(h * r);
  }
  *width = static_cast<std::uint16_t>(w * scale / kFullScale);
  *height = static_cast<std::uint16_t>(h * scale / kFullScale);
}

int WinViewRegisterClass() {
  WNDCLASSA wc{};
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK. The redraw styles repaint it
  // whole on a resize, which keeps a centred picture centred.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WinViewWndProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = Self();
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kWinViewClass;
  RegisterClassA(&wc);
  return 1;
}

int WinViewUnregisterClass() { return UnregisterClassA(kWinViewClass, Self()); }

int WinViewClear(HWND dialog, int id, int erase) {
  return Send(dialog, id, true, erase, [](WinViewCommand& c) { c.kind = WINVIEW_CLEAR; });
}

int WinViewSetColour(HWND dialog, int id, std::uint32_t colour, int erase) {
  return Send(dialog, id, true, erase, [&](WinViewCommand& c) {
    c.kind = WINVIEW_COLOUR;
    c.colour = colour;
  });
}

int WinViewSetImageFile(HWND dialog, int id, const char* path, int colour, int erase) {
  return Send(dialog, id, true, erase, [&](WinViewCommand& c) {
    c.kind = WINVIEW_STILL;
    c.still.layer.kind = LAYER_FILE;
    c.still.layer.play_mode = PLAY_FORWARD;
    c.still.layer.loops = 1;
    c.still.layer.entry = CatalogueEntryIdOf(CatalogueFile(path));
    c.still.colour = colour ? 1 : 0;
  });
}

int WinViewSetVideoSample(HWND dialog, int id, int which, int erase) {
  return Send(dialog, id, true, erase, [&](WinViewCommand& c) {
    c.kind = WINVIEW_STILL;
    c.still.colour = 1;
    // Any other value leaves the layer kind at the zero of the cleared record.
    if (which == 0) c.still.layer.kind = LAYER_VIDEO_A;
    if (which == 1) c.still.layer.kind = LAYER_VIDEO_B;
    c.still.layer.play_mode = PLAY_FORWARD;
  });
}

// Leaves the position as it is, so changed settings show from the current frame on instead of
// restarting the animation.
int WinViewSetEffect(HWND dialog, int id, const FxSettings* settings) {
  return Send(dialog, id, true, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_EFFECT;
    FxSettingsCopy(&c.effect.settings, settings);
    c.effect.flags = 1;
  });
}

int WinViewSetEffectStill(HWND dialog, int id, const FxSettings* settings, int colour, float fraction) {
  // The fraction goes first, so the position is already right when the effect record causes a
  // repaint. Both records use the same outgoing buffer, which works because SendMessageA returns
  // only after the first is applied.
  Send(dialog, id, false, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_FRACTION;
    c.fraction = fraction;
  });
  return Send(dialog, id, true, TRUE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_EFFECT_STILL;
    FxSettingsCopy(&c.effect.settings, settings);
    c.effect.flags = colour ? 1 : 0;
  });
}

int WinViewSetEffectMiddle(HWND dialog, int id, const FxSettings* settings) {
  return WinViewSetEffectStill(dialog, id, settings, 1, 0.5f);
}

// Only the table's pointer is kept, so the table must stay alive while the control may use it.
int WinViewSetMenu(HWND dialog, int id, const MenuRow* table) {
  return Send(dialog, id, false, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_MENU;
    c.menu = table;
  });
}

// The frame is not checked against the frame count, and nothing is repainted. Frame 0 also resets
// the stage chain.
int WinViewSetPosition(HWND dialog, int id, std::uint32_t frame) {
  return Send(dialog, id, false, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_POSITION;
    c.position = frame;
  });
}

// 0 means no command. A non-zero click command also turns off stopping the previews by a click.
int WinViewSetClickCommands(HWND dialog, int id, std::uint16_t click, std::uint16_t double_click) {
  return Send(dialog, id, false, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_CLICKS;
    c.clicks = {click, double_click};
  });
}

// Takes effect with the next content record, when the picture size is worked out again.
int WinViewSetScale(HWND dialog, int id, std::uint16_t scale) {
  return Send(dialog, id, false, FALSE, [&](WinViewCommand& c) {
    c.kind = WINVIEW_SCALE;
    c.scale = scale;
  });
}

// Needed after the context's preview length or rates change; it also returns the position to 0.
int WinViewRecountFrames(HWND dialog, int id) {
  return Send(dialog, id, false, FALSE, [](WinViewCommand& c) { c.kind = WINVIEW_RECOUNT; });
}
