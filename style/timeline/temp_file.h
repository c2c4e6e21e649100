// Scratch files in the user's temporary folder: the unscrambled copies of style files and the
// score tables of the placement. Each file is named "pel" + six letters or digits + ".tmp",
// made with mode 0600, and held open and locked from its creation until its object is
// destroyed, which deletes it; Close ends reading and writing but keeps the lock, so a file
// written and closed for another reader to load is not taken for a stale one in the meantime.
// Before each creation the stale files of earlier runs are removed: files of exactly that name
// form, owned by the user, whose lock can be taken.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

namespace utils {

class TempFile {
 public:
  TempFile() = default;
  virtual ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Removes stale files, then makes, opens and locks a new file. A size above 0 gives the file
  // that length at once, with its disk space reserved where the file system can reserve space
  // (elsewhere the length is set without reserving it, and a write that finds the disk full
  // fails then); the position stays 0. False when the temporary folder cannot be found or has
  // no Windows path, no unique file could be made, or the length could not be set (the file
  // then stays open). Once per object: a second call answers false.
  bool Create(std::uint64_t size);
  // The file's Windows path; empty before Create.
  std::u16string GetPath() const;
  // Transfer count bytes at the position; false unless every byte was transferred.
  bool Write(const void* buffer, DWORD count);
  bool Read(void* buffer, DWORD count);
  // origin 0 from the start, 1 from the position, 2 from the end; the new position, or -1.
  std::int64_t Seek(std::int64_t distance, int origin);
  // Writes the file's data to the disk.
  bool Flush();
  // Ends reading and writing; the file and its lock stay until destruction.
  void Close();

 private:
  int fd_ = -1;
  bool open_ = false;
  std::string name_;     // Windows path, code page 1252
  std::string fs_path_;  // the same file in the file system
};

}  // namespace utils

// Bytes the user may still write on the volume of the temporary folder; 0 when unknown.
std::uint64_t GetTempFreeSpace();
// Removes the stale files of earlier runs from the temporary folder (see utils::TempFile).
void DeleteStaleTempFiles();
