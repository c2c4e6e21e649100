/*
 * Converts between Unix time and FILETIME values, shifts those values by the zone's current
 * offset, and supplies the tick counter. The two local time conversions share Shift, which does
 * the range checks, and differ in the sign of the offset. The tick counter reads the monotonic
 * clock or a manual value, chosen by a pair of atomics that the TickClock functions set.
 */
#include "platform/win/win_time.h"

#include <atomic>
#include <ctime>

#include "platform/win/error.h"

namespace {

constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// The zone's offset from UTC now, in seconds east.
LONGLONG CurrentUtcOffset() {
  // localtime_r is not required to read the zone settings itself, so tzset does it first.
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

BOOL Shift(const FILETIME* in, FILETIME* out, LONGLONG seconds) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The input is read whole before out is written, so both pointers may name the same record.
  const ULONGLONG v = winplat::FileTimeValue(*in);
  if (v > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONGLONG delta = seconds * winplat::kFileTimeUnitsPerSecond;
  const LONGLONG base = static_cast<LONGLONG>(v);
  // The limits are compared before the addition, so the signed sum cannot overflow. One hour is
  // 36,000,000,000 units; shifting a smaller value back by an hour is refused.
  if ((delta > 0 && base > static_cast<LONGLONG>(kMaxFileTime) - delta) || (delta < 0 && base < -delta)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONGLONG r = base + delta;
  *out = winplat::MakeFileTime(static_cast<ULONGLONG>(r));
  return TRUE;
}

}  // namespace

namespace winplat {

ULONGLONG FileTimeFromUnix(LONGLONG seconds, long nanoseconds) {
  // Without this test a negative sum would wrap to a huge unsigned value.
  if (seconds < -kFileTimeEpochOffset) return 0;
  return static_cast<ULONGLONG>(seconds + kFileTimeEpochOffset) * kFileTimeUnitsPerSecond +
         static_cast<ULONGLONG>(nanoseconds / 100);
}

// The remainder is not negative, so times before 1970 pair negative seconds with a forward
// fraction: 116444735995000000 gives -1 second and 500000000 nanoseconds, half a second before
// 1970.
void UnixFromFileTime(ULONGLONG ft, LONGLONG* seconds, long* nanoseconds) {
  *seconds = static_cast<LONGLONG>(ft / kFileTimeUnitsPerSecond) - kFileTimeEpochOffset;
  *nanoseconds = static_cast<long>(ft % kFileTimeUnitsPerSecond) * 100;
}

}  // namespace winplat

void GetSystemTimeAsFileTime(FILETIME* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *out = winplat::MakeFileTime(winplat::FileTimeFromUnix(ts.tv_sec, ts.tv_nsec));
}

void GetLocalTime(SYSTEMTIME* out) {
  tzset();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  // A leap second can arrive as 60 and is reported as 59.
  out->wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  return Shift(utc, local, CurrentUtcOffset());
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  return Shift(local, utc, -CurrentUtcOffset());
}

namespace {

std::atomic<bool> g_manual_clock{false};
std::atomic<DWORD> g_manual_ticks{0};

DWORD SystemTicks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened to 64 bits before multiplying; the cast then keeps the low 32 bits, which makes the
  // counter wrap to 0 after 4294967295.
  return static_cast<DWORD>(static_cast<ULONGLONG>(ts.tv_sec) * 1000u +
                            static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u);
}

}  // namespace

DWORD GetTickCount() { return g_manual_clock ? g_manual_ticks.load() : SystemTicks(); }

namespace winplat {

void TickClockSetManual(DWORD now) {
  // The value is stored before the flag, so a thread that sees the manual clock on does not read
  // ticks from before the takeover.
  g_manual_ticks = now;
  g_manual_clock = true;
}

// An advance made before TickClockSetManual is lost, because that call overwrites the count.
void TickClockAdvance(DWORD milliseconds) { g_manual_ticks += milliseconds; }

void TickClockSetReal() { g_manual_clock = false; }

bool TickClockIsManual() { return g_manual_clock; }

}  // namespace winplat
