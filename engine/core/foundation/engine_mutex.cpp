/*
 * Thin wrappers over the Win32 mutex calls, and one process-wide handle that is only stored and
 * returned here.
 */
#include "engine/core/foundation/engine_mutex.h"

#include "platform/win/sync.h"

namespace {

HANDLE g_engine_mutex = nullptr;

}  // namespace

HANDLE MutexCreate() { return CreateMutexA(nullptr, FALSE, nullptr); }

void MutexClose(HANDLE mutex) { CloseHandle(mutex); }

// After WAIT_ABANDONED the caller does own the mutex and must release it, unlike with
// MutexLockTimed.
std::uint32_t MutexLock(HANDLE mutex) { return WaitForSingleObject(mutex, INFINITE); }

int MutexLockTimed(HANDLE mutex, std::uint32_t milliseconds) {
  const DWORD r = WaitForSingleObject(mutex, milliseconds);
  if (r == WAIT_OBJECT_0) return 1;
  if (r == WAIT_ABANDONED) ReleaseMutex(mutex);
  return 0;
}

int MutexUnlock(HANDLE mutex) { return ReleaseMutex(mutex) ? 1 : 0; }

void EngineMutexInstall(HANDLE mutex) { g_engine_mutex = mutex; }

HANDLE EngineMutexInstalled() { return g_engine_mutex; }
