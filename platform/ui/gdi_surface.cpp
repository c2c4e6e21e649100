// Surfaces and the DCs the window manager takes on them.
#include "platform/ui/gdi_surface.h"

#include <algorithm>
#include <new>

#include "platform/ui/gdi_internal.h"

using namespace winplat::gdi;

namespace {

// Creates, resizes and destroys pixel buffers and binds DCs to them. A DC keeps a plain pointer to
// its surface, so destroying a surface first walks the live DCs and cuts them loose, while a
// resize replaces the contents in place and leaves them bound. Binding, resizing and destroying
// take the lock shared with the object table, where the DCs live until they are released.
constexpr int kMaxSide = 32767;

// Sets the size only once the pixels exist, so width and height match the buffer even after a
// failure.
bool AllocatePixels(GdiSurface* s, int width, int height) {
  try {
    s->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  s->width = width;
  s->height = height;
  return true;
}

}  // namespace

GdiSurface* GdiSurfaceCreate(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto* s = new (std::nothrow) GdiSurface;
  if (!s) return nullptr;
  if (!AllocatePixels(s, width, height)) {
    delete s;
    return nullptr;
  }
  return s;
}

void GdiSurfaceDestroy(GdiSurface* surface) {
  if (!surface) return;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // DCs still taken on the surface draw nothing from now on.
  for (Dc* dc : LiveDcs()) {
    if (dc->type == Dc::kSurface && dc->surface == surface) dc->surface = nullptr;
  }
  delete surface;
}

bool GdiSurfaceResize(GdiSurface* surface, int width, int height) {
  if (!surface || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // Built aside, so that a failed allocation leaves the old surface whole. Pointers from
  // GdiSurfacePixels do not survive a successful resize.
  GdiSurface next;
  if (!AllocatePixels(&next, width, height)) return false;
  const int w = std::min(width, surface->width);
  const int h = std::min(height, surface->height);
  // Copies row by row because the row length changes: from 4x3 to 6x2, two rows of 4 pixels are
  // kept and row 1 moves from offset 4 to offset 6.
  for (int y = 0; y < h; ++y) {
    std::copy_n(surface->pixels.data() + static_cast<std::size_t>(y) * surface->width, w,
                next.pixels.data() + static_cast<std::size_t>(y) * width);
  }
  *surface = std::move(next);
  return true;
}

int GdiSurfaceWidth(const GdiSurface* surface) { return surface ? surface->width : 0; }
int GdiSurfaceHeight(const GdiSurface* surface) { return surface ? surface->height : 0; }
std::uint32_t* GdiSurfacePixels(GdiSurface* surface) { return surface ? surface->pixels.data() : nullptr; }
const std::uint32_t* GdiSurfacePixels(const GdiSurface* surface) {
  return surface ? surface->pixels.data() : nullptr;
}

HDC GdiSurfaceGetDC(GdiSurface* surface, POINT origin, const RECT* clip, int clip_count) {
  if (!surface || clip_count < 0 || (clip_count > 0 && !clip)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto dc = std::make_shared<Dc>();
  dc->type = Dc::kSurface;
  dc->surface = surface;
  dc->base = origin;
  InitDcState(dc.get());
  const RECT whole{0, 0, surface->width, surface->height};
  std::vector<RECT> inside;
  // Rectangles wholly outside the surface are dropped. With none left, or a count of 0, the clip
  // is empty rather than the whole surface.
  for (int i = 0; i < clip_count; ++i) {
    const RECT r = Intersect(clip[i], whole);
    if (!Empty(r)) inside.push_back(r);
  }
  dc->base_clip = DisjointUnion(inside.data(), static_cast<int>(inside.size()));
  dc->clip = dc->base_clip;
  return HandleOf<HDC>(AddObject(std::move(dc)));
}

void GdiSurfaceReleaseDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Dc* d = FindDc(dc);
  // Ignores null, stale handles and memory DCs, which belong to DeleteDC.
  if (d && d->type == Dc::kSurface) RemoveObject(reinterpret_cast<std::uintptr_t>(dc), Kind::kDc);
}
