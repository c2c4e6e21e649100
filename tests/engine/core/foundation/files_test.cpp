// Files, directory scans and listings through Windows paths, on a scratch drive.
#include "engine/core/foundation/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "engine/core/foundation/dir_listing.h"
#include "engine/core/foundation/dir_scan.h"
#include "platform/win/child_within.h"
#include "platform/win/error.h"
#include "platform/win/scratch_dir.h"

namespace {

// Dates count 100-nanosecond units from 1601; the offset is the number of seconds from there to
// the Unix epoch of 1970.
constexpr std::uint64_t kUnitsPerSecond = 10000000;
constexpr std::uint64_t kEpochOffset = 11644473600ull;

// The fixed seed gives the same bytes on every run. Zero bytes and line ends may occur among them,
// so a copy that treats the data as text would show up.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// A directory that cannot be opened and an empty one both give an empty list; tests that must tell
// them apart call DirScanOpen themselves. The record's size is filled in before the first
// DirScanNext.
std::vector<std::string> ScanNames(const std::string& path) {
  std::vector<std::string> names;
  DirScan* scan = DirScanOpen(path.c_str());
  if (!scan) return names;
  DirEntry e;
  e.size = sizeof e;
  while (DirScanNext(scan, &e)) names.emplace_back(e.name);
  DirScanClose(scan);
  return names;
}

// Passing null starts the walk and passing the last entry continues it. Folders get a trailing "/"
// so that one list shows both name and kind. The listing stays the caller's to free.
std::vector<std::string> ListingNames(DirListing* listing) {
  std::vector<std::string> names;
  DirEntry e;
  for (DirListingEntry* it = DirListingNext(listing, nullptr, &e); it; it = DirListingNext(listing, it, &e))
    names.push_back(std::string(e.name) + (e.directory ? "/" : ""));
  return names;
}

TEST(FileCopy, ReadOnlyDestinationWithForceKeepsTheSourceDate) {
  ScratchDir scratch;
  const std::string data = RandomBytes(100000, 1);
  scratch.Write("src.bin", data);
  scratch.Write("dst.bin", "old contents");
  scratch.SetMode("dst.bin", 0444);
  // (981173106 + 11644473600) * 10000000 = 126256467060000000. The date is set and read back
  // through the same local-time conversion, so the zone the test runs in cancels out.
  const std::uint64_t date = (981173106ull + kEpochOffset) * kUnitsPerSecond;  // 2001-02-03
  ASSERT_EQ(FileSetDate(scratch.Win("src.bin").c_str(), date), 1);

  // Cleared first, so that the code read afterwards comes from this copy and not from an earlier
  // call.
  SetLastError(0);
  EXPECT_EQ(FileCopy(scratch.Win("src.bin").c_str(), scratch.Win("dst.bin").c_str(), 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(scratch.Read("dst.bin"), "old contents");

  // DST.BIN must find the existing dst.bin: the data is read back under the lower-case name, and a
  // second file beside it would leave the old contents there.
  EXPECT_EQ(FileCopy(scratch.Win("src.bin").c_str(), scratch.Win("DST.BIN").c_str(), FILE_COPY_FORCE),
            100000);
  EXPECT_EQ(scratch.Read("dst.bin"), data);
  std::uint64_t copied_date = 0;
  ASSERT_EQ(FileGetDate(scratch.Win("dst.bin").c_str(), &copied_date), 1);
  EXPECT_EQ(copied_date, date);
  EXPECT_EQ(scratch.MTime("dst.bin"), scratch.MTime("src.bin"));
}

TEST(FileCopy, SizesAroundTheChunkAndFailures) {
  ScratchDir scratch;
  // 31999, 32000 and 64001 lie just below, on and just above multiples of 32000, where a loop over
  // chunks could drop or repeat a piece. Size 0 must return 0, which differs from the failure
  // value -1. The seed changes with the size, so bytes left in "out" by the previous round would
  // not match.
  for (std::size_t size : {0u, 1u, 31999u, 32000u, 64000u, 64001u}) {
    const std::string data = RandomBytes(size, static_cast<unsigned>(size));
    scratch.Write("in", data);
    EXPECT_EQ(FileCopy(scratch.Win("in").c_str(), scratch.Win("out").c_str(), 0),
              static_cast<std::int64_t>(size));
    EXPECT_EQ(scratch.Read("out"), data) << size;
  }

  // Copying a file onto itself, here under another case, would empty it.
  scratch.Write("same.txt", "keep me");
  SetLastError(0);
  EXPECT_EQ(FileCopy(scratch.Win("same.txt").c_str(), scratch.Win("SAME.TXT").c_str(), FILE_COPY_FORCE), -1);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(scratch.Read("same.txt"), "keep me");

  // A missing source, a missing destination folder and a network path each have their own error
  // code. Force is passed in each case and must not hide any of them.
  const struct {
    std::string from, to;
    DWORD error;
  } failing[] = {
      {scratch.Win("missing"), scratch.Win("x"), ERROR_FILE_NOT_FOUND},
      {scratch.Win("in"), scratch.Win("no\\x"), ERROR_PATH_NOT_FOUND},
      {scratch.Win("in"), "\\\\server\\x", ERROR_BAD_NETPATH},
  };
  for (const auto& f : failing) {
    SetLastError(0);
    EXPECT_EQ(FileCopy(f.from.c_str(), f.to.c_str(), FILE_COPY_FORCE), -1) << f.from << " -> " << f.to;
    EXPECT_EQ(GetLastError(), f.error) << f.from << " -> " << f.to;
  }
}

// A file size limit makes the buffered bytes fail when the stream is closed; a device as the
// destination is refused before anything is written.
TEST(FileCopy, AWriteFailingAtTheCloseFailsTheCopy) {
  ScratchDir scratch;
  scratch.Write("in", "some bytes that stay in the stream's buffer until it is closed");
  // The size limit and the ignored signal apply to a whole process, so they are set in a child and
  // cannot disturb the other tests.
  EXPECT_TRUE(ChildPassesWithin(20, [&] {
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // copy can then report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{8, 8};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 1;
    SetLastError(0);
    const std::int64_t copied = FileCopy(scratch.Win("in").c_str(), scratch.Win("out").c_str(), 0);
    // Each unmet condition adds one, so 0 means that the copy returned -1 and also left the right
    // error.
    return (copied != -1) + (GetLastError() != winplat::ErrorFromErrno(EFBIG));
  }));
  // The new drive list names T again beside F, as the copy still reads from it. F:\full is
  // /dev/full, which opens but fails writes for lack of space; access denied therefore shows that
  // the refusal came before a write.
  ScratchDir::SetDrives("T=" + scratch.dir() + ";F=/dev");
  SetLastError(0);
  EXPECT_EQ(FileCopy("T:\\in", "F:\\full", 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FileCopyStream, ReadAndWriteErrors) {
  ScratchDir scratch;
  scratch.Write("a", "abc");
  // The source is the first argument. A stream opened only for writing makes the read fail, and
  // that must not pass for a plain end of file.
  std::FILE* write_only = std::fopen(scratch.Fs("b").c_str(), "wb");
  std::FILE* read_only = std::fopen(scratch.Fs("a").c_str(), "rb");
  EXPECT_EQ(FileCopyStream(write_only, read_only), -1) << "the source cannot be read";
  // read_only was the destination before and is the source now; rewinding clears its error state
  // and puts it back at the first byte. The source has to hold data, since an empty one would
  // leave nothing to write and no error to see.
  std::rewind(read_only);
  std::FILE* other_read_only = std::fopen(scratch.Fs("a").c_str(), "rb");
  EXPECT_EQ(FileCopyStream(read_only, other_read_only), -1) << "the destination cannot be written";
  std::fclose(write_only);
  std::fclose(read_only);
  std::fclose(other_read_only);
}

TEST(FileAttributesAndDates, WordsAndLocalTime) {
  ScratchDir scratch;
  scratch.Write("f", "x");
  scratch.Write(".dot", "x");
  scratch.MakeDir("d");
  const std::string f = scratch.Win("f");

  // The result is a set of bits. A file with none of them reads as 0, as the read-only one does
  // below, so a missing file has to answer -1.
  EXPECT_EQ(FileGetAttributes(f.c_str()), FILE_WORD_WRITABLE);
  EXPECT_EQ(FileGetAttributes(scratch.Win("d").c_str()), FILE_WORD_DIRECTORY | FILE_WORD_WRITABLE);
  EXPECT_EQ(FileGetAttributes(scratch.Win(".dot").c_str()), FILE_WORD_HIDDEN | FILE_WORD_WRITABLE);
  EXPECT_EQ(FileGetAttributes(scratch.Win("none").c_str()), -1);
  EXPECT_EQ(FileExists(scratch.Win("D").c_str()), 1);
  EXPECT_EQ(FileExists(scratch.Win("none").c_str()), 0);

  // The second argument selects the bits to change and the third gives their new values: selecting
  // writable with 0 clears it, and with -1 sets it. Offline beside writable is skipped and the
  // call succeeds, but system on its own makes it return 0.
  ASSERT_EQ(FileSetAttributes(f.c_str(), FILE_WORD_WRITABLE, 0), 1);
  EXPECT_EQ(FileGetAttributes(f.c_str()), 0);
  ASSERT_EQ(FileSetAttributes(f.c_str(), FILE_WORD_WRITABLE | FILE_WORD_OFFLINE, -1), 1)
      << "offline is left out";
  EXPECT_EQ(FileGetAttributes(f.c_str()), FILE_WORD_WRITABLE);
  EXPECT_EQ(FileSetAttributes(f.c_str(), FILE_WORD_SYSTEM, FILE_WORD_SYSTEM), 0);
  EXPECT_EQ(FileSetAttributes(scratch.Win("none").c_str(), FILE_WORD_WRITABLE, 0), 0);

  // Local time is UTC + 3 hours here: the file's own time is kept in UTC.
  setenv("TZ", "UTC-3", 1);
  // POSIX counts zones westward, so "UTC-3" lies three hours ahead of UTC. The C library takes up
  // the changed variable here.
  tzset();
  const std::int64_t utc = 981173106;  // 2001-02-03 04:05:06 UTC
  const std::uint64_t local = (utc + 3 * 3600 + kEpochOffset) * kUnitsPerSecond;
  ASSERT_EQ(FileSetDate(f.c_str(), local), 1);
  EXPECT_EQ(scratch.MTime("f"), utc);
  std::uint64_t back = 1;
  ASSERT_EQ(FileGetDate(f.c_str(), &back), 1);
  EXPECT_EQ(back, local);
  EXPECT_EQ(FileGetDate(scratch.Win("none").c_str(), &back), 0);
  // A failed read overwrites the caller's value with 0, so the date from the earlier call does not
  // linger.
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(FileSetDate(scratch.Win("none").c_str(), local), 0);
  // The zone belongs to the whole process and would otherwise shift local times in tests that run
  // later.
  unsetenv("TZ");
  tzset();
}

TEST(DirScan, DriveRootsAndLongPaths) {
  ScratchDir scratch;
  scratch.Write("b.txt", "");
  scratch.Write("A.txt", "12345");
  scratch.MakeDir("sub");
  scratch.Write("sub/in.txt", "");

  // A drive's root has no "." entry; the first entry delivered is its first file.
  DirScan* scan = DirScanOpen("T:\\");
  ASSERT_NE(scan, nullptr);
  DirEntry e;
  e.size = sizeof e;
  ASSERT_EQ(DirScanNext(scan, &e), 1);
  EXPECT_STREQ(e.name, "A.txt");
  EXPECT_EQ(e.bytes, 5u);
  EXPECT_EQ(e.directory, 0u);
  EXPECT_EQ(e.size, sizeof e) << "the record size is the caller's";
  DirScanClose(scan);
  EXPECT_EQ(ScanNames("T:\\"), (std::vector<std::string>{"A.txt", "b.txt", "sub"}));
  EXPECT_EQ(ScanNames("T:"), (std::vector<std::string>{"A.txt", "b.txt", "sub"}));
  EXPECT_EQ(ScanNames("T:\\sub"), (std::vector<std::string>{"in.txt"}));

  SetLastError(0);
  EXPECT_EQ(DirScanOpen("T:\\missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // A path of exactly 2043 characters is scanned; a longer one fails instead of naming the
  // directory its first 2043 characters name.
  std::string win = "T:";
  std::string fs = scratch.dir();
  // Ten components of 200 characters, each with its backslash, bring the 2 of "T:" to 2012; the
  // last takes the remaining 31 as a backslash and 30 characters. Components stay at 200 or less
  // because file systems commonly limit a name to 255 bytes.
  for (int i = 0; win.size() < 2043; ++i) {
    const std::size_t len = std::min<std::size_t>(200, 2043 - win.size() - 1);
    const std::string comp(len, static_cast<char>('a' + i));
    win += "\\" + comp;
    fs += "/" + comp;
  }
  ASSERT_EQ(win.size(), 2043u);
  // Built through the host path, since the Windows path to this folder has 2050 characters and is
  // the one that must be refused.
  std::filesystem::create_directories(fs + "/deeper");
  std::ofstream(fs + "/deeper/x.txt") << "x";
  EXPECT_EQ(ScanNames(win), (std::vector<std::string>{"deeper"}));
  SetLastError(0);
  EXPECT_EQ(DirScanOpen((win + "\\deeper").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  DirListing* listing = DirListingCreate();
  EXPECT_EQ(DirListingScan(listing, (win + "\\deeper\\*.txt").c_str(), DIR_LIST_FILES), 0);
  DirListingFree(listing);
}

TEST(DirScan, AnEmptyDriveRootIsAnEmptyDirectory) {
  ScratchDir scratch;
  scratch.MakeDir("empty");
  ScratchDir::SetDrives("C=/;E=" + scratch.Fs("empty"));
  // Opening succeeds although there is nothing to deliver; the end shows only at the first
  // DirScanNext. A missing directory, by contrast, already fails at the open.
  DirScan* scan = DirScanOpen("E:\\");
  ASSERT_NE(scan, nullptr);
  DirEntry e;
  e.size = sizeof e;
  EXPECT_EQ(DirScanNext(scan, &e), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  DirScanClose(scan);

  DirListing* listing = DirListingCreate();
  EXPECT_EQ(DirListingScan(listing, "E:\\*.jpg", DIR_LIST_FILES), 1);
  EXPECT_EQ(DirListingNext(listing, nullptr, nullptr), nullptr);
  DirListingFree(listing);
}

// Nine files are written and six listed: apfel.txt misses the pattern, one of the two dup names
// goes, and the Japanese name has no code page form. In the expected names "\xE4" and "\xC9" stand
// apart from the next letters because f and C are hex digits and would be read into the escape.
TEST(DirListing, SortedLatin1NamesAndKinds) {
  ScratchDir scratch;
  for (const char* name : {"Zebra.JPG", "äffchen.png", "Äpfel.jpg", "ÉCOLE.jpg", "b.jpg", "apfel.txt",
                           "dup.jpg", "DUP.JPG", "日本.jpg"})
    scratch.Write(name, "");
  scratch.MakeDir("Ordner");
  // A folder whose name fits *.png, so only the flags can keep it out of a listing of files.
  scratch.MakeDir("ärmel.png");

  DirListing* listing = DirListingCreate();
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(DirListingScan(listing, "T:\\*.jpg;*.png", DIR_LIST_FILES), 1);
  // Upper-cased code page 1252: B < D < Z < 0xC4 (Ä) < 0xC9 (É); names differing in case only
  // are listed once; a name the code page cannot show is not listed.
  EXPECT_EQ(ListingNames(listing), (std::vector<std::string>{"b.jpg", "DUP.JPG", "Zebra.JPG",
                                                             "\xE4"
                                                             "ffchen.png",
                                                             "\xC4pfel.jpg",
                                                             "\xC9"
                                                             "COLE.jpg"}));
  DirListingCountsRecord counts;
  DirListingCounts(listing, &counts);
  EXPECT_EQ(counts.files, 6u);
  EXPECT_EQ(counts.directories, 0u);
  EXPECT_STREQ(listing->path, "T:\\");
  DirListingFree(listing);

  const struct {
    std::uint32_t flags;
    std::vector<std::string> names;
    std::uint32_t files, directories;
  } kinds[] = {
      {DIR_LIST_DIRECTORIES, {"\xE4rmel.png/"}, 0, 1},
      {DIR_LIST_FILES | DIR_LIST_DIRECTORIES,
       {"b.jpg", "DUP.JPG", "Zebra.JPG",
        "\xE4"
        "ffchen.png",
        "\xC4pfel.jpg", "\xE4rmel.png/",
        "\xC9"
        "COLE.jpg"},
       6,
       1},
      {0, {}, 0, 0},
  };
  for (const auto& k : kinds) {
    listing = DirListingCreate();
    // A lower-case drive, a forward slash and upper-case patterns must give the same names as the
    // first scan. Flags of 0 still succeed, with an empty list.
    ASSERT_EQ(DirListingScan(listing, "t:/*.JPG;*.PNG", k.flags), 1);
    EXPECT_EQ(ListingNames(listing), k.names) << k.flags;
    DirListingCounts(listing, &counts);
    EXPECT_EQ(counts.files, k.files);
    EXPECT_EQ(counts.directories, k.directories);
    DirListingFree(listing);
  }

  // Without a pattern the whole directory is listed, folders with their names.
  listing = DirListingCreate();
  ASSERT_EQ(DirListingScan(listing, "T:\\", DIR_LIST_DIRECTORIES), 1);
  EXPECT_EQ(ListingNames(listing), (std::vector<std::string>{"Ordner/", "\xE4rmel.png/"}));
  // A listing that already holds a result is scanned again; the missing folder makes the call
  // return 0, and the listing must still be freed.
  EXPECT_EQ(DirListingScan(listing, "T:\\missing\\*.jpg", DIR_LIST_FILES), 0);
  DirListingFree(listing);
}

}  // namespace
