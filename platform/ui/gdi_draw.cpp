// Fills, lines, polygons and rectangles, and the clipped pixel operations beneath them.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/gdi_internal.h"

namespace winplat::gdi {

// Combines 24-bit pixels by a ternary raster code. The shortcuts for source and pattern return
// their argument unmasked, so callers must pass values with a clear top byte.
std::uint32_t Rop3(std::uint8_t op, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest) {
  switch (op) {
    case 0xCC: return source;
    case 0xF0: return pattern;
    case 0x55: return ~dest & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
  }
  // Bit i of the code is the result for pattern bit (i >> 2), source bit (i >> 1) and
  // destination bit (i & 1); taken over all 24 colour bits at once.
  std::uint32_t result = 0;
  // For 0x88 bits 3 and 7 are set: source and destination both one, pattern either way. The two
  // terms join to source & dest.
  for (int i = 0; i < 8; ++i) {
    if (!((op >> i) & 1)) continue;
    result |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? dest : ~dest);
  }
  // The complements above set the top byte, which a stored pixel keeps clear.
  return result & 0xFFFFFF;
}

// Takes device coordinates and a ready pixel value, not a COLORREF; callers convert both first.
void FillDevice(Dc& dc, const RECT& area, std::uint32_t pixel) {
  const Target t = dc.GetTarget();
  for (const RECT& r : ClipTo(dc, t, area)) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::fill_n(t.pixels + static_cast<std::size_t>(y) * t.width + r.left, r.right - r.left, pixel);
    }
  }
}

// Depends on the clip's rectangles being disjoint: a pixel lying in two of them would be inverted
// twice and come out unchanged.
void InvertDevice(Dc& dc, const RECT& area) {
  const Target t = dc.GetTarget();
  for (const RECT& r : ClipTo(dc, t, area)) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = t.pixels + static_cast<std::size_t>(y) * t.width;
      for (int x = r.left; x < r.right; ++x) row[x] = ~row[x] & 0xFFFFFF;
    }
  }
}

// The target is passed in so that a line need not fetch it for each pixel.
void SetDevicePixel(Dc& dc, const Target& target, int x, int y, std::uint32_t pixel) {
  if (PointVisible(dc, target, x, y)) target.pixels[static_cast<std::size_t>(y) * target.width + x] = pixel;
}

// Steps from one end to the other with an integer error term and leaves out the pixel at to. Equal
// ends therefore draw nothing, and joined segments do not draw their shared point twice.
void LineDevice(Dc& dc, const Pen& pen, POINT from, POINT to) {
  if (pen.style == PS_NULL) return;
  const Target t = dc.GetTarget();
  if (!t.pixels) return;
  const std::uint32_t pixel = PixelOf(pen.colour);
  // Styled pens are one pixel wide: PS_DOT 3 on, 3 off; PS_DASH 18 on, 6 off.
  const int on = pen.style == PS_DOT ? 3 : 18;
  // Any style other than PS_SOLID, PS_DOT and PS_NULL gets the dash lengths.
  const int period = pen.style == PS_DOT ? 6 : 24;
  const int w = pen.width;
  // Centres the pen's square: width 3 covers x - 1 to x + 1, width 2 covers x - 1 and x.
  const int lo = -(w / 2);
  const RECT bounds = Bounds(ClipTo(dc, t, RECT{0, 0, t.width, t.height}));
  if (Empty(bounds)) return;
  // Lines wholly to one side of the visible bounds are dropped before stepping; the pen width is
  // added because a wide pen reaches beyond its path.
  const RECT box = Normalized(RECT{from.x, from.y, to.x, to.y});
  if (box.right + w < bounds.left || box.left - w > bounds.right || box.bottom + w < bounds.top ||
      box.top - w > bounds.bottom) {
    return;
  }
  long long x = from.x, y = from.y;
  const long long dx = std::llabs(static_cast<long long>(to.x) - from.x);
  const long long dy = std::llabs(static_cast<long long>(to.y) - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  // From (0,0) to (4,2) the error starts at 2 and the pixels are (0,0), (1,0), (2,1) and (3,1).
  long long err = dx - dy;
  for (long long step = 0; x != to.x || y != to.y; ++step) {
    // The pattern counts steps from the start of this line, so each segment of a polyline begins
    // it anew. Skipped steps still advance.
    if (pen.style == PS_SOLID || step % period < on) {
      if (w == 1) {
        SetDevicePixel(dc, t, static_cast<int>(x), static_cast<int>(y), pixel);
      } else {
        const RECT square{static_cast<LONG>(x + lo), static_cast<LONG>(y + lo), static_cast<LONG>(x + lo + w),
                          static_cast<LONG>(y + lo + w)};
        // Successive squares overlap, which is harmless because they write the same pixel value.
        FillDevice(dc, square, pixel);
      }
    }
    // Both tests use the error from before either change, so one step can move in x and y
    // together.
    const long long e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
    // A line far outside the target ends once it cannot come back in.
    if ((sx > 0 ? x > bounds.right + w : x < bounds.left - w) || (sy > 0 ? y > bounds.bottom + w : y < bounds.top - w)) {
      break;
    }
  }
}

// Fills row by row: finds where the edges cross the row, sorts the crossings and fills the spans
// that the fill mode counts as inside. The last point is joined to the first.
void FillPolygonDevice(Dc& dc, const POINT* points, int count, int fill_mode, std::uint32_t pixel) {
  const Target t = dc.GetTarget();
  const RECT bounds = Bounds(ClipTo(dc, t, RECT{0, 0, t.width, t.height}));
  if (Empty(bounds) || count < 3) return;
  LONG ymin = points[0].y, ymax = points[0].y;
  for (int i = 1; i < count; ++i) {
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // Only rows within the visible bounds are scanned, so a polygon reaching far outside costs no
  // more for it.
  ymin = std::max(ymin, bounds.top);
  ymax = std::min(ymax, bounds.bottom);
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  // A pixel is inside when its centre is: scan lines run through the centres.
  for (LONG y = ymin; y < ymax; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT a = points[i];
      const POINT b = points[(i + 1) % count];
      // A horizontal edge cannot cross a row's centre line, and would divide by zero below.
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double top = down ? a.y : b.y;
      const double bottom = down ? b.y : a.y;
      // Corners are whole numbers and yc ends in .5, so a scan line never passes through a corner
      // and no crossing is counted twice.
      if (yc < top || yc >= bottom) continue;
      const double x = a.x + (yc - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    // Each span runs between neighbouring crossings, so they must be in order of x.
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      // For two nested outlines drawn the same way, the directions 1, 1, -1, -1 sum to 1, 2, 1 and
      // fill throughout. ALTERNATE counts 1, 2, 3 and leaves the middle open.
      winding += fill_mode == WINDING ? crossings[i].direction : 1;
      const bool inside = fill_mode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [left, right).
      const double left = std::ceil(crossings[i].x - 0.5);
      // A span from 2.5 to 5.5 covers pixels 2, 3 and 4; a neighbour starting at 5.5 begins with
      // pixel 5, so shared edges leave neither gap nor overlap.
      const double right = std::ceil(crossings[i + 1].x - 0.5);
      // Clamped while still double, so a crossing far outside cannot overflow the cast to LONG.
      const double lo = std::max(left, static_cast<double>(bounds.left));
      const double hi = std::min(right, static_cast<double>(bounds.right));
      if (lo < hi) FillDevice(dc, RECT{static_cast<LONG>(lo), y, static_cast<LONG>(hi), y + 1}, pixel);
    }
  }
}

// Lays one colour over the target through a mask of 8-bit coverage, placed with its top left at x,
// y. limit narrows the drawing further than the DC's clip does.
void BlendCoverage(Dc& dc, int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
                   std::uint32_t pixel, const RECT& limit) {
  const Target t = dc.GetTarget();
  const RECT area = Intersect(RECT{x, y, x + width, y + height}, limit);
  const std::uint32_t sr = (pixel >> 16) & 0xFF, sg = (pixel >> 8) & 0xFF, sb = pixel & 0xFF;
  for (const RECT& r : ClipTo(dc, t, area)) {
    for (int py = r.top; py < r.bottom; ++py) {
      // Shifted back by x so that cov can be indexed with the device column; rows are counted from
      // y, so clipped rows are skipped in the mask too.
      const std::uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
      std::uint32_t* row = t.pixels + static_cast<std::size_t>(py) * t.width;
      for (int px = r.left; px < r.right; ++px) {
        const std::uint32_t a = cov[px];
        if (a == 0) continue;
        const std::uint32_t d = row[px];
        const std::uint32_t na = 255 - a;
        // Adding 127 rounds to the nearest value: 200 over 100 at coverage 128 gives 38427 / 255 =
        // 150. Full coverage gives exactly the source colour.
        const std::uint32_t rr = (sr * a + ((d >> 16) & 0xFF) * na + 127) / 255;
        const std::uint32_t gg = (sg * a + ((d >> 8) & 0xFF) * na + 127) / 255;
        const std::uint32_t bb = (sb * a + (d & 0xFF) * na + 127) / 255;
        row[px] = (rr << 16) | (gg << 8) | bb;
      }
    }
  }
}

// The colours are not premultiplied, as alpha is applied here. pitch counts pixels, not bytes,
// since src steps in 32-bit units.
void BlendArgb(Dc& dc, int x, int y, const std::uint32_t* argb, int width, int height, int pitch) {
  const Target t = dc.GetTarget();
  for (const RECT& r : ClipTo(dc, t, RECT{x, y, x + width, y + height})) {
    for (int py = r.top; py < r.bottom; ++py) {
      const std::uint32_t* src = argb + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
      std::uint32_t* row = t.pixels + static_cast<std::size_t>(py) * t.width;
      for (int px = r.left; px < r.right; ++px) {
        const std::uint32_t s = src[px];
        const std::uint32_t a = s >> 24;
        if (a == 0) continue;
        // Opaque pixels would come out the same from the blend; this saves the arithmetic.
        if (a == 255) {
          row[px] = s & 0xFFFFFF;
          continue;
        }
        const std::uint32_t d = row[px];
        const std::uint32_t na = 255 - a;
        const std::uint32_t rr = (((s >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * na + 127) / 255;
        const std::uint32_t gg = (((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na + 127) / 255;
        const std::uint32_t bb = ((s & 0xFF) * a + (d & 0xFF) * na + 127) / 255;
        row[px] = (rr << 16) | (gg << 8) | bb;
      }
    }
  }
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string PointsText(const POINT* points, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += " ";
    out += "(" + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ")";
  }
  return out;
}

// The outline of consecutive device points with the DC's pen; closed joins the last to the first.
void Outline(Dc& dc, const std::vector<POINT>& device, bool closed) {
  if (!dc.pen || dc.pen->style == PS_NULL || device.empty()) return;
  // Every segment omits its end and the next one starts there. An open outline thus leaves its
  // last point undrawn, while the closing segment completes a closed one.
  for (std::size_t i = 0; i + 1 < device.size(); ++i) LineDevice(dc, *dc.pen, device[i], device[i + 1]);
  if (closed && device.size() > 1) LineDevice(dc, *dc.pen, device.back(), device.front());
}

// count must not be negative, since the cast would turn it into a huge size; the callers refuse
// counts below 2 first.
std::vector<POINT> DevicePoints(const Dc& dc, const POINT* points, int count) {
  std::vector<POINT> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[i] = ToDevice(dc, points[i]);
  return out;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  auto b = BrushArgument(brush);
  if (!d || !rect || !b) return 0;
  if (TraceOn()) Trace("FillRect", TraceRect(rect), TraceBrush(brush));
  // A null brush is a success that paints nothing, unlike a brush that cannot be resolved.
  if (!b->null) FillDevice(*d, ToDevice(*d, *rect), PixelOf(b->colour));
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  auto b = BrushArgument(brush);
  if (!d || !rect || !b) return 0;
  if (TraceOn()) Trace("FrameRect", TraceRect(rect), TraceBrush(brush));
  const RECT r = ToDevice(*d, *rect);
  // Without the check for an empty rectangle, the strips below would still be one pixel thick and
  // could draw.
  if (b->null || Empty(r)) return 1;
  const std::uint32_t p = PixelOf(b->colour);
  FillDevice(*d, RECT{r.left, r.top, r.right, r.top + 1}, p);
  FillDevice(*d, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p);
  // The side strips leave out the corner rows already filled. For a height of 1 they are crossed
  // and draw nothing.
  FillDevice(*d, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p);
  FillDevice(*d, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !rect) return FALSE;
  if (TraceOn()) Trace("InvertRect", TraceRect(rect));
  InvertDevice(*d, ToDevice(*d, *rect));
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return FALSE;
  if (TraceOn()) Trace("PatBlt", TraceInts({x, y, width, height}), TraceColour(rop));
  const std::uint8_t op = static_cast<std::uint8_t>(rop >> 16);
  const std::uint32_t pattern = d->brush && !d->brush->null ? PixelOf(d->brush->colour) : 0;
  const Target t = d->GetTarget();
  // Negative sizes extend to the left or upwards: x 10 with width -4 covers columns 6 to 9.
  const RECT area = Normalized(ToDevice(*d, RECT{x, y, x + width, y + height}));
  for (const RECT& r : ClipTo(*d, t, area)) {
    for (int py = r.top; py < r.bottom; ++py) {
      std::uint32_t* row = t.pixels + static_cast<std::size_t>(py) * t.width;
      // There is no source here, so 0 stands in for it in codes that read one.
      for (int px = r.left; px < r.right; ++px) row[px] = Rop3(op, pattern, 0, row[px]);
    }
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return FALSE;
  if (TraceOn()) Trace("MoveToEx", TraceInts({x, y}));
  if (previous) *previous = d->position;
  // The position is kept in logical coordinates and converted when a line is drawn, so a later
  // origin change moves the line's start as well.
  d->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return FALSE;
  if (TraceOn()) Trace("LineTo", TraceInts({x, y}), TraceObject(d->pen_handle));
  if (d->pen) LineDevice(*d, *d->pen, ToDevice(*d, d->position), ToDevice(*d, POINT{x, y}));
  // The position moves on even without a pen, so the next LineTo starts from the right place.
  d->position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !points || count < 2) return FALSE;
  if (TraceOn()) Trace("Polyline", PointsText(points, count), TraceObject(d->pen_handle));
  // The DC's current position is neither used nor moved.
  Outline(*d, DevicePoints(*d, points, count), false);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !points || count < 2) return FALSE;
  if (TraceOn()) {
    Trace("Polygon", PointsText(points, count), TraceObject(d->pen_handle), TraceObject(d->brush_handle),
          d->fill_mode == WINDING ? "WINDING" : "ALTERNATE");
  }
  const std::vector<POINT> device = DevicePoints(*d, points, count);
  if (d->brush && !d->brush->null) {
    // The fill goes first so that the outline is drawn over its edge. Two points pass the check
    // above but enclose nothing, so they get an outline alone.
    FillPolygonDevice(*d, device.data(), count, d->fill_mode, PixelOf(d->brush->colour));
  }
  Outline(*d, device, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return FALSE;
  if (TraceOn()) {
    Trace("Rectangle", TraceInts({left, top, right, bottom}), TraceObject(d->pen_handle), TraceObject(d->brush_handle));
  }
  const RECT r = Normalized(ToDevice(*d, RECT{left, top, right, bottom}));
  const bool pen = d->pen && d->pen->style != PS_NULL;
  if (d->brush && !d->brush->null) {
    // For {0,0,10,10} the pen runs along rows and columns 0 and 9 and the fill is {1,1,9,9};
    // without a pen it is {0,0,9,9}.
    const RECT inside = pen ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                            : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
    FillDevice(*d, inside, PixelOf(d->brush->colour));
  }
  if (pen && r.right - r.left >= 1 && r.bottom - r.top >= 1) {
    Outline(*d, {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1},
                 POINT{r.left, r.bottom - 1}}, true);
  }
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  if (TraceOn()) Trace("SetPixel", TraceInts({x, y}), TraceColour(colour));
  const Target t = d->GetTarget();
  const POINT p = ToDevice(*d, POINT{x, y});
  // SetDevicePixel tests this as well but reports nothing, and the caller has to learn that no
  // pixel was set.
  if (!PointVisible(*d, t, p.x, p.y)) return CLR_INVALID;
  SetDevicePixel(*d, t, p.x, p.y, PixelOf(colour));
  // The colour as requested, cut to 24 bits, so success cannot look like CLR_INVALID.
  return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Guard guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return CLR_INVALID;
  const Target t = d->GetTarget();
  const POINT p = ToDevice(*d, POINT{x, y});
  // A pixel outside the clip is refused even when the target holds it, so reading follows the same
  // limits as SetPixel.
  if (!PointVisible(*d, t, p.x, p.y)) return CLR_INVALID;
  return ColourOf(t.pixels[static_cast<std::size_t>(p.y) * t.width + p.x]);
}
