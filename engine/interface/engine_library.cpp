#include "engine/interface/engine_library.h"

#include "engine/core/foundation/engine_mutex.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/video/movie_drivers.h"
#include "engine/interface/orv_exports.h"
#include "engine/interface/render_exports.h"
#include "engine/interface/store_exports.h"
#include "engine/store/host_values.h"
#include "platform/win/sync.h"

namespace {

// The interface version; hosts refuse an engine that answers anything else.
constexpr std::int32_t kInterfaceVersion = 2;

HANDLE g_engine_mutex = nullptr;
HINSTANCE g_instance = nullptr;
std::uint32_t g_graphics_budget = 0;
std::uint32_t g_preview_budget = 0;

BOOL ProcessAttach(HINSTANCE instance) {
  DisableThreadLibraryCalls(instance);
  g_engine_mutex = MutexCreate();
  g_instance = instance;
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
  MutexClose(g_engine_mutex);
  g_engine_mutex = nullptr;
}

// A wait that ended with the caller owning the mutex; an abandoned mutex is owned too.
bool Obtained(std::uint32_t wait_result) { return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED; }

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

HANDLE EngineMutex() { return g_engine_mutex; }
HINSTANCE EngineModuleInstance() { return g_instance; }
std::uint32_t EngineGraphicsBudget() { return g_graphics_budget; }
std::uint32_t EnginePreviewBudget() { return g_preview_budget; }

EngineLockHold::EngineLockHold() : held_(g_engine_mutex && Obtained(MutexLock(g_engine_mutex))) {}

EngineLockHold::EngineLockHold(std::uint32_t milliseconds)
    : held_(g_engine_mutex && MutexLockTimed(g_engine_mutex, milliseconds) != 0) {}

EngineLockHold::~EngineLockHold() { Release(); }

void EngineLockHold::Release() {
  if (held_) MutexUnlock(g_engine_mutex);
  held_ = false;
}

std::int32_t Orv_Version() { return kInterfaceVersion; }
