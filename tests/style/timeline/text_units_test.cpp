/*
 * Tables of inputs and expected results for the text and unit helpers: fields of separated lists,
 * font descriptions, time and level conversions, replacing, escaping and code page conversion. The
 * TextTables tests run twice, under the "C" locale and under one with a decimal comma, because
 * parsing numbers with the C library could change with the locale. The Texts tests run once,
 * without that switch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "comma_locale.h"
#include "style/timeline/string_util.h"
#include "style/timeline/units.h"

namespace {

// The tables run under the "C" locale and under one whose decimal separator is a comma.
class TextTables : public ::testing::TestWithParam<bool> {
 protected:
  // The locale object is made for the comma run alone. The strtod check confirms that the locale
  // is really in force, since otherwise the second run would only repeat the first.
  void SetUp() override {
    if (!GetParam()) return;
    comma_.emplace();
    if (!comma_->entered()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)";
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the C library reads a decimal comma";
  }
  std::optional<CommaLocale> comma_;
};
INSTANTIATE_TEST_SUITE_P(Locales, TextTables, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CommaDecimal" : "C"; });

TEST_P(TextTables, CommaFields) {
  struct Case {
    const char* text;
    int index;
    const char* field;
  };
  const Case cases[] = {
      {"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial", 13, "Arial"},
      {"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial", 0, "-16"},
      {"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial", 4, "400"},
      {"a,,b", 1, ""},
      {"a,,b", 2, "b"},
      {"a,,b", 7, "b"},  // past the last field: the last one
      {"a,b", 5, "b"},
      {"whole", 0, "whole"},
      {"whole", 3, "whole"},
      {"", 0, ""},
      {",", 0, ""},
      {",", 1, ""},
      {"1,5", 0, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetCommaField(std::string(c.text), c.index), c.field) << c.text << " [" << c.index << "]";
    // The table's texts are ASCII, so widening them character by character gives the same text for
    // the wide overload.
    const std::string text = c.text;
    EXPECT_EQ(GetCommaField(std::u16string(text.begin(), text.end()), c.index),
              std::u16string(c.field, c.field + std::strlen(c.field)));
  }
}

TEST_P(TextTables, LongerSeparatorsLeaveTheirRestInTheNextField) {
  // A separator is found as a whole, but the next field begins one character after its start. In
  // "a--b--c" field 1 therefore starts at the second dash and gives "-b". An empty separator
  // splits nothing.
  EXPECT_EQ(GetDelimitedField("a--b--c", 0, "--"), "a");
  EXPECT_EQ(GetDelimitedField("a--b--c", 1, "--"), "-b");
  EXPECT_EQ(GetDelimitedField("a--b--c", 2, "--"), "-c");
  EXPECT_EQ(GetDelimitedField("a--b", 0, ""), "a--b");
}

TEST_P(TextTables, FontDescriptions) {
  struct Case {
    const char16_t* text;
    LONG height, width, weight;
    BYTE italic, char_set, out_precision, clip_precision, quality, pitch;
    const char* face;
  };
  const Case cases[] = {
      {u"-16,0,0,0,400,0,0,0,0,3,2,1,34,Arial", -16, 0, 400, 0, 0, 3, 2, 1, 34, "Arial"},
      {u"-29,0,0,0,700,1,0,0,0,3,2,1,34,Times New Roman", -29, 0, 700, 1, 0, 3, 2, 1, 34, "Times New Roman"},
      // Leading blanks and signs as the C runtime reads them; text that is no number reads 0;
      // a number stops at its first other character (no decimal point is read).
      {u" +12,x,0,0,  400,1,0,0,0,3,2,1,34,Arial", 12, 0, 400, 1, 0, 3, 2, 1, 34, "Arial"},
      {u"12.5,1,5,0,400,0,0,0,0,3,2,1,34,Arial", 12, 1, 400, 0, 0, 3, 2, 1, 34, "Arial"},
      // Byte fields keep their low byte.
      {u"1,0,0,0,400,257,0,0,0,3,2,1,290,X", 1, 0, 400, 1, 0, 3, 2, 1, 34, "X"},
      // Fewer fields: the last one stands for the missing ones.
      {u"-16,0,0,0,400", -16, 0, 400, 144, 144, 144, 144, 144, 144, "400"},
      // Values beyond 32 bits stop at the limits.
      {u"99999999999,-99999999999,0,0,0,0,0,0,0,0,0,0,0,F", INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0, 0, 0, "F"},
  };
  for (const Case& c : cases) {
    LOGFONTA font;
    // Filling the structure with 0x55 first makes a field that ParseLogFont leaves alone show up
    // as a wrong value, where zeros might pass by chance.
    std::memset(&font, 0x55, sizeof font);
    // Fields are taken by position, with weight at index 4, italic at 5 and the face at 13. A
    // description of five fields repeats its last one, so italic reads 400, whose low byte is 400
    // - 256 = 144.
    ParseLogFont(&font, c.text);
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWidth, c.width);
    EXPECT_EQ(font.lfWeight, c.weight);
    EXPECT_EQ(font.lfItalic, c.italic);
    EXPECT_EQ(font.lfCharSet, c.char_set);
    EXPECT_EQ(font.lfOutPrecision, c.out_precision);
    EXPECT_EQ(font.lfClipPrecision, c.clip_precision);
    EXPECT_EQ(font.lfQuality, c.quality);
    EXPECT_EQ(font.lfPitchAndFamily, c.pitch);
    EXPECT_STREQ(font.lfFaceName, c.face);
  }
}

TEST_P(TextTables, FaceNamesAreCutAndConverted) {
  LOGFONTA font;
  // The name has 36 characters and the structure has room for 32 with the terminator, so the last
  // five are dropped.
  ParseLogFont(&font, u"0,0,0,0,0,0,0,0,0,0,0,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_STREQ(font.lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234") << "31 characters and the terminator";
  ParseLogFont(&font, u"0,0,0,0,0,0,0,0,0,0,0,0,0,Caf\u00e9 \u20ac \u4e2d");
  EXPECT_STREQ(font.lfFaceName, "Caf\xe9 \x80 ?") << "code page 1252, '?' for what it lacks";
}

TEST_P(TextTables, SmpteTimes) {
  struct Case {
    double x;
    double seconds;
  };
  const Case cases[] = {
      {2.15, 2.49999999999995},  // the decimal factor, not 10 / 3
      {4.15, 4.5},
      {4.0, 4.0},
      {0.29, 0.9666666666666},
      {-0.15, 1.83333333333305},  // floor: -1 + 0.85 x 3.333333333333
      {10.5, 11.6666666666665},
  };
  // The digits after the point count frames at 30 a second: 2.15 is 2 seconds and 15 frames, so
  // 0.15 x 3.333333333333 gives about half a second more.
  for (const Case& c : cases) EXPECT_NEAR(SmpteToSeconds(c.x), c.seconds, 1e-12) << c.x;
}

TEST_P(TextTables, Decibels) {
  struct Case {
    float db;
    double gain;
  };
  const Case cases[] = {
      {0.0f, 1.0}, {-10.0f, 0.1}, {10.0f, 10.0}, {-6.0f, 0.25118864315}, {-20.0f, 0.01}, {3.0f, 1.99526231497},
  };
  // The gain is 10 to the power db / 10, so -20 gives 0.01. The tolerance scales with the gain to
  // test small and large results equally strictly.
  for (const Case& c : cases) EXPECT_NEAR(DecibelToGain(c.db), c.gain, c.gain * 1e-9) << c.db;
  EXPECT_EQ(DecibelToGain(0.0f), 1.0);
}

TEST_P(TextTables, ReferenceTimes) {
  struct Case {
    float seconds;
    std::int64_t units;
  };
  const Case cases[] = {
      {1.5f, 15000000},
      {0.0f, 0},
      {-1.5f, -15000000},
      {0.1f, 1000000},              // 0.100000001490116... seconds, truncated
      {123.456f, 1234560012},        // the float's exact value times 10^7
      {-0.00000001f, 0},            // toward zero
      {1e30f, std::numeric_limits<std::int64_t>::max()},
      {-1e30f, std::numeric_limits<std::int64_t>::min()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // The product needs more precision than a float: 123.456f is really 123.45600128..., which gives
  // 1234560012 after truncation, while floats of that size are 128 apart. Results outside 64 bits
  // stop at the limits, and a value that is not a number gives 0.
  for (const Case& c : cases) EXPECT_EQ(SecondsToRefTime(c.seconds), c.units) << c.seconds;
}

TEST(Texts, ReplaceAllNeverSearchesItsOwnReplacements) {
  struct Case {
    std::string text, search, replacement, result;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},
      {"abcabc", "bc", "", "aa"},
      {"x_30_30.avi", "_30", "_25", "x_25_25.avi"},
      {"abc", "", "z", "abc"},
      {"", "a", "b", ""},
      {"aXbX", "X", "XX", "aXXbXX"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // The search goes on after the inserted text. Starting again inside it would never finish for
    // "a" replaced by "aa". An empty search text leaves the string unchanged.
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.result) << c.text;
  }
  std::u16string wide = u"&&";
  ReplaceAll(wide, u"&", u"&amp;");
  EXPECT_EQ(wide, u"&amp;&amp;");
}

TEST(Texts, EscapedForTheTextEffect) {
  struct Case {
    std::u16string text, escaped;
  };
  const Case cases[] = {
      {u"x<y&z", u"{x&lt;y&amp;z}"},
      {u"\"", u"{\\&quot;}"},
      {u"\\", u"{\\\\}"},
      {u"", u"{}"},
      {u"a\r\nb", u"{a\\r\\nb}"},
      {u"\a\b\f\t\v", u"{\\a\\b\\f\\t\\v}"},
      {u"why? 'so'", u"{why\\? \\'so\\'}"},
      {u"a>b", u"{a&gt;b}"},
      {u"&backslash;", u"{&amp;backslash;}"},  // only backslashes of the text are doubled
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    // Two layers are applied inside the braces: a backslash form for quotes, question marks,
    // backslashes and control characters, and XML entities for markup characters. A double quote
    // gets both and becomes \&quot;, while a single quote gets just the backslash.
    EscapeText(text);
    EXPECT_EQ(text, c.escaped);
  }
}

TEST(Texts, CodePageConversionsCarryLatin1BothWays) {
  StringUtil util;
  std::string all;
  // Starting at 1 leaves out the zero byte and puts byte c at index c - 1, which explains the
  // offsets below.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::u16string wide = util.ToWide(all);
  EXPECT_EQ(wide.size(), all.size());
  EXPECT_EQ(wide[0xE9 - 1], u'\u00e9');
  EXPECT_EQ(wide[0x80 - 1], u'\u20ac');
  // Code page 1252 gives some bytes other characters than Latin-1, such as 0x80 for the euro sign,
  // yet all 255 must come back unchanged.
  EXPECT_EQ(util.ToNarrow(wide), all);
  EXPECT_EQ(util.ToWide(""), u"");
  EXPECT_EQ(util.ToNarrow(u""), "");
  // A character the code page lacks becomes a single '?', so this direction can lose text.
  EXPECT_EQ(util.ToNarrow(u"a\u4e2db"), "a?b");
}

}  // namespace
