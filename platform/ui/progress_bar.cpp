// Progress bars: a range, a position and a step, drawn as the classic row of blocks.
#include <algorithm>

#include "platform/ui/common_controls.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"

namespace {

using winplat::ui::ControlOf;

// Set keeps pos between low and the greater of low and high; a message that changes the range runs
// pos through Set again to restore that.
struct Progress : winplat::ui::ControlBase {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
};

void Set(HWND hwnd, Progress& p, int pos) {
  // std::clamp needs its bounds in order, so an inverted range collapses to low: with low 50 and
  // high 10 the position becomes 50.
  pos = std::clamp(pos, p.low, std::max(p.low, p.high));
  if (pos == p.pos) return;
  p.pos = pos;
  winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
}

void Paint(HWND hwnd, const Progress& p, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  InflateRect(&r, -1, -1);
  // An empty or inverted range shows only the background, and the division below never sees a zero
  // divisor.
  if (p.high <= p.low) return;
  const int width = r.right - r.left;
  // The product is taken in 64 bits since a wide range times the width can exceed an int. Range 0
  // to 100, position 50 and width 200 give 100 filled pixels.
  const int filled = static_cast<int>(static_cast<long long>(p.pos - p.low) * width / (p.high - p.low));
  // Blocks two thirds of the bar's height wide, two pixels apart.
  const int block = std::max(2, (r.bottom - r.top) * 2 / 3);
  // The last block is cut at filled: with blocks of 12 and 30 filled pixels they cover 0-12, 14-26
  // and 28-30.
  for (int x = 0; x < filled; x += block + 2) {
    const RECT b{r.left + x, r.top, r.left + std::min(x + block, filled), r.bottom};
    FillRect(dc, &b, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Progress* p = ControlOf<Progress>(hwnd);
  if (!p) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *p, message, wparam, lparam, &result)) return result;
  const int old = p->pos;
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The answer packs both old limits into 16 bits each, so wider limits set by PBM_SETRANGE32
      // lose their upper bits here.
      const LRESULT previous = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      if (message == PBM_SETRANGE) {
        p->low = LOWORD(static_cast<std::uintptr_t>(lparam));
        p->high = HIWORD(static_cast<std::uintptr_t>(lparam));
      } else {
        p->low = static_cast<int>(wparam);
        p->high = static_cast<int>(lparam);
      }
      // Set returns early when the position already fits the new range, yet the filled share
      // changes with the range, hence the separate invalidation.
      Set(hwnd, *p, p->pos);
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      return previous;
    }
    case PBM_SETPOS:
      Set(hwnd, *p, static_cast<int>(wparam));
      return old;
    case PBM_DELTAPOS:
      Set(hwnd, *p, p->pos + static_cast<int>(wparam));
      return old;
    case PBM_SETSTEP: {
      const int previous = p->step;
      p->step = static_cast<int>(wparam);
      return previous;
    }
    // With range 0 to 100, position 95 and step 10, the sum 105 passes the end by 5, so the
    // position becomes 0 + 5.
    case PBM_STEPIT:
      // Stepping past the end starts again from the low end, as on the platform.
      Set(hwnd, *p, p->pos + p->step > p->high ? p->low + (p->pos + p->step - p->high) : p->pos + p->step);
      return old;
    case PBM_GETPOS:
      return p->pos;
    case PBM_GETRANGE:
      if (lparam) *reinterpret_cast<PBRANGE*>(lparam) = PBRANGE{p->low, p->high};
      return wparam ? p->low : p->high;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *p, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterProgressClass() {
  RegisterSystemClass(PROGRESS_CLASSA, CS_HREDRAW | CS_VREDRAW, ProgressProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace winplat::ui
