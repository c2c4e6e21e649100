// The engine library's process-wide life: what its attach makes (the engine lock, the memory
// budgets, the host values, the engine-wide caches) and its detach frees, and the engine lock
// that serialises the exported functions.
#pragma once

#include <cstdint>

#include "platform/win/modules.h"
#include "platform/win/win_types.h"

// The library's process entry point: attach and detach of the process.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Start-up and shut-down of the engine core: the foundation and the engine-wide caches.
// EngineInit answers 1 whatever these report.
int EngineInit();
void EngineExit();

// The engine lock: a recursive mutex owned by a thread; null before attach and after detach.
HANDLE EngineMutex();
// The library's own module, for its resources.
HINSTANCE EngineModuleInstance();
// The memory budgets taken at attach, in bytes.
std::uint32_t EngineGraphicsBudget();
std::uint32_t EnginePreviewBudget();

// How long Orv_ObtainFx waits for the engine lock before it refuses.
inline constexpr std::uint32_t kObtainWaitMs = 5000;

// One hold of the engine lock, given back when it ends unless it was handed on.
class EngineLockHold {
 public:
  // Waits without limit.
  EngineLockHold();
  // Waits at most the given time.
  explicit EngineLockHold(std::uint32_t milliseconds);
  ~EngineLockHold();
  EngineLockHold(const EngineLockHold&) = delete;
  EngineLockHold& operator=(const EngineLockHold&) = delete;

  // Whether the lock was obtained (and is still held by this hold).
  bool held() const { return held_; }
  // Gives the hold back now.
  void Release();
  // Hands the hold on: it outlasts this object, and its new keeper gives it back.
  void Keep() { held_ = false; }

 private:
  bool held_;
};
