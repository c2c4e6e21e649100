/*
 * Compares two texts byte by byte through the upper-case table, up to the first difference, a
 * common end or the limit that the public functions pass.
 */
#include "engine/core/foundation/compare_no_case.h"

#include <climits>

namespace {

int Compare(const char* a, const char* b, long n) {
  for (long i = 0; i < n; ++i) {
    // Without the cast, bytes from 0x80 up could be negative indexes where char is signed.
    const int x = kUpperCaseTable[static_cast<unsigned char>(a[i])];
    const int y = kUpperCaseTable[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
    if (x == 0) break;
  }
  return 0;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) { return Compare(a, b, LONG_MAX); }

int CompareNames(const char* a, const char* b) { return Compare(a, b, LONG_MAX); }

int CompareNoCaseN(const char* a, const char* b, int n) { return n < 1 ? 0 : Compare(a, b, n); }
