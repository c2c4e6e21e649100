// Case tables, name comparison, wildcard patterns and ANSI/wide text.
#include "engine/core/foundation/compare_no_case.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "engine/core/foundation/ansi_text.h"
#include "engine/core/foundation/wildcard.h"

namespace {

// Each pair is read four ways: both tables must turn a letter into its partner and leave a letter
// already in the wanted case alone. Partners differ by 0x20, in Latin-1 as in ASCII: 0xC4 and
// 0xE4, 'A' and 'a'.
TEST(CaseTables, Latin1Pairs) {
  const struct {
    unsigned char capital, small;
  } pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xC4, 0xE4}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE}};
  for (const auto& p : pairs) {
    EXPECT_EQ(kLowerCaseTable[p.capital], p.small) << int(p.capital);
    EXPECT_EQ(kUpperCaseTable[p.small], p.capital) << int(p.small);
    EXPECT_EQ(kLowerCaseTable[p.small], p.small);
    EXPECT_EQ(kUpperCaseTable[p.capital], p.capital);
  }
  // Multiplication and division signs, sharp s and y with diaeresis have no partner.
  for (int c : {0xD7, 0xF7, 0xDF, 0xFF, 0x8A, 0x9A, int('@'), int('['), int('`'), int('{')}) {
    // The values sit where simple range arithmetic goes wrong. 0xD7 and 0xF7 are 0x20 apart amid
    // the accented letters, as are 0xDF and 0xFF at their end; '@', '[', '`' and '{' adjoin the
    // ASCII letters. 0x8A and 0x9A are a case pair in Windows-1252, yet the tables leave them
    // alone.
    EXPECT_EQ(kLowerCaseTable[c], c) << int(c);
    EXPECT_EQ(kUpperCaseTable[c], c) << int(c);
  }
}

TEST(CompareNames, Table) {
  const struct {
    const char* a;
    const char* b;
    int n;     // for CompareNoCaseN; -1: not used
    int sign;  // of the result
  } rows[] = {
      {"photo.JPG", "PHOTO.jpg", -1, 0},
      {"\xC4pfel", "\xE4PFEL", -1, 0},
      {"abc", "abd", -1, -1},
      {"abc", "ab", -1, 1},
      {"", "", -1, 0},
      {"Z", "\xE4", -1, -1},  // bytes compare unsigned: 'Z' < 0xC4
      {"\xDF", "\xFF", -1, -1},
      {"abcX", "ABCy", 3, 0},
      {"abcX", "ABCy", 4, -1},
      {"abc", "xyz", 0, 0},
      {"abc", "xyz", -5, 0},
      {"ab", "AB", 10, 0},
  };
  // Rows fix only the sign of a result, so its size is dropped here.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& r : rows) {
    // Since -1 picks the unbounded compare, the negative count has to be tested with another
    // value, -5, which compares nothing and gives 0.
    if (r.n == -1) {
      EXPECT_EQ(sign(CompareNoCase(r.a, r.b)), r.sign) << r.a << " " << r.b;
      // CompareNames has to return the very same number, not just the same sign.
      EXPECT_EQ(CompareNames(r.a, r.b), CompareNoCase(r.a, r.b));
      EXPECT_EQ(sign(CompareNoCase(r.b, r.a)), -r.sign);
    } else {
      EXPECT_EQ(sign(CompareNoCaseN(r.a, r.b, r.n)), r.sign) << r.a << " " << r.b << " " << r.n;
    }
  }
  // 65 - 196 = -131. Read as a signed char, 0xC4 would be -60 and the result would turn positive.
  EXPECT_EQ(CompareNoCase("a", "\xE4"), 'A' - 0xC4) << "the difference of the upper-cased bytes";
}

// A pattern has to cover the whole text, so "a" fails on "ab" and "ab" fails on "a". In a set, ']'
// is a member when it comes first and '-' is one when it comes last. A backslash is an ordinary
// character unless ';' follows it.
TEST(Wildcard, Table) {
  const struct {
    const char* pattern;
    const char* text;
    int match;
  } rows[] = {
      {"*.JPG", "photo.jpg", 1},
      {"\xC4*", "\xE4rger", 1},
      {"[a-c]x", "Bx", 1},
      {"[!a]", "A", 0},
      {"[^a]", "b", 1},
      {"a", "ab", 0},
      {"ab", "a", 0},
      {"", "", 1},
      {"", "x", 0},
      {"?", "", 0},
      {"?", "\xFF", 1},
      {"[]]", "]", 1},
      {"[]a]", "a", 1},
      {"[a-]", "-", 1},
      {"[a-]", "b", 0},
      {"[\xC0-\xDE]", "\xE9", 1},  // ranges compare after lower-casing
      {"[a", "a", 0},              // the pattern ends inside the set
      {"*[a", "xxa", 0},
      {"[ab]", "", 0},
      {"a\\;b", "a;b", 1},
      {"a\\b", "a\\b", 1},
      {"a\\", "a\\", 1},
      {"*", "", 1},
      {"*", "anything", 1},
      {"*?", "", 0},
      {"*?", "x", 1},
      {"a*b*c", "aXbYc", 1},
      {"a*b*c", "aXbY", 0},
      {"*.*", "noext", 0},
      // A run of '*' is one '*'; the run's '?' each take one character.
      {"**", "", 1},
      {"a**", "a", 1},
      {"a**b", "ab", 1},
      {"a**b", "aXYZb", 1},
      {"*?*", "", 0},
      {"*?*", "x", 1},
      {"a*?*?", "ab", 0},
      {"a*?*?", "abc", 1},
      {"a***?", "a", 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(WildcardMatch(r.pattern, r.text), r.match) << r.pattern << " / " << r.text;
}

// Matching by the definition: every element but '*' takes one character, '*' takes any run.
bool Reference(const std::string& p, std::size_t i, const std::string& t, std::size_t j,
               std::map<std::pair<std::size_t, std::size_t>, bool>& memo) {
  // The answer depends only on the two positions, so each pair is worked out once. Without the
  // memo, patterns with several '*' would walk the same pairs again and again.
  const auto key = std::make_pair(i, j);
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  bool r;
  auto low = [](char c) { return kLowerCaseTable[static_cast<unsigned char>(c)]; };
  if (i == p.size()) {
    r = j == t.size();
  } else if (p[i] == '*') {
    // The '*' either takes nothing and gives way to the next element, or takes one character and
    // stays. A run such as "**" therefore needs no case of its own.
    r = Reference(p, i + 1, t, j, memo) || (j < t.size() && Reference(p, i, t, j + 1, memo));
  } else if (j == t.size()) {
    // This has to come before the branches below, which read t[j].
    r = false;
  } else if (p[i] == '?') {
    r = Reference(p, i + 1, t, j + 1, memo);
  } else if (p[i] == '[') {
    // The random patterns use only "[xy]" and "[!xy]".
    const bool neg = p[i + 1] == '!';
    const std::size_t close = p.find(']', i + 2);
    // For "[!a]" at i = 0, close is 3 and neg is 1, so one character is taken from index 2: "a".
    const std::string members = p.substr(i + 1 + neg, close - i - 1 - neg);
    bool hit = false;
    for (char m : members) hit = hit || low(m) == low(t[j]);
    r = hit != neg && Reference(p, close + 1, t, j + 1, memo);
  } else {
    r = low(p[i]) == low(t[j]) && Reference(p, i + 1, t, j + 1, memo);
  }
  memo[key] = r;
  return r;
}

TEST(Wildcard, RandomPatternsAgreeWithTheDefinition) {
  const char* elements[] = {"a", "b", "A", "?", "*", "**", "[ab]", "[!a]", "*?"};
  // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string p, t;
    for (int k = rng() % 6; k > 0; --k) p += elements[rng() % 9];
    for (int k = rng() % 8; k > 0; --k) t += "abAB"[rng() % 4];
    // Keys hold positions but not the strings, so each round needs an empty memo.
    std::map<std::pair<std::size_t, std::size_t>, bool> memo;
    ASSERT_EQ(WildcardMatch(p.c_str(), t.c_str()), Reference(p, 0, t, 0, memo) ? 1 : 0) << p << " / " << t;
  }
}

TEST(Wildcard, HostilePatternsFinish) {
  std::string pattern;
  // Forty stars over 20,000 equal letters leave a huge number of ways to place them, and the
  // missing 'b' rules out an early success. A matcher that tried them all would not end in any
  // useful time.
  for (int i = 0; i < 40; ++i) pattern += "*a";
  std::string text(20000, 'a');
  EXPECT_EQ(WildcardMatch((pattern + "*b").c_str(), text.c_str()), 0);
  EXPECT_EQ(WildcardMatch(pattern.c_str(), text.c_str()), 1);
  EXPECT_EQ(WildcardMatchList((pattern + "*b;" + pattern + "?b").c_str(), text.c_str(), 0), 0);
}

// One matching piece is enough. An empty piece matches only the empty text, and "\\;" does not
// split: "x\\;;y" holds the pieces "x;" and "y".
TEST(WildcardList, Table) {
  const std::string long_piece(2000, 'a');
  const struct {
    std::string list;
    std::string text;
    int match;
  } rows[] = {
      {"*.jpg;*.bmp", "A.JPG", 1},
      {"*.jpg;*.bmp", "a.gif", 0},
      {"a\\;b", "a;b", 1},
      {"a\\;b", "a", 0},
      {"*.bmp;;*.gif", "", 1},
      {"*.bmp;;*.gif", "x.GIF", 1},
      {"", "", 1},
      {"", "x", 0},
      {";x", "", 1},
      {"x;", "", 1},
      {"x\\;;y", "x;", 1},
      {"x\\;;y", "y", 1},
      // Every piece but the last is taken to its first 1,999 characters.
      {long_piece + ";zzz", long_piece.substr(1), 1},
      {long_piece + ";zzz", long_piece, 0},
      {long_piece, long_piece, 1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(WildcardMatchList(r.list.c_str(), r.text.c_str(), 0), r.match)
        << r.list.substr(0, 40) << " / " << r.text.substr(0, 40);
}

TEST(Wildcard, HasWildcard) {
  // ']' and ';' count even on their own, while a lone backslash, '-', '!' or '^' does not.
  for (const char* yes : {"*", "a?", "[", "]", "x;y", "dir\\*.jpg"}) EXPECT_EQ(HasWildcard(yes), 1) << yes;
  for (const char* no : {"", "plain.jpg", "C:\\dir\\x", "a-b!^"}) EXPECT_EQ(HasWildcard(no), 0) << no;
}

TEST(AnsiText, ConversionsStayInsideTheBuffer) {
  WCHAR wide[8];
  // The '#' marks show any write past the allowed room.
  std::fill(std::begin(wide), std::end(wide), u'#');
  AnsiToWide(wide, "\x80\xE4xyz", 4);
  EXPECT_EQ(std::u16string(wide), u"\u20AC\u00E4x") << "room for 4: three characters and the zero";
  EXPECT_EQ(wide[4], u'#');

  AnsiToWide(wide, "ab", 8);
  EXPECT_EQ(std::u16string(wide), u"ab") << "the text ends before n";
  AnsiToWide(wide, "", 8);
  EXPECT_EQ(wide[0], 0);
  wide[0] = u'#';
  AnsiToWide(wide, "abc", 0);
  EXPECT_EQ(wide[0], u'#') << "no room: nothing written";

  char ansi[8];
  std::fill(std::begin(ansi), std::end(ansi), '#');
  // Room for 5 means four characters and the zero, so 'c' is dropped. U+0100 has no byte in the
  // ANSI text and becomes '?'.
  WideToAnsi(ansi, u"\u20ACa\u0100bc", 5);
  EXPECT_EQ(std::string(ansi),
            "\x80"
            "a?b");
  EXPECT_EQ(ansi[5], '#');
  // A surrogate pair that would be cut at the end is left out whole.
  const char16_t pair[] = {u'a', 0xD83D, 0xDE00, 0};
  // Room for 3 leaves two units before the zero, 'a' and half of the pair. With 4 the pair fits
  // and turns into a single '?'.
  WideToAnsi(ansi, pair, 3);
  EXPECT_EQ(std::string(ansi), "a");
  WideToAnsi(ansi, pair, 4);
  EXPECT_EQ(std::string(ansi), "a?");
}

}  // namespace
