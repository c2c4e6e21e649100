// The system's one ANSI code page (1252) and its conversions to and from UTF-16, and to and
// from the UTF-8 names of the file system.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_WINDOWS_1252 = 1252;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Converts cb bytes of code page 1252 (cb = -1: up to and including the terminating zero)
// into cch UTF-16 units; cch = 0 asks for the count needed. Every byte converts: the five
// bytes the code page leaves unassigned become the C1 controls of the same value. 0 with
// ERROR_INSUFFICIENT_BUFFER when dst is too small (nothing is written), ERROR_INVALID_PARAMETER
// for an unknown code page, unknown flags or missing buffers.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch);

// The reverse conversion. A character the code page lacks becomes default_char ('?' when
// none is given) and sets *used_default; there is no best-fit mapping (Ā does not become A).
// A surrogate pair stands for one character.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb,
                        LPCSTR default_char, BOOL* used_default);

namespace winplat {

// The Unicode code point of a code-page byte.
char32_t Cp1252ToUnicode(unsigned char c);
// The code-page byte of a code point, or -1 when the code page lacks it.
int UnicodeToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);
// False when text is not valid UTF-8 or holds a character the code page lacks.
bool Utf8ToCp1252(std::string_view text, std::string* out);

// UTF-8 text as UTF-16; every malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Case folding of names: 'A'..'Z' and the Latin-1 capitals 0xC0..0xDE (0xD7 excepted) to
// their small letters, every other byte to itself.
unsigned char FoldLatin1(unsigned char c);

}  // namespace winplat
