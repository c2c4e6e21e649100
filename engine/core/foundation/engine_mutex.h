// The engine lock's system calls: a recursive mutex that knows its owning thread.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// A new unnamed mutex that nobody owns; null when the system refuses.
HANDLE MutexCreate();
void MutexClose(HANDLE mutex);
// Waits without time limit; the system's wait result (WAIT_OBJECT_0 when obtained).
std::uint32_t MutexLock(HANDLE mutex);
// 1 when the mutex was obtained within the time, else 0 (time-out, abandoned or failed wait).
// An abandoned mutex is not kept: the caller, who sees a failure, would never release it.
int MutexLockTimed(HANDLE mutex, std::uint32_t milliseconds);
// Releases one hold of the calling thread: 1, or 0 when the thread does not hold it.
int MutexUnlock(HANDLE mutex);

// The process's engine lock, kept here so that every layer of the engine finds the same one:
// the library installs it at attach and takes it away (null) at detach.
void EngineMutexInstall(HANDLE mutex);
HANDLE EngineMutexInstalled();
