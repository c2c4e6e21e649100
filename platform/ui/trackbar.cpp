// Trackbars: a thumb on a channel over a range of positions, horizontal or vertical, with
// tick marks, line and page steps, and the scroll notifications of the platform.
#include <algorithm>
#include <set>

#include "platform/ui/common_controls.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"

namespace {

using winplat::ui::ControlOf;

// An odd width gives the thumb a centre pixel with 5 on each side, which is the pixel Along
// answers.
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kThumbLength = 18;  // across it
// 11 / 2 + 4 = 9 pixels are left free at each end of the channel. At the first position the thumb
// then covers 4 to 15 and stays inside the window.
constexpr int kEnd = kThumbWidth / 2 + 4;

// The state behind one trackbar. The code that changes min, max or pos keeps pos between min and
// max, or at min when the range is empty or reversed. A press sets either dragging or paging,
// never both, and the release or the loss of the capture clears them.
struct Trackbar : winplat::ui::ControlBase {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int tic_frequency = 1;
  // Only ticks added with TBM_SETTIC; the two ends are not in it. The set keeps them sorted and
  // unique, which gives TBM_GETTIC its ascending order.
  std::set<int> tics;
  bool dragging = false;
  bool paging = false;
  int grab = 0;  // where on the thumb the press was, from its centre
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Vertical(HWND hwnd) { return (Style(hwnd) & TBS_VERT) != 0; }

// The channel in client coordinates, oriented: along runs first to last position.
RECT Channel(HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  // The channel is 4 thick and centred on the thumb: the thumb covers 2 to 20 across, so the
  // channel runs from 9 to 13.
  if (Vertical(hwnd)) return RECT{2 + kThumbLength / 2 - 2, kEnd, 2 + kThumbLength / 2 + 2, c.bottom - kEnd};
  return RECT{kEnd, 2 + kThumbLength / 2 - 2, c.right - kEnd, 2 + kThumbLength / 2 + 2};
}

// At least 1 even in a window too small for a channel, because PositionAt divides by it.
int Span(HWND hwnd) {
  const RECT ch = Channel(hwnd);
  return std::max<int>(1, Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left);
}

// In a window 218 wide the channel runs from 9 to 209, a span of 200. Position 25 of 0 to 100 then
// lies at 9 + 25 * 200 / 100 = 59. The product is taken in 64 bits, so large ranges do not
// overflow it.
int Along(HWND hwnd, const Trackbar& t, int pos) {
  if (t.max <= t.min) return kEnd;
  return kEnd + static_cast<int>(static_cast<long long>(pos - t.min) * Span(hwnd) / (t.max - t.min));
}

// The inverse of Along, rounded to the nearest position by adding half the span. With a span of
// 200 and a range of 100, pixel 60 gives (51 * 100 + 100) / 200 = 26. A pointer beyond either end
// gives the end position.
int PositionAt(HWND hwnd, const Trackbar& t, int along) {
  if (t.max <= t.min) return t.min;
  const long long offset = std::clamp(along - kEnd, 0, Span(hwnd));
  const long long range = t.max - t.min;
  return t.min + static_cast<int>((offset * range + Span(hwnd) / 2) / Span(hwnd));
}

RECT Thumb(HWND hwnd, const Trackbar& t) {
  const int at = Along(hwnd, t, t.pos);
  if (Vertical(hwnd)) return RECT{2, at - kThumbWidth / 2, 2 + kThumbLength, at - kThumbWidth / 2 + kThumbWidth};
  return RECT{at - kThumbWidth / 2, 2, at - kThumbWidth / 2 + kThumbWidth, 2 + kThumbLength};
}

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

// Tells the parent through WM_HSCROLL or WM_VSCROLL. Only the two thumb codes carry a position,
// cut to 16 bits; for the others, or for larger values, the parent has to ask with TBM_GETPOS.
void Notify(HWND hwnd, WORD code, int pos) {
  const bool with_pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  winplat::ui::Send(GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(code, with_pos ? static_cast<WORD>(pos) : 0), reinterpret_cast<LPARAM>(hwnd));
}

void MoveTo(HWND hwnd, Trackbar& t, int pos) {
  // The upper bound is raised to min for a reversed range, since std::clamp needs its bounds in
  // order. Moving tells the parent nothing; that is left to the caller.
  pos = std::clamp(pos, t.min, std::max(t.min, t.max));
  if (pos == t.pos) return;
  t.pos = pos;
  Redraw(hwnd);
}

void Step(HWND hwnd, Trackbar& t, WORD code) {
  switch (code) {
    case TB_LINEUP:
      MoveTo(hwnd, t, t.pos - t.line);
      break;
    case TB_LINEDOWN:
      MoveTo(hwnd, t, t.pos + t.line);
      break;
    case TB_PAGEUP:
      MoveTo(hwnd, t, t.pos - t.page);
      break;
    case TB_PAGEDOWN:
      MoveTo(hwnd, t, t.pos + t.page);
      break;
    case TB_TOP:
      MoveTo(hwnd, t, t.min);
      break;
    case TB_BOTTOM:
      MoveTo(hwnd, t, t.max);
      break;
    default:
      break;
  }
  // Sent after the move, so TBM_GETPOS in the parent's handler gives the new position. It also
  // goes out when the thumb was already at the end and did not move.
  Notify(hwnd, code, t.pos);
}

void Paint(HWND hwnd, Trackbar& t, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, winplat::ui::ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC));
  RECT ch = Channel(hwnd);
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
  if (!(Style(hwnd) & TBS_NOTICKS) && t.max > t.min) {
    // Works on a copy, so the end marks and automatic marks do not get into the ticks that
    // TBM_GETTIC answers. The set also merges marks that fall on the same position.
    std::set<int> marks = t.tics;
    marks.insert(t.min);
    marks.insert(t.max);
    if (Style(hwnd) & TBS_AUTOTICKS) {
      // Without the test on the frequency a step of 0 would never end the loop. A step of 30 over
      // 0 to 100 marks 0, 30, 60 and 90, and the end adds 100.
      for (int p = t.min; p <= t.max && t.tic_frequency > 0; p += t.tic_frequency) marks.insert(p);
    }
    const HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
    for (int p : marks) {
      const int at = Along(hwnd, t, p);
      // The thumb ends at 20 across the channel, so the marks run from 22 to 25 and are never
      // covered by it.
      const RECT tick = Vertical(hwnd) ? RECT{2 + kThumbLength + 2, at, 2 + kThumbLength + 5, at + 1}
                                       : RECT{at, 2 + kThumbLength + 2, at + 1, 2 + kThumbLength + 5};
      FillRect(dc, &tick, ink);
    }
  }
  if (!(Style(hwnd) & TBS_NOTHUMB)) {
    RECT thumb = Thumb(hwnd, t);
    FillRect(dc, &thumb, GetSysColorBrush(t.dragging || !IsWindowEnabled(hwnd) ? COLOR_3DLIGHT : COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (GetFocus() == hwnd) DrawFocusRect(dc, &client);
}

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Trackbar* t = ControlOf<Trackbar>(hwnd);
  if (!t) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *t, message, wparam, lparam, &result)) return result;
  const auto redraw_if = [&](WPARAM flag) {
    if (flag) Redraw(hwnd);
  };
  switch (message) {
    case TBM_GETPOS:
      return t->pos;
    case TBM_GETRANGEMIN:
      return t->min;
    case TBM_GETRANGEMAX:
      return t->max;
    case TBM_SETPOS:
      t->pos = std::clamp(static_cast<int>(lparam), t->min, std::max(t->min, t->max));
      redraw_if(wparam);
      return 0;
    case TBM_SETRANGE:
      // Both ends are packed as 16-bit values. The cast to short keeps negative ones: 0xFFF6
      // becomes -10.
      t->min = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lparam)));
      t->max = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lparam)));
      t->pos = std::clamp(t->pos, t->min, std::max(t->min, t->max));
      // A new range also resets the page to a fifth of it, at least 1, so a page size of one's own
      // has to be set after TBM_SETRANGE. Setting only one end with the messages below leaves the
      // page alone.
      t->page = std::max(1, (t->max - t->min) / 5);
      redraw_if(wparam);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (message == TBM_SETRANGEMIN ? t->min : t->max) = static_cast<int>(lparam);
      t->pos = std::clamp(t->pos, t->min, std::max(t->min, t->max));
      redraw_if(wparam);
      return 0;
    case TBM_SETTIC:
      // The ends are refused because Paint marks them anyway and TBM_GETNUMTICS counts them
      // separately.
      if (lparam <= t->min || lparam >= t->max) return FALSE;
      t->tics.insert(static_cast<int>(lparam));
      return TRUE;
    case TBM_GETTIC: {
      const auto index = static_cast<std::size_t>(wparam);
      if (index >= t->tics.size()) return -1;
      return *std::next(t->tics.begin(), static_cast<std::ptrdiff_t>(index));
    }
    case TBM_CLEARTICS:
      t->tics.clear();
      redraw_if(wparam);
      return 0;
    case TBM_GETNUMTICS:
      // The added 2 stands for the ends. With ticks at 25 and 50 the count is 4, while TBM_GETTIC
      // knows only indexes 0 and 1.
      return (Style(hwnd) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(t->tics.size()) + 2;
    case TBM_SETTICFREQ:
      t->tic_frequency = static_cast<int>(wparam);
      Redraw(hwnd);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = t->page;
      t->page = static_cast<int>(lparam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return t->page;
    case TBM_SETLINESIZE: {
      const int old = t->line;
      t->line = static_cast<int>(lparam);
      return old;
    }
    case TBM_GETLINESIZE:
      return t->line;
    case TBM_GETTHUMBRECT:
      *reinterpret_cast<RECT*>(lparam) = Thumb(hwnd, *t);
      return 0;
    case TBM_GETCHANNELRECT:
      *reinterpret_cast<RECT*>(lparam) = Channel(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      const RECT thumb = Thumb(hwnd, *t);
      const int along = Vertical(hwnd) ? p.y : p.x;
      const int centre = Along(hwnd, *t, t->pos);
      // With the capture the moves and the release arrive here even when the pointer leaves the
      // window.
      SetCapture(hwnd);
      if (PtInRect(&thumb, p)) {
        t->dragging = true;
        // A press at 62 on a thumb centred at 59 stores 3. WM_MOUSEMOVE subtracts it again, so the
        // thumb does not jump to put its centre under the pointer.
        t->grab = along - centre;
        Redraw(hwnd);
      } else {
        t->paging = true;
        // A press beside the thumb moves one page towards the pointer; the release then sends
        // TB_ENDTRACK.
        Step(hwnd, *t, along < centre ? TB_PAGEUP : TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) {
        const int along = Vertical(hwnd) ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam);
        const int pos = PositionAt(hwnd, *t, along - t->grab);
        // The parent hears of a drag only when the position changes, not for moves within the same
        // position.
        if (pos != t->pos) {
          MoveTo(hwnd, *t, pos);
          Notify(hwnd, TB_THUMBTRACK, t->pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // ReleaseCapture can bring WM_CAPTURECHANGED back into this case. Both flags are cleared
      // before it is called, so the nested call returns here and the closing notifications go out
      // only once.
      if (!t->dragging && !t->paging) return 0;
      const bool dragged = t->dragging;
      t->dragging = false;
      t->paging = false;
      if (message == WM_LBUTTONUP) ReleaseCapture();
      Redraw(hwnd);
      if (dragged) Notify(hwnd, TB_THUMBPOSITION, t->pos);
      Notify(hwnd, TB_ENDTRACK, t->pos);
      return 0;
    }
    case WM_KEYDOWN:
      switch (static_cast<int>(wparam)) {
        case VK_LEFT:
        case VK_UP:
          // Both pairs of arrow keys work whichever way the trackbar lies: left and up lower the
          // position, right and down raise it.
          Step(hwnd, *t, TB_LINEUP);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          Step(hwnd, *t, TB_LINEDOWN);
          break;
        case VK_PRIOR:
          Step(hwnd, *t, TB_PAGEUP);
          break;
        case VK_NEXT:
          Step(hwnd, *t, TB_PAGEDOWN);
          break;
        case VK_HOME:
          Step(hwnd, *t, TB_TOP);
          break;
        case VK_END:
          Step(hwnd, *t, TB_BOTTOM);
          break;
        default:
          return DefWindowProcA(hwnd, message, wparam, lparam);
      }
      return 0;
    case WM_KEYUP:
      switch (static_cast<int>(wparam)) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          // Ends the series of steps that the key's WM_KEYDOWN messages began, as the release of
          // the button does for the mouse.
          Notify(hwnd, TB_ENDTRACK, t->pos);
          return 0;
        default:
          return DefWindowProcA(hwnd, message, wparam, lparam);
      }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw(hwnd);
      return 0;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *t, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterTrackbarClass() {
  RegisterSystemClass(TRACKBAR_CLASSA, CS_DBLCLKS, TrackbarProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace winplat::ui
