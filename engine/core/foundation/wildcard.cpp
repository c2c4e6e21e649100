#include "engine/core/foundation/wildcard.h"

#include <cstddef>

#include "engine/core/foundation/compare_no_case.h"

namespace {

constexpr std::size_t kPieceLimit = 1999;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

unsigned char Low(char c) { return kLowerCaseTable[static_cast<unsigned char>(c)]; }

// Matches one pattern element that is not '*' against the text character ch. Returns the
// position after the element, or kNone when it does not match (or is a set the pattern ends
// inside).
std::size_t MatchElement(const char* pat, std::size_t len, std::size_t p, char ch) {
  const char c = pat[p];
  if (c == '?') return p + 1;
  if (c == '\\' && p + 1 < len && pat[p + 1] == ';') return ch == ';' ? p + 2 : kNone;
  if (c != '[') return Low(c) == Low(ch) ? p + 1 : kNone;

  std::size_t q = p + 1;
  bool negate = false;
  if (q < len && (pat[q] == '!' || pat[q] == '^')) {
    negate = true;
    ++q;
  }
  const unsigned char x = Low(ch);
  bool hit = false;
  for (bool first = true;; first = false) {
    if (q >= len) return kNone;
    if (pat[q] == ']' && !first) {
      ++q;
      break;
    }
    if (q + 2 < len && pat[q + 1] == '-' && pat[q + 2] != ']') {
      if (Low(pat[q]) <= x && x <= Low(pat[q + 2])) hit = true;
      q += 3;
    } else {
      if (Low(pat[q]) == x) hit = true;
      ++q;
    }
  }
  return hit != negate ? q : kNone;
}

// The whole text against pattern[0, len). On a mismatch after a '*', the '*' takes one more
// character and the rest is tried again; only the last '*' is ever retried, which finds a
// match whenever one exists because every other element takes exactly one character.
bool Match(const char* pat, std::size_t len, const char* text) {
  std::size_t p = 0, t = 0;
  std::size_t star_p = kNone, star_t = 0;
  for (;;) {
    if (p < len && pat[p] == '*') {
      for (; p < len && (pat[p] == '*' || pat[p] == '?'); ++p) {
        if (pat[p] == '?') {
          if (!text[t]) return false;
          ++t;
        }
      }
      if (p == len) return true;
      star_p = p;
      star_t = t;
      continue;
    }
    if (p == len) {
      if (!text[t]) return true;
    } else if (text[t]) {
      const std::size_t next = MatchElement(pat, len, p, text[t]);
      if (next != kNone) {
        p = next;
        ++t;
        continue;
      }
    }
    if (star_p == kNone || !text[star_t]) return false;
    t = ++star_t;
    p = star_p;
  }
}

std::size_t Length(const char* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

int HasWildcard(const char* text) {
  for (; *text; ++text) {
    const char c = *text;
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == ';') return 1;
  }
  return 0;
}

int WildcardMatch(const char* pattern, const char* text) {
  return Match(pattern, Length(pattern), text) ? 1 : 0;
}

int WildcardMatchList(const char* list, const char* text, std::uint32_t) {
  const char* piece = list;
  for (;;) {
    const char* end = piece;
    while (*end && !(*end == ';' && !(end > piece && end[-1] == '\\'))) ++end;
    std::size_t len = static_cast<std::size_t>(end - piece);
    if (*end && len > kPieceLimit) len = kPieceLimit;
    if (Match(piece, len, text)) return 1;
    if (!*end) return 0;
    piece = end + 1;
  }
}
