// Directory searches by Windows path pattern.
//
// The pattern's last component may hold '*' (any run of characters) and '?' (one character),
// matched without regard to case; a trailing ".*" also matches nothing, so "*.*" is every
// name and "name.*" finds "name". "." and ".." come first, as the platform delivers them, for
// every directory but a drive's root. The other names follow in the platform's sorted order
// (upper-cased code page 1252, then byte order), shown in code page 1252; names that cannot
// be shown that way are left out (path_map.h), and so are pipes, sockets and devices.
#pragma once

#include "platform/win/files.h"
#include "platform/win/win_types.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};

// The first match, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder does not exist, or the error of the mapping.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// The next match; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
