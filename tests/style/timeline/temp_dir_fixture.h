// A temporary folder of the test's own: TMPDIR points at an empty directory, removed with
// everything in it at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// TMPDIR belongs to the whole process, so two of these must not be alive together. Declare it
// before the objects that put files in the folder, so that it is destroyed after them.
class ScratchTempDir {
 public:
  ScratchTempDir() {
    // The parent folder is read before TMPDIR changes. mkdtemp writes the final name over the X
    // characters, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-temp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~ScratchTempDir() {
    unsetenv("TMPDIR");
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchTempDir(const ScratchTempDir&) = delete;
  ScratchTempDir& operator=(const ScratchTempDir&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool Exists(const std::string& name) const {
    // Looks at the entry itself and does not follow links, so a link whose target is gone still
    // exists.
    return std::filesystem::symlink_status(Path(name)).type() != std::filesystem::file_type::not_found;
  }
  void Plant(const std::string& name, const std::string& bytes = "stale") const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // The names in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // Directory order is unspecified, so tests need the names sorted to compare them.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string dir_;
};
