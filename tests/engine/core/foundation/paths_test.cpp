/*
 * Runs the path functions over tables of inputs and exact results, with sizes placed on both sides
 * of the point where a result stops fitting. Sizes count the ending zero. Slash and backslash both
 * separate, and a colon also ends the directory part. Joining works in place on the caller's
 * buffer, while normalizing writes to a given buffer or, with a null one, to a buffer the library
 * shares between calls.
 */
#include "engine/core/foundation/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The two offsets differ by one where a slash stands between directory and name, and are equal
// after a colon: "a\\b:c" gives 4 and 4.
TEST(Paths, DirEndAndFilePart) {
  const struct {
    const char* path;
    std::size_t dir_end;
    std::size_t file_part;
  } rows[] = {
      {"C:\\dir\\x.jpg", 6, 7}, {"dir/x.jpg", 3, 4}, {"D:x.jpg", 2, 2}, {"x.jpg", 0, 0},
      {"C:\\", 2, 3},           {"", 0, 0},          {"a\\b:c", 4, 4},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(static_cast<std::size_t>(PathDirEnd(r.path) - r.path), r.dir_end) << r.path;
    EXPECT_EQ(static_cast<std::size_t>(PathFilePart(r.path) - r.path), r.file_part) << r.path;
  }
}

TEST(Paths, Join) {
  const struct {
    const char* dir;
    const char* name;
    std::uint32_t size;
    const char* result;  // null: fails, buffer unchanged
  } rows[] = {
      {"D:\\dir", "x.jpg", 64, "D:\\dir\\x.jpg"},
      {"D:\\dir\\", "x.jpg", 64, "D:\\dir\\x.jpg"},
      {"D:/dir/", "x.jpg", 64, "D:/dir/x.jpg"},
      {"anything", "E:\\y.jpg", 64, "E:\\y.jpg"},
      {"", "x", 64, "x"},
      {"ab", "cd", 6, "ab\\cd"},
      {"ab", "cd", 5, nullptr},
      {"ab\\", "cd", 6, "ab\\cd"},
      {"ab\\", "cd", 5, nullptr},
      {"ab", "E:y", 4, "E:y"},
      {"ab", "E:y", 3, nullptr},
      {"ab", "cd", 0, nullptr},
  };
  for (const auto& r : rows) {
    char buffer[64];
    // PathJoin extends the directory in place, so each row starts from a fresh copy. "ab\\cd" is
    // five characters and needs a size of 6.
    std::strcpy(buffer, r.dir);
    const int ok = PathJoin(buffer, r.name, r.size);
    EXPECT_EQ(ok, r.result ? 1 : 0) << r.dir << " + " << r.name;
    EXPECT_STREQ(buffer, r.result ? r.result : r.dir) << r.dir << " + " << r.name;
  }
}

// A leading pair of slashes survives for server names, while later runs shrink to one. "/c/"
// becomes a drive, but "/c" with no slash after it stays a plain name.
TEST(Paths, Normalize) {
  const struct {
    const char* path;
    const char* result;
  } rows[] = {
      {"/c/dir//sub/", "c:\\dir\\sub\\"},
      {"//server/share", "\\\\server\\share"},
      {"\\\\server\\\\share", "\\\\server\\share"},
      {"d:file", "d:\\file"},
      {"d:\\file", "d:\\file"},
      {"a/b\\\\/c", "a\\b\\c"},
      {"", ""},
      {"/c", "\\c"},
      {"///x", "\\\\\\x"},
  };
  for (const auto& r : rows) {
    char buffer[64];
    EXPECT_STREQ(PathNormalize(r.path, buffer, sizeof buffer), r.result) << r.path;
    EXPECT_STREQ(PathNormalize(r.path, nullptr, 0), r.result) << r.path;
  }

  // The library's buffer holds the last result and is returned as it is.
  char* shared = PathNormalize("a/b", nullptr, 0);
  // Passing the shared buffer back in makes source and target the same memory.
  EXPECT_EQ(PathNormalize(shared, nullptr, 0), shared);
  EXPECT_STREQ(shared, "a\\b");

  char small[8] = "keep";
  EXPECT_EQ(PathNormalize("c:\\abcdef", small, 8), nullptr) << "9 characters do not fit in 8 bytes";
  EXPECT_STREQ(small, "keep");
  // Seven characters and the zero fill the 8 bytes exactly.
  EXPECT_EQ(PathNormalize("c:\\abcd", small, 8), small);
  EXPECT_EQ(PathNormalize(nullptr, small, 8), nullptr);

  // With the shared buffer, 2045 characters is the longest path accepted.
  const std::string fits(2045, 'x');
  const std::string too_long(2046, 'x');
  EXPECT_NE(PathNormalize(fits.c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(PathNormalize(too_long.c_str(), nullptr, 0), nullptr);
}

// The root "C:\\" counts as component 0. The result is the number of components copied, so asking
// for 9 from index 1 gives the 3 that exist.
TEST(Paths, GetComponents) {
  const struct {
    const char* path;
    int first, count;
    std::uint32_t size;
    int result;
    const char* copied;
  } rows[] = {
      {"C:\\dir\\sub\\x.jpg", 0, 1, 64, 1, "C:\\"},
      {"C:\\dir\\sub\\x.jpg", 0, 2, 64, 2, "C:\\dir"},
      {"C:\\dir\\sub\\x.jpg", 1, 2, 64, 2, "dir\\sub"},
      {"C:\\dir\\sub\\x.jpg", 3, 5, 64, 1, "x.jpg"},
      {"C:\\dir\\sub\\x.jpg", 1, 9, 64, 3, "dir\\sub\\x.jpg"},
      {"a/b/c", 1, 1, 64, 1, "b"},
      {"a/b/c", 3, 1, 64, 0, ""},
      {"a/b/", 0, 5, 64, 2, "a/b/"},
      {"C:\\dir", 1, 1, 4, 1, "dir"},
      {"C:\\dir", 1, 1, 3, 0, ""},
      {"", 0, 1, 64, 0, ""},
  };
  for (const auto& r : rows) {
    // The old text proves that a row returning 0 really empties the buffer.
    char buffer[64] = "junk";
    EXPECT_EQ(PathGetComponents(r.path, r.first, r.count, buffer, r.size), r.result)
        << r.path << " " << r.first << " " << r.count;
    EXPECT_STREQ(buffer, r.copied) << r.path << " " << r.first << " " << r.count;
  }
}

}  // namespace
