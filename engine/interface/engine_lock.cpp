#include "engine/interface/engine_lock.h"

#include "engine/core/foundation/engine_mutex.h"
#include "platform/win/sync.h"

namespace {

// A wait that ended with the caller owning the mutex; an abandoned mutex is owned too.
bool Obtained(std::uint32_t wait_result) { return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED; }

}  // namespace

void EngineLockCreate() { EngineMutexInstall(MutexCreate()); }

void EngineLockClose() {
  MutexClose(EngineMutexInstalled());
  EngineMutexInstall(nullptr);
}

HANDLE EngineMutex() { return EngineMutexInstalled(); }

EngineLockHold::EngineLockHold() : held_(EngineMutex() && Obtained(MutexLock(EngineMutex()))) {}

EngineLockHold::EngineLockHold(std::uint32_t milliseconds)
    : held_(EngineMutex() && MutexLockTimed(EngineMutex(), milliseconds) != 0) {}

EngineLockHold::~EngineLockHold() { Release(); }

void EngineLockHold::Release() {
  if (held_) MutexUnlock(EngineMutex());
  held_ = false;
}
