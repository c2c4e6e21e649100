// Windows paths as text: either separator is accepted, the backslash is written.
#pragma once

#include <cstdint>

// Where the directory part ends: at the last backslash or slash, or just after the last ':'
// when that comes later; the path's start when there is none (writing a zero there leaves
// the folder).
char* PathDirEnd(char* path);
const char* PathDirEnd(const char* path);
// Just after the last backslash, slash or ':'; the path's start when there is none.
char* PathFilePart(char* path);
const char* PathFilePart(const char* path);

// Appends name to the directory in buffer (a backslash between them unless the directory is
// empty or ends in a separator); a name that holds ':' replaces the buffer's contents. 1, or 0
// with the buffer unchanged when the result does not fit in size bytes.
int PathJoin(char* buffer, const char* name, std::uint32_t size);

// The path with slashes turned into backslashes, runs of separators made one, "/x/" at the
// start made "x:\", two leading separators made "\\" and a ':' not followed by a separator
// given one. The result goes into buffer (size bytes) or, without a buffer, into one buffer of
// the library that the next such call overwrites (one thread at a time). Null when the path
// is null, the result grows beyond 2046 characters or does not fit the buffer; the buffer is
// then unchanged.
char* PathNormalize(const char* path, char* buffer, std::uint32_t size);

// Copies count components of path, starting with component first (counted from 0), into
// buffer: the separators between them but not the one after the last; a drive ("D:\") keeps
// its separator when it is the last component copied. Returns the number of components copied;
// 0, with buffer empty, when the path has fewer than first + 1 components or the copy needs
// more than size - 1 characters.
int PathGetComponents(const char* path, int first, int count, char* buffer, std::uint32_t size);
