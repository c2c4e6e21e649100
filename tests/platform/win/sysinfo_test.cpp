// Machine information and clocks.
#include "platform/win/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/win/error.h"
#include "platform/win/win_time.h"

namespace {

TEST(SystemInfo, ProcessorsAndMemory) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GE(info.dwPageSize, 4096u);

  // Zeroing leaves dwLength at 0, which the first call must reject; the size is filled in before
  // the second.
  MEMORYSTATUSEX status{};
  SetLastError(0);
  EXPECT_FALSE(GlobalMemoryStatusEx(&status)) << "the caller must set dwLength";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
}

TEST(Clocks, LocalTimeIsTheCurrentOffsetBothWays) {
  setenv("TZ", "EST+5", 1);  // five hours west of UTC
  tzset();
  // 500 ns is 5 units of 100 ns, so the fraction survives the conversion back exactly.
  const ULONGLONG utc = winplat::FileTimeFromUnix(981173106, 500);
  const FILETIME in = winplat::MakeFileTime(utc);
  FILETIME local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&in, &local));
  // Five hours are 18000 s, or 180000000000 units of 100 ns.
  EXPECT_EQ(winplat::FileTimeValue(local), utc - 5ull * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(winplat::FileTimeValue(back), utc);

  // Results outside the FILETIME range fail instead of wrapping.
  const FILETIME zero = winplat::MakeFileTime(0);
  SetLastError(0);
  // Five hours before zero would be negative.
  EXPECT_FALSE(FileTimeToLocalFileTime(&zero, &local));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const FILETIME top = winplat::MakeFileTime(0x7FFFFFFFFFFFFFFFull);
  // Going to UTC adds five hours, which passes the largest signed 64-bit value; going to local
  // time subtracts them and still fits.
  EXPECT_FALSE(LocalFileTimeToFileTime(&top, &back));
  EXPECT_TRUE(FileTimeToLocalFileTime(&top, &local));

  LONGLONG seconds;
  long nanoseconds;
  winplat::UnixFromFileTime(utc, &seconds, &nanoseconds);
  EXPECT_EQ(seconds, 981173106);
  EXPECT_EQ(nanoseconds, 500);
  // 1601 lies 11644473600 s before 1970, so this time is earlier and gives 0.
  EXPECT_EQ(winplat::FileTimeFromUnix(-20000000000LL, 0), 0u) << "before 1601";

  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  EXPECT_GE(now.wMonth, 1);
  EXPECT_LE(now.wMonth, 12);
  // TZ holds for the whole process, so it is removed for later tests; tzset makes the C library
  // take up the change.
  unsetenv("TZ");
  tzset();
}

}  // namespace
