// What the file functions of this layer share: attributes and times from the file system's
// status of a file, and the error for a path that does not exist.
#pragma once

#include <string>

#include "platform/win/win_types.h"

struct stat;

namespace winplat {

struct FileStatus {
  DWORD attributes;
  FILETIME creation;
  FILETIME last_access;
  FILETIME last_write;
  ULONGLONG size;
  bool special;  // a pipe, socket or device: neither a file nor a directory of the platform
};

// Status of fs_path (following symbolic links; a dangling link reports itself) relative to
// the directory dir_fd (AT_FDCWD for the working directory); name is the entry's file name,
// whose leading '.' makes it hidden. False with errno set.
bool StatFile(int dir_fd, const std::string& fs_path, const std::string& name, FileStatus* out);

// Sets the last error for a failed lookup of fs_path: ENOENT becomes ERROR_PATH_NOT_FOUND
// when the folder above is missing as well, else ERROR_FILE_NOT_FOUND.
void SetLastErrorForPath(int err, const std::string& fs_path);

// The last component of a file-system path.
std::string BaseName(const std::string& fs_path);

}  // namespace winplat
