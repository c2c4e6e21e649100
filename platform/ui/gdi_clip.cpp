// Rectangles and clips: the DC's clip is a list of disjoint device rectangles, so every pixel
// of a drawing call is touched once however the clip was put together.
#include <algorithm>

#include "platform/ui/gdi_internal.h"

namespace winplat::gdi {

// Rectangles that lie apart would give crossed sides, such as left 20 and right 10; these become
// the zero rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

// Appends what is left of a, up to four rectangles. Cutting {3,3,6,6} from {0,0,10,10} leaves
// {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
void Subtract(const RECT& a, const RECT& b, std::vector<RECT>* out) {
  const RECT i = Intersect(a, b);
  if (Empty(i)) {
    if (!Empty(a)) out->push_back(a);
    return;
  }
  // The bands above and below take the full width and the side pieces only the rows of i, so no
  // corner is covered twice.
  if (a.top < i.top) out->push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out->push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out->push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out->push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Earlier rectangles stay whole and later ones lose the overlap: {0,0,10,10} and {5,0,15,10}
// become {0,0,10,10} and {10,0,15,10}.
std::vector<RECT> DisjointUnion(const RECT* rects, int count) {
  std::vector<RECT> out;
  for (int i = 0; i < count; ++i) {
    // What of rects[i] is not yet covered joins the union.
    std::vector<RECT> pieces;
    if (!Empty(rects[i])) pieces.push_back(rects[i]);
    for (const RECT& have : out) {
      std::vector<RECT> rest;
      for (const RECT& p : pieces) Subtract(p, have, &rest);
      pieces.swap(rest);
    }
    // Appending waits until the loop over out has ended, as growing the vector would invalidate
    // its iterators.
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  return out;
}

// The result may hold points that no rectangle covers, so it serves for quick rejection but not as
// a clip.
RECT Bounds(const std::vector<RECT>& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects[0];
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int ClipKind(const std::vector<RECT>& clip) {
  if (clip.empty()) return NULLREGION;
  return clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Normalized(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// Each piece lies inside both the clip and the target, so drawing loops can index pixels without
// further checks. A target without pixels yields no pieces.
std::vector<RECT> ClipTo(const Dc& dc, const Target& target, const RECT& area) {
  std::vector<RECT> out;
  if (!target.pixels) return out;
  const RECT limit = Intersect(area, RECT{0, 0, target.width, target.height});
  if (Empty(limit)) return out;
  for (const RECT& c : dc.clip) {
    const RECT r = Intersect(c, limit);
    if (!Empty(r)) out.push_back(r);
  }
  return out;
}

// The same test as ClipTo for one pixel; right and bottom edges are outside.
bool PointVisible(const Dc& dc, const Target& target, int x, int y) {
  if (!target.pixels || x < 0 || y < 0 || x >= target.width || y >= target.height) return false;
  for (const RECT& c : dc.clip) {
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
  }
  return false;
}

}  // namespace winplat::gdi

using namespace winplat::gdi;

namespace {

// Applies a change to the DC's clip given a logical rectangle.
template <class Change>
int ChangeClip(HDC dc, const char* name, int left, int top, int right, int bottom, Change change) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d) return ERROR;
  const RECT logical{left, top, right, bottom};
  if (TraceOn()) Trace(name, TraceRect(&logical));
  // change reads the old clip and builds a new list, which replaces it once complete. The corners
  // may come in either order.
  d->clip = change(*d, ToDevice(*d, Normalized(logical)));
  return ClipKind(d->clip);
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, "IntersectClipRect", left, top, right, bottom, [](const Dc& d, const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& c : d.clip) {
      // Parts of disjoint rectangles are disjoint too, so the clip's rule holds without another
      // pass.
      const RECT i = Intersect(c, r);
      if (!Empty(i)) out.push_back(i);
    }
    return out;
  });
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, "ExcludeClipRect", left, top, right, bottom, [](const Dc& d, const RECT& r) {
    std::vector<RECT> out;
    // One clip rectangle can turn into four here, so repeated exclusions lengthen the list that
    // each drawing call walks.
    for (const RECT& c : d.clip) Subtract(c, r, &out);
    return out;
  });
}

int GetClipBox(HDC dc, RECT* box) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  if (!d || !box) return ERROR;
  // The bounds are in device coordinates and the caller gets logical ones, hence the offsets taken
  // off below. An empty clip is reported as zeros without that shift.
  const RECT b = Bounds(d->clip);
  *box = Empty(b) ? RECT{0, 0, 0, 0}
                  : RECT{b.left - d->OffsetX(), b.top - d->OffsetY(), b.right - d->OffsetX(), b.bottom - d->OffsetY()};
  return ClipKind(d->clip);
}
