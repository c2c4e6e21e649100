/*
 * Checks the conversions between code page 1252, UTF-16 and UTF-8: first that bytes survive the
 * round trip, then the size and error rules, then characters the code page cannot hold. The
 * Windows-style calls report failure by 0 and the last error, while winplat::Utf8ToCp1252 answers
 * a bool and writes its text through a pointer.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/error.h"

namespace {

TEST(CodePage, EveryByteRoundTripsThroughUtf16AndUtf8) {
  std::string all;
  // Byte 0 is left out, so byte value c sits at index c - 1, which explains the - 1 in the checks
  // below.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  char16_t wide[256];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, all.data(), 255, wide, 256), 255);
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0x81 - 1], u'\u0081') << "unassigned bytes become the C1 control of their value";
  EXPECT_EQ(wide[0xE4 - 1], u'\u00E4');

  char back[256];
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL defaulted = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_WINDOWS_1252, 0, wide, 255, back, 256, nullptr, &defaulted), 255);
  EXPECT_FALSE(defaulted);
  EXPECT_EQ(std::string(back, 255), all);

  const std::string utf8 = winplat::Cp1252ToUtf8(all);
  std::string again;
  ASSERT_TRUE(winplat::Utf8ToCp1252(utf8, &again));
  EXPECT_EQ(again, all);
  EXPECT_EQ(winplat::Cp1252ToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
}

TEST(CodePage, SizesAndBuffers) {
  // -1 converts up to and including the zero; a count of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);

  // The x marks show whether a failing call touched the buffer: three characters do not fit in two
  // places, and no part of them may be written.
  char16_t small[2] = {u'x', u'x'};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[0], u'x') << "nothing is written into a buffer that is too small";

  char narrow[2] = {'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(narrow[0], 'x');

  const struct {
    UINT cp;
    DWORD flags;
    int len;
  } bad[] = {{65001, 0, 3}, {CP_ACP, 0x80, 3}, {CP_ACP, 0, 0}, {CP_ACP, 0, -2}};
  for (const auto& b : bad) {
    char16_t out[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(b.cp, b.flags, "abc", b.len, out, 8), 0) << b.cp << " " << b.flags;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(CodePage, CharactersTheCodePageLacks) {
  // U+0100, a surrogate pair (one character), a lone surrogate.
  const char16_t text[] = {u'a', 0x0100, 0xD83D, 0xDE00, 0xDC00, u'b'};
  char out[8] = {};
  BOOL defaulted = FALSE;
  // Six units give five bytes, because the surrogate pair counts as one character and gets a
  // single question mark.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 6, out, 8, nullptr, &defaulted), 5);
  EXPECT_EQ(std::string(out, 5), "a???b");
  EXPECT_TRUE(defaulted);
  // Converts just the first two units, with "#" given in place of the default question mark.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, 2, out, 8, "#", nullptr), 2);
  EXPECT_EQ(std::string(out, 2), "a#");

  const struct {
    const char* utf8;
    bool ok;
  } rows[] = {
      {"plain", true},
      {"\xC3\xA4", true},           // ä
      {"\xE2\x82\xAC", true},       // €
      {"\xC4\x80", false},          // Ā: not in the code page
      {"\xE6\x97\xA5", false},      // a CJK character
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // an encoded surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xFF", false},
  };
  for (const auto& r : rows) {
    std::string out8;
    // Here a character without a byte is a failure, not a replacement, and malformed UTF-8 is
    // refused in the same way.
    EXPECT_EQ(winplat::Utf8ToCp1252(r.utf8, &out8), r.ok) << r.utf8;
  }
}

}  // namespace
