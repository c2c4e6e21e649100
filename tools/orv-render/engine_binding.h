// A host's binding of the engine library's render exports: the library is loaded through the
// platform's module loader and every function is looked up by its decorated name, as the
// transition module binds it.
#pragma once

#include <string>

#include "engine/interface/orv_exports.h"
#include "platform/win/modules.h"

struct EngineBinding {
  HMODULE module = nullptr;
  OrvVersionFn version = nullptr;
  OrvNewFxFn new_fx = nullptr;
  OrvFreeFxFn free_fx = nullptr;
  OrvObtainFxFn obtain_fx = nullptr;
  OrvReleaseFxFn release_fx = nullptr;
  OrvBeginRenderFxDefFn begin_render = nullptr;
  OrvSetRenderFxInputFn set_input = nullptr;
  OrvSetRenderFxOutputFn set_output = nullptr;
  OrvSetRenderFxInfoFn set_info = nullptr;
  OrvRenderFxFn render = nullptr;
  // The store exports, bound by EngineBindStore.
  OrvGetNumOfStoreFxFn store_count = nullptr;
  OrvGetStoreFxNameFn store_name = nullptr;
  OrvSetStoreFxTypeFn set_store_type = nullptr;
  OrvObtainFxByNameAFn obtain_by_name = nullptr;
};

// Loads the library at path (a file-system or Windows path) and binds the render exports;
// the library must answer interface version 2. False with the reason in error, and nothing
// left loaded.
bool EngineBind(const std::string& path, EngineBinding* binding, std::string* error);
// Binds the store exports of a bound library (counting and naming the store's effects, choosing
// the store and obtaining an effect by its path): false with the reason in error, the binding
// unchanged.
bool EngineBindStore(EngineBinding* binding, std::string* error);
// Frees the library; the binding is empty afterwards.
void EngineUnbind(EngineBinding* binding);
