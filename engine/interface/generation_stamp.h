// Generation stamps: every record the engine encodes carries a fresh stamp, so that a host and
// the renderer can tell a re-encoded effect from one handed back unchanged. The first stamp of
// a process is taken from the local time, which keeps stamps of earlier runs (persisted in
// hosts' projects) apart from the current run's except by coincidence.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win/win_types.h"

using LocalTimeFn = void (*)(SYSTEMTIME* out);

// The first stamp of a run at the given local time: seconds + minutes × 60 + hours × 3600 +
// (month × 31 + day + (year − 1970) × 366) × 86400, in 32-bit arithmetic that wraps.
std::uint32_t GenerationStampFromTime(const SYSTEMTIME& t);

// Advances a stamp counter and answers its new value: a counter at 0 is set from the clock's
// local time, any other is incremented by 1. Two calls never answer the same value unless the
// counter wraps, even from different threads.
std::uint32_t GenerationStampAdvance(std::atomic<std::uint32_t>* counter, LocalTimeFn clock);

// The next stamp of the process's counter, seeded from the platform's local time.
std::uint32_t GenerationStampNext();
