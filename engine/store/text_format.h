// The engine's text formatter: the printf conversions the engine's texts use, formatted
// independently of the locale, plus three of its own.
//
//   d i u x X o c s f e g %   as in C, with the flags - + blank 0 #, a width, a precision
//                             (either may be '*') and the length modifiers hh h l ll z.
//   '#' on s or S             wraps the string in double quotes.
//   S                         a string with the backslash escapes of the effect description
//                             format: TAB \t, LF \n, ESC \e, '"' \", '\' \\ and the no-break
//                             space (0xA0) as a backslash before it; every other character
//                             below 32 is left out. The precision counts characters taken
//                             from the string, not characters written.
//   D                         a signed decimal with '.' between groups of three digits.
//   C (also lC)               the character itself when it is a letter, digit, punctuation
//                             mark or space of Latin-1, else '.'.
//
// Strings are 8-bit Latin-1 text; a null string prints as "(null)". An unknown conversion is
// written as it stands.
//
// It lives in the store, its lowest user: the description writer writes the description
// format with it (S is that format's escaping), and the description reader, the settings file
// and the host values format their texts with it. The editor uses it from above.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

std::string TextFormat(const char* format, ...);
std::string TextFormatV(const char* format, std::va_list args);

// Writes at most size - 1 characters and a terminating zero (nothing when size is 0);
// answers the length the whole text has, so a result of size or more means it was cut.
std::size_t TextFormatBuffer(char* buffer, std::size_t size, const char* format, ...);

// Writes to a stream: 1, or 0 when the stream reported a write error.
int TextFormatFile(std::FILE* stream, const char* format, ...);

// 1 when the %C conversion shows the character itself.
int TextCharPrintable(unsigned char c);
