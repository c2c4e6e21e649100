#include "style/timeline/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/files.h"
#include "platform/win/path_map.h"
#include "style/timeline/string_util.h"

namespace {

constexpr char kPrefix[] = "pel";
constexpr char kSuffix[] = ".tmp";
constexpr std::size_t kRandomChars = 6;
constexpr std::size_t kNameLength = sizeof kPrefix - 1 + kRandomChars + sizeof kSuffix - 1;

// $TMPDIR when it names a directory by an absolute path, else /tmp.
std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  if (env && env[0] == '/' && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  return "/tmp";
}

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Exactly the names Create makes.
bool IsTempFileName(const char* name) {
  if (std::strlen(name) != kNameLength) return false;
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* random = name + sizeof kPrefix - 1;
  for (std::size_t i = 0; i < kRandomChars; ++i) {
    if (!IsAlnum(random[i])) return false;
  }
  return std::strcmp(random + kRandomChars, kSuffix) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the open file: a sweep of another process may have removed
// it between its creation and its lock.
bool StillNamed(int fd, const char* path) {
  struct stat open_file, named;
  return fstat(fd, &open_file) == 0 && lstat(path, &named) == 0 && SameFile(open_file, named);
}

// Sets the length, reserving the space where the file system can.
bool PreSize(int fd, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(INT64_MAX)) return false;
  const off_t length = static_cast<off_t>(size);
  int result;
  do {
    result = fallocate(fd, 0, 0, length);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  if (errno != EOPNOTSUPP) return false;
  return ftruncate(fd, length) == 0;
}

// Repeats the transfer until count bytes have moved; false when the system fails or the file
// ends first.
template <typename Bytes, typename Transfer>
bool TransferAll(int fd, Bytes* bytes, DWORD count, Transfer transfer) {
  for (DWORD done = 0; done < count;) {
    const ssize_t n = transfer(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<DWORD>(n);
  }
  return true;
}

}  // namespace

namespace utils {

TempFile::~TempFile() {
  Close();
  if (fd_ >= 0) {
    if (StillNamed(fd_, fs_path_.c_str())) unlink(fs_path_.c_str());
    close(fd_);
  }
}

bool TempFile::Create(std::uint64_t size) {
  if (!name_.empty()) return false;
  DeleteStaleTempFiles();
  const std::string dir = TempDirectory();
  std::string win_dir;
  if (!winplat::WindowsPathOf(dir, &win_dir)) return false;
  if (win_dir.back() != '\\') win_dir += '\\';
  if (win_dir.size() + kNameLength >= MAX_PATH) return false;
  // A fresh name can be taken by another process's sweep before it is locked here; then a
  // new one is made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = dir + "/" + kPrefix + std::string(kRandomChars, 'X') + kSuffix;
    const int fd = mkostemps(path.data(), sizeof kSuffix - 1, O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path.c_str())) {
      fd_ = fd;
      open_ = true;
      fs_path_ = path;
      name_ = win_dir + path.substr(dir.size() + 1);
      return size == 0 || PreSize(fd_, size);
    }
    close(fd);
  }
  return false;
}

std::u16string TempFile::GetPath() const { return StringUtil().ToWide(name_); }

bool TempFile::Write(const void* buffer, DWORD count) {
  return open_ && TransferAll(fd_, static_cast<const char*>(buffer), count, ::write);
}

bool TempFile::Read(void* buffer, DWORD count) {
  return open_ && TransferAll(fd_, static_cast<char*>(buffer), count, ::read);
}

std::int64_t TempFile::Seek(std::int64_t distance, int origin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!open_ || origin < 0 || origin > 2) return -1;
  const off_t at = lseek(fd_, static_cast<off_t>(distance), kWhence[origin]);
  return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

bool TempFile::Flush() { return open_ && fsync(fd_) == 0; }

void TempFile::Close() { open_ = false; }

}  // namespace utils

std::uint64_t GetTempFreeSpace() {
  struct statvfs vfs;
  if (statvfs(TempDirectory().c_str(), &vfs) != 0) return 0;
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

void DeleteStaleTempFiles() {
  DIR* dir = opendir(TempDirectory().c_str());
  if (!dir) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempFileName(entry->d_name)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat open_file, named;
    // A live file is locked by the object that made it, in this process or another.
    if (fstat(fd, &open_file) == 0 && S_ISREG(open_file.st_mode) && open_file.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(open_file, named)) {
      unlinkat(dir_fd, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(dir);
}
