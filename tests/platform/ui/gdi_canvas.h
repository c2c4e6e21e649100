// A surface with one DC over all of it, for pixel probes of the software GDI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"

class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill = 0) : surface_(GdiSurfaceCreate(width, height)) {
    std::uint32_t* p = GdiSurfacePixels(surface_);
    for (int i = 0; i < width * height; ++i) p[i] = fill;
    const RECT all{0, 0, width, height};
    dc_ = GdiSurfaceGetDC(surface_, POINT{0, 0}, &all, 1);
  }
  ~Canvas() {
    GdiSurfaceReleaseDC(dc_);
    GdiSurfaceDestroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  GdiSurface* surface() const { return surface_; }
  int width() const { return GdiSurfaceWidth(surface_); }
  int height() const { return GdiSurfaceHeight(surface_); }
  // The pixel as 0x00RRGGBB.
  std::uint32_t At(int x, int y) const { return GdiSurfacePixels(surface_)[y * width() + x] & 0xFFFFFF; }
  // One row per line of the area, '#' where the pixel is ink, '.' elsewhere.
  std::string Map(int left, int top, int right, int bottom, std::uint32_t ink) const {
    std::string out;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) out += At(x, y) == ink ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  int Count(std::uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) n += At(x, y) == colour;
    }
    return n;
  }

 private:
  GdiSurface* surface_;
  HDC dc_;
};

// 0x00RRGGBB of a COLORREF.
constexpr std::uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
