#include "platform/win/registry_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_kind.h"
#include "platform/win/registry_text.h"

namespace winplat::reg {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0700;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifference = 11644473600LL;

// A file-size limit is a full disk to the caller.
DWORD WriteError(int err) { return err == EFBIG ? ERROR_DISK_FULL : ErrorFromErrno(err); }

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// Makes every missing folder of an absolute path.
LONG MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (mkdir(prefix.c_str(), kNewFolderMode) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    if (slash == std::string::npos) return ERROR_SUCCESS;
  }
}

// The lock and temporary files of a registry file sit in its folder under a short name of
// their own, so that they fit whatever length the file's name has (up to the 255 bytes a
// name may take): ".orvreg-", 16 hexadecimal digits of a hash of the file's name, then ".lock",
// or ".tmp" and six characters of mkstemp. Each registry file thus keeps a lock of its own.
// Temporary files are written only under the file's lock, so any found by the holder of that
// lock were left by a writer that was killed.
constexpr char kSidePrefix[] = ".orvreg-";
constexpr char kLockMark[] = ".lock";
constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempRandom = 6;

struct SplitPath {
  std::string dir;   // "." for a bare name
  std::string base;  // the file's own name
};

SplitPath Split(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {".", file};
  return {slash == 0 ? "/" : file.substr(0, slash), file.substr(slash + 1)};
}

// The side files' name up to their mark: ".orvreg-" and the FNV-1a hash of the file's name.
std::string SideStem(const std::string& base) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : base) hash = (hash ^ c) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string stem = kSidePrefix;
  for (int shift = 60; shift >= 0; shift -= 4) stem.push_back(kHex[(hash >> shift) & 15]);
  return stem;
}

std::string LockPath(const std::string& file) {
  const SplitPath where = Split(file);
  return where.dir + "/" + SideStem(where.base) + kLockMark;
}

std::string TempPattern(const std::string& file) {
  const SplitPath where = Split(file);
  return where.dir + "/" + SideStem(where.base) + kTempMark + std::string(kTempRandom, 'X');
}

void SweepStaleTemps(const std::string& file) {
  const SplitPath where = Split(file);
  const std::string stem = SideStem(where.base) + kTempMark;
  DIR* d = opendir(where.dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() != stem.size() + kTempRandom || !name.starts_with(stem)) continue;
    const std::string_view random = name.substr(stem.size());
    if (std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

StorePath ResolveStorePath() {
  if (const char* named = std::getenv("ORV_REGISTRY"); named && *named) return {named, false};
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return {config + "/orvalis/registry.reg", true};
}

StoreFile::~StoreFile() { Forget(); }

void StoreFile::Forget() {
  if (held_fd_ >= 0) close(held_fd_);
  held_fd_ = -1;
  loaded_ = false;
  stamp_ = Stamp();
  state_ = ERROR_SUCCESS;
  problem_.clear();
  tree_ = Tree();
}

void StoreFile::Hold(int fd, const Stamp& stamp) {
  if (held_fd_ >= 0) close(held_fd_);
  held_fd_ = fd;
  stamp_ = stamp;
  loaded_ = true;
}

StoreFile::Stamp StoreFile::StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.mtime_sec = st.st_mtim.tv_sec;
  s.mtime_nsec = st.st_mtim.tv_nsec;
  return s;
}

LONG StoreFile::Refresh() {
  const StorePath where = ResolveStorePath();
  if (where.file.empty()) return ERROR_PATH_NOT_FOUND;
  return RefreshAt(where.file);
}

LONG StoreFile::RefreshAt(const std::string& file) {
  if (file != path_) {
    Forget();
    path_ = file;
  }
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) return ErrorFromErrno(errno);
    if (!loaded_ || stamp_.exists) {
      Forget();
      loaded_ = true;
    }
    return ERROR_SUCCESS;
  }
  if (loaded_ && StampOf(st) == stamp_) return state_;
  return Load();
}

LONG StoreFile::Load() {
  // Without blocking: a pipe or a device named as the registry must not hang the caller (the
  // host's start-up, loading our library) before its type is looked at.
  const int fd = OpenRegularFile(path_, O_RDONLY);
  if (fd < 0) {
    if (errno == ENXIO || errno == EISDIR) return ERROR_CANTOPEN;
    if (errno != ENOENT) return ErrorFromErrno(errno);
    Forget();
    loaded_ = true;
    return ERROR_SUCCESS;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ERROR_CANTOPEN;
  }
  std::string text;
  bool too_large = static_cast<unsigned long long>(st.st_size) > kMaxFileBytes;
  if (!too_large) {
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
      if (got == text.size()) {
        if (text.size() > kMaxFileBytes) {
          too_large = true;
          break;
        }
        text.resize(std::min(text.size() * 2, kMaxFileBytes + 1));
      }
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        close(fd);
        return ERROR_CANTREAD;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  Tree tree;
  ParseProblem problem;
  if (too_large) {
    problem.what = "the file is larger than 64 MiB";
  } else if (ParseText(text, &tree, &problem)) {
    tree_ = std::move(tree);
    Hold(fd, StampOf(st));
    state_ = ERROR_SUCCESS;
    problem_.clear();
    return state_;
  }
  // Remember the refusal for this version of the file, so that it is not read again until
  // it changes.
  Forget();
  Hold(fd, StampOf(st));
  state_ = ERROR_BADDB;
  problem_ = path_ + (problem.line ? ": line " + std::to_string(problem.line) : std::string()) + ": " + problem.what;
  return state_;
}

LONG StoreFile::Update(const Change& change) {
  const StorePath where = ResolveStorePath();
  if (where.file.empty()) return ERROR_PATH_NOT_FOUND;
  if (where.is_default) {
    const LONG made = MakeFolders(where.file.substr(0, where.file.rfind('/')));
    if (made != ERROR_SUCCESS) return made;
  }
  const int lock = open(LockPath(where.file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (lock < 0) return ErrorFromErrno(errno);
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      close(lock);
      return ErrorFromErrno(err);
    }
  }
  SweepStaleTemps(where.file);
  LONG result = RefreshAt(where.file);
  if (result == ERROR_SUCCESS) {
    Tree copy = tree_;
    bool changed = false;
    result = change(&copy, &changed);
    if (result == ERROR_SUCCESS && changed) {
      const std::string text = FormatTree(copy);
      result = text.size() > kMaxFileBytes ? ERROR_NOT_ENOUGH_MEMORY : Write(text);
      if (result == ERROR_SUCCESS) tree_ = std::move(copy);
    }
  }
  close(lock);
  return result;
}

LONG StoreFile::Write(const std::string& text) {
  mode_t mode = kNewFileMode;
  struct stat old;
  if (stat(path_.c_str(), &old) == 0) mode = old.st_mode & 07777;

  std::string temp = TempPattern(path_);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return WriteError(errno);
  int kept = -1;
  const auto fail = [&](int err) {
    if (fd >= 0) close(fd);
    if (kept >= 0) close(kept);
    unlink(temp.c_str());
    return WriteError(err);
  };
  if (fchmod(fd, mode) != 0) return fail(errno);
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  struct stat st;
  if (fsync(fd) != 0 || fstat(fd, &st) != 0) return fail(errno);
  // The new file stays open once it is in place, to pin its inode number.
  kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return fail(errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (rename(temp.c_str(), path_.c_str()) != 0) return fail(errno);
  Hold(kept, StampOf(st));
  state_ = ERROR_SUCCESS;
  problem_.clear();
  return ERROR_SUCCESS;
}

FILETIME StoreFile::FileTime() const {
  FILETIME ft{0, 0};
  if (!stamp_.exists) return ft;
  const unsigned long long ticks =
      static_cast<unsigned long long>(stamp_.mtime_sec + kEpochDifference) * 10000000ULL +
      static_cast<unsigned long long>(stamp_.mtime_nsec / 100);
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

}  // namespace winplat::reg
