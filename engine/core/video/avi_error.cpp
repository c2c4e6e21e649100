/*
 * Keeps the last code in one atomic shared by all threads; relaxed access orders no other memory.
 */
#include "engine/core/video/avi_error.h"

#include <atomic>

namespace {

std::atomic<int> g_last_error{AVI_OK};

}  // namespace

int AviLastError() { return g_last_error.load(std::memory_order_relaxed); }

void AviSetLastError(int code) { g_last_error.store(code, std::memory_order_relaxed); }
