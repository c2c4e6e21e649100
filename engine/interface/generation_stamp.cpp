/*
 * Hands out non-zero-seeded, rising 32-bit stamps from one atomic counter, which reads the clock
 * only while it stands at 0.
 */
#include "engine/interface/generation_stamp.h"

#include "platform/win/win_time.h"

namespace {

std::atomic<std::uint32_t> g_stamp{0};

}  // namespace

std::uint32_t GenerationStampFromTime(const SYSTEMTIME& t) {
  // Months count as 31 days and years as 366, so 1 January 1970 gives 32 days, not 0.
  const std::uint32_t days = std::uint32_t(t.wMonth) * 31u + t.wDay + (std::uint32_t(t.wYear) - 1970u) * 366u;
  return t.wSecond + std::uint32_t(t.wMinute) * 60u + std::uint32_t(t.wHour) * 3600u + days * 86400u;
}

std::uint32_t GenerationStampAdvance(std::atomic<std::uint32_t>* counter, LocalTimeFn clock) {
  std::uint32_t current = counter->load();
  std::uint32_t next;
  // A failed exchange reloads current, so a thread that loses the seeding race adds 1 to the
  // winner's seed.
  do {
    if (current == 0) {
      SYSTEMTIME now{};
      clock(&now);
      next = GenerationStampFromTime(now);
    } else {
      next = current + 1;
    }
  } while (!counter->compare_exchange_weak(current, next));
  return next;
}

std::uint32_t GenerationStampNext() { return GenerationStampAdvance(&g_stamp, GetLocalTime); }
