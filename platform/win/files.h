// File attributes, times and streams by Windows path (path_map.h maps the path).
//
// The attributes the file system has are reported: directory; read-only when the owner may
// not write a file (directories are never read-only: the platform does not honour the bit on
// them); hidden for names that begin with '.'; normal when nothing else applies. Only the
// read-only bit can be changed. The platform's advisory bits (archive, normal, temporary, not
// content indexed) are accepted and not kept; asking for a hidden, system, offline,
// compressed or encrypted state the file does not already have fails with
// ERROR_NOT_SUPPORTED.
#pragma once

#include <cstdio>

#include "platform/win/win_types.h"

constexpr DWORD MAX_PATH = 260;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x00000800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x00004000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder
// is missing too) or the error of the failing call.
DWORD GetFileAttributesA(LPCSTR path);
// Attributes, times (UTC) and size; info is a WIN32_FILE_ATTRIBUTE_DATA.
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

namespace winplat {

// Sets a file's last-write time (UTC); the other times stay. Works on read-only files.
BOOL SetFileLastWriteTime(LPCSTR path, const FILETIME* utc);

// TRUE when both paths name one existing file (through links or differently cased names).
BOOL SameFile(LPCSTR path_a, LPCSTR path_b);

// fopen by Windows path. mode is "r", "w" or "a", optionally with "+", "b" and "t" ("t" is
// the default binary behaviour: there is no newline translation). Opening a read-only file
// for writing fails with ERROR_ACCESS_DENIED, as it does on the platform, whoever the caller
// is; so does opening a directory, a pipe, a socket or a device (refused at once, without
// waiting on it). Null with the last error set on failure.
std::FILE* OpenFileStream(LPCSTR path, const char* mode);

}  // namespace winplat
