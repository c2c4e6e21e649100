// The client side: a thread's use of the component layer, creating objects by class through
// the registry, and unloading servers that are no longer used.
//
// Classes are found under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, whose default value
// names the server module (a Windows path, as registration writes it); the module is loaded
// once and asked for the class through its DllGetClassObject. Only in-process servers exist.
// Objects are called directly from any thread: there are no apartments to marshal between,
// so the threading model a class registers is not consulted.
#pragma once

#include "platform/com/unknown.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// S_OK for the thread's first call, S_FALSE for later ones (each is matched by a
// CoUninitialize); RPC_E_CHANGED_MODE when the thread already chose the other model. A
// thread that entered the multithreaded model lets every thread of the process create
// objects, as on the platform.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
HRESULT CoInitialize(LPVOID reserved);
// Ends one CoInitialize(Ex) of the thread. When the process's last one ends, the servers
// that can be unloaded are unloaded.
void CoUninitialize();

// The class object of clsid, answering iid. CO_E_NOTINITIALIZED when no thread has entered
// the multithreaded model and this one has not initialised; REGDB_E_CLASSNOTREG when the
// class has no in-process server (or context has no in-process bit); the loader's error as a
// result when the module does not load; CO_E_ERRORINDLL when it has no DllGetClassObject;
// otherwise what the server answers (CLASS_E_CLASSNOTAVAILABLE for a class it lacks).
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID server_info, REFIID iid, LPVOID* out);
// A new object through the class's factory. *out is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out);
// Unloads every server module loaded for a class whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace winplat {

using ClassObjectFn = HRESULT (*)(REFIID iid, void** out);

// Serves clsid from class_object ahead of the registry, for the process's life: how the layers
// built on this one offer the classes they implement themselves. They call it while their
// library loads, before any thread creates objects. False, with nothing changed, when the
// class is served already.
bool ServeBuiltinClass(REFCLSID clsid, ClassObjectFn class_object);

}  // namespace winplat
