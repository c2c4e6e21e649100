/*
 * Converts text among code page 1252, UTF-8 and UTF-16, one Unicode code point at a time. Both
 * directions share kHigh for bytes 0x80 to 0x9F; the other bytes equal their code points. The
 * winplat string functions join a UTF-8 step to this lookup, while the two global functions check
 * their arguments, measure the input and report failure as 0 with the last error set. Nothing is
 * kept between calls.
 */
#include "platform/win/codepage.h"

#include "platform/win/error.h"

namespace {

// 0x80..0x9F of code page 1252; a zero marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool KnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_WINDOWS_1252; }

// Decodes one UTF-8 sequence at text[i]; -1 for a malformed, overlong or surrogate one.
long DecodeUtf8(std::string_view text, std::size_t& i) {
  // Where char is signed, 0xE2 would be negative without the cast and pass the ASCII test below.
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  // The high bits of the lead byte give the length: 0xE2 & 0xF0 is 0xE0, so two bytes follow. A
  // stray continuation byte such as 0x82 fits no pattern and is malformed.
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return -1;
  }
  // Callers keep i below the size, so the subtraction cannot wrap. A failure leaves i unmoved, and
  // the caller must step on or stop.
  if (text.size() - i <= static_cast<std::size_t>(extra)) return -1;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest code point each length may carry: C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += extra + 1;
  return static_cast<long>(cp);
}

// Has no four-byte form, so cp must stay below 0x10000; Cp1252ToUnicode, which supplies it, goes
// no higher than U+2122.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

namespace winplat {

char32_t Cp1252ToUnicode(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  const char16_t u = kHigh[c - 0x80];
  return u ? u : c;
}

int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k) {
    // A code point from U+0080 to U+009F matches only at a zero entry: U+0081 gives 0x81, but
    // U+0080 gives -1, since byte 0x80 stands for U+20AC.
    if (kHigh[k] ? kHigh[k] == cp : cp == char32_t(0x80 + k)) return 0x80 + k;
  }
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

bool Utf8ToCp1252(std::string_view text, std::string* out) {
  // Built in a local string, so *out keeps its old value on failure.
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long cp = DecodeUtf8(text, i);
    if (cp < 0) return false;
    const int b = UnicodeToCp1252(static_cast<char32_t>(cp));
    if (b < 0) return false;
    r += static_cast<char>(b);
  }
  *out = std::move(r);
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long cp = DecodeUtf8(text, i);
    if (cp < 0) {
      out += u'\uFFFD';
      // Skipping a single byte lets decoding pick up again at the next lead byte; a cut-off E2 82
      // thus yields two U+FFFD.
      ++i;
    } else if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

unsigned char FoldLatin1(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign 0xF7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return c;
}

}  // namespace winplat

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (!KnownCodePage(code_page) || (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) || !src || cb == 0 ||
      cb < -1 || cch < 0 || (cch > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (cb == -1) {
    while (src[n]) ++n;
    ++n;  // the terminating zero converts too
  } else {
    n = static_cast<std::size_t>(cb);
  }
  // Every byte is one UTF-16 unit: all of the code page lies in the basic plane.
  if (n > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cch == 0) return static_cast<int>(n);
  if (static_cast<std::size_t>(cch) < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (std::size_t i = 0; i < n; ++i)
    dst[i] = static_cast<char16_t>(winplat::Cp1252ToUnicode(static_cast<unsigned char>(src[i])));
  return static_cast<int>(n);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb,
                        LPCSTR default_char, BOOL* used_default) {
  if (!KnownCodePage(code_page) || (flags & ~WC_NO_BEST_FIT_CHARS) || !src || cch == 0 || cch < -1 ||
      cb < 0 || (cb > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (cch == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(cch);
  }
  const char fallback = default_char ? *default_char : '?';
  std::string out;
  out.reserve(n);
  bool defaulted = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = src[i];
    int b = -1;
    // A lone surrogate enters neither branch, so b stays -1 and it takes one fallback byte, just
    // as a whole pair does.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      ++i;  // a pair is one character, which the code page never has
    } else if (u < 0xD800 || u > 0xDFFF) {
      b = winplat::UnicodeToCp1252(u);
    }
    if (b < 0) {
      defaulted = true;
      out += fallback;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size query (cb = 0) also comes here after the full conversion, because pairs make the result
  // shorter than the input.
  if (cb > 0) {
    if (static_cast<std::size_t>(cb) < out.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    out.copy(dst, out.size());
  }
  if (used_default) *used_default = defaulted ? TRUE : FALSE;
  return static_cast<int>(out.size());
}
