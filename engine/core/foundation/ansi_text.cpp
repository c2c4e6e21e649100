#include "engine/core/foundation/ansi_text.h"

#include "platform/win/codepage.h"

WCHAR* AnsiToWide(WCHAR* wide, const char* ansi, int n) {
  if (n < 1) return wide;
  int len = 0;
  while (len < n - 1 && ansi && ansi[len]) ++len;
  const int done = len > 0 ? MultiByteToWideChar(CP_ACP, 0, ansi, len, wide, n - 1) : 0;
  wide[done] = 0;
  return wide;
}

char* WideToAnsi(char* ansi, const WCHAR* wide, int n) {
  if (n < 1) return ansi;
  int len = 0;
  while (len < n - 1 && wide && wide[len]) ++len;
  // A surrogate pair would be cut in two at the end: leave its first half out.
  if (len > 0 && len == n - 1 && wide[len - 1] >= 0xD800 && wide[len - 1] <= 0xDBFF && wide[len] >= 0xDC00 &&
      wide[len] <= 0xDFFF)
    --len;
  const int done = len > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, len, ansi, n - 1, nullptr, nullptr) : 0;
  ansi[done] = 0;
  return ansi;
}
