// The drawing service that transform factories offer and the surfaces it makes, in system
// memory only: IDirectDraw creates surfaces, IDirectDrawSurface locks one for direct access
// to its rows. A surface is locked by one caller at a time. The members declared are those
// this system uses, in the platform's order.
#pragma once

#include "platform/com/unknown.h"
#include "platform/dxt/dxt_types.h"

inline constexpr IID IID_IDirectDraw{0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawSurface{
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeHresult(0x88760091);
constexpr HRESULT DDERR_SURFACEBUSY = MakeHresult(0x887601AE);
constexpr HRESULT DDERR_NOTLOCKED = MakeHresult(0x88760248);

// DDSURFACEDESC dwFlags: which fields are given.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_LPSURFACE = 0x800;

// DDPIXELFORMAT dwFlags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ALPHAPREMULT = 0x8000;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDSURFACEDESC {
  DWORD dwSize;  // sizeof(DDSURFACEDESC), set by the caller
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct IDirectDrawSurface : IUnknown {
  static constexpr const IID& kIid = IID_IDirectDrawSurface;
  // Size, pitch and pixel format (desc->dwSize set by the caller).
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
  // Locks the rectangle (null: the whole surface) and describes it, lpSurface on its first
  // pixel. DDERR_SURFACEBUSY while locked already.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
  // DDERR_NOTLOCKED when the surface is not locked.
  virtual HRESULT Unlock(LPVOID rect_pointer) = 0;
};

struct IDirectDraw : IUnknown {
  static constexpr const IID& kIid = IID_IDirectDraw;
  // A system-memory surface of the width, height and pixel format that desc gives (all
  // three required); rows are cleared. DDERR_INVALIDPIXELFORMAT for a format other than
  // 32-bit RGB with or without alpha (premultiplied or not), 24-bit RGB and 16-bit 5-6-5.
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
};

namespace winplat {

// The drawing service of a transform factory.
HRESULT CreateMemoryDirectDraw(IDirectDraw** out);

}  // namespace winplat
