// A temporary directory for file tests, made a drive of its own through ORV_DRIVES, and
// removed with everything in it at the end of the test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScratchDir {
 public:
  // The directory becomes drive `letter`; C: stays the file system's root.
  explicit ScratchDir(char letter = 'T') : letter_(letter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-files-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    SetDrives("C=/;" + std::string(1, letter) + "=" + dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    unsetenv("ORV_DRIVES");
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  static void SetDrives(const std::string& table) { setenv("ORV_DRIVES", table.c_str(), 1); }

  const std::string& dir() const { return dir_; }
  // The file-system path of a name (UTF-8, '/'-separated) below the directory.
  std::string Fs(const std::string& rel) const { return dir_ + "/" + rel; }
  // The Windows path of a name (code page 1252, '\'-separated) below the drive's root.
  std::string Win(const std::string& rel) const { return std::string(1, letter_) + ":\\" + rel; }

  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Fs(rel)); }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Fs(rel), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(Fs(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void SetMode(const std::string& rel, mode_t mode) const { chmod(Fs(rel).c_str(), mode); }
  // The file's modification time in seconds since 1970.
  long long MTime(const std::string& rel) const {
    struct stat st;
    return stat(Fs(rel).c_str(), &st) == 0 ? static_cast<long long>(st.st_mtim.tv_sec) : -1;
  }

 private:
  char letter_;
  std::string dir_;
};
