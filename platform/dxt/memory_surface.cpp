// Surfaces and their lock pointers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/dxt/sample_formats.h"
#include "platform/dxt/surface_object.h"
#include "platform/win/sync.h"

namespace winplat {

namespace {

// A surface's own rows, cleared, each padded to a multiple of 4 bytes.
class MemoryPixels final : public dxt::SurfacePixels {
 public:
  // Rows are padded to the next multiple of 4: an RGB24 row of 5 pixels has 15 bytes and gets a
  // pitch of 16. The trailing () clears the memory, and the non-throwing new turns an allocation
  // failure into null, which the caller reports as E_OUTOFMEMORY.
  static std::unique_ptr<MemoryPixels> Make(ULONG row_bytes, ULONG height) {
    const std::uint64_t pitch = (std::uint64_t(row_bytes) + 3) & ~std::uint64_t(3);
    auto bytes = std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[pitch * height]());
    if (!bytes) return nullptr;
    return std::unique_ptr<MemoryPixels>(new MemoryPixels(std::move(bytes), static_cast<LONG>(pitch)));
  }
  HRESULT Map(BYTE** first, LONG* pitch) override {
    *first = bytes_.get();
    *pitch = pitch_;
    return S_OK;
  }
  // Nothing to undo: the rows live as long as this object, so the address given by Map stays the
  // same from one lock to the next.
  void Unmap() override {}

 private:
  MemoryPixels(std::unique_ptr<BYTE[]> bytes, LONG pitch) : bytes_(std::move(bytes)), pitch_(pitch) {}
  std::unique_ptr<BYTE[]> bytes_;
  LONG pitch_;
};

class SurfaceObject;

// A lock: the locked rectangle of a surface's rows and a position in it.
class LockPointer final : public IDXARGBReadWritePtr, public RefCountedObject {
 public:
  // The lock must already be counted in the surface by BeginLock: construction only takes a
  // reference, while destruction ends the lock.
  LockPointer(SurfaceObject* surface, const RECT& rect, bool write, BYTE* first, LONG pitch, DXSAMPLEFORMATENUM format);
  // The lock ends with its last reference.
  ~LockPointer() override;

  // The class implements the writing interface for both kinds of lock, so a read lock has to
  // refuse that id here before the general lookup would grant it.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IDXARGBReadWritePtr) && !write_) {
      if (out) *out = nullptr;
      return out ? E_NOINTERFACE : E_POINTER;
    }
    return QueryInterfaceFrom({{&IID_IDXARGBReadPtr, this}, {&IID_IDXARGBReadWritePtr, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT GetSurface(REFIID iid, void** surface) override;
  DXSAMPLEFORMATENUM GetNativeType(DXNATIVETYPEINFO* info) override {
    if (info) *info = DXNATIVETYPEINFO{At(x_, y_), At(0, 0), pitch_, 0};
    return format_;
  }
  // The sum is made in 64 bits so that a negative count cannot wrap the unsigned position. In a
  // row of 10 samples, moving from 3 by -5 gives 0 and by 20 gives 10, the position just past the
  // row, where nothing more fits.
  void Move(LONG count) override {
    const std::int64_t x = std::int64_t(x_) + count;
    x_ = static_cast<ULONG>(std::clamp<std::int64_t>(x, 0, width_));
  }
  void MoveToRow(ULONG y) override {
    x_ = 0;
    y_ = std::min(y, height_ - 1);
  }
  // x may be the row's end, but y must be a real row, since At would otherwise address memory
  // below the rectangle. height_ - 1 cannot wrap because LockSurface refuses empty rectangles.
  void MoveToXY(ULONG x, ULONG y) override {
    x_ = std::min(x, width_);
    y_ = std::min(y, height_ - 1);
  }
  // The caller's buffer is returned even when fewer than count samples were left in the row; the
  // entries beyond those are not written.
  DXSAMPLE* Unpack(DXSAMPLE* samples, ULONG count, BOOL move) override {
    UnpackAt(samples, count, false, move);
    return samples;
  }
  DXPMSAMPLE* UnpackPremult(DXPMSAMPLE* samples, ULONG count, BOOL move) override {
    UnpackAt(samples, count, true, move);
    return samples;
  }
  // Works from the descriptor alone and leaves the position as it was. The sample pointer advances
  // by width plus padding, counted in samples: a rectangle 3 wide with padding 2 advances by 5.
  void UnpackRect(const DXPACKEDRECTDESC* desc) override {
    RECT r;
    if (!RectInside(desc, &r)) return;
    DXBASESAMPLE* row = desc->pSamples;
    for (LONG y = r.top; y < r.bottom; ++y) {
      UnpackSamples(format_, At(r.left, y), r.right - r.left, desc->bPremult != FALSE, row);
      row += (r.right - r.left) + desc->lRowPadding;
    }
  }
  void PackAndMove(const DXSAMPLE* samples, ULONG count) override { PackAt(samples, count, false); }
  void PackPremultAndMove(const DXPMSAMPLE* samples, ULONG count) override { PackAt(samples, count, true); }
  void PackRect(const DXPACKEDRECTDESC* desc) override {
    RECT r;
    if (!write_ || !RectInside(desc, &r)) return;
    const DXBASESAMPLE* row = desc->pSamples;
    for (LONG y = r.top; y < r.bottom; ++y) {
      PackSamples(format_, row, r.right - r.left, desc->bPremult != FALSE, At(r.left, y));
      row += (r.right - r.left) + desc->lRowPadding;
    }
  }

 private:
  // Both offsets are computed as signed values, so a negative pitch, with rows stored bottom-up,
  // addresses correctly too.
  BYTE* At(ULONG x, ULONG y) const { return first_ + std::ptrdiff_t(y) * pitch_ + std::ptrdiff_t(x) * bytes_; }

  // The count of samples that fit from the position to the row's end.
  ULONG Fit(ULONG count) const { return std::min(count, width_ - x_); }

  // All single-row reads end here; a null buffer neither reads nor moves.
  void UnpackAt(DXBASESAMPLE* samples, ULONG count, bool premultiplied, BOOL move) {
    if (!samples) return;
    const ULONG n = Fit(count);
    UnpackSamples(format_, At(x_, y_), n, premultiplied, samples);
    if (move) x_ += n;
  }
  // Checks write_ again because LockSurface hands out the same object for read locks; packing
  // through one does nothing and does not move the position.
  void PackAt(const DXBASESAMPLE* samples, ULONG count, bool premultiplied) {
    if (!write_ || !samples) return;
    const ULONG n = Fit(count);
    PackSamples(format_, samples, n, premultiplied, At(x_, y_));
    x_ += n;
  }
  // A rectangle of a descriptor, relative to the locked area, that lies inside it and is not
  // empty; anything else is neither read nor written.
  bool RectInside(const DXPACKEDRECTDESC* desc, RECT* r) const {
    if (!desc || !desc->pSamples || desc->lRowPadding < 0) return false;
    *r = desc->rect;
    // The order matters: once left >= 0 and left < right hold, right is positive and its cast to
    // unsigned keeps its value. The same goes for top and bottom.
    return r->left >= 0 && r->top >= 0 && r->left < r->right && r->top < r->bottom &&
           static_cast<ULONG>(r->right) <= width_ && static_cast<ULONG>(r->bottom) <= height_;
  }

  SurfaceObject* surface_;  // held
  const bool write_;
  BYTE* const first_;  // the rectangle's first pixel
  const LONG pitch_;
  const DXSAMPLEFORMATENUM format_;
  const ULONG bytes_;
  const ULONG width_;
  const ULONG height_;
  // Position relative to the locked rectangle: x_ stays in 0..width_ and y_ in 0..height_ - 1,
  // which keeps the subtraction in Fit from wrapping.
  ULONG x_ = 0;
  ULONG y_ = 0;
};

// A surface over any SurfacePixels. It counts readers and the writer itself and maps the pixels
// only while at least one lock exists; concurrent readers share a single mapping.
class SurfaceObject final : public IDXSurface, public RefCountedObject {
 public:
  SurfaceObject(std::unique_ptr<dxt::SurfacePixels> pixels, DXSAMPLEFORMATENUM format, ULONG width, ULONG height,
                IUnknown* reported_as)
      : pixels_(std::move(pixels)), format_(format), width_(width), height_(height), reported_as_(reported_as) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDXSurface, this}, {&IID_IDXBaseObject, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT GetGenerationId(ULONG* id) override {
    if (!id) return E_POINTER;
    *id = generation_.load();
    return S_OK;
  }
  HRESULT IncrementGenerationId(BOOL) override {
    generation_.fetch_add(1);
    return S_OK;
  }
  HRESULT GetObjectSize(ULONG* size) override {
    if (!size) return E_POINTER;
    *size = sizeof *this;
    return S_OK;
  }

  HRESULT GetPixelFormat(GUID* format_id, DXSAMPLEFORMATENUM* sample_format) override {
    if (format_id) *format_id = GUID_NULL;
    if (sample_format) *sample_format = format_;
    return S_OK;
  }
  HRESULT GetBounds(DXBNDS* bounds) override {
    if (!bounds) return E_POINTER;
    *bounds = DiscreteBounds(0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_));
    return S_OK;
  }
  // Arguments are checked before BeginLock, so a refused call never waits or holds a lock. On
  // success the lock belongs to the returned pointer, whose destructor calls EndLock.
  HRESULT LockSurface(const DXBNDS* bounds, ULONG timeout, DWORD flags, REFIID iid, void** pointer,
                      ULONG* generation) override {
    if (!pointer) return E_POINTER;
    *pointer = nullptr;
    if (flags & ~(DXLOCKF_READWRITE | DXLOCKF_NONPREMULT)) return E_INVALIDARG;
    const bool write = (flags & DXLOCKF_READWRITE) != 0;
    // The writing interface is granted only together with the write flag; IUnknown is accepted for
    // either kind of lock.
    if (!IsEqualIID(iid, IID_IDXARGBReadPtr) && !IsEqualIID(iid, IID_IUnknown) &&
        !(write && IsEqualIID(iid, IID_IDXARGBReadWritePtr)))
      return E_NOINTERFACE;
    RECT rect{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (bounds) {
      if (bounds->eType != DXBT_DISCRETE) return E_INVALIDARG;
      rect = RECT{bounds->u.D[DXB_X].Min, bounds->u.D[DXB_Y].Min, bounds->u.D[DXB_X].Max, bounds->u.D[DXB_Y].Max};
      if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
          static_cast<ULONG>(rect.right) > width_ || static_cast<ULONG>(rect.bottom) > height_)
        return E_INVALIDARG;
    }
    BYTE* first = nullptr;
    LONG pitch = 0;
    if (const HRESULT hr = BeginLock(write, timeout, &first, &pitch); FAILED(hr)) return hr;
    // Map gives the first pixel of the whole surface, so the rectangle's offset is added here.
    // With left 2, top 1, a pitch of 16 and 3 bytes a pixel, the origin lies 16 + 6 = 22 bytes in.
    const BYTE* origin = first + std::ptrdiff_t(rect.top) * pitch + std::ptrdiff_t(rect.left) * SampleFormatBytes(format_);
    auto* lock = new (std::nothrow) LockPointer(this, rect, write, const_cast<BYTE*>(origin), pitch, format_);
    // The lock is already counted but no pointer exists to end it, so it must be ended by hand or
    // later writers would wait for it.
    if (!lock) {
      EndLock(write);
      return E_OUTOFMEMORY;
    }
    lock->AddRef();
    // For a write lock this is the id before the change: EndLock raises it once the writer is
    // done.
    if (generation) *generation = generation_.load();
    *pointer = static_cast<IDXARGBReadWritePtr*>(lock);
    return S_OK;
  }

  IUnknown* reported_as() { return reported_as_ ? reported_as_.Get() : this; }

  // Undoes one successful BeginLock with the same write value. The pixels are unmapped under the
  // mutex, before a waiting thread can map them again, and all waiters are woken because the end
  // of one writer can admit several readers.
  void EndLock(bool write) {
    std::lock_guard<std::mutex> guard(lock_);
    if (write) {
      writer_ = false;
      generation_.fetch_add(1);
    } else {
      --readers_;
    }
    if (!writer_ && readers_ == 0) pixels_->Unmap();
    changed_.notify_all();
  }

 private:
  // Waits until the lock is compatible, maps the pixels if no one else has, and only then counts
  // the lock. A timeout of 0 tests once without waiting.
  HRESULT BeginLock(bool write, ULONG timeout, BYTE** first, LONG* pitch) {
    std::unique_lock<std::mutex> held(lock_);
    const auto free = [&] { return write ? !writer_ && readers_ == 0 : !writer_; };
    // INFINITE needs its own branch: taken as a number of milliseconds it would be a finite wait
    // of about 49.7 days.
    if (timeout == INFINITE)
      changed_.wait(held, free);
    else if (!changed_.wait_for(held, std::chrono::milliseconds(timeout), free))
      return DXTERR_TIMEOUT;
    // Only the first lock maps. If Map fails no count has changed, so the next caller starts
    // afresh and no Unmap is due.
    if (!writer_ && readers_ == 0) {
      if (const HRESULT hr = pixels_->Map(&first_, &pitch_); FAILED(hr)) return hr;
    }
    if (write)
      writer_ = true;
    else
      ++readers_;
    *first = first_;
    *pitch = pitch_;
    return S_OK;
  }

  // Starts at 1, so a holder that remembers 0 as "nothing seen yet" notices a new surface as
  // changed.
  std::atomic<ULONG> generation_{1};
  const std::unique_ptr<dxt::SurfacePixels> pixels_;
  const DXSAMPLEFORMATENUM format_;
  const ULONG width_;
  const ULONG height_;
  // When set, the object that a lock's GetSurface answers with instead of this one; the reference
  // keeps it alive as long as this surface.
  const ComPtr<IUnknown> reported_as_;
  std::mutex lock_;
  std::condition_variable changed_;
  int readers_ = 0;
  bool writer_ = false;
  // Refreshed by each Map, because pixels that are not this layer's own may lie elsewhere the next
  // time.
  BYTE* first_ = nullptr;  // while mapped
  LONG pitch_ = 0;
};

LockPointer::LockPointer(SurfaceObject* surface, const RECT& rect, bool write, BYTE* first, LONG pitch,
                         DXSAMPLEFORMATENUM format)
    : surface_(surface), write_(write), first_(first), pitch_(pitch), format_(format),
      bytes_(SampleFormatBytes(format)), width_(static_cast<ULONG>(rect.right - rect.left)),
      height_(static_cast<ULONG>(rect.bottom - rect.top)) {
  surface_->AddRef();
}

// EndLock comes first: the Release may destroy the surface together with the mutex EndLock uses.
LockPointer::~LockPointer() {
  surface_->EndLock(write_);
  surface_->Release();
}

HRESULT LockPointer::GetSurface(REFIID iid, void** surface) {
  if (!surface) return E_POINTER;
  return surface_->reported_as()->QueryInterface(iid, surface);
}

}  // namespace

DXBNDS DiscreteBounds(LONG left, LONG top, LONG right, LONG bottom) {
  DXBNDS b{};
  b.eType = DXBT_DISCRETE;
  b.u.D[DXB_X] = {left, right};
  b.u.D[DXB_Y] = {top, bottom};
  b.u.D[DXB_Z] = {0, 1};
  b.u.D[DXB_T] = {0, 1};
  return b;
}

namespace dxt {

// Takes over the pixels even on failure. Their real layout must match the format and size given
// here, since all later addressing relies on those numbers.
HRESULT CreateSurfaceOver(std::unique_ptr<SurfacePixels> pixels, DXSAMPLEFORMATENUM format, ULONG width,
                          ULONG height, IUnknown* reported_as, IDXSurface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!pixels || SampleFormatBytes(format) == 0 || width < 1 || height < 1 || width > kSurfaceMaxSide ||
      height > kSurfaceMaxSide)
    return E_INVALIDARG;
  auto* surface = new (std::nothrow) SurfaceObject(std::move(pixels), format, width, height, reported_as);
  if (!surface) return E_OUTOFMEMORY;
  surface->AddRef();
  *out = surface;
  return S_OK;
}

}  // namespace dxt

HRESULT CreateMemorySurface(DXSAMPLEFORMATENUM format, ULONG width, ULONG height, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const ULONG bytes = SampleFormatBytes(format);
  // Checked before allocating, not left to CreateSurfaceOver: with sides limited, a row is at most
  // 4 × 32767 = 131068 bytes and the product below cannot overflow.
  if (bytes == 0 || width < 1 || height < 1 || width > kSurfaceMaxSide || height > kSurfaceMaxSide)
    return E_INVALIDARG;
  std::unique_ptr<MemoryPixels> pixels = MemoryPixels::Make(bytes * width, height);
  if (!pixels) return E_OUTOFMEMORY;
  ComPtr<IDXSurface> surface;
  if (const HRESULT hr = dxt::CreateSurfaceOver(std::move(pixels), format, width, height, nullptr, surface.Put());
      FAILED(hr))
    return hr;
  // The caller's reference comes from this query; the local one goes at return, so a refused iid
  // also destroys the new surface.
  return surface->QueryInterface(iid, out);
}

}  // namespace winplat
