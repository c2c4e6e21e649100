/*
 * Reads and changes attributes and dates through Win32 calls, and copies contents through C
 * streams. Attributes pass through an engine word on the way in and out, so callers never handle
 * the system's bits. FileCopy builds on the rest: it opens both streams, lets FileCopyStream move
 * the bytes, closes the destination and then passes on the date. Its clean-up calls can change the
 * last error, so the error to report is saved first or set after them.
 */
#include "engine/core/foundation/files.h"

#include <cerrno>

#include "engine/core/foundation/sys_heap.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/win_time.h"

namespace {

constexpr std::size_t kCopyChunk = 32000;

struct WordBit {
  int word;
  DWORD attribute;
};
// Serves both directions of the translation. Read-only is not listed because its sense is
// reversed: the word has a bit for writable.
constexpr WordBit kWordBits[] = {
    {FILE_WORD_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY},   {FILE_WORD_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
    {FILE_WORD_COMPRESSED, FILE_ATTRIBUTE_COMPRESSED}, {FILE_WORD_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
    {FILE_WORD_OFFLINE, FILE_ATTRIBUTE_OFFLINE},       {FILE_WORD_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
    {FILE_WORD_TEMPORARY, FILE_ATTRIBUTE_TEMPORARY},   {FILE_WORD_ENCRYPTED, FILE_ATTRIBUTE_ENCRYPTED},
};

int WordFromAttributes(DWORD a) {
  int w = (a & FILE_ATTRIBUTE_READONLY) ? 0 : FILE_WORD_WRITABLE;
  for (const WordBit& b : kWordBits) {
    if (a & b.attribute) w |= b.word;
  }
  return w;
}

DWORD AttributesFromWord(int w) {
  DWORD a = (w & FILE_WORD_WRITABLE) ? 0 : FILE_ATTRIBUTE_READONLY;
  for (const WordBit& b : kWordBits) {
    if (w & b.word) a |= b.attribute;
  }
  // A word with only FILE_WORD_WRITABLE maps to no attribute, which Win32 writes as
  // FILE_ATTRIBUTE_NORMAL.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

int FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }

int FileGetAttributes(const char* path) {
  const DWORD a = GetFileAttributesA(path);
  return a == INVALID_FILE_ATTRIBUTES ? -1 : WordFromAttributes(a);
}

int FileIsDirectory(const char* path) {
  const int word = FileGetAttributes(path);
  // The sign is tested first because -1, a missing file, has every bit set and would pass for a
  // directory.
  return word >= 0 && (word & FILE_WORD_DIRECTORY) ? 1 : 0;
}

int FileSetAttributes(const char* path, int mask, int values) {
  mask &= ~FILE_WORD_OFFLINE;
  const int current = FileGetAttributes(path);
  if (current < 0) return 0;
  // Bits outside mask keep their current state. With current 18 (archive and writable), mask 16
  // and values 0, wanted is 2: still archive, now read-only.
  const int wanted = (current & ~mask) | (values & mask);
  return SetFileAttributesA(path, AttributesFromWord(wanted)) ? 1 : 0;
}

int FileGetDate(const char* path, std::uint64_t* time) {
  *time = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
    return 0;
  *time = winplat::FileTimeValue(local);
  return 1;
}

int FileSetDate(const char* path, std::uint64_t time) {
  const FILETIME local = winplat::MakeFileTime(time);
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local, &utc)) return 0;
  return winplat::SetFileLastWriteTime(path, &utc) ? 1 : 0;
}

std::int64_t FileCopyStream(std::FILE* source, std::FILE* destination) {
  auto* buffer = static_cast<char*>(SysAlloc(kCopyChunk, 0));
  if (!buffer) return -1;
  std::int64_t total = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, kCopyChunk, source);
    // A short count means either the end or an error; only ferror tells them apart.
    if (got < kCopyChunk && std::ferror(source)) {
      winplat::SetLastErrorFromErrno(errno);
      total = -1;
      break;
    }
    if (got > 0 && std::fwrite(buffer, 1, got, destination) != got) {
      winplat::SetLastErrorFromErrno(errno);
      total = -1;
      break;
    }
    total += static_cast<std::int64_t>(got);
    // A short chunk is the last. A source of exactly 64000 bytes takes a third read, which returns
    // 0 and ends the loop.
    if (got < kCopyChunk) break;
  }
  SysFree(buffer);
  return total;
}

std::int64_t FileCopy(const char* source, const char* destination, std::uint32_t flags) {
  std::FILE* in = winplat::OpenFileStream(source, "rb");
  if (!in) return -1;
  // Opening the source itself for writing would empty it before it is read.
  if (winplat::SameFile(source, destination)) {
    std::fclose(in);
    SetLastError(ERROR_SHARING_VIOLATION);
    return -1;
  }
  std::FILE* out = winplat::OpenFileStream(destination, "wb");
  if (!out && (flags & FILE_COPY_FORCE) && FileExists(destination)) {
    // The result is not checked: the second open decides whether this helped.
    FileSetAttributes(destination, FILE_WORD_WRITABLE, FILE_WORD_WRITABLE);
    out = winplat::OpenFileStream(destination, "wb");
  }
  if (!out) {
    const DWORD error = GetLastError();
    std::fclose(in);
    SetLastError(error);
    return -1;
  }

  std::int64_t copied = FileCopyStream(in, out);
  // Read before fclose, which may replace it.
  DWORD error = GetLastError();
  // A write that fails only when the stream is flushed fails the copy too.
  if (std::fclose(out) != 0 && copied >= 0) {
    error = winplat::ErrorFromErrno(errno);
    copied = -1;
  }
  // The date is set only after the destination is closed, since a late flush would move the write
  // time again. Failing to set it does not fail the copy.
  if (copied >= 0) {
    std::uint64_t date;
    if (FileGetDate(source, &date)) FileSetDate(destination, date);
  }
  std::fclose(in);
  if (copied < 0) SetLastError(error);
  return copied;
}
