/*
 * Loads the engine library and looks up its exports by their index in kOrvExportNames, filling a
 * table of function pointers for a host to call. EngineBind comes first and accepts only one
 * interface version, EngineBindStore adds the store functions to such a binding, and EngineUnbind
 * frees the module, after which no copied pointer may be called.
 */
#include "tools/orv-render/engine_binding.h"

#include "platform/win/error.h"

namespace {

// The interface version this host is written for.
constexpr std::int32_t kVersion = 2;

// The cast checks nothing: index and the type of out must belong to the same export.
template <typename Fn>
bool Bind(HMODULE module, int index, Fn* out, std::string* error) {
  *out = reinterpret_cast<Fn>(GetProcAddress(module, kOrvExportNames[index]));
  if (*out) return true;
  *error = std::string("the engine lacks ") + kOrvExportNames[index];
  return false;
}

}  // namespace

bool EngineBind(const std::string& path, EngineBinding* b, std::string* error) {
  *b = EngineBinding{};
  b->module = LoadLibraryA(path.c_str());
  if (!b->module) {
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  bool ok = Bind(b->module, 0, &b->version, error);
  if (ok && b->version() != kVersion) {
    *error = "the engine answers interface version " + std::to_string(b->version()) + ", not 2";
    ok = false;
  }
  // The chain stops at the first export not found, so error names that one.
  ok = ok && Bind(b->module, 1, &b->new_fx, error) && Bind(b->module, 2, &b->free_fx, error) &&
       Bind(b->module, 3, &b->obtain_fx, error) && Bind(b->module, 4, &b->release_fx, error) &&
       Bind(b->module, 5, &b->begin_render, error) && Bind(b->module, 6, &b->set_input, error) &&
       Bind(b->module, 7, &b->set_output, error) && Bind(b->module, 8, &b->set_info, error) &&
       Bind(b->module, 9, &b->render, error);
  if (!ok) EngineUnbind(b);
  return ok;
}

bool EngineBindStore(EngineBinding* b, std::string* error) {
  // Bound on a copy, so a lookup that fails halfway leaves the caller's binding as it was.
  EngineBinding bound = *b;
  if (!Bind(b->module, 18, &bound.store_count, error) || !Bind(b->module, 20, &bound.store_name, error) ||
      !Bind(b->module, 21, &bound.set_store_type, error) || !Bind(b->module, 22, &bound.obtain_by_name, error))
    return false;
  *b = bound;
  return true;
}

void EngineUnbind(EngineBinding* b) {
  if (b->module) FreeLibrary(b->module);
  *b = EngineBinding{};
}
