/*
 * Tests temporary files that live exactly as long as their objects, and the sweep that clears up
 * files left by others. Create makes and opens a uniquely named file after removing stale ones,
 * transfers work until Close, and the destructor deletes the file. A file counts as live until its
 * object is destroyed, even when closed or owned by another process. Each test works in its own
 * ScratchTempDir and looks at the folder directly to see what was created or removed.
 */
#include "style/timeline/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/win/path_map.h"
#include "style/timeline/string_util.h"
#include "temp_dir_fixture.h"

namespace {

// The file-system path of a temporary file, through its Windows path.
std::string FsPath(const utils::TempFile& file) {
  winplat::MappedPath mapped;
  if (!winplat::MapPath(StringUtil().ToNarrow(file.GetPath()).c_str(), &mapped)) return {};
  return mapped.path;
}

std::string NameOf(const utils::TempFile& file) { return std::filesystem::path(FsPath(file)).filename(); }

// The pattern has to match the whole name and respects case: "pel", six letters or digits, then
// ".tmp".
bool IsOurName(const std::string& name) { return std::regex_match(name, std::regex("pel[A-Za-z0-9]{6}\\.tmp")); }

TEST(TempFile, CreatesAnOpenPrivateFileInTheTemporaryFolder) {
  ScratchTempDir temp;
  utils::TempFile file;
  EXPECT_TRUE(file.GetPath().empty());
  ASSERT_TRUE(file.Create(0));
  const std::string name = NameOf(file);
  EXPECT_TRUE(IsOurName(name)) << name;
  EXPECT_EQ(FsPath(file), temp.Path(name)) << "the Windows path names the file";
  struct stat st;
  ASSERT_EQ(stat(temp.Path(name).c_str(), &st), 0);
  // Reading and writing for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // Moving by 0 from origin 1, the current position, is how the tests ask for the position. Origin
  // 0 is the start and 2 the end.
  EXPECT_EQ(file.Seek(0, 1), 0);
  EXPECT_FALSE(file.Create(0)) << "one file per object";
}

TEST(TempFile, PreSizedFilesAndTheirTransfers) {
  ScratchTempDir temp;
  utils::TempFile file;
  ASSERT_TRUE(file.Create(1000));
  EXPECT_EQ(std::filesystem::file_size(FsPath(file)), 1000u);
  EXPECT_EQ(file.Seek(0, 1), 0) << "the position stays at the start";

  // The first byte starts as 1, so a Read that reported success without storing anything would
  // leave 999 zeros, not 1000.
  char zeros[1000] = {1};
  EXPECT_TRUE(file.Read(zeros, sizeof zeros));
  EXPECT_EQ(std::count(zeros, zeros + sizeof zeros, 0), 1000);
  char byte;
  EXPECT_FALSE(file.Read(&byte, 1)) << "a read past the end is a failure, not a silent short read";

  EXPECT_EQ(file.Seek(-10, 2), 990);
  // Writing 13 bytes at 990 passes the old end and extends the file to 1003. The '5' lands at 995,
  // so the eight bytes from there are "56789abc".
  EXPECT_TRUE(file.Write("0123456789abc", 13));
  EXPECT_EQ(file.Seek(0, 2), 1003);
  EXPECT_EQ(file.Seek(995, 0), 995);
  char back[8] = {};
  EXPECT_TRUE(file.Read(back, 8));
  EXPECT_EQ(std::string(back, 8), "56789abc");
  EXPECT_EQ(file.Seek(-3, 1), 1000);
  EXPECT_TRUE(file.Flush());

  // 64-bit positions.
  EXPECT_EQ(file.Seek(5000000000LL, 0), 5000000000LL);
  // A position before the start is refused with -1, the same answer a closed file gives.
  EXPECT_EQ(file.Seek(-1, 0), -1);
  EXPECT_EQ(file.Seek(0, 3), -1) << "no such origin";
}

TEST(TempFile, ALengthThatCannotBeSetFailsAndTheFileStaysUntilDestruction) {
  ScratchTempDir temp;
  std::string name;
  {
    utils::TempFile file;
    // No file can have this length, so Create fails after the file was made. The object still owns
    // it, which is why the name can be read and the destructor removes it.
    EXPECT_FALSE(file.Create(UINT64_MAX));
    name = NameOf(file);
    EXPECT_TRUE(temp.Exists(name));
    EXPECT_TRUE(file.Write("x", 1)) << "the file stays open";
  }
  EXPECT_FALSE(temp.Exists(name));
}

TEST(TempFile, ClosedFilesRefuseTransfersAndGoAtDestruction) {
  ScratchTempDir temp;
  temp.Plant("unrelated.txt");
  std::string name;
  {
    utils::TempFile never_created;
  }
  EXPECT_EQ(temp.Names(), std::vector<std::string>{"unrelated.txt"}) << "an object without a file deletes nothing";
  {
    utils::TempFile file;
    ASSERT_TRUE(file.Create(0));
    ASSERT_TRUE(file.Write("abc", 3));
    file.Close();
    // A second Close does nothing.
    file.Close();
    char c;
    EXPECT_FALSE(file.Write("d", 1));
    EXPECT_FALSE(file.Read(&c, 1));
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_FALSE(file.Flush());
    name = NameOf(file);
    EXPECT_FALSE(name.empty()) << "the name stays after Close";
    std::ifstream in(temp.Path(name));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc") << "others can read it by its path";
  }
  EXPECT_FALSE(temp.Exists(name));
  EXPECT_TRUE(temp.Exists("unrelated.txt"));
}

TEST(TempFile, LiveFilesSurviveLaterCreationsAndSweeps) {
  ScratchTempDir temp;
  utils::TempFile first;
  ASSERT_TRUE(first.Create(0));
  utils::TempFile second;
  ASSERT_TRUE(second.Create(0));
  EXPECT_NE(NameOf(first), NameOf(second));
  EXPECT_TRUE(temp.Exists(NameOf(first)));
  // Written and closed for a reader that has not loaded it yet: still live.
  first.Close();
  // The sweep is called directly here, and the Create below runs it once more. Both meet a closed
  // file whose object still exists, so being live cannot depend on the file being open for
  // transfers.
  DeleteStaleTempFiles();
  utils::TempFile third;
  ASSERT_TRUE(third.Create(0));
  EXPECT_TRUE(temp.Exists(NameOf(first)));
  EXPECT_TRUE(temp.Exists(NameOf(second)));
}

TEST(TempFile, SweepsRemoveOnlyStaleFilesOfTheExactForm) {
  ScratchTempDir temp;
  const char* unrelated[] = {"pelican.txt", "pelAbC123.tmp.bak", "pelAB.tmp", "xpelAbC123.tmp", "pelAbC12_.tmp",
                             "PELAbC123.tmp", "pelAbC1234.tmp", "pelAbC123.TMP"};
  // Each name misses the form in some way: "pelAbC1234.tmp" has seven characters in the middle,
  // "pelAbC12_.tmp" an underscore, and two differ in case alone.
  for (const char* name : unrelated) temp.Plant(name);
  temp.Plant("pelAbC123.tmp");
  temp.Plant("pel000000.tmp");
  // This directory and the link below have names of the exact form, so the kind of entry is what
  // saves them.
  std::filesystem::create_directory(temp.Path("pelDirXY1.tmp"));
  temp.Plant("target.txt", "kept");
  std::filesystem::create_symlink(temp.Path("target.txt"), temp.Path("pelLink01.tmp"));

  utils::TempFile file;
  // Create does the sweeping, with no separate call.
  ASSERT_TRUE(file.Create(0));
  EXPECT_FALSE(temp.Exists("pelAbC123.tmp"));
  EXPECT_FALSE(temp.Exists("pel000000.tmp"));
  for (const char* name : unrelated) EXPECT_TRUE(temp.Exists(name)) << name;
  EXPECT_TRUE(temp.Exists("pelDirXY1.tmp")) << "directories are not ours";
  EXPECT_TRUE(temp.Exists("pelLink01.tmp")) << "nor are links";
  EXPECT_TRUE(temp.Exists("target.txt"));
}

TEST(TempFile, AnotherProcesssLiveFileSurvivesASweep) {
  ScratchTempDir temp;
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports its file's name and then waits for a byte, which holds the file live while
  // the parent sweeps.
  if (child == 0) {
    int status = 1;
    {
      // The inner block destroys the file before _exit, which runs no destructors. For the same
      // reason the child's copy of the ScratchTempDir never removes the folder the parent is
      // using.
      utils::TempFile file;
      if (file.Create(100)) {
        const std::string name = NameOf(file);
        char go;
        if (write(to_parent[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) &&
            read(to_child[0], &go, 1) == 1)
          status = 0;
      }
    }
    _exit(status);
  }
  char buffer[64] = {};
  // Blocks until the name arrives, so the child's file is certain to exist before the sweep
  // starts.
  const ssize_t n = read(to_parent[0], buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  const std::string name(buffer, static_cast<std::size_t>(n));
  DeleteStaleTempFiles();
  utils::TempFile mine;
  EXPECT_TRUE(mine.Create(0));
  EXPECT_TRUE(temp.Exists(name)) << "the other process holds it";
  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  int status = 0;
  // Waiting for the child to end comes first, because its file is deleted just before it exits.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(temp.Exists(name)) << "its owner deleted it";
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

TEST(TempFile, AFolderWithoutAWindowsPathCannotBeUsed) {
  ScratchTempDir temp;
  // The only drive now maps to a folder that does not contain the temporary one, so no Windows
  // path can be formed for a file there.
  setenv("ORV_DRIVES", "Q=/nonexistent-drive", 1);
  utils::TempFile file;
  EXPECT_FALSE(file.Create(0));
  unsetenv("ORV_DRIVES");
  // The refused Create leaves no file behind.
  EXPECT_TRUE(temp.Names().empty());
}

TEST(TempFile, FreeSpaceOfTheTemporaryFolder) {
  ScratchTempDir temp;
  EXPECT_GT(GetTempFreeSpace(), 0u);
}

}  // namespace
