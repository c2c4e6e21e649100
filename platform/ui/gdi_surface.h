// Surfaces: the 32-bit pixel buffers that windows are drawn into, and device contexts bound
// to a part of one. The window manager owns one surface per top-level window and hands its
// children device contexts over the same surface, shifted to the child's origin and clipped
// to what of the child is visible.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

struct GdiSurface;

// A surface of width x height pixels, each 32 bits B, G, R, x in memory order, rows top-down
// with no padding; new surfaces are black. Null when a side is not positive or the pixels do
// not fit in memory.
GdiSurface* GdiSurfaceCreate(int width, int height);
void GdiSurfaceDestroy(GdiSurface* surface);
// Changes the size; what stays inside both sizes keeps its pixels, the rest is black.
bool GdiSurfaceResize(GdiSurface* surface, int width, int height);
int GdiSurfaceWidth(const GdiSurface* surface);
int GdiSurfaceHeight(const GdiSurface* surface);
std::uint32_t* GdiSurfacePixels(GdiSurface* surface);
const std::uint32_t* GdiSurfacePixels(const GdiSurface* surface);

// A device context that draws into the surface: logical (0, 0) lies at origin (surface
// pixels), and nothing is drawn outside the union of the clip rectangles (surface pixels,
// clipped to the surface). Drawing state starts as a new DC's does on the platform (white
// brush, black pen, system font, opaque white background, black text). Release it with
// GdiSurfaceReleaseDC; DeleteDC and ReleaseDC refuse it.
HDC GdiSurfaceGetDC(GdiSurface* surface, POINT origin, const RECT* clip, int clip_count);
void GdiSurfaceReleaseDC(HDC dc);

// Writes area of the surface (the whole surface when area is null) as an 8-bit RGB PNG file.
bool GdiSurfaceWritePng(const GdiSurface* surface, const RECT* area, const char* path);
