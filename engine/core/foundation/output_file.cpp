#include "engine/core/foundation/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/win/error.h"
#include "platform/win/path_map.h"

namespace {

constexpr int kNameAttempts = 64;

// A name for the temporary file that no directory listing takes for a picture: a leading '.'
// (hidden) and a random tail.
std::string TempName(const std::string& dir, const std::string& base) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::string name = dir + "/." + base + ".";
  for (int i = 0; i < 8; ++i) name.push_back(kChars[rd() % (sizeof kChars - 1)]);
  return name + ".tmp";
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
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temp = TempName(dir == "/" ? "" : dir, base);
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return FailWith(errno);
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

int OutputFile::Commit() {
  if (!stream_) return 0;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  int err = 0;
  errno = 0;
  if (std::fflush(stream) != 0 || std::ferror(stream)) err = errno ? errno : EIO;
  if (std::fclose(stream) != 0 && !err) err = errno ? errno : EIO;
  if (!err && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err && !temp_.empty()) unlink(temp_.c_str());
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
