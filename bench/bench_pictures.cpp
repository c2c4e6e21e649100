/*
 * Draws each bitmap by a formula in x, y and its number: with count 3, picture 0 has red x and
 * green 3y, picture 2 red 3x and green y. One failure empties the list.
 */
#include "bench_pictures.h"

#include <cstdint>

#include "style/testing/test_pictures.h"

std::vector<std::string> WriteBenchPictures(const std::string& folder, int count) {
  std::vector<std::string> paths;
  for (int p = 0; p < count; ++p) {
    const std::string path = folder + "/picture" + std::to_string(p) + ".bmp";
    if (!testhost::WritePicture(path, 320, 240, [p, count](int x, int y) {
          return static_cast<std::uint32_t>(((x * (p + 1)) & 0xFF) << 16 | ((y * (count - p)) & 0xFF) << 8 |
                                            ((x ^ y) & 0xFF));
        }))
      return {};
    paths.push_back(testhost::WindowsPathOf(path));
  }
  return paths;
}
