// Wildcard patterns for names, matched without regard to Latin-1 case.
//
// '?' is any one character; '*' is any run of characters (a run of '*' is one '*'; a '?' in
// the run still takes one character); "[...]" is a set of characters and ranges c1-c2,
// negated by a leading '!' or '^', whose first member may be ']' and whose '-' just before
// the closing ']' is a plain member; "\;" is a ';' (any other backslash is a plain
// character). Matching takes time proportional to the product of the two lengths at most.
#pragma once

#include <cstdint>

// 1 when the text holds any of '*', '?', '[', ']', ';', else 0.
int HasWildcard(const char* text);
// 1 when the whole text matches the pattern, else 0.
int WildcardMatch(const char* pattern, const char* text);
// 1 when the text matches any pattern of the ';'-separated list (a ';' after a backslash does
// not separate); an empty pattern matches only the empty text. Each pattern but the last is
// taken to at most 1,999 characters. flags are not used.
int WildcardMatchList(const char* list, const char* text, std::uint32_t flags);
