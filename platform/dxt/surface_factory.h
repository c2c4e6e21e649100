// The surface factory of a transform factory, which wraps drawing surfaces as surfaces, and
// the surface modifier: a surface that presents another one inside bounds of its own, the
// other placed at an origin and the rest filled with transparent black.
#pragma once

#include "platform/dxt/direct_draw.h"
#include "platform/dxt/surface.h"

inline constexpr IID IID_IDXSurfaceFactory{0x144946F5, 0xC4D4, 0x11D1, {0x81, 0xD1, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
// The service a transform factory offers the surface factory as: the interface's own id.
inline constexpr GUID SID_SDXSurfaceFactory = IID_IDXSurfaceFactory;
inline constexpr IID IID_IDXSurfaceModifier{
    0x9EA3B637, 0xC37D, 0x11D1, {0x90, 0x5E, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr CLSID CLSID_DXSurfaceModifier{
    0x3E669F1D, 0x9C23, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

// The members this system uses, in the platform's order.
struct IDXSurfaceFactory : IUnknown {
  static constexpr const IID& kIid = IID_IDXSurfaceFactory;
  // A surface over a drawing surface's pixels (of a format that memory surfaces have),
  // which it locks while the surface is locked. No format id and no outer object are taken
  // (E_INVALIDARG, CLASS_E_NOAGGREGATION); DDERR_INVALIDPIXELFORMAT for another format.
  virtual HRESULT CreateFromDDSurface(IUnknown* draw_surface, const GUID* format_id, DWORD flags, IUnknown* outer,
                                      REFIID iid, void** out) = 0;
};

// The members this system uses, in the platform's order. The modifier also answers
// IDXSurface: premultiplied ARGB32 of its bounds, read-only (a write lock answers
// E_ACCESSDENIED), composed from the foreground when it is locked.
struct IDXSurfaceModifier : IUnknown {
  static constexpr const IID& kIid = IID_IDXSurfaceModifier;
  // Discrete bounds from (0, 0); E_INVALIDARG for others or an empty size.
  virtual HRESULT SetBounds(const DXBNDS* bounds) = 0;
  // The surface shown, its top-left corner at origin (null: (0, 0)); tiling is not offered
  // (E_NOTIMPL).
  virtual HRESULT SetForeground(IDXSurface* surface, BOOL tile, const POINT* origin) = 0;
};

namespace winplat {

HRESULT CreateSurfaceFactory(IDXSurfaceFactory** out);

}  // namespace winplat
