// The scratch file of the harnesses whose readers take paths: each input's bytes are written
// to one temporary file, named to the reader by its Windows path on drive C: (the root).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_scratch {

inline std::string g_fs_path;
inline std::string g_win_path;

// Makes the scratch file (removed at exit); name tells the harnesses' files apart.
inline void Create(const char* name) {
  setenv("ORV_DRIVES", "C=/", 1);
  std::string pattern = std::string("/tmp/orv-") + name + "-fuzz-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  close(fd);
  g_fs_path = pattern;
  g_win_path = "C:" + g_fs_path;
  std::atexit([] { unlink(g_fs_path.c_str()); });
}

// Writes the input into the scratch file and answers its Windows path.
inline const char* Write(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(g_fs_path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return g_win_path.c_str();
}

}  // namespace fuzz_scratch
