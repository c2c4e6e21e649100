// The transform factory: the site a host gives its transforms, through which they find the
// services they work with: the surface factory, the task manager and the drawing service.
#pragma once

#include "platform/com/site.h"
#include "platform/dxt/dxt_types.h"

inline constexpr IID IID_IDXTransformFactory{
    0x6A950B2B, 0xA971, 0x11D1, {0x81, 0xC8, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
// The service the drawing service (IDirectDraw) is offered as.
inline constexpr GUID SID_SDirectDraw{0x618F8AD4, 0x8B7A, 0x11D0, {0x8F, 0xCC, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
// The three-dimensional service that transforms of meshes ask for; not offered here.
inline constexpr GUID SID_SDirect3DRM{0x2BC49361, 0x8327, 0x11CF, {0xAC, 0x4A, 0x00, 0x00, 0xC0, 0x38, 0x25, 0xA1}};
inline constexpr IID IID_IDirect3DRM3{0x4516EC83, 0x8F20, 0x11D0, {0x9B, 0x6D, 0x00, 0x00, 0xC0, 0x78, 0x1B, 0xC3}};

// The members this system uses, in the platform's order. QueryService answers the service's
// object for the interface asked, E_NOINTERFACE for a service the factory does not offer.
struct IDXTransformFactory : IServiceProvider {
  static constexpr const IID& kIid = IID_IDXTransformFactory;
  // Offers object as the service, in place of what was offered; null withdraws it. A weak
  // reference is not held: its object must outlive the factory's use of it.
  virtual HRESULT SetService(REFGUID service, IUnknown* object, BOOL weak) = 0;
};

namespace winplat {

// A transform factory offering a surface factory (SID_SDXSurfaceFactory), a task manager
// with processors worker threads (SID_SDXTaskManager; 0: one per processor of the machine)
// and a drawing service (SID_SDirectDraw).
HRESULT CreateTransformFactory(ULONG processors, IDXTransformFactory** out);

}  // namespace winplat
