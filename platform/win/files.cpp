/*
 * Reads and changes file attributes and times, and opens streams, for Windows paths on a POSIX
 * file system. A path goes through MapPath first, and the system calls then work on the mapped
 * one; StatPath joins that step to StatFile for the attribute functions. SetLastErrorForPath turns
 * a failed lookup into the code to report. OpenFileStream leaves the choice of acceptable files to
 * OpenRegularFile and wraps the descriptor it gets.
 */
#include "platform/win/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win/error.h"
#include "platform/win/file_kind.h"
#include "platform/win/file_status.h"
#include "platform/win/path_map.h"
#include "platform/win/win_time.h"

namespace {

// SetFileAttributesA accepts these bits and stores nothing for them.
constexpr DWORD kAdvisory = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Bits that cannot be changed, so a request must repeat their present state. StatFile reports only
// HIDDEN of them, and a request for another one is refused.
constexpr DWORD kFixed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_OFFLINE |
                         FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

FILETIME FromStatx(const statx_timestamp& t) {
  return winplat::MakeFileTime(winplat::FileTimeFromUnix(t.tv_sec, static_cast<long>(t.tv_nsec)));
}

bool StatPath(LPCSTR path, winplat::MappedPath* mapped, winplat::FileStatus* st) {
  if (!winplat::MapPath(path, mapped)) return false;
  if (!winplat::StatFile(AT_FDCWD, mapped->path, winplat::BaseName(mapped->path), st)) {
    winplat::SetLastErrorForPath(errno, mapped->path);
    return false;
  }
  return true;
}

}  // namespace

namespace winplat {

// "/a/b/" gives "b", and "/" gives an empty string.
std::string BaseName(const std::string& fs_path) {
  std::string p = fs_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool StatFile(int dir_fd, const std::string& fs_path, const std::string& name, FileStatus* out) {
  struct statx sx;
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (statx(dir_fd, fs_path.c_str(), 0, mask, &sx) != 0) {
    if (errno != ENOENT || statx(dir_fd, fs_path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return false;
  }
  DWORD a = 0;
  // A directory is not reported as read-only. For the rest the owner's write bit decides, whether
  // or not this process could write.
  if (S_ISDIR(sx.stx_mode))
    a |= FILE_ATTRIBUTE_DIRECTORY;
  else if (!(sx.stx_mode & S_IWUSR))
    a |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL is valid only alone, so it is set when no other bit is.
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  out->attributes = a;
  out->last_write = FromStatx(sx.stx_mtime);
  out->last_access = FromStatx(sx.stx_atime);
  // Not every file system records a creation time; stx_mask tells whether this one did.
  out->creation = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : out->last_write;
  out->size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out->special = S_ISFIFO(sx.stx_mode) || S_ISSOCK(sx.stx_mode) || S_ISCHR(sx.stx_mode) || S_ISBLK(sx.stx_mode);
  return true;
}

void SetLastErrorForPath(int err, const std::string& fs_path) {
  if (err != ENOENT) {
    SetLastErrorFromErrno(err);
    return;
  }
  std::string parent = fs_path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  // "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives the working directory.
  parent = slash == std::string::npos ? std::string(".") : parent.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  SetLastError(stat(parent.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

BOOL SetFileLastWriteTime(LPCSTR path, const FILETIME* utc) {
  MappedPath mapped;
  if (!utc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!MapPath(path, &mapped)) return FALSE;
  LONGLONG seconds;
  long nanoseconds;
  UnixFromFileTime(FileTimeValue(*utc), &seconds, &nanoseconds);
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = nanoseconds;
  if (utimensat(AT_FDCWD, mapped.path.c_str(), times, 0) != 0) {
    SetLastErrorForPath(errno, mapped.path);
    return FALSE;
  }
  return TRUE;
}

// Compares device and inode, so hard links and symbolic links to one file count as the same. A
// path that cannot be mapped or looked up gives FALSE, just as two different files do.
BOOL SameFile(LPCSTR path_a, LPCSTR path_b) {
  MappedPath a, b;
  struct stat sa, sb;
  if (!MapPath(path_a, &a) || !MapPath(path_b, &b) || stat(a.path.c_str(), &sa) != 0 ||
      stat(b.path.c_str(), &sb) != 0)
    return FALSE;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? TRUE : FALSE;
}

std::FILE* OpenFileStream(LPCSTR path, const char* mode) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The mode is rebuilt in a fixed form, "rt+" becoming "r+b"; 't' is accepted but brings no
  // newline translation.
  std::string fs_mode(1, mode[0]);
  bool plus = false;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') {
      plus = true;
    } else if (*m != 'b' && *m != 't') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  if (plus) fs_mode += '+';
  fs_mode += 'b';

  MappedPath mapped;
  if (!MapPath(path, &mapped)) return nullptr;
  const bool writes = mode[0] != 'r' || plus;
  struct stat st;
  // The owner's write bit is tested by hand because a privileged process could open a read-only
  // file all the same. A missing file passes, and the open below decides.
  if (stat(mapped.path.c_str(), &st) == 0 && writes && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int flags = plus ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  // Only regular files: a pipe or a device named here must not hold the caller up.
  const int fd = OpenRegularFile(mapped.path, flags, 0666);
  if (fd < 0) {
    if (errno == EISDIR || errno == ENXIO)
      SetLastError(ERROR_ACCESS_DENIED);
    else
      SetLastErrorForPath(errno, mapped.path);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, fs_mode.c_str());
  if (!f) {
    // Must come before close, which can change errno. The descriptor still belongs to this
    // function, since fdopen takes it over only on success.
    SetLastErrorFromErrno(errno);
    close(fd);
    return nullptr;
  }
  return f;
}

}  // namespace winplat

DWORD GetFileAttributesA(LPCSTR path) {
  winplat::MappedPath mapped;
  winplat::FileStatus st;
  if (!StatPath(path, &mapped, &st)) return INVALID_FILE_ATTRIBUTES;
  return st.attributes;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  winplat::MappedPath mapped;
  winplat::FileStatus st;
  if (!StatPath(path, &mapped, &st)) return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  data->dwFileAttributes = st.attributes;
  data->ftCreationTime = st.creation;
  data->ftLastAccessTime = st.last_access;
  data->ftLastWriteTime = st.last_write;
  // A size of 0x100000005 is split into high 1 and low 5.
  data->nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(st.size);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  winplat::MappedPath mapped;
  winplat::FileStatus current;
  if (!StatPath(path, &mapped, &current)) return FALSE;
  if (attributes & ~(kAdvisory | kFixed | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For a file named ".x" the request must include HIDDEN, and for "x" it must not, because the
  // name alone decides that bit.
  if ((attributes & kFixed) != (current.attributes & kFixed)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // A directory's mode is left alone, so asking for READONLY succeeds without effect.
  if (current.attributes & FILE_ATTRIBUTE_DIRECTORY) return TRUE;
  struct stat st;
  if (stat(mapped.path.c_str(), &st) != 0) {
    winplat::SetLastErrorForPath(errno, mapped.path);
    return FALSE;
  }
  // Read-only takes away all three write bits, but lifting it gives back only the owner's: 0664
  // becomes 0444 and then 0644.
  const mode_t mode =
      (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  // With nothing to change chmod is not called, so the request succeeds even for a caller who does
  // not own the file.
  if ((mode & 07777) != (st.st_mode & 07777) && chmod(mapped.path.c_str(), mode & 07777) != 0) {
    winplat::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
