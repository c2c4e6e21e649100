/*
 * Tells regular files from everything else, either by name before any opening or on an open
 * descriptor, where the answer holds for the very file that is returned.
 */
#include "platform/win/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/error.h"
#include "platform/win/file_status.h"
#include "platform/win/path_map.h"

namespace winplat {

BOOL IsRegularFile(LPCSTR path) {
  MappedPath mapped;
  if (!MapPath(path, &mapped)) return FALSE;
  struct stat st;
  if (stat(mapped.path.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, mapped.path);
    return FALSE;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

int OpenRegularFile(const std::string& fs_path, int flags, mode_t mode) {
  // O_NOCTTY keeps a terminal named here from becoming the controlling one.
  const int fd = open(fs_path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
  else if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)
    err = errno;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    err = errno;
  // close can change errno, so the first error is kept in err and put back afterwards.
  if (err) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace winplat
