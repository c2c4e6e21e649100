/*
 * Answers the platform's system and memory queries from Linux: sysconf gives page size and
 * processor count, sysinfo and /proc/meminfo give memory. GetSystemInfo cannot report failure and
 * falls back to fixed values, while GlobalMemoryStatusEx returns FALSE with an error. The address
 * range in both is constant.
 */
#include "platform/win/sysinfo.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/win/error.h"

namespace {

// A "Name: value kB" line of /proc/meminfo in bytes; -1 when it is missing.
long long MemInfoBytes(const char* name) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long value;
  std::string unit;
  // The key is read with its colon, so name must include it. The file's kB are 1024 bytes: 2048 kB
  // gives 2097152.
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == name) return value * 1024;
  }
  return -1;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  // Fields not set below read as zero. info must not be null.
  std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->dwAllocationGranularity = 65536;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t(0x7FFFFFFEFFFF));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const DWORD count = online > 0 ? static_cast<DWORD>(online) : 1;
  info->dwNumberOfProcessors = count;
  // Shifting a 64-bit one by 64 is undefined, hence the separate case. Four processors give binary
  // 1111.
  info->dwActiveProcessorMask = count >= 64 ? ~std::uintptr_t(0) : ((std::uintptr_t(1) << count) - 1);
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo si;
  if (sysinfo(&si) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // sysinfo counts in blocks of mem_unit bytes. The sizes are widened before multiplying so that a
  // 32-bit long does not overflow.
  const ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
  const ULONGLONG total = ULONGLONG(si.totalram) * unit;
  const long long available = MemInfoBytes("MemAvailable:");
  // MemAvailable includes cache the kernel can reclaim; freeram does not, so it serves only as the
  // fallback.
  const ULONGLONG avail = available >= 0 ? ULONGLONG(available) : ULONGLONG(si.freeram) * unit;
  status->ullTotalPhys = total;
  // The two figures come from separate readings. Without the cap, available memory above the total
  // would make the unsigned subtraction below wrap.
  status->ullAvailPhys = avail < total ? avail : total;
  // With 4 GB available of 16 the quotient is 25 and the load 75.
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / total) : 0;
  status->ullTotalPageFile = total + ULONGLONG(si.totalswap) * unit;
  status->ullAvailPageFile = status->ullAvailPhys + ULONGLONG(si.freeswap) * unit;
  status->ullTotalVirtual = 0x7FFFFFFEFFFFull - 0x10000ull;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}
