// A file that a writer creates or replaces. The bytes go to a temporary file beside the
// destination, which takes the destination's name only once every write and the close have
// succeeded; a failed or abandoned write removes the temporary file and leaves whatever was
// at the destination untouched. A destination that exists and is no regular file (a device
// or a pipe) cannot be replaced by renaming, so it is written in place, and a failed write or
// close still reports failure. Temporary files left by writers that were killed are removed
// by the next write into their folder.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons a file that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the stream for the Windows path: 1, or 0 with the last error set. The stream of a
  // regular destination may also be read and sought.
  int Create(const char* path);
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the stream and puts the file in place: 1, or 0 when anything failed
  // (the temporary file is then removed). Durable: the bytes and the new name have reached
  // the disk before 1 is answered.
  int Commit(int durable = 0);
  // Closes the stream and removes the temporary file.
  void Abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_;  // file-system path of the destination
  std::string temp_;    // file-system path of the temporary file; empty when written in place
};
