// Files by Windows path: existence, attributes, dates and copies. Failures keep the system's
// error code as the last error (GetLastError).
#pragma once

#include <cstdint>
#include <cstdio>

// FileAttributeWord bits.
constexpr int FILE_WORD_DIRECTORY = 1 << 0;
constexpr int FILE_WORD_ARCHIVE = 1 << 1;
constexpr int FILE_WORD_COMPRESSED = 1 << 2;
constexpr int FILE_WORD_WRITABLE = 1 << 4;  // the read-only attribute is not set
constexpr int FILE_WORD_HIDDEN = 1 << 5;
constexpr int FILE_WORD_OFFLINE = 1 << 6;
constexpr int FILE_WORD_SYSTEM = 1 << 7;
constexpr int FILE_WORD_TEMPORARY = 1 << 8;
constexpr int FILE_WORD_ENCRYPTED = 1 << 9;

// FileCopy flag: make a destination that cannot be opened for writing writable and try once
// more.
constexpr std::uint32_t FILE_COPY_FORCE = 1;

// 1 when the file or directory exists (its attributes can be read), else 0.
int FileExists(const char* path);
// The FileAttributeWord of the file, or -1 when it is missing.
int FileGetAttributes(const char* path);
// 1 when the path names an existing directory, else 0.
int FileIsDirectory(const char* path);
// Sets the bits of mask (the offline bit excepted) to those of values: 1, or 0.
int FileSetAttributes(const char* path, int mask, int values);
// The last-write time in local time (100-nanosecond units since 1601): 1, or 0 with *time 0.
int FileGetDate(const char* path, std::uint64_t* time);
// Sets the last-write time from local time: 1, or 0.
int FileSetDate(const char* path, std::uint64_t time);
// Copies source to destination (created or truncated) and gives the copy the source's
// last-write time: the bytes copied, or -1 with the error of the step that failed.
std::int64_t FileCopy(const char* source, const char* destination, std::uint32_t flags);
// Copies the rest of one open stream into another: the bytes copied, or -1 on a read error,
// a short write or no memory.
std::int64_t FileCopyStream(std::FILE* source, std::FILE* destination);
