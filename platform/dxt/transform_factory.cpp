/*
 * Keeps a table of services by id and answers QueryService from it. CreateTransformFactory fills
 * the table with three services through SetService, which hosts can then call to replace or
 * withdraw them. One lock guards the table, and the calls that query a service or release a
 * replaced one are made after it is let go.
 */
#include "platform/dxt/transform_factory.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/server.h"
#include "platform/dxt/direct_draw.h"
#include "platform/dxt/surface_factory.h"
#include "platform/dxt/task_manager.h"

namespace winplat {

namespace {

class TransformFactory final : public IDXTransformFactory, public RefCountedObject {
 public:
  ~TransformFactory() override {
    for (Service& s : services_)
      if (!s.weak) s.object->Release();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IDXTransformFactory, this}, {&IID_IServiceProvider, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Picked out under the lock and queried after it, so the service's own code does not run while
    // the table is locked.
    ComPtr<IUnknown> object;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (const Service& s : services_)
        if (IsEqualGUID(s.id, service)) object = ComPtr<IUnknown>(s.object);
    }
    return object ? object->QueryInterface(iid, out) : E_NOINTERFACE;
  }

  HRESULT SetService(REFGUID service, IUnknown* object, BOOL weak) override {
    // Released only after the lock is gone: the release may destroy the object, and a destructor
    // that called back into this factory would block on the non-recursive mutex.
    IUnknown* dropped = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto it = services_.begin(); it != services_.end(); ++it) {
        if (!IsEqualGUID(it->id, service)) continue;
        if (!it->weak) dropped = it->object;
        services_.erase(it);
        // One match is enough, since removing the old entry before adding the new one keeps each
        // id in the table at most once.
        break;
      }
      if (object) {
        // Taken before the old reference is dropped, so offering the same object again cannot
        // bring its count to zero in between.
        if (!weak) object->AddRef();
        services_.push_back(Service{service, object, weak != FALSE});
      }
    }
    if (dropped) dropped->Release();
    return S_OK;
  }

 private:
  struct Service {
    GUID id;
    IUnknown* object;  // held unless weak
    bool weak;
  };
  std::mutex lock_;
  std::vector<Service> services_;
};

}  // namespace

HRESULT CreateTransformFactory(ULONG processors, IDXTransformFactory** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IDXSurfaceFactory> surfaces;
  ComPtr<IDXTaskManager> tasks;
  ComPtr<IDirectDraw> draw;
  if (HRESULT hr = CreateSurfaceFactory(surfaces.Put()); FAILED(hr)) return hr;
  if (HRESULT hr = CreateTaskManager(processors, tasks.Put()); FAILED(hr)) return hr;
  if (HRESULT hr = CreateMemoryDirectDraw(draw.Put()); FAILED(hr)) return hr;
  auto* factory = new (std::nothrow) TransformFactory;
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  // FALSE makes the table hold references of its own, which keep the services alive when the local
  // pointers go.
  factory->SetService(SID_SDXSurfaceFactory, surfaces.Get(), FALSE);
  factory->SetService(SID_SDXTaskManager, tasks.Get(), FALSE);
  factory->SetService(SID_SDirectDraw, draw.Get(), FALSE);
  *out = factory;
  return S_OK;
}

}  // namespace winplat
