// System time, local time and the tick counter. FILETIME counts 100-nanosecond intervals
// since 1601-01-01.
#pragma once

#include "platform/win/win_types.h"

void GetSystemTimeAsFileTime(FILETIME* out);
void GetLocalTime(SYSTEMTIME* out);
// UTC to local time and back, both with the zone's current offset from UTC (daylight saving
// time as it is now, not as it was at the given time), so that the two are exact inverses.
// FALSE with ERROR_INVALID_PARAMETER when the result would leave the FILETIME range.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
// Milliseconds since an unspecified start, wrapping every 49.7 days. Runs on the system's
// monotonic clock unless a test has taken the tick clock over (winplat::TickClockSetManual).
DWORD GetTickCount();

namespace winplat {

constexpr LONGLONG kFileTimeUnitsPerSecond = 10000000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kFileTimeEpochOffset = 11644473600LL;

inline ULONGLONG FileTimeValue(const FILETIME& ft) {
  return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME MakeFileTime(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}
// A Unix time as a FILETIME value; times before 1601 become 0.
ULONGLONG FileTimeFromUnix(LONGLONG seconds, long nanoseconds);
// The Unix time of a FILETIME value.
void UnixFromFileTime(ULONGLONG ft, LONGLONG* seconds, long* nanoseconds);

// The tick clock of GetTickCount and of window timers. A test takes it over with a start
// value; from then on it stands still except when TickClockAdvance moves it, until
// TickClockSetReal gives it back to the system's clock.
void TickClockSetManual(DWORD now);
void TickClockAdvance(DWORD milliseconds);
void TickClockSetReal();
bool TickClockIsManual();

}  // namespace winplat
