#include "platform/com/runtime.h"

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/com/categories.h"
#include "platform/com/guid.h"
#include "platform/com/server.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"

namespace {

struct ThreadState {
  int inits = 0;
  DWORD model = 0;
};
thread_local ThreadState t_state;

std::atomic<int> g_multithreaded_threads{0};
std::atomic<int> g_process_inits{0};

struct LoadedServer {
  DllGetClassObjectFn get_class_object;
  DllCanUnloadNowFn can_unload_now;
};

// Server modules loaded for classes, each held by one load. Lookups and loads share the
// unload gate; unloading takes it alone, so no module is unloaded between a lookup and the
// moment its class object holds the server. Loads and unloads of servers, and the table,
// are serialised by the load lock, which a module's own attach may take again.
struct Servers {
  std::shared_mutex unload_gate;
  std::recursive_mutex load_lock;
  std::map<HMODULE, LoadedServer> table;
};

// Never destroyed: modules may still create objects from their own finalisers.
Servers& TheServers() {
  static Servers* servers = new Servers;
  return *servers;
}

// Classes the process serves itself, ahead of the registry: the component layer's own, and
// those the layers built on it add while their libraries load.
struct BuiltinClass {
  CLSID clsid;
  winplat::ClassObjectFn class_object;
};
struct BuiltinClasses {
  std::mutex lock;
  std::vector<BuiltinClass> table{{CLSID_StdComponentCategoriesMgr, winplat::CategoriesManagerClassObject}};
};

// Never destroyed: modules may still create objects from their own finalisers.
BuiltinClasses& TheBuiltinClasses() {
  static BuiltinClasses* classes = new BuiltinClasses;
  return *classes;
}

winplat::ClassObjectFn BuiltinClassObject(REFCLSID clsid) {
  BuiltinClasses& classes = TheBuiltinClasses();
  std::lock_guard<std::mutex> hold(classes.lock);
  for (const BuiltinClass& builtin : classes.table) {
    if (IsEqualCLSID(builtin.clsid, clsid)) return builtin.class_object;
  }
  return nullptr;
}

bool MayCreate() { return t_state.inits > 0 || g_multithreaded_threads.load() > 0; }

// The default value of CLSID\{...}\InprocServer32: the server's Windows path.
HRESULT ServerPath(REFCLSID clsid, std::string* path) {
  const std::string key = "CLSID\\" + winplat::GuidText(clsid) + "\\InprocServer32";
  HKEY hkey = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  DWORD type = 0;
  LONG read = ERROR_MORE_DATA;
  std::string value;
  // The value may change between the size and the read.
  while (read == ERROR_MORE_DATA) {
    DWORD size = 0;
    read = RegQueryValueExA(hkey, nullptr, nullptr, &type, nullptr, &size);
    if (read != ERROR_SUCCESS) break;
    value.assign(size, '\0');
    read = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    value.resize(size);
  }
  RegCloseKey(hkey);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return REGDB_E_CLASSNOTREG;
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  if (value.empty()) return REGDB_E_CLASSNOTREG;
  *path = value;
  return S_OK;
}

// The loaded server of a module path, loading it on first use.
HRESULT ServerOf(const std::string& path, LoadedServer* out) {
  Servers& servers = TheServers();
  std::lock_guard<std::recursive_mutex> guard(servers.load_lock);
  const HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  if (const auto it = servers.table.find(module); it != servers.table.end()) {
    *out = it->second;
    FreeLibrary(module);  // the table's load already holds it
    return S_OK;
  }
  LoadedServer server{reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject")),
                      reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"))};
  if (!server.get_class_object) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  servers.table.emplace(module, server);
  *out = server;
  return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coinit) {
  const DWORD model = coinit & COINIT_APARTMENTTHREADED;
  if (t_state.inits > 0) {
    if (t_state.model != model) return RPC_E_CHANGED_MODE;
    ++t_state.inits;
    g_process_inits.fetch_add(1);
    return S_FALSE;
  }
  t_state.inits = 1;
  t_state.model = model;
  if (model == COINIT_MULTITHREADED) g_multithreaded_threads.fetch_add(1);
  g_process_inits.fetch_add(1);
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_state.inits == 0) return;
  if (--t_state.inits == 0 && t_state.model == COINIT_MULTITHREADED) g_multithreaded_threads.fetch_sub(1);
  if (g_process_inits.fetch_sub(1) == 1) CoFreeUnusedLibraries();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, LPVOID* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!MayCreate()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (const winplat::ClassObjectFn builtin = BuiltinClassObject(clsid)) return builtin(iid, out);
  std::string path;
  if (const HRESULT hr = ServerPath(clsid, &path); FAILED(hr)) return hr;
  std::shared_lock<std::shared_mutex> gate(TheServers().unload_gate);
  LoadedServer server{};
  if (const HRESULT hr = ServerOf(path, &server); FAILED(hr)) return hr;
  return server.get_class_object(clsid, iid, out);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, out);
  factory->Release();
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

namespace winplat {

bool ServeBuiltinClass(REFCLSID clsid, ClassObjectFn class_object) {
  BuiltinClasses& classes = TheBuiltinClasses();
  std::lock_guard<std::mutex> hold(classes.lock);
  for (const BuiltinClass& builtin : classes.table) {
    if (IsEqualCLSID(builtin.clsid, clsid)) return false;
  }
  classes.table.push_back({clsid, class_object});
  return true;
}

}  // namespace winplat

void CoFreeUnusedLibraries() {
  Servers& servers = TheServers();
  std::vector<HMODULE> unused;
  {
    std::unique_lock<std::shared_mutex> gate(servers.unload_gate);
    std::lock_guard<std::recursive_mutex> guard(servers.load_lock);
    for (auto it = servers.table.begin(); it != servers.table.end();) {
      if (it->second.can_unload_now && it->second.can_unload_now() == S_OK) {
        unused.push_back(it->first);
        it = servers.table.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the gate: the modules' finalisers may use the component layer themselves.
  std::lock_guard<std::recursive_mutex> guard(servers.load_lock);
  for (HMODULE module : unused) FreeLibrary(module);
}
