/*
 * Runs the engine's process-wide start and stop from DllMain. Attach makes the lock first and
 * stores the budgets and host values before EngineInit creates the caches. Detach goes the other
 * way: the exports' state, then the caches, then the foundation.
 */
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
HostValues g_host_values;

BOOL ProcessAttach(HINSTANCE instance) {
  DisableThreadLibraryCalls(instance);
  EngineLockCreate();
  g_instance = instance;
  // The editor's dialogs use the tree view and the other common controls.
  InitCommonControls();
  // Must precede EngineInit, since the caches it creates are what these budgets are for.
  EngineBudgetsStore(MemoryBudget(MEMORY_BUDGET_GRAPHICS), MemoryBudget(MEMORY_BUDGET_PREVIEW));
  HostValuesRead(&g_host_values);
  MovieDriversInstall();
  return EngineInit();
}

void ProcessDetach() {
  // The lock closes last: once EngineLockClose has cleared the installed mutex, an EngineLockHold
  // can no longer obtain it.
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

std::int32_t Orv_Version() { return kInterfaceVersion; }
HostValues* EngineHostValues() { return &g_host_values; }
