/*
 * Checks the repeating key that style files are scrambled with, and that a scrambled file can be
 * restored through a temporary file. The operation is an exclusive or with the key, so one
 * function both scrambles and unscrambles, and the tests use it in both directions. The first
 * bytes matter too: scrambled XML must not look like plain XML, so that the beginning of a file
 * can tell the two apart.
 */
#include "style/timeline/style_file_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/path_map.h"
#include "style/timeline/string_util.h"
#include "style/timeline/temp_file.h"
#include "temp_dir_fixture.h"

namespace {

std::vector<std::uint8_t> Scramble(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t key_length = 0;
  const std::uint8_t* key = StyleFileKeyTable(&key_length);
  std::vector<std::uint8_t> out(bytes.size());
  // Applying the key to plain bytes scrambles them, because an exclusive or undoes itself when
  // repeated.
  UnscrambleBuffer(out.data(), bytes.data(), bytes.size(), key, key_length);
  return out;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Binary mode and a copy byte by byte keep zero bytes and line ends as they are, which a
// comparison with scrambled data needs.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StyleFileKey, OneThousandAndTwentyFourBytesRepeatedFromTheFirstByte) {
  std::uint32_t length = 0;
  const std::uint8_t* key = StyleFileKeyTable(&length);
  ASSERT_EQ(length, 1024u);
  // One byte more than the key, so the last byte is the first to meet the key a second time.
  std::vector<std::uint8_t> plain(1025);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::uint8_t> scrambled = Scramble(plain);
  EXPECT_NE(scrambled, plain);
  EXPECT_EQ(scrambled[0] ^ plain[0], key[0]);
  EXPECT_EQ(scrambled[1024] ^ plain[1024], key[0]) << "the key restarts after 1024 bytes";
  EXPECT_EQ(Scramble(scrambled), plain) << "the same operation unscrambles";

  std::vector<std::uint8_t> in_place = plain;
  // Source and destination may be the same buffer.
  UnscrambleBuffer(in_place.data(), in_place.data(), in_place.size(), key, length);
  EXPECT_EQ(in_place, scrambled);
  // The buffer holds scrambled bytes before this call, so finding the plain ones afterwards proves
  // that a key of length 0 still copies the input.
  UnscrambleBuffer(in_place.data(), plain.data(), plain.size(), key, 0);
  EXPECT_EQ(in_place, plain) << "an empty key changes nothing";
}

TEST(StyleFileKey, NoScrambledXmlBeginsWithTheXmlDeclaration) {
  // Every way an XML file can begin: the declaration, a byte-order mark in UTF-8, UTF-16 or
  // UTF-32, white space, an element, and the zero bytes of big-endian forms without a mark.
  const std::string starts[] = {
      "<?xml version", "\xEF\xBB\xBF<?xml", std::string("\xFF\xFE<\0?\0", 6), std::string("\xFE\xFF\0<\0?", 6),
      std::string("\0\0\xFE\xFF", 4), " <?xml", "\t<", "\r\n<", "\n<r", "<root>", std::string("\0<\0?", 4),
  };
  for (const std::string& start : starts) {
    const std::vector<std::uint8_t> scrambled = Scramble(Bytes(start));
    EXPECT_NE(std::string(scrambled.begin(), scrambled.end()).substr(0, 5), "<?xml") << start;
    // Some starts are shorter than five bytes and could not equal "<?xml" anyway. For those this
    // check on the first byte is the one that counts.
    EXPECT_NE(scrambled[0], '<') << start;
  }
}

TEST(StyleFileKey, ScrambledFilesReadTheSameAsPlainOnes) {
  // Declared before the TempFile, so TMPDIR is set when the file is created and the folder
  // outlives the file object.
  ScratchTempDir temp;
  const char* source = std::getenv("ORV_SOURCE_DIR");
  // Without the variable the fixture is looked up from the current directory.
  const std::string fixture = std::string(source ? source : ".") + "/tests/style/timeline/fixtures/text_style.xml";
  const std::vector<std::uint8_t> plain = ReadFile(fixture);
  ASSERT_GT(plain.size(), 1024u) << "the fixture spans more than one turn of the key";
  const std::vector<std::uint8_t> scrambled = Scramble(plain);
  ASSERT_NE(std::string(scrambled.begin(), scrambled.begin() + 5), "<?xml");

  // As a loader takes a scrambled file: unscrambled into a temporary file that it then reads.
  std::uint32_t key_length = 0;
  const std::uint8_t* key = StyleFileKeyTable(&key_length);
  std::vector<std::uint8_t> unscrambled(scrambled.size());
  UnscrambleBuffer(unscrambled.data(), scrambled.data(), scrambled.size(), key, key_length);
  utils::TempFile file;
  ASSERT_TRUE(file.Create(0));
  ASSERT_TRUE(file.Write(unscrambled.data(), static_cast<DWORD>(unscrambled.size())));
  ASSERT_TRUE(file.Flush());
  // Closing keeps the file on disk. It goes when the object is destroyed, so the object must
  // outlive the read below.
  file.Close();
  winplat::MappedPath mapped;
  // GetPath gives a wide Windows path, which has to be narrowed and mapped before a standard
  // stream can open it.
  ASSERT_TRUE(winplat::MapPath(StringUtil().ToNarrow(file.GetPath()).c_str(), &mapped));
  EXPECT_EQ(ReadFile(mapped.path), plain);
}

}  // namespace
