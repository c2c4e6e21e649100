// Icons and bitmaps of the software GDI from arbitrary bytes, at their own size and resampled,
// and drawn, as the window layer makes them from module resources.
#include <cstddef>
#include <cstdint>

#include "platform/ui/gdi.h"
#include "platform/ui/gdi_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GdiSurface* surface = GdiSurfaceCreate(64, 64);
  static const RECT all{0, 0, 64, 64};
  static HDC dc = GdiSurfaceGetDC(surface, POINT{0, 0}, &all, 1);
  if (HICON icon = GdiIconFromPng(data, size, 0, 0)) {
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  }
  if (HICON icon = GdiIconFromPng(data, size, 16, 16)) DestroyIcon(icon);
  if (HBITMAP bitmap = GdiBitmapFromPng(data, size)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(dc, 0, 0, 64, 64, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
  }
  return 0;
}
