// PNG bytes of a small picture, written with libpng's simplified writer, for the tests of the
// window layer's bitmaps and icons.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

// PNG bytes of straight 0xAARRGGBB pixels, width x height of them.
inline std::vector<std::uint8_t> PngOf(int width, int height, const std::vector<std::uint32_t>& argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, argb.data(), 0, nullptr));
  return bytes;
}
