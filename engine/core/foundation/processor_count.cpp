/*
 * Asks GetSystemInfo for the processor count on the first call and returns that result afterwards.
 */
#include "engine/core/foundation/processor_count.h"

#include "platform/win/sysinfo.h"

int ProcessorCount() {
  static const int count = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const auto n = static_cast<int>(info.dwNumberOfProcessors);
    return n > 0 ? n : 1;
  }();
  return count;
}
