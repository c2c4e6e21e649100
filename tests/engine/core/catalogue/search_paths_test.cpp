// The picture search list: parsing, lookup order, shortening, and what counts as found.
#include "engine/core/catalogue/search_paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win/scratch_dir.h"

namespace {

// A scratch drive T: with folders a, b and c; every test starts with an empty search list.
class SearchPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"a", "b", "c"}) scratch_.MakeDir(d);
    CatalogueSetSearchPath("");
  }
  void TearDown() override { CatalogueSetSearchPath(""); }

  // The code SearchPathResolve answers, with the path found checked against expected_path.
  int Resolve(const std::string& name, const std::string& expected_path = "") {
    char out[kCataloguePathSize];
    int attributes = -1;
    const int code = SearchPathResolve(name.c_str(), 0, out, sizeof out, &attributes);
    if (code >= 0 && !expected_path.empty()) {
      EXPECT_EQ(out, expected_path) << name;
    }
    return code;
  }

  ScratchDir scratch_;
};

TEST_F(SearchPaths, ListParsingAndDuplicates) {
  scratch_.Write("b/x.jpg", "x");
  const struct {
    const char* list;
    int code;  // of x.jpg, which lies in T:\b only
  } rows[] = {
      {"T:\\a;T:\\b", 2 * 256},
      {"T:\\a;t:\\A;T:\\b", 2 * 256},           // the duplicate goes, T:\b moves up
      {"T:\\b;T:\\a;T:\\B;T:\\a", 1 * 256},      // the first of equal entries keeps its place
      {"T:\\a;;T:\\b", -1},                      // parsing ends at an empty entry
      {";T:\\b", -1},
      {"T:\\a;T:\\b;", 2 * 256},                 // a trailing ';' adds nothing
      {"", -1},
  };
  for (const auto& r : rows) {
    CatalogueSetSearchPath(r.list);
    EXPECT_EQ(Resolve("x.jpg", scratch_.Win("b\\x.jpg")), r.code) << r.list;
  }
}

TEST_F(SearchPaths, ListEndsAfterThirtyTwoEntriesAndAtTheTextLimit) {
  scratch_.Write("b/x.jpg", "x");
  std::string many;
  for (int i = 0; i < 32; ++i) many += "T:\\none" + std::to_string(i) + ";";
  CatalogueSetSearchPath((many + "T:\\b").c_str());
  EXPECT_EQ(Resolve("x.jpg"), -1);
  CatalogueSetSearchPath((many.substr(0, many.find("none31")) + "b").c_str());
  EXPECT_EQ(Resolve("x.jpg"), 32 * 256);

  // One long entry, then T:\b ending on the 2047th character: it is used.
  const std::string padding = "T:\\" + std::string(2043 - 4, 'n') + ";";
  ASSERT_EQ(padding.size(), 2043u);
  CatalogueSetSearchPath((padding + "T:\\b").c_str());
  EXPECT_EQ(Resolve("x.jpg"), 2 * 256);
  // T:\bb runs past that character: it is left out, not cut to T:\b.
  CatalogueSetSearchPath((padding + "T:\\bb").c_str());
  EXPECT_EQ(Resolve("x.jpg"), -1);
}

TEST_F(SearchPaths, LookupOrder) {
  CatalogueSetSearchPath("T:\\a;T:\\b");
  scratch_.MakeDir("a/sub");
  scratch_.Write("a/sub/deep.jpg", "x");
  scratch_.Write("a/mid.jpg", "x");
  scratch_.Write("b/far.jpg", "x");
  scratch_.Write("b/both.jpg", "x");
  scratch_.Write("a/both.jpg", "x");
  const struct {
    std::string name;
    int code;
    std::string path;
  } rows[] = {
      {scratch_.Win("b\\far.jpg"), 0, scratch_.Win("b\\far.jpg")},  // the plain name first
      {"sub\\deep.jpg", 256, scratch_.Win("a\\sub\\deep.jpg")},     // the whole name in slot 1
      {"other\\mid.jpg", 257, scratch_.Win("a\\mid.jpg")},          // one component dropped
      {"x\\y\\z\\far.jpg", 2 * 256 + 3, scratch_.Win("b\\far.jpg")},
      {"q\\both.jpg", 257, scratch_.Win("a\\both.jpg")},            // slot 1 before slot 2
      {"E:\\elsewhere\\far.jpg", 2 * 256 + 2, scratch_.Win("b\\far.jpg")},
      {"missing.jpg", -1, ""},
      {"", -1, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(Resolve(r.name, r.path), r.code) << r.name;

  // A search resumes after a given code: past the hit in slot 1 lies the one in slot 2.
  char out[kCataloguePathSize];
  int attributes;
  EXPECT_EQ(SearchPathResolve("q\\both.jpg", 258, out, sizeof out, &attributes), 2 * 256 + 1);
  EXPECT_EQ(out, scratch_.Win("b\\both.jpg"));
}

TEST_F(SearchPaths, OnlyDirectoriesAndRegularFilesAreFound) {
  CatalogueSetSearchPath("T:\\a;T:\\b");
  ASSERT_EQ(mkfifo(scratch_.Fs("a/pipe.jpg").c_str(), 0600), 0);
  scratch_.Write("b/pipe.jpg", "x");
  scratch_.MakeDir("a/seq");
  // The pipe is passed over wherever it turns up; the regular file of that name is found.
  EXPECT_EQ(Resolve(scratch_.Win("a\\pipe.jpg"), scratch_.Win("b\\pipe.jpg")), 2 * 256 + 2);
  EXPECT_EQ(Resolve("pipe.jpg", scratch_.Win("b\\pipe.jpg")), 2 * 256);

  char out[kCataloguePathSize];
  int attributes = 0;
  EXPECT_EQ(SearchPathResolve("seq", 0, out, sizeof out, &attributes), 256);
  EXPECT_NE(attributes & 1, 0) << "directory bit";
}

TEST_F(SearchPaths, PathsThatDoNotFitAreNotCut) {
  CatalogueSetSearchPath("T:\\a");
  scratch_.Write("a/x.jpg", "x");
  const std::string full = scratch_.Win("a\\x.jpg");
  char out[kCataloguePathSize];
  int attributes;
  for (std::uint32_t size : {static_cast<std::uint32_t>(full.size()), 4u, 1u, 0u}) {
    EXPECT_EQ(SearchPathResolve(full.c_str(), 0, out, size, &attributes), -1) << size;
    EXPECT_EQ(SearchPathResolve("x.jpg", 0, out, size, &attributes), -1) << size;
  }
  EXPECT_EQ(SearchPathResolve("x.jpg", 0, out, static_cast<std::uint32_t>(full.size() + 1), &attributes), 256);
  EXPECT_EQ(out, full);
}

TEST_F(SearchPaths, Shorten) {
  CatalogueSetSearchPath("D:\\pics;D:\\pics\\sub;E:\\x");
  const struct {
    const char* path;
    const char* shortened;
  } rows[] = {
      {"D:\\pics\\sub\\x.jpg", "x.jpg"},    // the longest directory wins
      {"d:\\PICS\\y.jpg", "y.jpg"},         // without regard to case
      {"D:\\pics\\sub", "sub"},
      {"D:\\picsx\\y.jpg", "D:\\picsx\\y.jpg"},  // the directory must end at a backslash
      {"D:\\pics/y.jpg", "D:\\pics/y.jpg"},
      {"pics\\y.jpg", "pics\\y.jpg"},       // no drive letter
      {"E:\\x", "E:\\x"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_STREQ(SearchPathShorten(r.path), r.shortened) << r.path;
}

}  // namespace
