// The window layer's PNG decoding, as bitmaps and icons are made from PNG bytes: chunks that
// claim more bytes than the data holds are refused before anything is allocated for them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "tests/platform/ui/png_bytes.h"

namespace {

// A small opaque picture, as PNG bytes.
std::vector<std::uint8_t> SmallPng() { return PngOf(4, 3, std::vector<std::uint32_t>(4 * 3, 0xFF336699)); }

// The bytes with the length word of the chunk at offset `at` set to `length`.
std::vector<std::uint8_t> WithChunkLength(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t length) {
  const std::uint8_t word[4] = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  std::memcpy(bytes.data() + at, word, 4);
  return bytes;
}

bool Decodes(const std::vector<std::uint8_t>& bytes) {
  HBITMAP bitmap = GdiBitmapFromPng(bytes.data(), bytes.size());
  HICON icon = GdiIconFromPng(bytes.data(), bytes.size(), 0, 0);
  const bool both = bitmap && icon;
  if (bitmap) DeleteObject(bitmap);
  if (icon) DestroyIcon(icon);
  return both;
}

// Malformed pictures fail; whole ones decode, also with bytes after their end.
TEST(GdiPng, ChunksMustLieWithinTheBytes) {
  const std::vector<std::uint8_t> good = SmallPng();
  // The first chunk after the signature is the header of 13 bytes: 8 + 8 + 13 + 4.
  const std::size_t second = 33;
  std::vector<std::uint8_t> trailing = good;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool decodes;
  };
  const Case cases[] = {
      {"whole", good, true},
      {"bytes after the end", trailing, true},
      {"the second chunk claims one byte more than there is",
       WithChunkLength(good, second, static_cast<std::uint32_t>(good.size() - second - 12 + 1)), false},
      {"the second chunk claims more than the format allows", WithChunkLength(good, second, 0x80000000u), false},
      {"cut inside a chunk's head", std::vector<std::uint8_t>(good.begin(), good.begin() + second + 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Decodes(c.bytes), c.decodes) << c.what;
}

// A chunk of 113 bytes of picture that claims 1,593,835,520 bytes (found by fuzzing): it is
// refused without taking that memory. Decoded in a child, whose own peak of resident memory
// tells what the decoding took.
TEST(GdiPng, AChunkClaimingGigabytesTakesNoMemory) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/fuzz/seeds/gdi_png/splt_longer_than_the_file.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 113u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool decoded = Decodes(bytes);
    getrusage(RUSAGE_SELF, &after);
    const long grown_mb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    _exit((decoded ? 1 : 0) + (grown_mb > 64 ? 2 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "decoded";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "took more than 64 MB";
}

}  // namespace
