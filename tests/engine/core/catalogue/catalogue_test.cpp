// The file catalogue on scratch trees: names, ids, resolution, listings, kind switches and
// movies through fake drivers.
#include "engine/core/catalogue/catalogue.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/catalogue/image_format_names.h"
#include "platform/win/scratch_dir.h"

namespace {

// The process's catalogue on a scratch drive T:, with an empty search list.
class CatalogueTest : public ::testing::Test {
 protected:
  // The search list and the process's catalogue are shared by every test in the program, so each
  // test empties the one and makes the other anew. A failed ASSERT here keeps the test body from
  // running without a catalogue.
  void SetUp() override {
    CatalogueSetSearchPath("");
    ASSERT_EQ(CatalogueInit(), 1);
  }
  // Freeing the catalogue closes movies still open, so it comes before the driver list is taken
  // away. CatalogueMovies relies on this TearDown to remove the list it installs. The scratch tree
  // outlives all three calls, since scratch_ goes only with the fixture.
  void TearDown() override {
    CatalogueFree();
    CatalogueSetSearchPath("");
    MovieDriverListSet(nullptr);
  }
  // Gives the drive path of a name in the scratch tree. The tests pass backslashes here and
  // forward slashes to Put, so "a/x" and "a\\x" name the same file from the two sides.
  std::string W(const std::string& rel) const { return scratch_.Win(rel); }
  // Writes a small file, making its folders first.
  void Put(const std::string& rel) const {
    // create_directories accepts folders that exist already, so several files can be put in one
    // folder. The content is a single letter, so no test can depend on a readable picture, only on
    // names and on what is on the disk.
    std::filesystem::create_directories(std::filesystem::path(scratch_.Fs(rel)).parent_path());
    scratch_.Write(rel, "x");
  }

  ScratchDir scratch_;
};

// ---- Names, entries and ids ----------------------------------------------------------------

TEST_F(CatalogueTest, OneEntryPerNameWhateverTheCase) {
  CatalogueEntry* a = CatalogueFile("D:\\Pics\\X.jpg");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CatalogueFile("d:\\pics\\x.JPG"), a);
  EXPECT_EQ(CatalogueEntryKind(a), CATALOGUE_FILE);
  // The entry of a name keeps its kind, whichever call asks for it.
  EXPECT_EQ(CatalogueDirectory("D:\\PICS\\x.jpg"), a);
  CatalogueEntry* d = CatalogueDirectory("D:\\Pics");
  EXPECT_EQ(CatalogueEntryKind(d), CATALOGUE_DIRECTORY);
  // The reverse of the check above: this entry was first asked for as a directory, and asking for
  // it as a file neither changes its kind nor makes a second entry.
  EXPECT_EQ(CatalogueFile("D:\\pics"), d);

  // A null entry is a legal argument to these readers: it counts as an alias without a name, its
  // text is "" and not null, and it has no frames.
  EXPECT_EQ(CatalogueEntryKind(nullptr), CATALOGUE_ALIAS);
  EXPECT_EQ(CatalogueEntryHasName(nullptr), 0);
  EXPECT_EQ(CatalogueEntryHasName(a), 1);
  EXPECT_EQ(CatalogueEntryHasName(CatalogueFile("")), 0);
  EXPECT_STREQ(CatalogueEntryName(nullptr, 0), "");
  EXPECT_STREQ(CatalogueEntryName(a, 0), "D:\\Pics\\X.jpg");
  EXPECT_EQ(CatalogueFrameCount(nullptr), 0u);
}

TEST_F(CatalogueTest, IdsFindTheirEntriesUntilTheCatalogueIsFreed) {
  std::vector<CatalogueEntry*> entries;
  std::set<CatalogueEntryId> ids;
  // Every third name is a directory and the rest are files, which gives 100 directories and 200
  // files. Both kinds must draw their ids from one sequence, or the set below would hold fewer
  // than 300.
  for (int i = 0; i < 300; ++i) {
    CatalogueEntry* e = i % 3 ? CatalogueFile(("f" + std::to_string(i) + ".png").c_str())
                              : CatalogueDirectory(("d" + std::to_string(i)).c_str());
    ASSERT_NE(e, nullptr);
    entries.push_back(e);
    ids.insert(CatalogueEntryIdOf(e));
  }
  EXPECT_EQ(ids.size(), entries.size());
  // Id 0 is kept for "no entry": it is what a null entry gives and it finds nothing. The set is
  // sorted, so the greatest id plus one is an id not yet handed out.
  EXPECT_EQ(ids.count(0), 0u);
  for (CatalogueEntry* e : entries) EXPECT_EQ(CatalogueEntryFromId(CatalogueEntryIdOf(e)), e);
  EXPECT_EQ(CatalogueEntryFromId(0), nullptr);
  EXPECT_EQ(CatalogueEntryFromId(*ids.rbegin() + 1), nullptr);
  EXPECT_EQ(CatalogueEntryIdOf(nullptr), 0u);

  // A new catalogue never hands out the ids of the old one.
  CatalogueFree();
  EXPECT_EQ(CatalogueEntryFromId(*ids.begin()), nullptr);
  ASSERT_EQ(CatalogueInit(), 1);
  CatalogueEntry* again = CatalogueFile("f1.png");
  // Numbering goes on where the freed catalogue stopped. An id kept from before the free therefore
  // finds nothing, where a restarted count would let it reach an unrelated new entry.
  EXPECT_GT(CatalogueEntryIdOf(again), *ids.rbegin());
  for (CatalogueEntryId id : ids) EXPECT_EQ(CatalogueEntryFromId(id), nullptr);
}

TEST_F(CatalogueTest, CanonicalNamesMatchWholeComponents) {
  ASSERT_NE(CatalogueFile("D:\\pics\\fox.jpg"), nullptr);
  ASSERT_NE(CatalogueFile("D:\\pics\\sub\\x.jpg"), nullptr);
  // Added last but expected first for "x.jpg", which also fits D:\pics\sub\x.jpg: the order of the
  // names decides, not the order in which they became known.
  ASSERT_NE(CatalogueFile("C:\\later\\x.jpg"), nullptr);
  // A name without ':' matches a known name that ends in the same whole components, in any case.
  // "ox.jpg" is the tail of "fox.jpg" but begins inside a component, so it comes back as it was
  // given.
  const struct {
    const char* name;
    const char* canonical;
  } rows[] = {
      {"x.jpg", "C:\\later\\x.jpg"},  // the first in name order
      {"X.JPG", "C:\\later\\x.jpg"},
      {"sub\\x.jpg", "D:\\pics\\sub\\x.jpg"},
      {"ox.jpg", "ox.jpg"},           // part of a component is no match
      {"ub\\x.jpg", "ub\\x.jpg"},
      {"\\sub\\x.jpg", "D:\\pics\\sub\\x.jpg"},
      {"fox.jpg", "D:\\pics\\fox.jpg"},
      {"E:\\x.jpg", "E:\\x.jpg"},     // names with ':' stay
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_STREQ(CatalogueCanonicalName(r.name), r.canonical) << r.name;

  // x.jpg must not become the known ...\fox.jpg: it gets an entry of its own.
  CatalogueFree();
  ASSERT_EQ(CatalogueInit(), 1);
  // The longer name has to be known before "x.jpg" is asked for, since only then could a plain
  // comparison of endings mistake one for the other.
  CatalogueEntry* fox = CatalogueFile("D:\\pics\\fox.jpg");
  CatalogueEntry* x = CatalogueFile("x.jpg");
  EXPECT_NE(x, fox);
  EXPECT_STREQ(CatalogueEntryName(x, 0), "x.jpg");
  EXPECT_EQ(CatalogueFile("pics\\fox.jpg"), fox);
}

TEST_F(CatalogueTest, NamesLongerThanTheBuffersAreRefusedNotCut) {
  // The buffer size counts the closing zero, so the longest text that fits is one character
  // shorter than kCataloguePathSize.
  const std::string longest(kCataloguePathSize - 1, 'n');
  const std::string too_long(kCataloguePathSize, 'n');
  EXPECT_NE(CatalogueFile(longest.c_str()), nullptr);
  // Dropping one letter and adding another keeps the greatest length but makes a new text, so the
  // directory call has to store a name and cannot just find the file entry above.
  EXPECT_NE(CatalogueDirectory((longest.substr(1) + "d").c_str()), nullptr);
  EXPECT_EQ(CatalogueFile(too_long.c_str()), nullptr);
  EXPECT_EQ(CatalogueDirectory(too_long.c_str()), nullptr);
  // Nor is a cut name taken as the known one it would be cut to.
  EXPECT_EQ(CatalogueFile((longest + ".jpg").c_str()), nullptr);

  // This catalogue stands apart from the process's own, and the test that creates it must also
  // delete it.
  Catalogue* c = CatalogueCreate();
  ASSERT_NE(c, nullptr);
  CatalogueName* record = nullptr;
  // A refused name leaves the record pointer null, and a refused rename below leaves the record
  // with its old text.
  EXPECT_EQ(CatalogueInternName(c, too_long.c_str(), &record), 0);
  EXPECT_EQ(record, nullptr);
  ASSERT_EQ(CatalogueInternName(c, "short", &record), 1);
  EXPECT_EQ(CatalogueRename(c, record, too_long.c_str()), 0);
  EXPECT_STREQ(record->text, "short");
  CatalogueDelete(c);
}

TEST_F(CatalogueTest, RenameKeepsHandedOutTextsAndTheIndexConsistent) {
  Catalogue* c = CatalogueCreate();
  ASSERT_NE(c, nullptr);
  CatalogueEntry* a = CatalogueAddFile(c, "a.jpg");
  CatalogueEntry* b = CatalogueAddFile(c, "T:\\b.jpg");
  // Taken before the rename and read after it: callers may hold on to a name's text, so a rename
  // must neither overwrite nor release the old one.
  const char* old_text = a->name->text;
  ASSERT_EQ(CatalogueRename(c, a->name, "T:\\dir\\a.jpg"), 1);
  EXPECT_STREQ(old_text, "a.jpg");
  EXPECT_EQ(CatalogueKnowsName(c, "a.jpg"), 0);
  EXPECT_EQ(CatalogueAddFile(c, "t:\\DIR\\a.jpg"), a);

  // A text another record holds: the renamed record leaves the index and keeps its entry.
  ASSERT_EQ(CatalogueRename(c, a->name, "T:\\B.JPG"), 1);
  // The index still leads from this text to b, its first holder. The record of a can be followed
  // only directly until a rename to an unused text puts it back in the index.
  EXPECT_EQ(CatalogueAddFile(c, "T:\\b.jpg"), b);
  EXPECT_EQ(CatalogueEntryOfName(c, a->name), a);
  EXPECT_EQ(a->name->indexed, 0);
  ASSERT_EQ(CatalogueRename(c, a->name, "T:\\c.jpg"), 1);
  EXPECT_EQ(a->name->indexed, 1);
  EXPECT_EQ(CatalogueAddFile(c, "T:\\c.jpg"), a);
  CatalogueDelete(c);
}

TEST_F(CatalogueTest, AliasesAreFollowedAndCirclesRefused) {
  Catalogue* c = CatalogueCreate();
  ASSERT_NE(c, nullptr);
  CatalogueEntry* file = CatalogueAddFile(c, "target.jpg");
  ASSERT_NE(CatalogueAddAlias(c, "one", "two"), nullptr);
  ASSERT_NE(CatalogueAddAlias(c, "two", "target.jpg"), nullptr);
  // Two steps, "one" to "two" to "target.jpg", with the first name matched in any case. An unknown
  // name and an alias whose target has no entry both give null.
  EXPECT_EQ(CatalogueFindEntry(c, "ONE"), file);
  EXPECT_EQ(CatalogueFindEntry(c, "nothing"), nullptr);
  ASSERT_NE(CatalogueAddAlias(c, "dangling", "no entry"), nullptr);
  EXPECT_EQ(CatalogueFindEntry(c, "dangling"), nullptr);

  ASSERT_NE(CatalogueAddAlias(c, "p", "q"), nullptr);
  ASSERT_NE(CatalogueAddAlias(c, "q", "r"), nullptr);
  ASSERT_NE(CatalogueAddAlias(c, "r", "q"), nullptr);  // a circle not through the first name
  // The walk goes p, q, r, q, r and so on without meeting p again, so a check for a return to the
  // starting name alone would never stop it.
  EXPECT_EQ(CatalogueFindEntry(c, "p"), nullptr);
  ASSERT_NE(CatalogueAddAlias(c, "target.jpg", "one"), nullptr);  // a file entry becomes an alias
  // With "target.jpg" now leading back to "one", the chain that found the file above has become a
  // circle of three names, and the same lookup gives null.
  EXPECT_EQ(CatalogueFindEntry(c, "one"), nullptr);

  // A list member that is an alias resolves to its target, without checking files (flag 0).
  CatalogueEntry* list = CatalogueAddDirectory(c, "list@(1)");
  CatalogueEntry* real = CatalogueAddFile(c, "real.png");
  ASSERT_EQ(CatalogueAppendMember(c, list, CatalogueAddAlias(c, "nick", "real.png")), 1);
  EXPECT_EQ(CatalogueEntryResolve(c, list, 1, 0), real);
  // Only members of a list are followed through aliases here. An alias handed in directly gives
  // null, although its target has an entry.
  EXPECT_EQ(CatalogueEntryResolve(c, CatalogueAddAlias(c, "x", "real.png"), 0, 0), nullptr);
  CatalogueDelete(c);
}

TEST_F(CatalogueTest, MemberTablesGrowInStepsAndKeepTheirMembers) {
  Catalogue* c = CatalogueCreate();
  ASSERT_NE(c, nullptr);
  CatalogueEntry* list = CatalogueAddDirectory(c, "list@(1)");
  std::vector<CatalogueEntry*> members;
  for (int i = 0; i < 300; ++i) {
    members.push_back(CatalogueAddFile(c, ("m" + std::to_string(i) + ".tga").c_str()));
    ASSERT_EQ(CatalogueAppendMember(c, list, members.back()), 1);
    // Before this append the list held i members. With i one below the step the capacity is still
    // one step; with i equal to the step the table was full and has grown to two.
    EXPECT_EQ(list->capacity, (static_cast<std::uint32_t>(i) / kMemberStep + 1) * kMemberStep);
  }
  EXPECT_EQ(list->member_count, 300u);
  // Members are counted from 1, so index i is members[i - 1]. The values include neighbours such
  // as 128 and 129, where a member could be lost if the table were split there.
  for (std::uint32_t i : {1u, 16u, 17u, 128u, 129u, 256u, 300u})
    EXPECT_EQ(CatalogueEntryResolve(c, list, i, 0), members[i - 1]) << i;
  EXPECT_EQ(CatalogueEntryResolve(c, list, 5000, 0), members.back());
  ASSERT_EQ(CatalogueEntryReserve(c, list, 1000), 1);
  // The 1000 asked for is rounded up to whole steps, giving 1024. The lookup that follows shows
  // that members added before the growth stay in place.
  EXPECT_EQ(list->capacity, 1024u);
  EXPECT_EQ(CatalogueEntryResolve(c, list, 129, 0), members[128]);
  // Only directory and list entries take members.
  EXPECT_EQ(CatalogueAppendMember(c, members[0], members[1]), 0);
  EXPECT_EQ(CatalogueAppendMember(c, list, nullptr), 0);
  CatalogueDelete(c);
}

// ---- Resolution on scratch trees -----------------------------------------------------------

TEST_F(CatalogueTest, SearchDirectoriesAndAlternativeExtensions) {
  Put("b/x.jpeg");
  Put("b/y.png");
  Put("c/plain.tif");
  Put("my.pics/photo.gif");
  Put("a/notes.txt");
  Put("a/noext");
  // Directories are separated by ';' and tried in order. Folder a holds neither x nor y, so the
  // first two rows succeed only if the search goes on to b.
  CatalogueSetSearchPath((W("a") + ";" + W("b")).c_str());
  // "sub\\Y" loses its folder when sought in the search directories, and the result keeps the
  // asked-for capital although the file on disk is y.png.
  const struct {
    std::string name;
    int exists;
    std::string resolved;  // the entry's name afterwards
  } rows[] = {
      {"x.jpg", 1, W("b\\x.jpeg")},             // only x.jpeg, in the second directory
      {"sub\\Y", 1, W("b\\Y.png")},             // no '.': the extensions are appended
      {W("c\\plain"), 1, W("c\\plain.tif")},    // found plain under another extension
      {W("my.pics\\photo"), 1, W("my.pics\\photo.gif")},  // a dot in a folder stays
      {"notes.txt", 0, W("a\\notes.txt")},      // found, but of no known format
      {"noext", 1, W("a\\noext")},              // no extension: taken as the first format
      {"missing.jpg", 0, "missing.jpg"},
      {"", 0, ""},
  };
  for (const auto& r : rows) {
    CatalogueEntry* e = CatalogueFile(r.name.c_str());
    ASSERT_NE(e, nullptr) << r.name;
    // Existence is asked first so that the names are read after resolution. Index 0 gives the
    // entry's own name in any case; index 1 gives a usable file, so it is empty for notes.txt,
    // which was found but has no known format.
    EXPECT_EQ(CatalogueEntryExists(e), r.exists) << r.name;
    EXPECT_EQ(CatalogueEntryName(e, 0), r.resolved) << r.name;
    EXPECT_EQ(CatalogueEntryName(e, 1), r.exists ? r.resolved : "") << r.name;
  }
  // The search directory is left out of the short name the stores write.
  CatalogueEntry* x = CatalogueFile(W("b\\x.jpeg").c_str());
  EXPECT_STREQ(CatalogueShortName(x, 0), "x.jpeg");
  EXPECT_STREQ(CatalogueShortNameNoList(x, 1), "x.jpeg");
  EXPECT_EQ(CatalogueFrameCount(x), 1u);
  EXPECT_EQ(CatalogueEntryName(CatalogueFile("missing.jpg"), 0), std::string("missing.jpg"));
}

TEST_F(CatalogueTest, AMissingFileIsFoundOnceItExists) {
  CatalogueSetSearchPath(W("a").c_str());
  scratch_.MakeDir("a");
  CatalogueEntry* e = CatalogueFile("late.jpg");
  // A failed search must not be remembered. The entry stays unresolved, so the next question looks
  // at the disk again.
  EXPECT_EQ(CatalogueEntryExists(e), 0);
  EXPECT_STREQ(CatalogueEntryName(e, 1), "");
  EXPECT_EQ(e->name->state, NAME_UNRESOLVED);
  // The file that appears has another extension than the one asked for, so the second search must
  // run through the alternatives as well.
  Put("a/late.png");
  EXPECT_EQ(CatalogueEntryExists(e), 1);
  EXPECT_EQ(CatalogueEntryName(e, 1), W("a\\late.png"));
  EXPECT_EQ(e->name->state, NAME_FILE);
}

TEST_F(CatalogueTest, OnlyRegularFilesAreOpened) {
  CatalogueSetSearchPath(W("a").c_str());
  scratch_.MakeDir("a");
  // Opening a pipe for reading waits until something writes to it, so a catalogue that opened this
  // one to see whether it exists would hang the test.
  ASSERT_EQ(mkfifo(scratch_.Fs("a/pipe.jpg").c_str(), 0600), 0);
  CatalogueEntry* pipe = CatalogueFile("pipe.jpg");
  EXPECT_EQ(CatalogueEntryExists(pipe), 0);
  EXPECT_STREQ(CatalogueEntryName(pipe, 1), "");

  scratch_.MakeDir("seq");
  ASSERT_EQ(mkfifo(scratch_.Fs("seq/1.jpg").c_str(), 0600), 0);
  Put("seq/2.jpg");
  CatalogueEntry* seq = CatalogueDirectory(W("seq").c_str());
  // A folder's listing leaves the pipe out.
  EXPECT_EQ(CatalogueFrameCount(seq), 1u);
  EXPECT_EQ(CatalogueEntryName(seq, 1), W("seq\\2.jpg"));
}

// ---- Directories, lists and kind switches --------------------------------------------------

TEST_F(CatalogueTest, DirectoryMembersInNameOrderWithTheIndexClamped) {
  // Created out of name order. Only a.tga, b.JPG and d should be listed: c.txt has no known
  // format, d without an extension counts as a picture, and sub is not entered.
  Put("seq/b.JPG");
  Put("seq/a.tga");
  Put("seq/c.txt");
  Put("seq/d");
  Put("seq/sub/e.jpg");
  CatalogueEntry* seq = CatalogueDirectory(W("seq").c_str());
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(CatalogueFrameCount(seq), 3u);
  const std::string expected[] = {W("seq\\a.tga"), W("seq\\b.JPG"), W("seq\\d")};
  for (std::uint32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(CatalogueEntryName(seq, i), expected[i - 1]) << i;
    EXPECT_EQ(CatalogueEntryNameNoList(seq, i), expected[i - 1]) << i;
  }
  // An index past the end is clamped to the last member, while index 0 names the directory itself.
  EXPECT_EQ(CatalogueEntryName(seq, 5), expected[2]);
  EXPECT_EQ(CatalogueEntryName(seq, 0), W("seq"));
  EXPECT_EQ(CatalogueEntryExists(seq), 1);
  // Members are the file entries of their paths.
  EXPECT_EQ(CatalogueFile(W("SEQ\\A.TGA").c_str()), seq->chunks[0][0]);
}

TEST_F(CatalogueTest, DirectoriesThroughSearchDirectories) {
  // The first search directory has a plain file of the wanted name. The search for a directory
  // must pass over it and take b\seq.
  Put("a/seq");
  Put("b/seq/1.png");
  Put("b/seq/2.png");
  CatalogueSetSearchPath((W("a") + ";" + W("b")).c_str());
  CatalogueEntry* seq = CatalogueDirectory("seq");
  EXPECT_EQ(CatalogueFrameCount(seq), 2u);
  EXPECT_EQ(CatalogueEntryName(seq, 0), W("b\\seq"));
  EXPECT_STREQ(CatalogueShortName(seq, 0), "seq");
  EXPECT_STREQ(CatalogueShortName(seq, 2), "seq\\2.png");

  // A file of that name found plain ends the search: no directory.
  CatalogueEntry* plain = CatalogueDirectory(W("a\\seq").c_str());
  EXPECT_EQ(CatalogueFrameCount(plain), 0u);
}

TEST_F(CatalogueTest, KindsSwitchBetweenFileAndDirectory) {
  Put("dir.jpg/1.jpg");
  Put("dir.jpg/2.jpg");
  Put("file");
  // A file entry that names a directory becomes a directory entry at its first resolution.
  CatalogueEntry* e = CatalogueFile(W("dir.jpg").c_str());
  EXPECT_EQ(CatalogueEntryName(e, 2), W("dir.jpg\\2.jpg"));
  EXPECT_EQ(CatalogueEntryKind(e), CATALOGUE_DIRECTORY);
  EXPECT_EQ(CatalogueFrameCount(e), 2u);

  // A directory entry whose name is a file becomes a file entry.
  CatalogueEntry* f = CatalogueDirectory(W("file").c_str());
  // Creating the entry does not look at the disk, so the kind is still the one asked for. The name
  // query on the next line resolves it and switches the kind.
  EXPECT_EQ(CatalogueEntryKind(f), CATALOGUE_DIRECTORY);
  EXPECT_EQ(CatalogueEntryName(f, 1), W("file"));
  EXPECT_EQ(CatalogueEntryKind(f), CATALOGUE_FILE);
  EXPECT_EQ(CatalogueEntryExists(f), 1);

  // A directory that is missing at first becomes a file entry that finds nothing, and turns
  // back into a directory once the directory exists.
  CatalogueEntry* later = CatalogueDirectory(W("later").c_str());
  EXPECT_STREQ(CatalogueEntryName(later, 1), "");
  EXPECT_EQ(CatalogueEntryKind(later), CATALOGUE_FILE);
  Put("later/only.bmp");
  EXPECT_EQ(CatalogueEntryName(later, 1), W("later\\only.bmp"));
  EXPECT_EQ(CatalogueEntryKind(later), CATALOGUE_DIRECTORY);
}

TEST_F(CatalogueTest, ExplicitListsAreNeverListed) {
  Put("p/1.jpg");
  Put("p/2.jpg");
  CatalogueEntry* list = CatalogueDirectory("clips@(1)");
  ASSERT_NE(list, nullptr);
  // Appended as 2, gone, 1: a list keeps the order it was given and is not sorted as a folder's
  // listing is.
  ASSERT_EQ(CatalogueEntryAppend(list, CatalogueFile(W("p\\2.jpg").c_str())), 1);
  ASSERT_EQ(CatalogueEntryAppend(list, CatalogueFile(W("p\\gone.jpg").c_str())), 1);
  ASSERT_EQ(CatalogueEntryAppend(list, CatalogueFile(W("p\\1.jpg").c_str())), 1);
  EXPECT_EQ(CatalogueFrameCount(list), 3u);
  EXPECT_EQ(CatalogueEntryName(list, 1), W("p\\2.jpg"));
  // A missing member keeps its place and still counts as a frame. Its usable name is empty, but
  // the NoList form still tells which file was meant.
  EXPECT_STREQ(CatalogueEntryName(list, 2), "");
  EXPECT_EQ(CatalogueEntryNameNoList(list, 2), W("p\\gone.jpg"));
  EXPECT_EQ(CatalogueEntryName(list, 3), W("p\\1.jpg"));
  EXPECT_EQ(CatalogueEntryKind(list), CATALOGUE_DIRECTORY);
}

// ---- Movies through fake drivers -----------------------------------------------------------

// Movies named after their frame counts: "n7.avi" has 7 frames; "fail..." does not open.
struct FakeMovies {
  static inline std::map<MovieHandle, std::string> open;
  static inline std::vector<std::string> calls;
  // Starts at 1 because handle 0 would be null, which means a failed open. Reset leaves it alone,
  // so a handle is not given out again in a later test.
  static inline int next = 1;

  static MovieHandle Open(const char* driver, const char* path, MovieInfo* info) {
    const std::string file = PathFileName(path);
    // Noted before the refusal below, so calls lists every driver that was asked and not only the
    // one that opened the file.
    calls.push_back(std::string(driver) + " " + file);
    if (file.rfind("fail", 0) == 0) return nullptr;
    info->width = 64;
    info->height = 48;
    info->planes = 3;
    // For "n12.avi" the text after the first letter is "12.avi", and stoul stops at the dot with
    // 12. A name that begins with n needs a digit next, or stoul throws.
    info->frames = file[0] == 'n' ? static_cast<std::uint32_t>(std::stoul(file.substr(1))) : 1;
    auto* handle = reinterpret_cast<MovieHandle>(static_cast<std::uintptr_t>(next++));
    open[handle] = file;
    return handle;
  }
  static void Close(MovieHandle handle) {
    // erase returns 0 for a handle that is not in the map, so a second close of the same movie
    // fails the test.
    EXPECT_EQ(open.erase(handle), 1u) << "closed twice or never opened";
  }
  static int ReadFrame(MovieHandle handle, const MovieFrameRequest* request) {
    return open.count(handle) && request->frame >= 1 ? 1 : 0;
  }
  static std::string PathFileName(const std::string& path) {
    const std::size_t sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
  }
  static void Reset() {
    open.clear();
    calls.clear();
  }
};

// A driver's open function is not told which driver it belongs to, so each fake has its own
// function that adds the name for the call log.
MovieHandle OpenFirst(const char* path, MovieInfo* info) { return FakeMovies::Open("first", path, info); }
MovieHandle OpenSecond(const char* path, MovieInfo* info) { return FakeMovies::Open("second", path, info); }
MovieHandle OpenNever(const char* path, MovieInfo*) {
  FakeMovies::calls.push_back("never " + FakeMovies::PathFileName(path));
  return nullptr;
}

const MovieDriver kFirst = {"first", {"avi"}, OpenFirst, FakeMovies::Close, nullptr, FakeMovies::ReadFrame};
const MovieDriver kNever = {"never", {"AVI", "wmv"}, OpenNever, FakeMovies::Close, nullptr, FakeMovies::ReadFrame};
const MovieDriver kSecond = {"second", {""}, OpenSecond, FakeMovies::Close, nullptr, FakeMovies::ReadFrame};
// The refusing driver stands first, so each successful open of an .avi also shows that a refusal
// passes the file on to the next candidate. The null ends the list.
const MovieDriver* const kDrivers[] = {&kNever, &kFirst, &kSecond, nullptr};

class CatalogueMovies : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    FakeMovies::Reset();
    MovieDriverListSet(kDrivers);
  }
};

TEST_F(CatalogueMovies, DriversAreTriedInOrderByExtension) {
  // For n3.wmv the first candidate takes "wmv" and refuses, the avi driver is not asked, and the
  // driver with the empty extension opens it: "never,second".
  const struct {
    const char* path;
    const char* calls;  // the drivers asked, in order
    const char* winner;
  } rows[] = {
      {"D:\\m\\n3.avi", "never,first", "first"},
      {"D:\\m\\n3.AVI", "never,first", "first"},
      {"D:\\m\\n3.wmv", "never,second", "second"},
      {"D:\\m\\n3.mkv", "second", "second"},       // the empty extension takes every file
      {"D:\\m\\n3", "never,first", "first"},       // no extension: every driver is a candidate
      {"D:\\m.avi\\n3", "never,first", "first"},   // a dot in a folder is no extension
      {"D:\\m\\fail.avi", "never,first,second", nullptr},
  };
  for (const auto& r : rows) {
    FakeMovies::calls.clear();
    MovieInfo info{};
    OpenMovie movie;
    const int opened = MovieDriverOpen(r.path, &info, MovieDriverList(), &movie);
    std::string asked;
    for (const std::string& c : FakeMovies::calls) asked += (asked.empty() ? "" : ",") + c.substr(0, c.find(' '));
    EXPECT_EQ(asked, r.calls) << r.path;
    EXPECT_EQ(opened, r.winner ? 1 : 0) << r.path;
    if (!r.winner) {
      EXPECT_EQ(movie.handle, nullptr);
      continue;
    }
    EXPECT_STREQ(movie.driver->name, r.winner) << r.path;
    EXPECT_EQ(info.frames, 3u);
    const MovieFrameRequest request{nullptr, 1};
    EXPECT_EQ(MovieDriverReadFrame(&movie, &request), 1);
    MovieDriverClose(&movie);
    // Closing clears the handle, so a read afterwards returns 0 and does not reach the driver with
    // a handle it has already released.
    EXPECT_EQ(movie.handle, nullptr);
    EXPECT_EQ(MovieDriverReadFrame(&movie, &request), 0);
  }
  EXPECT_TRUE(FakeMovies::open.empty());
  MovieDriverListSet(nullptr);
  MovieInfo info{};
  OpenMovie movie;
  EXPECT_EQ(MovieDriverOpen("D:\\n3.avi", &info, MovieDriverList(), &movie), 0);
}

TEST_F(CatalogueMovies, OpenOnFirstUseAndKeptOpen) {
  Put("m/n12.avi");
  CatalogueEntry* e = CatalogueFile(W("m\\n12.avi").c_str());
  EXPECT_EQ(CatalogueFrameCount(e), 0u);  // not classified yet
  EXPECT_EQ(CatalogueEntryMovieInfo(e)->frames, 0u);
  CatalogueMovie* movie = CatalogueMovieInfo(e);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->info.frames, 12u);
  EXPECT_EQ(movie->info.width, 64u);
  EXPECT_EQ(CatalogueFrameCount(e), 12u);
  EXPECT_EQ(CatalogueMovieInfo(e), movie);
  // Every frame of a movie lies in the same file, so frame 7 gives the movie's own name, unlike a
  // member index in a directory.
  EXPECT_EQ(CatalogueEntryName(e, 7), W("m\\n12.avi"));
  EXPECT_EQ(FakeMovies::calls.size(), 2u) << "opened once (after the driver that refuses)";
  EXPECT_EQ(FakeMovies::open.size(), 1u);

  // Closes the handles but keeps the entries, so pointers to them stay usable and the next query
  // opens the movie again.
  CatalogueCloseMovies();
  EXPECT_TRUE(FakeMovies::open.empty());
  EXPECT_EQ(e->movie.movie.handle, nullptr);
  ASSERT_NE(CatalogueMovieInfo(e), nullptr);  // opened again on the next use
  EXPECT_EQ(FakeMovies::open.size(), 1u);

  // Still pictures open nothing; other kinds have no movie.
  Put("m/still.png");
  EXPECT_EQ(CatalogueMovieInfo(CatalogueFile(W("m\\still.png").c_str())), nullptr);
  EXPECT_EQ(CatalogueMovieInfo(CatalogueDirectory(W("m").c_str())), nullptr);
  EXPECT_EQ(CatalogueEntryMovieInfo(CatalogueDirectory(W("m").c_str())), nullptr);
  EXPECT_EQ(FakeMovies::open.size(), 1u);
}

TEST_F(CatalogueMovies, APipeIsNeverHandedToTheDrivers) {
  scratch_.MakeDir("m");
  // The extension makes this a candidate for two of the fakes. The empty call log proves that the
  // file type is checked before a driver is asked, since a driver opening the pipe could wait for
  // ever.
  ASSERT_EQ(mkfifo(scratch_.Fs("m/n4.avi").c_str(), 0600), 0);
  CatalogueEntry* e = CatalogueFile(W("m\\n4.avi").c_str());
  EXPECT_EQ(CatalogueMovieInfo(e), nullptr);
  EXPECT_EQ(CatalogueEntryExists(e), 0);
  EXPECT_TRUE(FakeMovies::calls.empty());
}

TEST_F(CatalogueMovies, NoFramesOrAFailedOpenGiveNothingAndAreTriedAgain) {
  Put("m/n0.avi");
  Put("m/fail.avi");
  CatalogueEntry* empty = CatalogueFile(W("m\\n0.avi").c_str());
  EXPECT_EQ(CatalogueMovieInfo(empty), nullptr);
  EXPECT_TRUE(FakeMovies::open.empty()) << "a movie with no frames is closed at once";
  EXPECT_STREQ(CatalogueEntryName(empty, 1), "");
  EXPECT_EQ(CatalogueEntryExists(empty), 1);  // the file is there; the movie is unusable

  CatalogueEntry* failing = CatalogueFile(W("m\\fail.avi").c_str());
  EXPECT_EQ(CatalogueMovieInfo(failing), nullptr);
  // Clears the calls of the first attempt. The three that follow are all the drivers asked once
  // more, so a failed open is not remembered.
  FakeMovies::calls.clear();
  EXPECT_EQ(CatalogueMovieInfo(failing), nullptr);
  EXPECT_EQ(FakeMovies::calls.size(), 3u);
  EXPECT_EQ(failing->movie.movie.handle, nullptr);
}

TEST_F(CatalogueMovies, MoviesStillOpenAreClosedWhenTheCatalogueIsFreed) {
  for (const char* f : {"m/n2.avi", "m/n5.avi", "m/n9.avi"}) Put(f);
  for (const char* f : {"m\\n2.avi", "m\\n5.avi", "m\\n9.avi"})
    ASSERT_NE(CatalogueMovieInfo(CatalogueFile(W(f).c_str())), nullptr) << f;
  EXPECT_EQ(FakeMovies::open.size(), 3u);
  CatalogueFree();
  EXPECT_TRUE(FakeMovies::open.empty());

  ASSERT_EQ(CatalogueInit(), 1);
  Catalogue* c = CatalogueCreate();
  CatalogueEntry* e = CatalogueAddFile(c, W("m\\n5.avi").c_str());
  // Resolving with the last argument 1 looks at the file and opens its movie. The handle belongs
  // to this separate catalogue, so deleting it must close the movie.
  ASSERT_NE(CatalogueEntryResolve(c, e, 0, 1), nullptr);
  EXPECT_EQ(FakeMovies::open.size(), 1u);
  CatalogueDelete(c);
  EXPECT_TRUE(FakeMovies::open.empty());
}

// ---- Format classes ------------------------------------------------------------------------

TEST(ImageFormatNames, ClassesOfNames) {
  // The class is 1 for still pictures, 0 for movies and -1 for unknown formats. The empty name
  // also gives 0 although it is not known, so the class alone does not prove a movie. Only the
  // last extension counts, and a trailing dot is not the same as having none.
  const struct {
    const char* name;
    int known;
    int cls;
  } rows[] = {
      {"x.JPG", 1, 1},   {"x.jpe", 1, 1},     {"x.tiff", 1, 1},   {"x.pgm", 1, 1},
      {"x.tga", 1, 1},   {"x.sgi", 1, 1},     {"x.avi", 1, 0},    {"x.MPEG", 1, 0},
      {"x.wmv", 1, 0},   {"x.jpeg.bak", 0, -1}, {"x.txt", 0, -1}, {"noext", 1, 1},
      {"D:\\my.dir\\noext", 1, 1},              {"D:\\dir\\x.", 0, -1},
      {"", 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ImageFormatKnown(r.name), r.known) << r.name;
    EXPECT_EQ(ImageFormatListed(r.name), r.known) << r.name;
    EXPECT_EQ(ImageFormatClass(r.name), r.cls) << r.name;
  }
}

}  // namespace
