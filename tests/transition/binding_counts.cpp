// The test program's registry and loader calls: each counts, then passes the call on to the
// platform layer's own definition, found behind this program's.
#include <dlfcn.h>

#include <cstring>

#include "binding_fixture.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"

// The counters are built at the first call, so a registry or loader call made during static
// initialisation already finds them. Nothing here resets them: expected totals run from the start
// of the process.
BindingCounts& Counts() {
  static BindingCounts counts;
  return counts;
}

namespace {

// The unnamed first parameter serves only to deduce the function type. RTLD_NEXT starts the search
// after this program; a lookup from the front would find the counting function again and recurse
// without end.
template <typename Fn>
Fn Next(Fn, const char* symbol) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out) {
  // The lookup needs the mangled C++ name, which spells out the parameter types, so a changed
  // signature needs a new string here.
  static const auto next = Next(&RegOpenKeyExA, "_Z13RegOpenKeyExAP6HKEY__PKcjjPS0_");
  if (key == HKEY_LOCAL_MACHINE && sub && std::strcmp(sub, kEngineKey) == 0) ++Counts().key_opens;
  return next(key, sub, options, sam, out);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  static const auto next = Next(&RegQueryValueExA, "_Z16RegQueryValueExAP6HKEY__PKcPjS3_PhS3_");
  if (name && std::strcmp(name, kEngineValue) == 0) ++Counts().value_reads;
  return next(key, name, reserved, type, data, size);
}

HMODULE LoadLibraryA(LPCSTR path) {
  static const auto next = Next(&LoadLibraryA, "_Z12LoadLibraryAPKc");
  ++Counts().loads;
  return next(path);
}

BOOL FreeLibrary(HMODULE module) {
  static const auto next = Next(&FreeLibrary, "_Z11FreeLibraryP14ModuleInstance");
  ++Counts().frees;
  return next(module);
}
