// The engine's formatter: the C conversions it shares with printf, and its own.
#include "engine/store/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Rows are formatted while the table is built and compared afterwards. Narrow conversions wrap as
// in C: %hd of 70000 keeps the low 16 bits, 70000 - 65536 = 4464, and %hhu of 300 gives 300 - 256
// = 44. An unknown conversion such as %q, or a lone % at the end, comes out as written.
TEST(TextFormat, Conversions) {
  const struct {
    // Compared with expected by content, since one side is a std::string.
    std::string got;
    const char* expected;
  } cases[] = {
      {TextFormat("%d|%5d|%-5d|%05d|%+d|% d", -42, 42, 42, -42, 7, 7), "-42|   42|42   |-0042|+7| 7"},
      {TextFormat("%ld %lu %lld %hd %hhu %zu", -3L, 4UL, -5LL, 70000, 300, std::size_t{9}), "-3 4 -5 4464 44 9"},
      {TextFormat("%x %X %#x %o %#o %.3d %.0d|", 255u, 255u, 255u, 8u, 8u, 5, 0), "ff FF 0xff 10 010 005 |"},
      {TextFormat("%c%c|%C%lC%C|%C", 'a', 0xE4, 'b', 0xE4, 0x01, 0x9F), "a\xE4|b\xE4.|."},
      {TextFormat("%s|%.2s|%5s|%-5s|%s", "abc", "abc", "ab", "ab", static_cast<const char*>(nullptr)),
       "abc|ab|   ab|ab   |(null)"},
      {TextFormat("%#s|%#6s|%#s", "a b", "x", ""), "\"a b\"|   \"x\"|\"\""},
      {TextFormat("%S", "q\"b\\t\tn\ne\x1b" "c\rz\a\b\f\xA0\xE4"), "q\\\"b\\\\t\\tn\\ne\\ecz\\\xA0\xE4"},
      {TextFormat("%#S|%.3S|%.*S", "a\"", "a\nbc", 2, "\\\\x"), "\"a\\\"\"|a\\nb|\\\\\\\\"},
      {TextFormat("%D|%D|%D|%D|%D", 0, 999, 1000, -1234567, 2147483647), "0|999|1.000|-1.234.567|2.147.483.647"},
      {TextFormat("%8D|%-8D|", 12345, 12345), "  12.345|12.345  |"},
      {TextFormat("%.2f|%.2lf|%f|%.0f|%8.3f|%e|%g", 1.005, -2.5, 0.5, 2.5, 3.14159, 1500.0, 0.0001),
       "1.00|-2.50|0.500000|2|   3.142|1.500000e+03|0.0001"},
      {TextFormat("%*d|%-*d|%.*d", 4, 1, 4, 1, 3, 1), "   1|1   |001"},
      {TextFormat("100%% %q %"), "100% %q %"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(TextFormat, BufferIsBoundedAndAlwaysTerminated) {
  char buffer[8];
  // The result is the full length, 10, though only 7 characters and the terminator fit in 8 bytes.
  EXPECT_EQ(TextFormatBuffer(buffer, sizeof buffer, "%s", "0123456789"), 10u);
  EXPECT_STREQ(buffer, "0123456");
  EXPECT_EQ(TextFormatBuffer(buffer, sizeof buffer, "%D", 1234), 5u);
  EXPECT_STREQ(buffer, "1.234");
  EXPECT_EQ(TextFormatBuffer(buffer, 1, "abc"), 3u);
  EXPECT_STREQ(buffer, "");
  // A marker byte: with size 0 not even the terminator may be written.
  buffer[0] = 'k';
  EXPECT_EQ(TextFormatBuffer(buffer, 0, "abc"), 3u);
  EXPECT_EQ(buffer[0], 'k');
  // Texts far longer than any fixed message box are formatted whole.
  const std::string label(1023, 'l');
  const std::string path(1024, 'p');
  // The 3 are the space and the two angle brackets.
  EXPECT_EQ(TextFormat("%s <%s>", label.c_str(), path.c_str()).size(), 1023u + 1024u + 3u);
}

TEST(TextFormat, FileReportsWriteErrors) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Unbuffered, so the write fails inside the call; a buffered byte would meet the full device
  // only at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(TextFormatFile(full, "%s", "x"), 0);
  std::fclose(full);
  std::FILE* null = std::fopen("/dev/null", "w");
  // Success is 1, not the 3 characters written.
  EXPECT_EQ(TextFormatFile(null, "%d %S", 1, "y"), 1);
  std::fclose(null);
}

}  // namespace
