// The sample server module of the component layer's tests.
#include "sample_server.h"

#include <string>

#include "platform/com/server.h"

namespace {

HRESULT CreateThing(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out);

const winplat::ClassEntry kObjectMap[] = {
    {&CLSID_SampleThing, CreateThing, nullptr},
};

winplat::ComServer g_server(kObjectMap);

class Thing final : public ISampleThing, public winplat::ObjectRoot {
 public:
  explicit Thing(winplat::ComServer& server) : ObjectRoot(server) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_ISampleThing, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = winplat::BstrFromText(name_);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT put_Name(BSTR name) override {
    name_ = winplat::BstrView(name);
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = count_;
    return S_OK;
  }
  HRESULT put_Count(LONG count) override {
    if (count < 0) return E_INVALIDARG;
    count_ = count;
    return S_OK;
  }

 private:
  std::u16string name_;
  LONG count_ = 0;
};

HRESULT CreateThing(winplat::ComServer& server, IUnknown* outer, REFIID iid, void** out) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return winplat::CreateObject<Thing>(iid, out, server);
}

}  // namespace

WINPLAT_COM_SERVER_EXPORTS(g_server)
