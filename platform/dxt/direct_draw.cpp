/*
 * Provides drawing surfaces that are plain zeroed heap blocks, behind the DirectDraw interfaces.
 * CreateMemoryDirectDraw makes the service, whose CreateSurface checks the request, computes the
 * row pitch, and hands the memory and a finished description to a surface object. Callers then
 * reach the pixels through Lock and give them up with Unlock. Objects are reference counted, and
 * each creating call passes one reference to its caller.
 */
#include "platform/dxt/direct_draw.h"

#include <memory>
#include <mutex>
#include <new>

#include "platform/com/server.h"
#include "platform/dxt/sample_formats.h"
#include "platform/dxt/surface.h"

namespace winplat {

namespace {

// Owns its pixel memory. The description never changes after construction, so it is read without
// the mutex, which guards only locked_.
class MemoryDrawSurface final : public IDirectDrawSurface, public RefCountedObject {
 public:
  MemoryDrawSurface(std::unique_ptr<BYTE[]> bytes, const DDSURFACEDESC& desc)
      : bytes_(std::move(bytes)), desc_(desc) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDirectDrawSurface, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }
  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
  }
  // Arguments are checked before the flag is touched, so a refused call leaves the lock state as
  // it was. A second Lock fails at once instead of waiting; the flags and the event are ignored.
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return E_INVALIDARG;
    RECT r{0, 0, static_cast<LONG>(desc_.dwWidth), static_cast<LONG>(desc_.dwHeight)};
    if (rect) {
      // The rectangle must be non-empty and lie wholly inside the surface; right and bottom are
      // exclusive and may equal the width and height.
      if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
          rect->right > r.right || rect->bottom > r.bottom)
        return E_INVALIDARG;
      r = *rect;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (locked_) return DDERR_SURFACEBUSY;
    locked_ = true;
    *desc = desc_;
    desc->dwFlags |= DDSD_LPSURFACE;
    // With a pitch of 40 and 32-bit pixels, left 2 and top 1 give byte offset 1 * 40 + 2 * 4 = 48.
    // The size and pitch in *desc remain those of the whole surface.
    desc->lpSurface = bytes_.get() + std::ptrdiff_t(r.top) * desc_.lPitch +
                      std::ptrdiff_t(r.left) * (desc_.ddpfPixelFormat.dwRGBBitCount / 8);
    return S_OK;
  }
  // The pointer is ignored, as there is at most one lock to release.
  HRESULT Unlock(LPVOID) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return S_OK;
  }

 private:
  const std::unique_ptr<BYTE[]> bytes_;
  const DDSURFACEDESC desc_;
  std::mutex lock_;
  bool locked_ = false;
};

// Keeps no list of its surfaces and they hold no reference to it, so either may be released first.
class MemoryDraw final : public IDirectDraw, public RefCountedObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDirectDraw, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    constexpr DWORD kNeeded = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || (desc->dwFlags & kNeeded) != kNeeded ||
        desc->dwWidth < 1 || desc->dwHeight < 1 || desc->dwWidth > kSurfaceMaxSide ||
        desc->dwHeight > kSurfaceMaxSide)
      return E_INVALIDARG;
    const DXSAMPLEFORMATENUM format = SampleFormatOf(desc->ddpfPixelFormat);
    if (format == DXPF_NONSTANDARD) return DDERR_INVALIDPIXELFORMAT;
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, giving a pitch of
    // 16. The 64-bit arithmetic keeps the products from wrapping at 32 bits.
    const std::uint64_t pitch = (std::uint64_t(desc->dwWidth) * SampleFormatBytes(format) + 3) & ~std::uint64_t(3);
    // The trailing parentheses zero the memory, so a new surface does not show old heap contents.
    auto bytes = std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[pitch * desc->dwHeight]());
    if (!bytes) return E_OUTOFMEMORY;
    // Built afresh instead of copied from the request, so only fields set here are reported;
    // lpSurface stays null until a Lock fills in the caller's copy.
    DDSURFACEDESC made{};
    made.dwSize = sizeof made;
    made.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    made.dwWidth = desc->dwWidth;
    made.dwHeight = desc->dwHeight;
    made.lPitch = static_cast<LONG>(pitch);
    made.ddpfPixelFormat = desc->ddpfPixelFormat;
    made.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    auto* made_surface = new (std::nothrow) MemoryDrawSurface(std::move(bytes), made);
    if (!made_surface) return E_OUTOFMEMORY;
    made_surface->AddRef();
    *surface = made_surface;
    return S_OK;
  }
};

}  // namespace

HRESULT CreateMemoryDirectDraw(IDirectDraw** out) {
  if (!out) return E_POINTER;
  // On failed allocation *out is set to null before the error is returned.
  auto* draw = new (std::nothrow) MemoryDraw;
  *out = draw;
  if (!draw) return E_OUTOFMEMORY;
  draw->AddRef();
  return S_OK;
}

}  // namespace winplat
