/*
 * Implements the server side of a module: handing out class factories and writing or removing the
 * module's registration. ComServer makes one factory for each entry of the object map when it is
 * built, and GetClassObject finds an entry by class and answers with the factory at the same
 * index. References to a factory are counted on the server, through Lock and Unlock. Registration
 * walks the map forwards and then handles the type library if there is one; unregistration walks
 * the map backwards.
 */
#include "platform/com/server.h"

#include "platform/com/categories.h"
#include "platform/com/com_ptr.h"
#include "platform/win/error.h"

namespace winplat {

namespace {

// Asks the class object function directly instead of going through CoGetClassObject, so
// registration does not depend on the thread having called CoInitialize.
HRESULT CategoriesManager(ComPtr<ICatRegister>* out) {
  ComPtr<IClassFactory> factory;
  if (const HRESULT hr = CategoriesManagerClassObject(IID_IClassFactory, factory.PutVoid()); FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_ICatRegister, out->PutVoid());
}

}  // namespace

// A class's factory. It lives as long as the server; outside references to it hold the
// server, so its own count is not kept.
class ComServer::Factory final : public IClassFactory {
 public:
  Factory(ComServer& server, const ClassEntry& entry) : server_(server), entry_(entry) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return QueryInterfaceFrom({{&IID_IClassFactory, this}}, iid, out);
  }
  ULONG AddRef() override {
    // The returned counts are fixed and only tell the caller that the factory is still alive;
    // Release never deletes it.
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
    // An aggregated object must first be asked for IUnknown, since the outer object needs the
    // inner one's own IUnknown to control it.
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
  // Refers into the object map, which therefore has to outlive the server.
  const ClassEntry& entry_;
};

ComServer::ComServer(std::span<const ClassEntry> object_map, const TypeLibrary* library)
    : map_(object_map), library_(library) {
  // Built in map order, because GetClassObject uses one index for both map_ and factories_.
  for (const ClassEntry& entry : map_) factories_.push_back(std::make_unique<Factory>(*this, entry));
}

// Defined here, where Factory is a complete type and can be destroyed.
ComServer::~ComServer() = default;

HMODULE ComServer::Module() const { return ModuleOfAddress(this); }

std::string ComServer::ModulePath() const {
  char path[4096];
  const DWORD n = GetModuleFileNameA(Module(), path, sizeof path);
  // A result equal to the buffer size means the path was cut off, so it counts as a failure and
  // gives an empty string.
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

HRESULT ComServer::UpdateRegistryFromScript(std::string_view script, BOOL register_entries,
                                            std::initializer_list<ScriptReplacement> replacements) {
  const std::string module = ModulePath();
  if (module.empty()) return HRESULT_FROM_WIN32(GetLastError());
  // MODULE comes first and the script parser lets the last match win, so a caller can pass its own
  // MODULE to override this one.
  std::vector<ScriptReplacement> all{{"MODULE", module}};
  all.insert(all.end(), replacements.begin(), replacements.end());
  return RunRegistryScript(script, register_entries != FALSE, all);
}

HRESULT ComServer::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < map_.size(); ++i) {
    if (IsEqualCLSID(*map_[i].clsid, clsid)) return factories_[i]->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Stops at the first class or library that fails, while the results of category registration are
// ignored. The casts are needed because ICatRegister takes its category list as non-const.
HRESULT ComServer::RegisterServer() {
  for (const ClassEntry& entry : map_) {
    if (entry.update_registry) {
      if (const HRESULT hr = entry.update_registry(*this, TRUE); FAILED(hr)) return hr;
    }
    if (!entry.implemented_categories.empty()) {
      ComPtr<ICatRegister> categories;
      if (SUCCEEDED(CategoriesManager(&categories)))
        categories->RegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(entry.implemented_categories.size()),
                                                const_cast<CATID*>(entry.implemented_categories.data()));
    }
  }
  if (!library_) return S_OK;
  const std::string module = ModulePath();
  if (module.empty()) return HRESULT_FROM_WIN32(GetLastError());
  return RegisterTypeLibrary(*library_, module);
}

// Undoes each class in the opposite order, categories before its registry entries, and carries on
// after a failure so that as much as possible is removed. The first failure is returned.
HRESULT ComServer::UnregisterServer() {
  HRESULT result = S_OK;
  for (size_t i = map_.size(); i-- > 0;) {
    const ClassEntry& entry = map_[i];
    if (!entry.implemented_categories.empty()) {
      ComPtr<ICatRegister> categories;
      if (SUCCEEDED(CategoriesManager(&categories)))
        categories->UnRegisterClassImplCategories(*entry.clsid, static_cast<ULONG>(entry.implemented_categories.size()),
                                                  const_cast<CATID*>(entry.implemented_categories.data()));
    }
    if (!entry.update_registry) continue;
    const HRESULT hr = entry.update_registry(*this, FALSE);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (library_) {
    const HRESULT hr = UnregisterTypeLibrary(*library_);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT QueryInterfaceFrom(std::initializer_list<InterfaceEntry> table, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const InterfaceEntry& entry : table) {
    // IUnknown is answered with the first entry's pointer. COM compares objects by that pointer,
    // so an object has to list the same interface first each time.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, *entry.iid)) {
      // The reference handed out belongs to the caller, who has to release it.
      entry.pointer->AddRef();
      *out = entry.pointer;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

}  // namespace winplat
