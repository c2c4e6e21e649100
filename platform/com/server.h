// The server side of a module that serves classes: its object map, its lock count and its
// four entry points.
//
// A module holds one ComServer, a static object over its object map, and exports the entry
// points with WINPLAT_COM_SERVER_EXPORTS. Every object of the module and every outside
// reference to one of its class factories holds the server (Lock/Unlock), so that
// DllCanUnloadNow answers S_OK only when nothing of the module is in use.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/registrar.h"
#include "platform/com/typelib.h"
#include "platform/com/unknown.h"
#include "platform/win/modules.h"

namespace winplat {

class ComServer;

// One class of an object map.
struct ClassEntry {
  const CLSID* clsid;
  // A new object of the class answering iid; outer is the aggregating object or null (the
  // class factory has already refused an outer object asking for anything but IUnknown).
  HRESULT (*create)(ComServer& server, IUnknown* outer, REFIID iid, void** out);
  // Writes (TRUE) or removes (FALSE) the class's registry entries; null when it has none.
  HRESULT (*update_registry)(ComServer& server, BOOL register_class);
  // The component categories the class implements: registered after its entries, removed
  // before them. Failures to register or remove them are not reported.
  std::span<const CATID> implemented_categories{};
};

class ComServer {
 public:
  // library: the module's type library, registered with its classes; null when it has none.
  explicit ComServer(std::span<const ClassEntry> object_map, const TypeLibrary* library = nullptr);
  ~ComServer();
  ComServer(const ComServer&) = delete;
  ComServer& operator=(const ComServer&) = delete;

  void Lock() { lock_count_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { lock_count_.fetch_sub(1, std::memory_order_acq_rel); }
  LONG LockCount() const { return lock_count_.load(std::memory_order_acquire); }

  // The module that holds the server, and its Windows path.
  HMODULE Module() const;
  std::string ModulePath() const;
  const TypeLibrary* Library() const { return library_; }

  // Runs a registry script of the module (registrar.h) with %MODULE% standing for the
  // module's path, besides the replacements given.
  HRESULT UpdateRegistryFromScript(std::string_view script, BOOL register_entries,
                                   std::initializer_list<ScriptReplacement> replacements = {});

  // The entry points.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);
  HRESULT CanUnloadNow() const { return LockCount() == 0 ? S_OK : S_FALSE; }
  // Registers every class in map order, then the type library; stops at the first failure.
  HRESULT RegisterServer();
  // Unregisters every class in reverse map order, then the type library; the first failure
  // is reported after all have run.
  HRESULT UnregisterServer();

 private:
  class Factory;
  std::span<const ClassEntry> map_;
  const TypeLibrary* library_;
  std::vector<std::unique_ptr<Factory>> factories_;
  std::atomic<LONG> lock_count_{0};
};

// The reference count of an object: a class derives from its interfaces and from this, and
// forwards AddRef and Release to AddRefObject and ReleaseObject; the last Release deletes it.
class RefCountedObject {
 public:
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

 protected:
  RefCountedObject() = default;
  virtual ~RefCountedObject() = default;

  ULONG AddRefObject() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseObject() {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// An object of a server: it holds its server while it lives.
class ObjectRoot : public RefCountedObject {
 protected:
  explicit ObjectRoot(ComServer& server) : server_(server) { server_.Lock(); }
  ~ObjectRoot() override { server_.Unlock(); }
  ComServer& server() const { return server_; }

 private:
  ComServer& server_;
};

// A new object of class T made from args, answering iid. The object's second construction
// step, when T has one (HRESULT FinalConstruct()), runs with a reference held; its failure
// destroys the object and is the result.
template <typename T, typename... Args>
HRESULT CreateObject(REFIID iid, void** out, Args&&... args) {
  if (!out) return E_POINTER;
  *out = nullptr;
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) return E_OUTOFMEMORY;
  object->AddRef();
  HRESULT hr = S_OK;
  if constexpr (requires { object->FinalConstruct(); }) hr = object->FinalConstruct();
  if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// One interface an object answers: its id and the object's pointer for it.
struct InterfaceEntry {
  const IID* iid;
  IUnknown* pointer;
};
// QueryInterface over a table: IID_IUnknown gives the first entry's pointer, any other id the
// pointer of its entry; a reference is added to what is handed out. E_NOINTERFACE with
// *out := null otherwise; E_POINTER for a null out.
HRESULT QueryInterfaceFrom(std::initializer_list<InterfaceEntry> table, REFIID iid, void** out);

}  // namespace winplat

// The function types of a server's entry points, for the loader.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

// Defines the module's four entry points over its ComServer. Write it once per module, at
// namespace scope of one of its source files.
#define WINPLAT_COM_SERVER_EXPORTS(server)                                                                            \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,             \
                                                                              void** out) {                           \
    return (server).GetClassObject(clsid, iid, out);                                                                  \
  }                                                                                                                   \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return (server).CanUnloadNow(); }     \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return (server).RegisterServer(); } \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                                   \
    return (server).UnregisterServer();                                                                               \
  }
