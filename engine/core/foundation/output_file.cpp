#include "engine/core/foundation/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string_view>

#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

constexpr int kNameAttempts = 64;
// Temporary files are ".orv" and eight random letters or digits, then ".tmp": hidden from
// listings of pictures, and short, so that a destination of any legal name has one beside it.
constexpr char kTempPrefix[] = ".orv";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandom = 8;
constexpr std::size_t kTempNameLength = sizeof kTempPrefix - 1 + kTempRandom + sizeof kTempSuffix - 1;

bool IsTempName(std::string_view name) {
  if (name.size() != kTempNameLength || !name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  const std::string_view random = name.substr(sizeof kTempPrefix - 1, kTempRandom);
  return std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string TempName(const std::string& dir) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::string name = dir + "/" + kTempPrefix;
  for (std::size_t i = 0; i < kTempRandom; ++i) name.push_back(kChars[rd() % (sizeof kChars - 1)]);
  return name + kTempSuffix;
}

// A writer holds the lock of its temporary file from just after creating it until the file
// is in place. One whose lock can be taken belongs to a writer that was killed or crashed,
// and is removed. A writer that finds its new file removed before it locked it takes
// another name.
void SweepStaleTemps(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    if (!IsTempName(e->d_name)) continue;
    const std::string path = dir + "/" + e->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// Makes a rename in the file's folder durable: 0, or the error.
int SyncFolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return err;
}

int FailWith(int err) {
  winplat::SetLastErrorFromErrno(err);
  return 0;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Create(const char* path) {
  Abandon();
  winplat::MappedPath mapped;
  if (!winplat::MapPath(path, &mapped)) return 0;
  std::string target = mapped.path;
  if (!target.empty() && target.back() == '/') return FailWith(EISDIR);

  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe: nothing can be renamed onto it.
      stream_ = std::fopen(target.c_str(), "wbe");
      if (!stream_) return FailWith(errno);
      target_ = std::move(target);
      return 1;
    }
    // A read-only file is refused, as the platform refuses to open it for writing.
    if (!(st.st_mode & S_IWUSR)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    // Replace the file a link points to, not the link.
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return FailWith(errno);
    target = real;
    std::free(real);
    mode = st.st_mode & 07777;
    keep_mode = true;
  } else if (errno != ENOENT) {
    return FailWith(errno);
  }

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  SweepStaleTemps(dir);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TempName(dir);
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return FailWith(errno);
    }
    struct stat created;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &created) != 0 || created.st_nlink == 0) {
      // A sweep took it for a stale file; it removes it.
      close(fd);
      continue;
    }
    if (keep_mode && fchmod(fd, mode) != 0) {
      const int err = errno;
      close(fd);
      unlink(temp.c_str());
      return FailWith(err);
    }
    stream_ = fdopen(fd, "w+b");
    if (!stream_) {
      const int err = errno;
      close(fd);
      unlink(temp.c_str());
      return FailWith(err);
    }
    target_ = std::move(target);
    temp_ = std::move(temp);
    return 1;
  }
  return FailWith(EEXIST);
}

int OutputFile::Commit(int durable) {
  if (!stream_) return 0;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  int err = 0;
  errno = 0;
  if (std::fflush(stream) != 0 || std::ferror(stream)) err = errno ? errno : EIO;
  if (!err && durable && !temp_.empty() && fsync(fileno(stream)) != 0) err = errno;
  // The lock stays held through a second descriptor until the file has its name, so that no
  // sweep takes the closed file for a stale one.
  const int lock = temp_.empty() ? -1 : fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0);
  if (!err && !temp_.empty() && lock < 0) err = errno;
  if (std::fclose(stream) != 0 && !err) err = errno ? errno : EIO;
  if (!err && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err && !temp_.empty()) unlink(temp_.c_str());
  if (lock >= 0) close(lock);
  if (!err && durable && !temp_.empty()) err = SyncFolderOf(target_);
  temp_.clear();
  target_.clear();
  return err ? FailWith(err) : 1;
}

void OutputFile::Abandon() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  target_.clear();
}
