// What the file dialogs show of a picture or movie file: its size, components, frames and
// format name.
#pragma once

#include <cstdint>

constexpr int kImageInfoNameSize = 80;

struct ImageInfo {
  std::uint16_t width;   // values beyond 65535 show as 65535
  std::uint16_t height;
  std::uint16_t planes;
  std::uint16_t frames;
  char format_name[kImageInfoNameSize];  // empty for a movie
};

// A still file through its format's probe (frames 1, the format's name); else, for a name of
// a known extension (or none), a movie through the process's movie drivers, opened and closed
// again at once. 1, or 0 for an empty path or a file that neither reads.
int ImageFileInfo(const char* path, ImageInfo* info);
