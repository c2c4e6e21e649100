#include "engine/interface/engine_library.h"

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/video/movie_drivers.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/orv_exports.h"
#include "engine/interface/render_exports.h"
#include "engine/interface/store_exports.h"
#include "engine/store/host_values.h"
#include "platform/ui/common_controls.h"

namespace {

// The interface version; hosts refuse an engine that answers anything else.
constexpr std::int32_t kInterfaceVersion = 2;

HINSTANCE g_instance = nullptr;
std::uint32_t g_graphics_budget = 0;
std::uint32_t g_preview_budget = 0;

BOOL ProcessAttach(HINSTANCE instance) {
  DisableThreadLibraryCalls(instance);
  EngineLockCreate();
  g_instance = instance;
  // The editor's dialogs use the tree view and the other common controls.
  InitCommonControls();
  g_graphics_budget = MemoryBudget(MEMORY_BUDGET_GRAPHICS);
  g_preview_budget = MemoryBudget(MEMORY_BUDGET_PREVIEW);
  HostValuesRead();
  MovieDriversInstall();
  return EngineInit();
}

void ProcessDetach() {
  StoreExportsFree();
  RenderExportsFree();
  EngineExit();
  EngineLockClose();
}

}  // namespace

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return ProcessAttach(instance);
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}

int EngineInit() {
  FoundationInit();
  EngineCachesCreate();
  return 1;
}

void EngineExit() {
  EngineCachesDestroy();
  FoundationExit();
}

HINSTANCE EngineModuleInstance() { return g_instance; }
std::uint32_t EngineGraphicsBudget() { return g_graphics_budget; }
std::uint32_t EnginePreviewBudget() { return g_preview_budget; }

std::int32_t Orv_Version() { return kInterfaceVersion; }
