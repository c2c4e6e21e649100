/*
 * Holds the engine mutex for a thread's outermost editor call, from constructor to destructor,
 * with g_depth telling nested calls apart.
 */
#include "engine/editor/window_lock.h"

#include "engine/core/foundation/engine_mutex.h"
#include "platform/win/sync.h"

namespace {

// Changed only by the thread holding the engine lock.
int g_depth = 0;

}  // namespace

EditorWindowLock::EditorWindowLock() : kept_(false) {
  HANDLE mutex = EngineMutexInstalled();
  if (!mutex) return;
  const std::uint32_t wait = MutexLock(mutex);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return;
  // The recursive mutex was granted again at once; giving this extra hold back leaves the outer
  // one.
  if (g_depth != 0) {
    MutexUnlock(mutex);
    return;
  }
  ++g_depth;
  kept_ = true;
}

EditorWindowLock::~EditorWindowLock() {
  if (!kept_) return;
  --g_depth;
  MutexUnlock(EngineMutexInstalled());
}
