/*
 * Makes surfaces out of other things: a factory wraps a DirectDraw surface, and a modifier
 * presents a foreground picture, placed at an origin inside its own bounds, as a read-only
 * surface. Both rely on CreateSurfaceOver for locking and unpacking and differ only in the
 * SurfacePixels they supply. The wrapper locks the drawing surface while it is itself locked,
 * whereas the modifier composes a fresh picture for each lock. The modifier is created through a
 * class object registered during static initialization.
 */
#include "platform/dxt/surface_factory.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/dxt/sample_formats.h"
#include "platform/dxt/surface_object.h"

namespace winplat {

namespace {

// A drawing surface's pixels, locked while the surface over them is.
class DrawSurfacePixels final : public dxt::SurfacePixels {
 public:
  explicit DrawSurfacePixels(IDirectDrawSurface* surface) : surface_(surface) {}
  // Locks the whole drawing surface whatever rectangle was asked for, because SurfaceObject adds
  // the rectangle's offset itself. DirectDraw requires dwSize to be filled in before the call.
  HRESULT Map(BYTE** first, LONG* pitch) override {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (const HRESULT hr = surface_->Lock(nullptr, &desc, 0, nullptr); FAILED(hr)) return hr;
    *first = static_cast<BYTE*>(desc.lpSurface);
    *pitch = desc.lPitch;
    return S_OK;
  }
  // SurfaceObject calls this once for each successful Map, when its last lock ends.
  void Unmap() override { surface_->Unlock(nullptr); }

 private:
  const ComPtr<IDirectDrawSurface> surface_;
};

// A picture composed for one lock of a surface modifier.
class ComposedPixels final : public dxt::SurfacePixels {
 public:
  // Takes over the finished picture, so it lives exactly as long as the surface made over it.
  ComposedPixels(std::unique_ptr<BYTE[]> bytes, LONG pitch) : bytes_(std::move(bytes)), pitch_(pitch) {}
  HRESULT Map(BYTE** first, LONG* pitch) override {
    *first = bytes_.get();
    *pitch = pitch_;
    return S_OK;
  }
  void Unmap() override {}

 private:
  const std::unique_ptr<BYTE[]> bytes_;
  const LONG pitch_;
};

class SurfaceFactory final : public IDXSurfaceFactory, public RefCountedObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDXSurfaceFactory, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // Format and size are read once, here, and stay fixed in the wrapper. A format id is refused,
  // since the format is always taken from the drawing surface.
  HRESULT CreateFromDDSurface(IUnknown* draw_surface, const GUID* format_id, DWORD, IUnknown* outer, REFIID iid,
                              void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!draw_surface || format_id) return E_INVALIDARG;
    ComPtr<IDirectDrawSurface> surface;
    if (const HRESULT hr = draw_surface->QueryInterface(IID_IDirectDrawSurface, surface.PutVoid()); FAILED(hr))
      return hr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (const HRESULT hr = surface->GetSurfaceDesc(&desc); FAILED(hr)) return hr;
    const DXSAMPLEFORMATENUM format = SampleFormatOf(desc.ddpfPixelFormat);
    // Refused here with DirectDraw's own code; CreateSurfaceOver would only answer E_INVALIDARG.
    if (format == DXPF_NONSTANDARD) return DDERR_INVALIDPIXELFORMAT;
    ComPtr<IDXSurface> wrapped;
    if (const HRESULT hr = dxt::CreateSurfaceOver(std::make_unique<DrawSurfacePixels>(surface.Get()), format,
                                                  desc.dwWidth, desc.dwHeight, nullptr, wrapped.Put());
        FAILED(hr))
      return hr;
    return wrapped->QueryInterface(iid, out);
  }
};

// Its size is either set by SetBounds or follows the foreground. No picture is kept between locks;
// a change only raises the generation id.
class SurfaceModifier final : public IDXSurfaceModifier, public IDXSurface, public RefCountedObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The object has two interface bases, so each id must get the pointer of the base that
    // implements it.
    return QueryInterfaceFrom({{&IID_IDXSurfaceModifier, static_cast<IDXSurfaceModifier*>(this)},
                               {&IID_IDXSurface, static_cast<IDXSurface*>(this)},
                               {&IID_IDXBaseObject, static_cast<IDXSurface*>(this)}},
                              iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT SetBounds(const DXBNDS* bounds) override {
    // Bounds must start at (0, 0), as they give a size rather than a place; z and time are not
    // looked at.
    if (!bounds || bounds->eType != DXBT_DISCRETE || bounds->u.D[DXB_X].Min != 0 || bounds->u.D[DXB_Y].Min != 0 ||
        bounds->u.D[DXB_X].Max < 1 || bounds->u.D[DXB_Y].Max < 1 ||
        static_cast<ULONG>(bounds->u.D[DXB_X].Max) > kSurfaceMaxSide ||
        static_cast<ULONG>(bounds->u.D[DXB_Y].Max) > kSurfaceMaxSide)
      return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    width_ = bounds->u.D[DXB_X].Max;
    height_ = bounds->u.D[DXB_Y].Max;
    // From now on SetForeground no longer changes the size.
    bounds_set_ = true;
    ++generation_;
    return S_OK;
  }
  HRESULT SetForeground(IDXSurface* surface, BOOL tile, const POINT* origin) override {
    if (tile) return E_NOTIMPL;
    DXBNDS b{};
    if (surface) {
      // Asked before the mutex is taken and before anything changes, so a failure leaves the
      // former foreground in place.
      if (const HRESULT hr = surface->GetBounds(&b); FAILED(hr)) return hr;
    }
    std::lock_guard<std::mutex> guard(lock_);
    foreground_ = ComPtr<IDXSurface>(surface);
    origin_ = origin ? *origin : POINT{0, 0};
    fore_width_ = surface ? b.u.D[DXB_X].Max - b.u.D[DXB_X].Min : 0;
    fore_height_ = surface ? b.u.D[DXB_Y].Max - b.u.D[DXB_Y].Min : 0;
    // With no bounds set, a null foreground makes the size 0 by 0, and LockSurface then refuses
    // every area as empty.
    if (!bounds_set_) {
      width_ = fore_width_;
      height_ = fore_height_;
    }
    // Forgets the former foreground's id, so that the new one's is picked up by the next
    // GetGenerationId.
    fore_generation_ = 0;
    ++generation_;
    return S_OK;
  }

  // Changes of the foreground are noticed only when someone asks. On a new modifier the id is 1,
  // SetForeground makes it 2, and the first query sees the foreground's id 1 instead of 0 and
  // answers 3; further queries answer 3 until something changes.
  HRESULT GetGenerationId(ULONG* id) override {
    if (!id) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    ULONG fore = 0;
    if (foreground_ && SUCCEEDED(foreground_->GetGenerationId(&fore)) && fore != fore_generation_) {
      fore_generation_ = fore;
      ++generation_;
    }
    *id = generation_;
    return S_OK;
  }
  HRESULT IncrementGenerationId(BOOL) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++generation_;
    return S_OK;
  }
  HRESULT GetObjectSize(ULONG* size) override {
    if (!size) return E_POINTER;
    *size = sizeof *this;
    return S_OK;
  }
  HRESULT GetPixelFormat(GUID* format_id, DXSAMPLEFORMATENUM* sample_format) override {
    if (format_id) *format_id = GUID_NULL;
    if (sample_format) *sample_format = DXPF_PMARGB32;
    return S_OK;
  }
  HRESULT GetBounds(DXBNDS* bounds) override {
    if (!bounds) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *bounds = DiscreteBounds(0, 0, width_, height_);
    return S_OK;
  }
  HRESULT LockSurface(const DXBNDS* bounds, ULONG timeout, DWORD flags, REFIID iid, void** pointer,
                      ULONG* generation) override {
    if (!pointer) return E_POINTER;
    *pointer = nullptr;
    if (flags & DXLOCKF_READWRITE) return E_ACCESSDENIED;
    // Held until the picture is composed, so the foreground, origin and size cannot change
    // halfway; other calls that need the mutex wait meanwhile, including for the foreground's own
    // lock.
    std::lock_guard<std::mutex> guard(lock_);
    RECT area{0, 0, width_, height_};
    if (bounds) {
      if (bounds->eType != DXBT_DISCRETE) return E_INVALIDARG;
      area = RECT{bounds->u.D[DXB_X].Min, bounds->u.D[DXB_Y].Min, bounds->u.D[DXB_X].Max, bounds->u.D[DXB_Y].Max};
    }
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom || area.right > width_ ||
        area.bottom > height_)
      return E_INVALIDARG;
    ComPtr<IDXSurface> composed;
    if (const HRESULT hr = Compose(area, timeout, composed.Put()); FAILED(hr)) return hr;
    if (generation) *generation = generation_;
    // The composed surface is new and unshared, so no waiting is needed. The returned pointer
    // holds it, which lets the local reference go. Flags this layer does not know are refused by
    // this call.
    return composed->LockSurface(nullptr, 0, flags, iid, pointer, nullptr);
  }

 private:
  // The area's picture: the foreground where it covers the area, transparent black elsewhere.
  HRESULT Compose(const RECT& area, ULONG timeout, IDXSurface** out) {
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    // The trailing () clears the buffer, which is what makes uncovered parts transparent black.
    auto bytes = std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[std::size_t(4) * w * h]());
    if (!bytes) return E_OUTOFMEMORY;
    // The overlap of the area with the placed foreground. For an area 0 to 100 across, origin 30
    // and a foreground 50 wide, it runs from 30 to 80, and subtracting the origin reads foreground
    // columns 0 to 50.
    const RECT shown{std::max(area.left, origin_.x), std::max(area.top, origin_.y),
                     std::min(area.right, origin_.x + fore_width_), std::min(area.bottom, origin_.y + fore_height_)};
    if (foreground_ && shown.left < shown.right && shown.top < shown.bottom) {
      const DXBNDS read = DiscreteBounds(shown.left - origin_.x, shown.top - origin_.y, shown.right - origin_.x,
                                         shown.bottom - origin_.y);
      ComPtr<IDXARGBReadPtr> reader;
      // The reader is released at the end of this block, so the foreground is locked only while it
      // is copied and later writes to it do not alter the picture.
      if (const HRESULT hr = foreground_->LockSurface(&read, timeout, DXLOCKF_READ, IID_IDXARGBReadPtr,
                                                      reader.PutVoid(), nullptr);
          FAILED(hr))
        return hr;
      // Counted in samples, not bytes: w per row, then the columns left of the overlap.
      auto* first = reinterpret_cast<DXBASESAMPLE*>(bytes.get()) + std::ptrdiff_t(shown.top - area.top) * w +
                    (shown.left - area.left);
      // The rectangle is relative to the reader's locked area, hence from (0, 0). The padding
      // skips the rest of the row: an overlap of 50 in a picture 100 wide leaves 50. TRUE matches
      // the premultiplied format of the composed surface.
      const DXPACKEDRECTDESC desc{first, TRUE, RECT{0, 0, shown.right - shown.left, shown.bottom - shown.top},
                                  w - (shown.right - shown.left)};
      reader->UnpackRect(&desc);
    }
    // Passing this object makes the lock's GetSurface answer the modifier, and keeps the modifier
    // alive while the lock exists.
    return dxt::CreateSurfaceOver(std::make_unique<ComposedPixels>(std::move(bytes), 4 * w), DXPF_PMARGB32,
                                  static_cast<ULONG>(w), static_cast<ULONG>(h), static_cast<IDXSurface*>(this), out);
  }

  // Guards all the fields below.
  std::mutex lock_;
  ComPtr<IDXSurface> foreground_;
  POINT origin_{0, 0};
  LONG fore_width_ = 0;
  LONG fore_height_ = 0;
  LONG width_ = 0;
  LONG height_ = 0;
  bool bounds_set_ = false;
  ULONG generation_ = 1;
  // The foreground's id when last asked; 0 means not asked yet.
  ULONG fore_generation_ = 0;
};

class ModifierFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IClassFactory, this}}, iid, out);
  }
  // The single instance is a static that is never deleted, so references are not counted and fixed
  // non-zero values are returned.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* modifier = new (std::nothrow) SurfaceModifier;
    if (!modifier) return E_OUTOFMEMORY;
    // A reference of its own around the query: if the interface is refused, the Release below
    // destroys the modifier; otherwise the caller's reference remains.
    modifier->AddRef();
    const HRESULT hr = modifier->QueryInterface(iid, out);
    modifier->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT CreateSurfaceFactory(IDXSurfaceFactory** out) {
  if (!out) return E_POINTER;
  auto* factory = new (std::nothrow) SurfaceFactory;
  *out = factory;
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  return S_OK;
}

namespace {

HRESULT SurfaceModifierClassObject(REFIID iid, void** out) {
  // Built on the first call, so it does not depend on the order in which static objects of other
  // files are initialized.
  static ModifierFactory factory;
  return factory.QueryInterface(iid, out);
}

// Hosts make the modifier by its class id; this layer serves it itself, as the platform does.
[[maybe_unused]] const bool g_modifier_served = ServeBuiltinClass(CLSID_DXSurfaceModifier, SurfaceModifierClassObject);

}  // namespace

}  // namespace winplat
