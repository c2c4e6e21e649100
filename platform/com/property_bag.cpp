/*
 * Keeps named VARIANTs in a map under one mutex. Write stores a private copy and Read hands out
 * another, so callers and bag share no VARIANT storage.
 */
#include <map>
#include <mutex>
#include <string>

#include "platform/com/persist.h"
#include "platform/com/server.h"

namespace winplat {

namespace {

// Folds ASCII letters only: "Width" and "WIDTH" share a key, while accented letters still differ
// by case.
std::u16string KeyOf(LPCOLESTR name) {
  std::u16string key(name);
  for (char16_t& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
  }
  return key;
}

class MemoryPropertyBag final : public IPropertyBag, RefCountedObject {
 public:
  ~MemoryPropertyBag() override {
    // The map's own destructor would not free the strings or release the interfaces that the
    // values hold.
    for (auto& [key, value] : values_) VariantClear(&value);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IPropertyBag, this}}, iid, out);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (!name || !value) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = values_.find(KeyOf(name));
    if (it == values_.end()) return E_INVALIDARG;
    if (value->vt == VT_EMPTY) return VariantCopy(value, &it->second);
    return VariantChangeType(value, &it->second, 0, value->vt);
  }
  HRESULT Write(LPCOLESTR name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    // Copied before the lock and the slot are touched, so a failed copy leaves the old value in
    // place.
    VARIANT copy;
    VariantInit(&copy);
    if (const HRESULT hr = VariantCopy(&copy, value); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> guard(lock_);
    VARIANT& slot = values_[KeyOf(name)];
    VariantClear(&slot);
    // A plain assignment moves ownership into the slot, so copy must not be cleared afterwards.
    slot = copy;
    return S_OK;
  }

 private:
  std::mutex lock_;
  std::map<std::u16string, VARIANT> values_;
};

}  // namespace

HRESULT CreateMemoryPropertyBag(IPropertyBag** out) {
  return CreateObject<MemoryPropertyBag>(IID_IPropertyBag, reinterpret_cast<void**>(out));
}

}  // namespace winplat
