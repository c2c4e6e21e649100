// The classic look's 3D edges, frame controls and focus rectangles, which the controls paint
// themselves with.
#include <algorithm>
#include <string>

#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Paints 3D borders, frame controls and focus rectangles straight into a DC's pixels. The three
// public calls take the GDI lock, resolve the DC handle and turn the caller's logical rectangle
// into device pixels; the helpers above them work in device pixels and take no lock themselves.
// Edge is the shared base: it draws up to two nested borders and answers the rectangle left
// inside, where the check mark, scroll arrow or caption cross is then placed. Colours are looked
// up by system index while drawing.
std::uint32_t Sys(int index) { return PixelOf(SysColour(index)); }

// One 1-pixel border on the given sides of r (device pixels): the top and left lines in
// top_left, then the bottom and right ones in bottom_right, which own the top-right and
// bottom-left corners.
void Border(Dc& dc, const RECT& r, UINT sides, std::uint32_t top_left, std::uint32_t bottom_right) {
  if (sides & BF_LEFT) FillDevice(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, top_left);
  if (sides & BF_TOP) FillDevice(dc, RECT{r.left, r.top, r.right, r.top + 1}, top_left);
  if (sides & BF_RIGHT) FillDevice(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  if (sides & BF_BOTTOM) FillDevice(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
}

// Moves in only the sides that were drawn, so an undrawn side keeps its place: {0, 0, 10, 10} with
// just left and top becomes {1, 1, 10, 10}.
RECT Shrunk(const RECT& r, UINT sides) {
  return RECT{r.left + ((sides & BF_LEFT) ? 1 : 0), r.top + ((sides & BF_TOP) ? 1 : 0),
              r.right - ((sides & BF_RIGHT) ? 1 : 0), r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

// The edge in device pixels; answers the rectangle inside the borders drawn.
RECT Edge(Dc& dc, RECT r, UINT edge, UINT flags) {
  const UINT sides = flags & BF_RECT;
  // BF_SOFT swaps the top-left colours of the outer and inner borders; the bottom-right colours
  // stay the same.
  const bool soft = (flags & BF_SOFT) != 0;
  struct Pair {
    int top_left;
    int bottom_right;
  };
  // Outer then inner border, by raised or sunken.
  const Pair raised_outer{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  const Pair sunken_outer{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  const Pair raised_inner{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  const Pair sunken_inner{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  const UINT outer = edge & BDR_OUTER;
  const UINT inner = edge & BDR_INNER;
  // Captures r by reference and shrinks it after drawing, so the next border lands inside this
  // one. BF_FLAT is applied after BF_MONO and therefore wins here when both are set.
  const auto draw = [&](bool present, Pair pair) {
    if (!present) return;
    if (flags & BF_MONO) pair = Pair{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (flags & BF_FLAT) pair = Pair{COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    Border(dc, r, sides, Sys(pair.top_left), Sys(pair.bottom_right));
    r = Shrunk(r, sides);
  };
  // The raised bit decides the pair, so an edge with both outer bits set is drawn raised.
  draw(outer != 0, outer & BDR_RAISEDOUTER ? raised_outer : sunken_outer);
  const Pair flat_inner{(flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE};
  // The flat or mono inner border has the same colour as the BF_MIDDLE fill. It blends in, yet
  // still takes its pixel, so the rectangle answered is the same size as for a 3D edge.
  if (inner && (flags & (BF_MONO | BF_FLAT))) {
    Border(dc, r, sides, Sys(flat_inner.top_left), Sys(flat_inner.bottom_right));
    r = Shrunk(r, sides);
  } else {
    draw(inner != 0, inner & BDR_RAISEDINNER ? raised_inner : sunken_inner);
  }
  // Fills only what the borders left over. With EDGE_RAISED on all sides, a 20 x 20 rectangle has
  // a 16 x 16 middle.
  if (flags & BF_MIDDLE) FillDevice(dc, r, Sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  return r;
}

// The inverse of ToDevice, needed to hand an adjusted rectangle back in the caller's logical
// coordinates.
RECT FromDevice(const Dc& dc, const RECT& r) {
  return RECT{r.left - dc.OffsetX(), r.top - dc.OffsetY(), r.right - dc.OffsetX(), r.bottom - dc.OffsetY()};
}

// Small glyphs of the frame controls as rows of characters, one pixel each.
void Glyph(Dc& dc, int x, int y, const char* const* rows, int count, char mark, std::uint32_t pixel) {
  // The target is fetched once for the whole glyph. Each row runs to its terminating zero, and
  // characters other than mark leave the pixel under them alone.
  const Target t = dc.GetTarget();
  for (int j = 0; j < count; ++j) {
    for (int i = 0; rows[j][i]; ++i) {
      if (rows[j][i] == mark) SetDevicePixel(dc, t, x + i, y + j, pixel);
    }
  }
}

constexpr const char* kCheckMark[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

// 'o' is the outer ring, 'i' the inner ring, 'w' the well and 'd' the dot; '.' is outside the
// circle and is not painted.
constexpr const char* kRadio[] = {
    "....oooo....", "..ooiiiioo..", ".oiiwwwwiio.", ".oiwwwwwwio.", "oiwwwddwwwio", "oiwwddddwwio",
    "oiwwddddwwio", "oiwwwddwwwio", ".oiwwwwwwio.", ".oiiwwwwiio.", "..ooiiiioo..", "....oooo....",
};

constexpr const char* kBullet[] = {".##.", "####", "####", ".##."};

// The largest square of side at most limit centred in r.
RECT CentredSquare(const RECT& r, int limit) {
  // An odd leftover pixel goes to the right or bottom: a 20 x 17 rectangle with limit 13 gives a
  // side of 13, offset by 3 across (4 remain) and 2 down.
  const int side = std::min({static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), limit});
  const int x = r.left + (r.right - r.left - side) / 2;
  const int y = r.top + (r.bottom - r.top - side) / 2;
  return RECT{x, y, x + side, y + side};
}

void CheckBox(Dc& dc, const RECT& r, UINT state) {
  const RECT box = CentredSquare(r, 13);
  // The well turns grey when disabled, while pressed, and for a three-state box that is checked,
  // which is how the third state shows.
  const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0 || ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
  const RECT inside = Edge(dc, box, EDGE_SUNKEN, BF_RECT);
  FillDevice(dc, inside, Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    const bool dim = (state & (DFCS_INACTIVE | DFCS_BUTTON3STATE)) != 0;
    // Centres the 7 x 7 mark: a full 13-pixel box has a 9 x 9 inside after its two borders,
    // leaving one pixel around the mark.
    Glyph(dc, inside.left + (inside.right - inside.left - 7) / 2, inside.top + (inside.bottom - inside.top - 7) / 2,
          kCheckMark, 7, '#', Sys(dim ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
  }
}

void RadioBox(Dc& dc, const RECT& r, UINT state) {
  const RECT box = CentredSquare(r, 12);
  const Target t = dc.GetTarget();
  const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  for (int j = 0; j < 12; ++j) {
    for (int i = 0; i < 12; ++i) {
      // Splits the rings along the diagonal to look lit from the top left: dark above it, light on
      // and below it.
      const bool upper_left = i + j < 11;
      std::uint32_t p;
      switch (kRadio[j][i]) {
        case 'o': p = Sys(upper_left ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT); break;
        case 'i': p = Sys(upper_left ? COLOR_3DDKSHADOW : COLOR_3DLIGHT); break;
        case 'w': p = Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW); break;
        case 'd':
          // An unchecked dot takes the colour of the well, so it disappears into it.
          p = (state & DFCS_CHECKED) ? Sys((state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT)
                                     : Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW);
          break;
        default: continue;
      }
      SetDevicePixel(dc, t, box.left + i, box.top + j, p);
    }
  }
}

// A filled arrow triangle pointing in a direction (0 up, 1 down, 2 left, 3 right), centred in
// r and sized for a button of side pixels: rows of 1, 3, 5, ... pixels from the tip.
void Arrow(Dc& dc, const RECT& r, int side, int direction, std::uint32_t pixel) {
  // For a side of 16 this gives (16 - 2) / 4 + 1 = 4 rows and a base of 7 pixels; the max keeps at
  // least the tip for tiny buttons.
  const int rows = std::max(1, (side - 2) / 4 + 1);
  const int base = 2 * rows - 1;
  const bool vertical = direction <= 1;
  const int along = vertical ? r.bottom - r.top : r.right - r.left;
  const int across = vertical ? r.right - r.left : r.bottom - r.top;
  const int start = (vertical ? r.top : r.left) + (along - rows) / 2;
  // The tip's position across the arrow. With 16 pixels across and 4 rows it is 4 + 3 = 7, and the
  // widest row then covers 4 to 10.
  const int middle = (vertical ? r.left : r.top) + (across - base) / 2 + rows - 1;
  const bool tip_first = direction == 0 || direction == 2;
  for (int k = 0; k < rows; ++k) {
    // Down and right arrows place their rows in reverse, so the widest comes first and the tip
    // last.
    const int at = start + (tip_first ? k : rows - 1 - k);
    const RECT row = vertical ? RECT{middle - k, at, middle + k + 1, at + 1} : RECT{at, middle - k, at + 1, middle + k + 1};
    FillDevice(dc, row, pixel);
  }
}

void Cross(Dc& dc, const RECT& r, std::uint32_t pixel) {
  // The inset leaves room for the two-pixel strokes, whose last row reaches one pixel past the
  // square on either side. A rectangle too small for a square gives n <= 0 and draws nothing.
  const RECT s = CentredSquare(RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, 8);
  const int n = s.right - s.left;
  for (int i = 0; i < n; ++i) {
    FillDevice(dc, RECT{s.left + i, s.top + i, s.left + i + 2, s.top + i + 1}, pixel);
    FillDevice(dc, RECT{s.right - i - 2, s.top + i, s.right - i, s.top + i + 1}, pixel);
  }
}

}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  // Diagonal edges are refused before anything is painted.
  if (!d || !rect || (flags & BF_DIAGONAL)) return FALSE;
  if (TraceOn()) Trace("DrawEdge", TraceRect(rect), std::to_string(edge), std::to_string(flags));
  const RECT inside = Edge(*d, ToDevice(*d, *rect), edge, flags);
  // The caller's rectangle is written only on request, and then holds the area inside the borders.
  if (flags & BF_ADJUST) *rect = FromDevice(*d, inside);
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  if (TraceOn()) Trace("DrawFrameControl", TraceRect(rect), std::to_string(type), std::to_string(state));
  const RECT r = ToDevice(*d, *rect);
  const bool pushed = (state & DFCS_PUSHED) != 0;
  const std::uint32_t mark = Sys((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  switch (type) {
    case DFC_BUTTON:
      // The kinds are tested as bits in this order: push button first, then radio, and a check box
      // when neither is set.
      if (state & DFCS_BUTTONPUSH) {
        Edge(*d, r, (pushed || (state & DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED,
             BF_RECT | BF_MIDDLE | ((state & DFCS_FLAT) ? BF_FLAT : 0));
      } else if (state & DFCS_BUTTONRADIO) {
        RadioBox(*d, r, state);
      } else {
        CheckBox(*d, r, state);
      }
      return TRUE;
    case DFC_SCROLL: {
      // A pushed scroll button has one flat border instead of two raised ones, so its inside is a
      // pixel larger on each side.
      const RECT inside = Edge(*d, r, pushed ? BDR_SUNKENOUTER : EDGE_RAISED,
                               BF_RECT | BF_MIDDLE | (pushed ? BF_FLAT : 0));
      // A pushed arrow moves one pixel down and right.
      const RECT at = pushed ? RECT{inside.left + 1, inside.top + 1, inside.right + 1, inside.bottom + 1} : inside;
      const UINT which = state & 0xFF;
      // The arrow is sized from the whole button, not from the inside, so it keeps its size when
      // pushed. The low two bits of the scroll state match Arrow's direction numbers.
      Arrow(*d, at, std::min(r.right - r.left, r.bottom - r.top),
            which == DFCS_SCROLLCOMBOBOX ? 1 : static_cast<int>(which & 3), mark);
      return TRUE;
    }
    case DFC_MENU: {
      const std::uint32_t text = Sys(COLOR_MENUTEXT);
      // Menu glyphs are painted without a background or border, so whatever is already there shows
      // around them.
      const RECT s = CentredSquare(r, 7);
      switch (state & 0xFF) {
        case DFCS_MENUCHECK: Glyph(*d, s.left, s.top, kCheckMark, 7, '#', text); break;
        case DFCS_MENUBULLET: {
          const RECT b = CentredSquare(r, 4);
          Glyph(*d, b.left, b.top, kBullet, 4, '#', text);
          break;
        }
        default: Arrow(*d, r, std::min(r.right - r.left, r.bottom - r.top), 3, text); break;
      }
      return TRUE;
    }
    case DFC_CAPTION: {
      const RECT inside = Edge(*d, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
      Cross(*d, inside, mark);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  if (TraceOn()) Trace("DrawFocusRect", TraceRect(rect));
  const RECT r = ToDevice(*d, *rect);
  if (Empty(r)) return TRUE;
  const Target t = d->GetTarget();
  // Every other pixel of the border by device position, so two calls cancel out.
  const auto flip = [&](int x, int y) {
    // The pixels are written directly here, so this visibility test is what keeps the writes
    // inside the clip and the target.
    if (((x + y) & 1) == 0 && PointVisible(*d, t, x, y)) {
      std::uint32_t& p = t.pixels[static_cast<std::size_t>(y) * t.width + x];
      // Inverts the colour and clears the high byte: 0xC0C0C0 becomes 0x3F3F3F, and a second call
      // brings it back.
      p = ~p & 0xFFFFFF;
    }
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    // In a rectangle one pixel high both edges are the same row; flipping it twice would erase it.
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  // Leaves out the first and last rows, whose corners the loop above has already flipped.
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
  return TRUE;
}
