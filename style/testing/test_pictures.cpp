#include "style/testing/test_pictures.h"

#include <cstdio>
#include <vector>

#include "platform/win/path_map.h"

namespace testhost {

namespace {

void PutLe(std::vector<std::uint8_t>* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

bool WritePicture(const std::string& path, int width, int height, const std::function<std::uint32_t(int, int)>& rgb) {
  if (width <= 0 || height <= 0) return false;
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixels = row * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  PutLe(&file, 54 + pixels, 4);
  PutLe(&file, 0, 4);
  PutLe(&file, 54, 4);
  PutLe(&file, 40, 4);
  PutLe(&file, static_cast<std::uint32_t>(width), 4);
  PutLe(&file, static_cast<std::uint32_t>(height), 4);
  PutLe(&file, 1, 2);
  PutLe(&file, 24, 2);
  PutLe(&file, 0, 4);
  PutLe(&file, pixels, 4);
  PutLe(&file, 2835, 4);
  PutLe(&file, 2835, 4);
  PutLe(&file, 0, 4);
  PutLe(&file, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = rgb(x, y);
      file.push_back(static_cast<std::uint8_t>(colour));
      file.push_back(static_cast<std::uint8_t>(colour >> 8));
      file.push_back(static_cast<std::uint8_t>(colour >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < row; ++pad) file.push_back(0);
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

std::string WindowsPathOf(const std::string& path) {
  std::string windows;
  return winplat::WindowsPathOf(path, &windows) ? windows : std::string();
}

}  // namespace testhost
