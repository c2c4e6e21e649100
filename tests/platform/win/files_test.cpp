// The drive table, the mapping of Windows paths, directory searches, attributes and streams.
#include "platform/win/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/child_within.h"
#include "platform/win/drives.h"
#include "platform/win/error.h"
#include "platform/win/find.h"
#include "platform/win/path_map.h"
#include "platform/win/scratch_dir.h"
#include "platform/win/volumes.h"

namespace {

// Collects the names a search yields, in the order it yields them. A first call that fails gives
// an empty list, so a caller can't tell a refused pattern from one without matches; tests that
// need the reason call FindFirstFileA themselves.
std::vector<std::string> FindAll(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(data.cFileName);
  while (FindNextFileA(h, &data));
  // The end of the search is told apart from a failure by the last error, read here before
  // FindClose has a chance to change it.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindNextFileA(h, &data)) << "a closed search is refused";
  return names;
}

// Of six entries two survive: "bad" has no equals sign, 1 is not a letter, D's folder is not
// absolute and the second C repeats a letter.
TEST(DriveTable, FromTheEnvironment) {
  ScratchDir::SetDrives("c=/;bad;1=/x;D=relative;E=/mnt/none/;C=/other");
  const std::vector<winplat::Drive> drives = winplat::DriveTable();
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].dir, "/") << "the first entry of a letter wins";
  EXPECT_EQ(drives[1].letter, 'E');
  EXPECT_EQ(drives[1].dir, "/mnt/none") << "trailing separators are dropped";
  unsetenv("ORV_DRIVES");
}

TEST(DriveTable, FromTheMounts) {
  unsetenv("ORV_DRIVES");
  const std::vector<winplat::Drive> drives = winplat::DriveTable();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[0].dir, "/");
  // rfind with start 0 finds the tree at the very beginning or not at all, so a result other than
  // 0 means the folder doesn't start with it. System mounts must not turn into drives.
  for (const winplat::Drive& d : drives) {
    for (const char* tree : {"/proc", "/sys", "/dev", "/run"})
      EXPECT_NE(d.dir.rfind(tree, 0), 0u) << d.letter << ": " << d.dir;
    EXPECT_NE(d.fs_type, "proc");
    EXPECT_NE(d.fs_type, "cgroup");
    EXPECT_GE(d.type, DRIVE_REMOVABLE);
    EXPECT_LE(d.type, DRIVE_RAMDISK);
  }
  char buffer[200];
  const DWORD len = GetLogicalDriveStringsA(sizeof buffer, buffer);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(std::string(buffer, 4), std::string("C:\\\0", 4));
  // The length on success leaves out the zero that closes the list, while the size asked for
  // counts it: with C: alone, 4 against 5.
  EXPECT_EQ(GetLogicalDriveStringsA(2, buffer), len + 1) << "too small: the size needed";
}

// On a drive, dots are resolved without climbing above the root, and an exact spelling wins over a
// match without case. With both abc and ABC on disk, T:\abc stays abc, while T:\Abc, which fits
// neither exactly, becomes ABC.
TEST(PathMap, Table) {
  ScratchDir scratch;
  scratch.MakeDir("Straße/Äpfel");
  scratch.Write("Straße/Äpfel/Kern.txt", "x");
  scratch.Write("abc", "lower");
  scratch.Write("ABC", "upper");
  const std::string d = scratch.dir();
  const struct {
    const char* win;
    std::string fs;  // empty: the mapping fails
    DWORD error;
  } rows[] = {
      {"T:\\", d, 0},
      {"t:/", d, 0},
      {"T:", d, 0},
      {"T:\\a\\b\\", d + "/a/b/", 0},
      {"T:a", d + "/a", 0},
      {"T:\\..\\..\\x", d + "/x", 0},
      {"T:\\a\\.\\b\\..\\c", d + "/a/c", 0},
      {"T:\\a//b", d + "/a/b", 0},
      // Existing names are found without regard to case, Latin-1 letters included.
      {"T:\\STRA\xDF"
       "E\\\xE4PFEL\\kern.TXT",
       d + "/Straße/Äpfel/Kern.txt", 0},
      {"T:\\strasse", d + "/strasse", 0},
      {"T:\\Abc", d + "/ABC", 0},
      {"T:\\abc", d + "/abc", 0},
      // Names that do not exist are kept as given, converted to UTF-8.
      {"T:\\neu\\\xE9t\xE9.txt", d + "/neu/été.txt", 0},
      {"T:\\Stra\xDF"
       "e\\NEU",
       d + "/Straße/NEU", 0},
      {"\\x", "/x", 0},  // the working directory's drive, C: here
      {"rel\\x.txt", "rel/x.txt", 0},
      {"..\\x", "../x", 0},
      {".", ".", 0},
      {"\\\\server\\share\\x", "", ERROR_BAD_NETPATH},
      {"//server/share", "", ERROR_BAD_NETPATH},
      {"Q:\\x", "", ERROR_PATH_NOT_FOUND},
      {"", "", ERROR_PATH_NOT_FOUND},
      {"T:\\a*b", "", ERROR_INVALID_NAME},
      {"T:\\a?b", "", ERROR_INVALID_NAME},
      {"T:\\a:b", "", ERROR_INVALID_NAME},
      {"T:\\a\x01", "", ERROR_INVALID_NAME},
  };
  for (const auto& r : rows) {
    winplat::MappedPath m;
    // Cleared for each row, so that an error left by an earlier row can't pass for this one's.
    SetLastError(0);
    const bool ok = winplat::MapPath(r.win, &m);
    if (r.fs.empty()) {
      EXPECT_FALSE(ok) << r.win;
      EXPECT_EQ(GetLastError(), r.error) << r.win;
    } else {
      EXPECT_TRUE(ok) << r.win;
      EXPECT_EQ(m.path, r.fs) << r.win;
    }
  }
  // drive_root is judged after the dots are resolved: T:\a\.. is the root again, though its text
  // goes on past T:\.
  winplat::MappedPath root, sub, rel;
  ASSERT_TRUE(winplat::MapPath("T:\\a\\..", &root));
  ASSERT_TRUE(winplat::MapPath("T:\\a", &sub));
  ASSERT_TRUE(winplat::MapPath("a", &rel));
  EXPECT_TRUE(root.drive_root);
  EXPECT_FALSE(sub.drive_root);
  EXPECT_TRUE(rel.relative);
}

// Names come sorted without regard to case, with Latin-1 letters after z. Of the nine entries made
// in the root three stay out: one has a character outside code page 1252, one holds a backslash,
// which would read as a separator, and one is not valid UTF-8.
TEST(FindFiles, OrderDotsAndPatterns) {
  ScratchDir scratch;
  scratch.MakeDir("sub");
  for (const char* name : {"b.txt", "Zeta", "Äpfel.jpg", "apfel.JPG", "\xE6\x97\xA5.jpg", "back\\slash.jpg",
                           "\xFF\xFE.jpg", ".hidden"})
    scratch.Write(name, "1234");
  scratch.Write("sub/inner.jpg", "");

  // The root of a drive has no "." and "..": the first entry is a real name.
  EXPECT_EQ(FindAll(scratch.Win("*.*")),
            (std::vector<std::string>{".hidden", "apfel.JPG", "b.txt", "sub", "Zeta", "\xC4pfel.jpg"}))
      << "names that cannot be shown in code page 1252 are left out";
  // A folder below the root does have the two dot entries, and *.* matches them; *.jpg doesn't.
  EXPECT_EQ(FindAll(scratch.Win("sub\\*.*")), (std::vector<std::string>{".", "..", "inner.jpg"}));
  EXPECT_EQ(FindAll(scratch.Win("sub\\*.jpg")), (std::vector<std::string>{"inner.jpg"}));
  EXPECT_EQ(FindAll(scratch.Win("*.JPG")), (std::vector<std::string>{"apfel.JPG", "\xC4pfel.jpg"}));
  // A pattern ending in .* also fits a name without a dot.
  EXPECT_EQ(FindAll(scratch.Win("zeta.*")), (std::vector<std::string>{"Zeta"}));
  EXPECT_EQ(FindAll(scratch.Win("?.txt")), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(FindAll(scratch.Win("\xE4PFEL.JPG")), (std::vector<std::string>{"\xC4pfel.jpg"}));

  WIN32_FIND_DATAA data;
  ASSERT_NE(FindFirstFileA(scratch.Win("b.txt").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);

  // A folder that exists but holds no match gives "file not found"; a folder that is missing, or
  // is really a file, gives "path not found". A pattern ending in a separator names no entry and
  // counts as the first kind.
  const struct {
    std::string pattern;
    DWORD error;
  } failing[] = {
      {scratch.Win("*.gif"), ERROR_FILE_NOT_FOUND},      {scratch.Win("missing\\*.*"), ERROR_PATH_NOT_FOUND},
      {scratch.Win("b.txt\\*.*"), ERROR_PATH_NOT_FOUND}, {scratch.Win("sub\\"), ERROR_FILE_NOT_FOUND},
      {"\\\\server\\share\\*.*", ERROR_BAD_NETPATH},
  };
  for (const auto& f : failing) {
    SetLastError(0);
    EXPECT_EQ(FindFirstFileA(f.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << f.pattern;
    EXPECT_EQ(GetLastError(), f.error) << f.pattern;
  }
}

// Attributes come from what the file system already keeps: read-only from the write bits, hidden
// from a leading dot in the name. The steps build on each other: f.txt must be read-only for the
// refused opens and is made normal again before the later checks.
TEST(FileAttributes, ReadOnlyHiddenAndDirectories) {
  ScratchDir scratch;
  scratch.Write("f.txt", "x");
  scratch.Write(".dot", "x");
  scratch.MakeDir("dir");

  EXPECT_EQ(GetFileAttributesA(scratch.Win("F.TXT").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(scratch.Win(".dot").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(scratch.Win("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(scratch.Win("none").c_str()), INVALID_FILE_ATTRIBUTES);
  // Here the last part of the path is missing, in the next check the folder before it, and the
  // codes differ.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(scratch.Win("none\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(SetFileAttributesA(scratch.Win("f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(scratch.Win("f.txt").c_str()), FILE_ATTRIBUTE_READONLY);
  struct stat st;
  ASSERT_EQ(stat(scratch.Fs("f.txt").c_str(), &st), 0);
  // 0222 is the write bits of owner, group and others together: read-only clears all three.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // A read-only file cannot be opened for writing, whoever asks.
  for (const char* mode : {"w", "a", "r+", "wb"}) {
    SetLastError(0);
    EXPECT_EQ(winplat::OpenFileStream(scratch.Win("f.txt").c_str(), mode), nullptr) << mode;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << mode;
  }
  std::FILE* reading = winplat::OpenFileStream(scratch.Win("f.txt").c_str(), "rb");
  ASSERT_NE(reading, nullptr);
  std::fclose(reading);

  ASSERT_TRUE(SetFileAttributesA(scratch.Win("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(scratch.Win("f.txt").c_str()), FILE_ATTRIBUTE_NORMAL);

  // States the file system cannot keep are refused; advisory bits are taken.
  EXPECT_FALSE(SetFileAttributesA(scratch.Win("f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The leading dot is what makes the file hidden, so taking the attribute away would need another
  // name; the call refuses instead of renaming.
  EXPECT_FALSE(SetFileAttributesA(scratch.Win(".dot").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(
      SetFileAttributesA(scratch.Win(".dot").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // The call on a folder succeeds without leaving a trace: the attributes read back are still
  // those of a plain folder.
  EXPECT_TRUE(SetFileAttributesA(scratch.Win("dir").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(scratch.Win("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);

  SetLastError(0);
  EXPECT_EQ(winplat::OpenFileStream(scratch.Win("dir").c_str(), "rb"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(winplat::OpenFileStream(scratch.Win("f.txt").c_str(), "rw"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// In code page 1252 byte 0xC4 is a capital A with diaeresis and 0x80 the euro sign; on disk they
// become two and three bytes of UTF-8.
TEST(FileStreams, NamesInCodePage1252BecomeUtf8) {
  ScratchDir scratch;
  std::FILE* f = winplat::OpenFileStream(scratch.Win("\xC4rger \x80.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("data", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(scratch.Read("Ärger €.txt"), "data");
  // Found again under another case.
  f = winplat::OpenFileStream(scratch.Win("\xE4RGER \x80.TXT").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(
      winplat::SameFile(scratch.Win("\xC4rger \x80.txt").c_str(), scratch.Win("\xE4rger \x80.TXT").c_str()));
  EXPECT_EQ(winplat::OpenFileStream(scratch.Win("none\\x.txt").c_str(), "wb"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Pipes (and devices, sockets) are refused at once in every mode, so a reader never waits on
// one, and searches leave them out. A regular file still truncates and appends as asked.
TEST(FileStreams, PipesAreRefusedAtOnceAndLeftOutOfSearches) {
  ScratchDir scratch;
  scratch.MakeDir("dir");
  scratch.Write("dir/a.txt", "abc");
  // No one holds the other end of this pipe, so a plain blocking open for reading would wait until
  // a writer came.
  ASSERT_EQ(mkfifo(scratch.Fs("dir/pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", scratch.Fs("zero.txt"));
  // The work runs in a child, so that an open that does block fails the test instead of stopping
  // the whole run. The child counts its failures and returns the sum in place of asserting.
  EXPECT_TRUE(ChildPassesWithin(20, [&] {
    int failures = 0;
    for (const char* mode : {"rb", "r+b", "wb", "ab", "w+b"}) {
      std::FILE* f = winplat::OpenFileStream(scratch.Win("dir\\pipe.txt").c_str(), mode);
      failures += f != nullptr || GetLastError() != ERROR_ACCESS_DENIED;
    }
    failures += winplat::OpenFileStream(scratch.Win("zero.txt").c_str(), "rb") != nullptr;
    failures += FindAll(scratch.Win("dir\\*")) != std::vector<std::string>{".", "..", "a.txt"};
    return failures;
  }));
  std::FILE* f = winplat::OpenFileStream(scratch.Win("dir\\a.txt").c_str(), "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("d", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(scratch.Read("dir/a.txt"), "abcd");
  // Without the truncation the four bytes abcd would read xbcd afterwards.
  f = winplat::OpenFileStream(scratch.Win("dir\\a.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(scratch.Read("dir/a.txt"), "x");
}

TEST(Volumes, InformationOfAScratchDrive) {
  ScratchDir scratch;
  EXPECT_EQ(GetDriveTypeA("T:\\"), GetDriveTypeA("T:"));
  EXPECT_GE(GetDriveTypeA("T:\\"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeA(nullptr), GetDriveTypeA("C:\\")) << "the working directory is on C:";
  EXPECT_EQ(GetDriveTypeA("T:\\sub"), DRIVE_NO_ROOT_DIR);

  DWORD sectors = 0, bytes = 0, free_clusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &sectors, &bytes, &free_clusters, &total));
  // Sectors per cluster times bytes per sector is the cluster size, the unit in which the free and
  // total counts are given.
  EXPECT_GT(sectors * bytes, 0u);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free_clusters, total);

  char label[256], fs[64];
  DWORD max_component = 0;
  ASSERT_TRUE(
      GetVolumeInformationA("T:\\", label, sizeof label, nullptr, &max_component, nullptr, fs, sizeof fs));
  EXPECT_GT(max_component, 0u);
  EXPECT_NE(fs[0], '\0');
  // One byte has room for the closing zero alone, so no file system name fits.
  EXPECT_FALSE(GetVolumeInformationA("T:\\", label, sizeof label, nullptr, nullptr, nullptr, fs, 1));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char target[512];
  const DWORD n = QueryDosDeviceA("T:", target, sizeof target);
  // The count takes in the zero after the target and the one that closes the list: a folder path
  // of 10 bytes gives 12.
  EXPECT_EQ(n, scratch.dir().size() + 2);
  EXPECT_EQ(std::string(target), scratch.dir());
  EXPECT_EQ(QueryDosDeviceA("T:", target, 3), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(QueryDosDeviceA("Q:", target, sizeof target), 0u);
}

}  // namespace
