#include "platform/win/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cxxabi.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

struct LoadedModule {
  void* dl;   // the loader's handle, opened once per load
  int loads;  // LoadLibraryA calls not yet matched by FreeLibrary
};

// Modules loaded through LoadLibraryA by their handles, and the modules whose attach failed
// until their loader has seen it. The loader's own lock is never held while it runs a
// module's constructors or destructors, which may load or free further modules.
std::mutex g_lock;
std::map<HMODULE, LoadedModule> g_loaded;
std::set<HMODULE> g_failed_attach;

// Built-in modules by their folded file names. A module's record is its handle, so records
// are never moved or freed.
struct BuiltinModule {
  std::string file_name;
  std::vector<winplat::BuiltinExport> exports;
  int loads = 0;
  bool refused = false;
};

std::map<std::string, BuiltinModule*>& Builtins() {
  static auto* builtins = new std::map<std::string, BuiltinModule*>;
  return *builtins;
}

// The folded name under which a LoadLibraryA path finds a built-in module, or "" for a path
// with a folder, which always names a file.
std::string BuiltinKey(const char* path) {
  if (std::strpbrk(path, "/\\:")) return "";
  std::string key;
  for (const char* p = path; *p; ++p) key += static_cast<char>(winplat::FoldLatin1(static_cast<unsigned char>(*p)));
  if (key.find('.') == std::string::npos) key += ".dll";
  return key;
}

// The loaded built-in module of a handle, or null. Called with g_lock held.
BuiltinModule* LoadedBuiltin(HMODULE module) {
  for (auto& [key, builtin] : Builtins()) {
    if (reinterpret_cast<HMODULE>(builtin) == module) return builtin->loads > 0 ? builtin : nullptr;
  }
  return nullptr;
}

HMODULE BaseOfLoaderHandle(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return winplat::ModuleOfAddress(map->l_ld);
}

// The file-system name that dlopen is given for a LoadLibraryA path, or false with the last
// error set.
bool LoaderName(const char* path, std::string* out) {
  const bool has_backslash = std::strchr(path, '\\') != nullptr;
  if (!has_backslash && (path[0] == '/' || !std::strchr(path, '/'))) {
    *out = path;
    return true;
  }
  winplat::MappedPath mapped;
  if (!winplat::MapPath(path, &mapped)) return false;
  // dlopen searches its library folders for a name without '/', which a relative path is not.
  *out = mapped.relative && mapped.path.find('/') == std::string::npos ? "./" + mapped.path : mapped.path;
  return true;
}

// A standard-call export's decorated name "name@bytes" without its decoration.
std::string PlainExportName(const char* name) {
  const char* at = std::strrchr(name, '@');
  if (!at || at == name || at[1] == '\0') return name;
  for (const char* p = at + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return name;
  }
  return std::string(name, at);
}

const std::string kSystemFolder = "C:\\Windows\\System32\\";

// Copies a module's file name out with the platform's rules for a buffer that is too small.
DWORD CopyFileName(const std::string& shown, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (shown.size() >= size) {
    std::memcpy(buffer, shown.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, shown.c_str(), shown.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(shown.size());
}

// The detach of a module still loaded at the process's exit.
void ExitDetach(void* entry) { winplat::ModuleDetach(static_cast<winplat::ModuleEntry*>(entry)); }

std::string ProgramFile() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

namespace winplat {

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

void ModuleAttach(ModuleEntry* entry, void* dso) {
  const HMODULE instance = ModuleOfAddress(entry);
  const BOOL attached = entry->dll_main(instance, DLL_PROCESS_ATTACH, nullptr);
  // At exit() the runtime destroys the static objects of every module, last made first, before
  // the loader runs the modules' ELF destructors; registered now, after the module's own static
  // objects were made, the detach runs before they are destroyed. A module freed before the
  // exit has its handlers run by the unload, after its ELF destructor detached it. Without
  // memory for the handler the ELF destructor is left to detach, after the static objects.
  abi::__cxa_atexit(ExitDetach, entry, dso);
  if (attached) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_failed_attach.insert(instance);
}

void ModuleDetach(ModuleEntry* entry) {
  if (!entry->detached.exchange(true)) entry->dll_main(ModuleOfAddress(entry), DLL_PROCESS_DETACH, nullptr);
}

void RegisterBuiltinModule(const char* file_name, const BuiltinExport* exports, std::size_t count) {
  std::lock_guard<std::mutex> guard(g_lock);
  BuiltinModule*& builtin = Builtins()[BuiltinKey(file_name)];
  if (!builtin) builtin = new BuiltinModule;
  builtin->file_name = file_name;
  builtin->exports.assign(exports, exports + count);
}

void RefuseBuiltinModule(const char* file_name, bool refused) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto it = Builtins().find(BuiltinKey(file_name));
  if (it != Builtins().end()) it->second->refused = refused;
}

}  // namespace winplat

HMODULE LoadLibraryA(LPCSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = Builtins().find(BuiltinKey(path));
    if (it != Builtins().end()) {
      if (it->second->refused) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      ++it->second->loads;
      return reinterpret_cast<HMODULE>(it->second);
    }
  }
  std::string name;
  if (!LoaderName(path, &name)) return nullptr;
  void* dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const HMODULE module = BaseOfLoaderHandle(dl);
  bool attach_failed = false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    attach_failed = g_failed_attach.erase(module) > 0;
    if (!attach_failed && module) {
      // Every dlopen of one object answers the same handle; each is matched by a dlclose.
      ++g_loaded.try_emplace(module, LoadedModule{dl, 0}).first->second.loads;
    }
  }
  if (attach_failed || !module) {
    dlclose(dl);
    SetLastError(attach_failed ? ERROR_DLL_INIT_FAILED : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (BuiltinModule* builtin = LoadedBuiltin(module)) {
      --builtin->loads;
      return TRUE;
    }
    const auto it = g_loaded.find(module);
    if (it == g_loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dl = it->second.dl;
    if (--it->second.loads == 0) g_loaded.erase(it);
  }
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    BuiltinModule* builtin = LoadedBuiltin(module);
    const auto it = g_loaded.find(module);
    if (!builtin && it == g_loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // Small values stand for ordinals on the platform.
    if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    if (builtin) {
      const std::string plain = PlainExportName(name);
      for (const winplat::BuiltinExport& e : builtin->exports) {
        if (plain == e.name) return e.address;
      }
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    dl = it->second.dl;
  }
  void* symbol = dlsym(dl, PlainExportName(name).c_str());
  // dlsym also searches the module's dependencies; only the module's own exports count.
  if (!symbol || winplat::ModuleOfAddress(symbol) != module) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string file;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (BuiltinModule* builtin = LoadedBuiltin(module)) return CopyFileName(kSystemFolder + builtin->file_name, buffer, size);
  }
  if (!module) {
    file = ProgramFile();
  } else {
    Dl_info info{};
    if (!dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    char resolved[PATH_MAX];
    // The program itself is named by the loader as it was started, or not at all.
    if (info.dli_fname[0] && realpath(info.dli_fname, resolved))
      file = resolved;
    else
      file = ProgramFile();
  }
  std::string shown;
  if (file.empty() || !winplat::WindowsPathOf(file, &shown)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyFileName(shown, buffer, size);
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (LoadedBuiltin(module)) return TRUE;
  }
  if (!module || winplat::ModuleOfAddress(module) != module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
