// libpng, and the zlib stream it inflates with, take their memory through the engine's
// allocation hooks. This program is linked with the hooks wrapped (see CMakeLists.txt), so
// that every block they hand out and take back passes through here.
#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <vector>

#include "image_read_fixture.h"

namespace {

std::vector<std::size_t> g_given;  // the sizes handed out, in order
std::set<void*> g_live;

}  // namespace

// EngineMalloc(std::size_t) and EngineFree(void*) under their linker names.
extern "C" void* __real__Z12EngineMallocm(std::size_t bytes);
extern "C" void __real__Z10EngineFreePv(void* block);

extern "C" void* __wrap__Z12EngineMallocm(std::size_t bytes) {
  void* block = __real__Z12EngineMallocm(bytes);
  if (block) {
    g_given.push_back(bytes);
    g_live.insert(block);
  }
  return block;
}

extern "C" void __wrap__Z10EngineFreePv(void* block) {
  if (block) g_live.erase(block);
  __real__Z10EngineFreePv(block);
}

namespace {

// A 256 x 256 colour PNG of varied bytes, so that its deflate stream keeps the full 32K window.
std::string WriteNoisyPng(const ScratchFolder& dir) {
  const std::string path = dir / "noise.png";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, 256, 256, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_window_bits(png, 15);
  png_write_info(png, info);
  std::vector<png_byte> row(256 * 3);
  std::uint32_t state = 12345;
  for (int y = 0; y < 256; ++y) {
    for (png_byte& b : row) {
      state = state * 1103515245 + 12345;
      b = static_cast<png_byte>(state >> 16);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
  return path;
}

TEST(ImageMemory, LibpngAndItsZlibStreamUseTheEngineHooks) {
  ScratchFolder dir;
  const std::string path = WriteNoisyPng(dir);
  g_given.clear();
  g_live.clear();
  auto picture = NewPicture(256, 256, PLANES_COLOUR, PICTURE_COLOUR);
  ASSERT_EQ(PngRead(nullptr, picture->get(), path.c_str()), 1);
  // libpng's own structures, the inflate state and the inflate window of 1 << 15 bytes.
  EXPECT_GE(g_given.size(), 4u);
  EXPECT_NE(std::find(g_given.begin(), g_given.end(), std::size_t{1} << 15), g_given.end())
      << "zlib's window was not taken from the hooks";
  EXPECT_TRUE(g_live.empty()) << g_live.size() << " blocks were not given back through the hooks";
}

}  // namespace
