// Inside the image-transform layer: surfaces over pixels that lie elsewhere (in memory of
// their own, in a drawing surface, in a picture composed for one lock), sharing one locking
// protocol and one pointer.
#pragma once

#include <memory>

#include "platform/dxt/surface.h"

namespace winplat::dxt {

// Where a surface's pixels lie while it is locked.
class SurfacePixels {
 public:
  virtual ~SurfacePixels() = default;
  // The first row and the row pitch, when the first of the surface's locks begins.
  virtual HRESULT Map(BYTE** first, LONG* pitch) = 0;
  // When the last of its locks ends.
  virtual void Unmap() = 0;
};

// A surface of the format and size over the pixels. Its locks' GetSurface answers for
// reported_as when one is given (held while the surface lives), else for the surface itself.
HRESULT CreateSurfaceOver(std::unique_ptr<SurfacePixels> pixels, DXSAMPLEFORMATENUM format, ULONG width,
                          ULONG height, IUnknown* reported_as, IDXSurface** out);

}  // namespace winplat::dxt
