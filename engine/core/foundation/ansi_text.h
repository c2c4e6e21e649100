// Text of the system's ANSI code page to and from wide (UTF-16) text.
#pragma once

#include "platform/win/win_types.h"

// Converts the ANSI text, up to its end or n characters, into wide, whose room is n wide
// characters, and ends it with a zero. At most n - 1 characters are converted so that the
// zero fits; an empty text or n < 1 gives an empty string (nothing is written when n < 1).
// Returns wide.
WCHAR* AnsiToWide(WCHAR* wide, const char* ansi, int n);
// The reverse conversion under the same rules; characters the code page lacks become '?'.
char* WideToAnsi(char* ansi, const WCHAR* wide, int n);
