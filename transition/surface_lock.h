// A surface locked for one frame of the engine: its pixels in a form the engine reads and
// writes directly. Premultiplied ARGB32, RGB32 and RGB24 are handed over as they lie in the
// surface; any other format is unpacked, premultiplied, into a buffer of premultiplied ARGB32,
// which a write lock packs back into the surface when it ends. Those buffers are kept from
// frame to frame for the module's locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/dxt/surface.h"
#include "transition/host_effect_interfaces.h"

// A buffer of premultiplied samples and its length in samples.
struct SampleBuffer {
  std::unique_ptr<DXBASESAMPLE[]> samples;
  std::size_t count = 0;
};

class SurfaceLock {
 public:
  SurfaceLock() = default;
  ~SurfaceLock() { Close(); }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

  // Locks the surface over bounds (null: all of it) for reading, or for reading and writing,
  // without waiting for other locks. A null surface fails with E_FAIL.
  HRESULT Open(IDXSurface* surface, const DXBNDS* bounds, bool write);
  // Ends the lock, writing a buffer back first.
  void Close();

  bool open() const { return static_cast<bool>(pointer_); }
  // The engine's pixel format (RENDER_FORMAT_*) of the pixels handed over.
  std::uint32_t engine_format() const;
  std::uint8_t* pixels() const { return pixels_; }
  std::int32_t pitch() const { return pitch_; }
  const RECT& area() const { return area_; }
  // Where the host places the surface: {1, 0, 0} when it does not say.
  const SurfacePlacement& placement() const { return placement_; }

 private:
  winplat::ComPtr<IDXARGBReadPtr> pointer_;
  bool write_ = false;
  RECT area_{};
  DXSAMPLEFORMATENUM format_ = 0;  // of the pixels handed over
  SampleBuffer buffer_;
  std::uint8_t* pixels_ = nullptr;
  std::int32_t pitch_ = 0;
  SurfacePlacement placement_{{1.0, 0.0, 0.0}};
};
