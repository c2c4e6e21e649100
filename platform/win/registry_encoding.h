// Text encodings at the registry's edges: the store keeps every name and text in UTF-8, the
// narrow calls speak the ANSI code page (Windows-1252) and the wide calls UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace winplat::reg {

// Narrow text in: winplat::Cp1252ToUtf8 (codepage.h). Narrow text out: characters that
// Windows-1252 lacks become '?', as the system's conversion does.
std::string Cp1252FromUtf8(std::string_view utf8);

// A lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view utf8);

// Strictly well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Length in UTF-16 code units of well-formed UTF-8 text.
size_t Utf16Length(std::string_view utf8);
// Length in Windows-1252 bytes of well-formed UTF-8 text (one byte per character).
size_t Cp1252Length(std::string_view utf8);

// Reads the character at text[*pos] of well-formed UTF-8 and moves *pos past it.
char32_t NextCodePoint(std::string_view text, size_t* pos);
void AppendUtf8(std::string* out, char32_t c);

}  // namespace winplat::reg
