#include "transition/surface_lock.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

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

// Buffers of locks that ended, kept for the locks of the next frames. A buffer is a frame's size
// (8 MB at 1920x1080): taken from the heap and given back at every frame, the heap maps or grows
// and trims it anew each time, thousands of page faults a frame. They are kept for the module
// rather than per object, so that a host holding many objects keeps no more than the frames
// that render at once use: three a frame (output, inputs A and B), two frames at once.
constexpr std::size_t kKeptBuffers = 6;

std::mutex g_kept_lock;
std::vector<SampleBuffer> g_kept;

// A buffer of at least count samples: the smallest kept one that is large enough, else a new
// one (null when memory runs out).
SampleBuffer BufferTake(std::size_t count) {
  {
    const std::lock_guard<std::mutex> lock(g_kept_lock);
    auto best = g_kept.end();
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it)
      if (it->count >= count && (best == g_kept.end() || it->count < best->count)) best = it;
    if (best != g_kept.end()) {
      SampleBuffer taken = std::move(*best);
      g_kept.erase(best);
      return taken;
    }
  }
  return SampleBuffer{std::unique_ptr<DXBASESAMPLE[]>(new (std::nothrow) DXBASESAMPLE[count]), count};
}

// Keeps the buffer, in place of the smallest kept one when as many are kept as may be.
void BufferGiveBack(SampleBuffer buffer) {
  const std::lock_guard<std::mutex> lock(g_kept_lock);
  if (g_kept.size() < kKeptBuffers) {
    g_kept.push_back(std::move(buffer));
    return;
  }
  const auto smallest = std::min_element(
      g_kept.begin(), g_kept.end(), [](const SampleBuffer& a, const SampleBuffer& b) { return a.count < b.count; });
  if (smallest->count < buffer.count) std::swap(*smallest, buffer);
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
    buffer_ = BufferTake(std::size_t(width) * std::size_t(height));
    if (!buffer_.samples) return E_OUTOFMEMORY;
    const DXPACKEDRECTDESC desc{buffer_.samples.get(), TRUE, RECT{0, 0, width, height}, 0};
    pointer->UnpackRect(&desc);
    pixels_ = reinterpret_cast<std::uint8_t*>(buffer_.samples.get());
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
  if (pointer_ && write_ && buffer_.samples) {
    const DXPACKEDRECTDESC desc{buffer_.samples.get(), TRUE,
                                RECT{0, 0, area_.right - area_.left, area_.bottom - area_.top}, 0};
    static_cast<IDXARGBReadWritePtr*>(pointer_.Get())->PackRect(&desc);
  }
  pointer_.Reset();
  if (buffer_.samples) BufferGiveBack(std::move(buffer_));
  buffer_ = SampleBuffer{};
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
