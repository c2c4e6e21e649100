/*
 * Converts registry text between UTF-8 and the Windows-1252 and UTF-16 forms, one code point at a
 * time. NextCodePoint decodes and AppendUtf8 encodes; the conversions and length counts out of
 * UTF-8 are loops over the former. Only IsValidUtf8 checks its input, so text of unknown origin
 * has to pass it before the other functions can give meaningful results.
 */
#include "platform/win/registry_encoding.h"

#include "platform/win/codepage.h"

namespace winplat::reg {

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The text must not be at its end, since the first byte is read without a check. A sequence cut
// short ends at the end of the text instead of reading past it.
char32_t NextCodePoint(std::string_view text, size_t* pos) {
  const auto b0 = static_cast<unsigned char>(text[(*pos)++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  // The mask drops the length bits of the lead byte: E2 82 AC has extra 2, so E2 & 0x0F gives 2,
  // and the two following bytes make it 0x20AC.
  char32_t c = b0 & (0x3F >> extra);
  while (extra-- > 0 && *pos < text.size()) c = (c << 6) | (static_cast<unsigned char>(text[(*pos)++]) & 0x3F);
  return c;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    int extra;
    char32_t least;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1;
      least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2;
      least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3;
      least = 0x10000;
    } else {
      return false;
    }
    // The lead byte and its extra bytes must all be present, which keeps text[i + k] below in
    // range.
    if (text.size() - i <= static_cast<size_t>(extra)) return false;
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      c = (c << 6) | (b & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below least, and F4 90 80
    // 80 to 0x110000.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string Cp1252FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const int b = UnicodeToCp1252(NextCodePoint(utf8, &i));
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, &i);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) n += NextCodePoint(utf8, &i) >= 0x10000 ? 2 : 1;
  return n;
}

size_t Cp1252Length(std::string_view utf8) {
  size_t n = 0;
  // Counts one for each code point, matching Cp1252FromUtf8, which writes one byte even for a
  // character it replaces.
  for (size_t i = 0; i < utf8.size(); ++n) NextCodePoint(utf8, &i);
  return n;
}

}  // namespace winplat::reg
