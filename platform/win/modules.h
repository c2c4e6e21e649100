// Loaded modules: shared objects loaded and bound at run time, and the process entry point
// (DllMain) that each of our modules has.
//
// A module handle is the address at which the shared object is mapped, as on the platform, so
// a module's own instance handle and the handle its loader got from LoadLibraryA are equal.
// Each LoadLibraryA of a module is matched by one FreeLibrary; the object is unmapped by the
// last one.
//
// Exports are plain C symbols. GetProcAddress also takes the platform's decorated form of a
// standard-call export, the name followed by "@" and the decimal number of argument bytes
// ("Orv_ObtainFx@12"), and resolves the plain name.
//
// A module runs its DllMain for process attach from its ELF constructor (WINPLAT_MODULE_ENTRY),
// and for process detach once, before its static objects are destroyed, as on the platform:
// from its ELF destructor when its last load is freed, and at the process's exit, for a module
// still loaded then, from an exit handler that the attach registers for the module. An attach
// that answers FALSE makes the LoadLibraryA that loaded the module fail, after the detach has
// run, as on the platform. Thread attach and detach notifications are never sent.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

struct ModuleInstance;
using HINSTANCE = ModuleInstance*;
using HMODULE = HINSTANCE;
// The generic function pointer that callers cast to the export's own type.
using FARPROC = void (*)();

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

using DllMainFn = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads a module. A name without a folder is searched for as the system's loader searches
// for libraries; a path that starts with '/' and holds no '\' is a file-system path; any
// other path is a Windows path (path_map.h). Null with ERROR_MOD_NOT_FOUND when the file is
// missing or is no loadable module, ERROR_DLL_INIT_FAILED when its attach answered FALSE, or
// the path mapping's error.
HMODULE LoadLibraryA(LPCSTR path);
// Drops one load of the module; FALSE with ERROR_INVALID_HANDLE for a handle that no
// LoadLibraryA gave out or whose loads were all dropped.
BOOL FreeLibrary(HMODULE module);
// The address of an export of a module that LoadLibraryA loaded; null with
// ERROR_INVALID_HANDLE for another handle, ERROR_PROC_NOT_FOUND for a missing name.
// Lookups by ordinal are not supported (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The module's file as a Windows path (drive letter and '\' separators, code page 1252);
// null stands for the program itself. The count of characters written without the
// terminator; a path that does not fit is cut to size - 1 characters and terminated, and the
// answer is size with ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_INVALID_HANDLE for an address
// that no module holds, ERROR_PATH_NOT_FOUND for a file that no drive or code page can show.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Thread notifications are never sent, so there is nothing to switch off: TRUE for a module
// of the process, FALSE with ERROR_INVALID_HANDLE for another handle.
BOOL DisableThreadLibraryCalls(HMODULE module);

namespace winplat {

// The handle of the module that holds the address; null when no module does.
HMODULE ModuleOfAddress(const void* address);

// Built-in modules: modules of the system that the platform itself answers for. A name
// without a folder that matches one (letter case aside, ".dll" optional) loads it before the
// loader is asked; its handle is counted and freed like any other, GetProcAddress finds its
// exports, and its file is named in the system folder (C:\Windows\System32).
struct BuiltinExport {
  const char* name;
  FARPROC address;
};
// Adds a built-in module under its file name ("msimg32.dll"); exports must outlive the process.
void RegisterBuiltinModule(const char* file_name, const BuiltinExport* exports, std::size_t count);
// A test setting: while refused, loading the built-in module fails with ERROR_MOD_NOT_FOUND,
// as on a system without it. Loads already made stay valid.
void RefuseBuiltinModule(const char* file_name, bool refused);

// A module's process entry point, with whether its detach has run. One per module, made by
// WINPLAT_MODULE_ENTRY; it needs no construction or destruction, so it is valid at any time.
struct ModuleEntry {
  DllMainFn dll_main;
  std::atomic<bool> detached;
};

// Run by WINPLAT_MODULE_ENTRY for the module that holds the entry: the process attach, which
// also registers the module's exit handler (dso is the module's handle for the runtime's exit
// handlers); and the process detach from the module's ELF destructor.
void ModuleAttach(ModuleEntry* entry, void* dso);
void ModuleDetach(ModuleEntry* entry);

}  // namespace winplat

// The runtime's handle of the module being built, by which its exit handlers are registered
// and run.
extern "C" __attribute__((visibility("hidden"))) void* __dso_handle;

// Gives the module the process entry point dll_main. Write it once per module, at namespace
// scope of one of its source files.
#define WINPLAT_MODULE_ENTRY(dll_main)                                                                       \
  namespace {                                                                                                \
  constinit winplat::ModuleEntry g_winplat_module_entry{dll_main, false};                                    \
  __attribute__((constructor)) void WinplatModuleAttach() {                                                  \
    winplat::ModuleAttach(&g_winplat_module_entry, &__dso_handle);                                           \
  }                                                                                                          \
  __attribute__((destructor)) void WinplatModuleDetach() { winplat::ModuleDetach(&g_winplat_module_entry); } \
  }
