/*
 * Hands every caller the same mutex, which is not re-entrant: a thread holding it must not lock it
 * again.
 */
#include "transition/render_lock.h"

std::mutex& RenderLock() {
  static std::mutex lock;
  return lock;
}
