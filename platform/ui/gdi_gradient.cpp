// Gradient fills, and the system imaging module that offers them: callers load "Msimg32.dll"
// and bind "GradientFill", so the fill is an export of a built-in module rather than a
// function of our own interface.
#include <algorithm>
#include <string>

#include "platform/ui/gdi_internal.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"

using namespace winplat::gdi;

namespace {

// A vertex colour channel is 16 bits whose high byte is the 8-bit value.
std::uint32_t Channel(COLOR16 value) { return value >> 8; }

// The channel at step of steps from a to b.
std::uint32_t Mix(COLOR16 a, COLOR16 b, long long step, long long steps) {
  const long long va = Channel(a), vb = Channel(b);
  return static_cast<std::uint32_t>(va + (vb - va) * step / steps);
}

COLORREF VertexColour(const TRIVERTEX& v) { return RGB(Channel(v.Red), Channel(v.Green), Channel(v.Blue)); }

// Runs each row (horizontal) or column (vertical) of the rectangle from the first vertex's
// colour at its left or top edge to the second's.
void FillGradientRect(Dc& dc, const TRIVERTEX& a, const TRIVERTEX& b, bool horizontal) {
  const RECT logical = Normalized(RECT{a.x, a.y, b.x, b.y});
  if (Empty(logical)) return;
  const TRIVERTEX& first = (horizontal ? a.x <= b.x : a.y <= b.y) ? a : b;
  const TRIVERTEX& last = &first == &a ? b : a;
  const RECT area = ToDevice(dc, logical);
  const long long steps = horizontal ? area.right - area.left : area.bottom - area.top;
  const LONG start = horizontal ? area.left : area.top;
  const LONG end = horizontal ? area.right : area.bottom;
  for (LONG k = start; k < end; ++k) {
    const std::uint32_t pixel = (Mix(first.Red, last.Red, k - start, steps) << 16) |
                                (Mix(first.Green, last.Green, k - start, steps) << 8) |
                                Mix(first.Blue, last.Blue, k - start, steps);
    FillDevice(dc, horizontal ? RECT{k, area.top, k + 1, area.bottom} : RECT{area.left, k, area.right, k + 1}, pixel);
  }
}

BOOL GradientFillExport(HDC dc, TRIVERTEX* vertices, ULONG vertex_count, void* meshes, ULONG mesh_count,
                        ULONG mode) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !vertices || !meshes || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(meshes);
  for (ULONG i = 0; i < mesh_count; ++i) {
    if (rects[i].UpperLeft >= vertex_count || rects[i].LowerRight >= vertex_count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  for (ULONG i = 0; i < mesh_count; ++i) {
    const TRIVERTEX& a = vertices[rects[i].UpperLeft];
    const TRIVERTEX& b = vertices[rects[i].LowerRight];
    if (TraceOn()) {
      const RECT r{a.x, a.y, b.x, b.y};
      Trace("GradientFill", TraceRect(&r), TraceColour(VertexColour(a)), TraceColour(VertexColour(b)),
            mode == GRADIENT_FILL_RECT_H ? "H" : "V");
    }
    FillGradientRect(*d, a, b, mode == GRADIENT_FILL_RECT_H);
  }
  return TRUE;
}

static_assert(std::is_same_v<decltype(&GradientFillExport), GradientFillFn>);

const winplat::BuiltinExport kImagingExports[] = {
    {"GradientFill", reinterpret_cast<FARPROC>(&GradientFillExport)},
};

// The library registers its imaging module when it is loaded.
const bool kImagingRegistered = [] {
  winplat::RegisterBuiltinModule("msimg32.dll", kImagingExports, std::size(kImagingExports));
  return true;
}();

}  // namespace
