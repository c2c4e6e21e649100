// Pictures made at test time for the test host's picture sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testhost {

// Writes a 24-bit BMP file of width x height pixels, pixel (x, y) (from the top left) taking
// the red, green and blue of rgb(x, y) (0xRRGGBB); false when the file cannot be written.
bool WritePicture(const std::string& path, int width, int height, const std::function<std::uint32_t(int, int)>& rgb);

// The Windows path under which the style reads a file of the file system; empty when the
// file system path has none.
std::string WindowsPathOf(const std::string& path);

}  // namespace testhost
