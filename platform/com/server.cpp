#include "platform/com/server.h"

namespace winplat {

// A class's factory. It lives as long as the server; outside references to it hold the
// server, so its own count is not kept.
class ComServer::Factory final : public IClassFactory {
 public:
  Factory(ComServer& server, const ClassEntry& entry) : server_(server), entry_(entry) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IClassFactory, this}}, iid, out);
  }
  ULONG AddRef() override {
    server_.Lock();
    return 2;
  }
  ULONG Release() override {
    server_.Unlock();
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return entry_.create(server_, outer, iid, out);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      server_.Lock();
    else
      server_.Unlock();
    return S_OK;
  }

 private:
  ComServer& server_;
  const ClassEntry& entry_;
};

ComServer::ComServer(std::span<const ClassEntry> object_map) : map_(object_map) {
  for (const ClassEntry& entry : map_) factories_.push_back(std::make_unique<Factory>(*this, entry));
}

ComServer::~ComServer() = default;

HMODULE ComServer::Module() const { return ModuleOfAddress(this); }

HRESULT ComServer::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < map_.size(); ++i) {
    if (IsEqualCLSID(*map_[i].clsid, clsid)) return factories_[i]->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComServer::RegisterServer() {
  for (const ClassEntry& entry : map_) {
    if (!entry.update_registry) continue;
    if (const HRESULT hr = entry.update_registry(*this, TRUE); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ComServer::UnregisterServer() {
  HRESULT result = S_OK;
  for (size_t i = map_.size(); i-- > 0;) {
    if (!map_[i].update_registry) continue;
    const HRESULT hr = map_[i].update_registry(*this, FALSE);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT QueryInterfaceFrom(std::initializer_list<InterfaceEntry> table, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const InterfaceEntry& entry : table) {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, *entry.iid)) {
      entry.pointer->AddRef();
      *out = entry.pointer;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

}  // namespace winplat
