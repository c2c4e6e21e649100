#include "platform/win/file_kind.h"

#include <sys/stat.h>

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

}  // namespace winplat
