// The engine library's process-wide life: what its attach makes (the engine lock, the memory
// budgets it stores for the caches, the host values, the engine-wide caches) and its detach
// frees.
#pragma once

#include <cstdint>

#include "engine/store/host_values.h"
#include "platform/win/modules.h"
#include "platform/win/win_types.h"

// The library's process entry point: attach and detach of the process.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Start-up and shut-down of the engine core: the foundation and the engine-wide caches.
// EngineInit answers 1 whatever these report.
int EngineInit();
void EngineExit();

// The library's own module, for its resources.
HINSTANCE EngineModuleInstance();
// The host values read at attach and again at every rebuild of the render interface's
// renderer; read and written under the engine lock.
HostValues* EngineHostValues();
