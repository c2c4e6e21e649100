// The file system the harnesses of effect data see: the catalogue resolves and lists the names
// a fuzzed input carries, so names with a drive are kept inside one empty scratch directory,
// the only drive (C:). Relative names still resolve from the current directory, which stays
// where libFuzzer's own relative paths expect it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline void FuzzSandboxEnter() {
  std::string dir = (std::filesystem::temp_directory_path() / "orv-fuzz-sandbox-XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  setenv("ORV_DRIVES", ("C=" + dir).c_str(), 1);
  static std::string removed;
  removed = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removed, ec);
  });
}
