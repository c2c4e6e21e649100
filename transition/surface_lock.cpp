#include "transition/surface_lock.h"

#include <new>

#include "engine/interface/orv_exports.h"

namespace {

// The x and y ranges of bounds of any kind, as integers.
RECT AreaOf(const DXBNDS& b) {
  switch (b.eType) {
    case DXBT_DISCRETE64:
      return RECT{static_cast<LONG>(b.u.LD[DXB_X].Min), static_cast<LONG>(b.u.LD[DXB_Y].Min),
                  static_cast<LONG>(b.u.LD[DXB_X].Max), static_cast<LONG>(b.u.LD[DXB_Y].Max)};
    case DXBT_CONTINUOUS:
      return RECT{static_cast<LONG>(b.u.C[DXB_X].Min), static_cast<LONG>(b.u.C[DXB_Y].Min),
                  static_cast<LONG>(b.u.C[DXB_X].Max), static_cast<LONG>(b.u.C[DXB_Y].Max)};
    case DXBT_CONTINUOUS64:
      return RECT{static_cast<LONG>(b.u.LC[DXB_X].Min), static_cast<LONG>(b.u.LC[DXB_Y].Min),
                  static_cast<LONG>(b.u.LC[DXB_X].Max), static_cast<LONG>(b.u.LC[DXB_Y].Max)};
    default:
      return RECT{b.u.D[DXB_X].Min, b.u.D[DXB_Y].Min, b.u.D[DXB_X].Max, b.u.D[DXB_Y].Max};
  }
}

bool Native(DXSAMPLEFORMATENUM format) {
  return format == DXPF_PMARGB32 || format == DXPF_RGB32 || format == DXPF_RGB24;
}

}  // namespace

HRESULT SurfaceLock::Open(IDXSurface* surface, const DXBNDS* bounds, bool write) {
  Close();
  if (!surface) return E_FAIL;
  const DWORD flags = write ? DXLOCKF_READWRITE : DXLOCKF_READ;
  const IID& iid = write ? IID_IDXARGBReadWritePtr : IID_IDXARGBReadPtr;
  winplat::ComPtr<IDXARGBReadPtr> pointer;
  HRESULT hr = surface->LockSurface(bounds, 0, flags, iid, pointer.PutVoid(), nullptr);
  if (FAILED(hr)) return hr;
  DXBNDS locked{};
  if (bounds) {
    locked = *bounds;
  } else if (FAILED(hr = surface->GetBounds(&locked))) {
    return hr;
  }
  DXSAMPLEFORMATENUM format = 0;
  if (FAILED(hr = surface->GetPixelFormat(nullptr, &format))) return hr;
  area_ = AreaOf(locked);
  const LONG width = area_.right - area_.left, height = area_.bottom - area_.top;
  if (Native(format)) {
    DXNATIVETYPEINFO info{};
    pointer->GetNativeType(&info);
    pixels_ = info.pFirstByte;
    pitch_ = info.lPitch;
    format_ = format;
  } else {
    buffer_.reset(new (std::nothrow) DXBASESAMPLE[std::size_t(width) * std::size_t(height)]);
    if (!buffer_) return E_OUTOFMEMORY;
    const DXPACKEDRECTDESC desc{buffer_.get(), TRUE, RECT{0, 0, width, height}, 0};
    pointer->UnpackRect(&desc);
    pixels_ = reinterpret_cast<std::uint8_t*>(buffer_.get());
    pitch_ = 4 * width;
    format_ = DXPF_PMARGB32;
  }
  placement_ = SurfacePlacement{{1.0, 0.0, 0.0}};
  winplat::ComPtr<IHostSurfacePlacement> placed;
  if (SUCCEEDED(surface->QueryInterface(IID_IHostSurfacePlacement, placed.PutVoid()))) placed->GetPlacement(&placement_);
  pointer_ = pointer;
  write_ = write;
  return S_OK;
}

void SurfaceLock::Close() {
  if (pointer_ && write_ && buffer_) {
    const DXPACKEDRECTDESC desc{buffer_.get(), TRUE,
                                RECT{0, 0, area_.right - area_.left, area_.bottom - area_.top}, 0};
    static_cast<IDXARGBReadWritePtr*>(pointer_.Get())->PackRect(&desc);
  }
  pointer_.Reset();
  buffer_.reset();
  pixels_ = nullptr;
  pitch_ = 0;
}

std::uint32_t SurfaceLock::engine_format() const {
  switch (format_) {
    case DXPF_PMARGB32: return RENDER_FORMAT_BGRA;
    case DXPF_RGB32: return RENDER_FORMAT_BGRX;
    case DXPF_RGB24: return RENDER_FORMAT_BGR24;
    default: return 0;
  }
}
