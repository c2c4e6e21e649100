// The transition module's render lock: every engine render of the module runs inside it, so
// that only one of them runs at a time, whichever object or thread asks.
#pragma once

#include <mutex>

std::mutex& RenderLock();
