#include "engine/interface/engine_lock.h"

#include "engine/core/foundation/engine_mutex.h"
#include "platform/win/sync.h"

namespace {

HANDLE g_engine_mutex = nullptr;

// A wait that ended with the caller owning the mutex; an abandoned mutex is owned too.
bool Obtained(std::uint32_t wait_result) { return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED; }

}  // namespace

void EngineLockCreate() { g_engine_mutex = MutexCreate(); }

void EngineLockClose() {
  MutexClose(g_engine_mutex);
  g_engine_mutex = nullptr;
}

HANDLE EngineMutex() { return g_engine_mutex; }

EngineLockHold::EngineLockHold() : held_(g_engine_mutex && Obtained(MutexLock(g_engine_mutex))) {}

EngineLockHold::EngineLockHold(std::uint32_t milliseconds)
    : held_(g_engine_mutex && MutexLockTimed(g_engine_mutex, milliseconds) != 0) {}

EngineLockHold::~EngineLockHold() { Release(); }

void EngineLockHold::Release() {
  if (held_) MutexUnlock(g_engine_mutex);
  held_ = false;
}
