// Meshes as transforms may take them instead of surfaces: only the box a mesh occupies is
// declared, which is what bounds of meshes are made from. Nothing here makes meshes.
#pragma once

#include "platform/com/unknown.h"

inline constexpr IID IID_IDirect3DRMMeshBuilder3{
    0x4516EC82, 0x8F20, 0x11D0, {0x9B, 0x6D, 0x00, 0x00, 0xC0, 0x78, 0x1B, 0xC3}};

struct D3DVECTOR {
  float x;
  float y;
  float z;
};

struct D3DRMBOX {
  D3DVECTOR min;
  D3DVECTOR max;
};

// The member this system uses.
struct IDirect3DRMMeshBuilder3 : IUnknown {
  static constexpr const IID& kIid = IID_IDirect3DRMMeshBuilder3;
  virtual HRESULT GetBox(D3DRMBOX* box) = 0;
};
