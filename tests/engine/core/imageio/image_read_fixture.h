// Helpers of the still-reader tests: loading a file through a reader into a test picture,
// reference pixels decoded by the libraries themselves or by Debian's tools, cut copies of
// files, and a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_tool_fixture.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_fixture.h"
#include "tool_run.h"

using ImageReader = int (*)(ImageHeader*, Picture*, const char*);

// What tests fill the planes with before a read, to see which bytes the reader wrote.
constexpr std::uint8_t kUntouched = 0xA5;

// A colour picture (kind 2) or one of planes (kind 3) of the given planes, every byte
// kUntouched; PLANE_ALPHA alone gives a grey picture (kind 1).
inline std::unique_ptr<TightPicture> NewPicture(std::int32_t width, std::int32_t height, PlaneMask planes,
                                                std::uint16_t kind = 0) {
  auto pic = std::make_unique<TightPicture>(width, height, planes);
  if (kind) pic->get()->kind = kind;
  for (int i = 0; i < 4; ++i)
    if (pic->plane(i)) pic->Fill(i, kUntouched);
  return pic;
}

// The header of a file, or nullopt when the reader refuses it.
inline std::optional<ImageHeader> HeaderOf(ImageReader reader, const std::string& path) {
  ImageHeader header{};
  if (!reader(&header, nullptr, path.c_str())) return std::nullopt;
  return header;
}

// The whole file read into a picture of its own size with the given planes, or null when
// the header or the read fails.
inline std::unique_ptr<TightPicture> LoadAll(ImageReader reader, const std::string& path,
                                             PlaneMask planes = PLANES_COLOUR, std::uint16_t kind = 0) {
  const auto header = HeaderOf(reader, path);
  if (!header) return nullptr;
  auto pic =
      NewPicture(static_cast<std::int32_t>(header->width), static_cast<std::int32_t>(header->height), planes, kind);
  if (!reader(nullptr, pic->get(), path.c_str())) return nullptr;
  return pic;
}

// Whether the picture's red, green and blue planes (and alpha, when the reference has four
// channels and alpha is asked for) equal a reference of 1, 3 or 4 channels; the first
// difference is reported.
inline testing::AssertionResult SamePixels(const TightPicture& pic, const PnmImage& want, bool alpha = false) {
  if (pic.get()->width != want.width || pic.get()->height != want.height) {
    return testing::AssertionFailure() << "size " << pic.get()->width << "x" << pic.get()->height << ", want "
                                       << want.width << "x" << want.height;
  }
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int plane = PLANE_INDEX_RED + c;
        if (!pic.plane(plane)) continue;
        const std::uint8_t expected = want.at(x, y, want.channels >= 3 ? c : 0);
        if (pic.at(plane, x, y) != expected) {
          return testing::AssertionFailure() << "plane " << plane << " at (" << x << "," << y
                                             << "): " << int(pic.at(plane, x, y)) << ", want " << int(expected);
        }
      }
      if (alpha && want.channels == 4 && pic.at(PLANE_INDEX_ALPHA, x, y) != want.at(x, y, 3)) {
        return testing::AssertionFailure()
               << "alpha at (" << x << "," << y << "): " << int(pic.at(PLANE_INDEX_ALPHA, x, y)) << ", want "
               << int(want.at(x, y, 3));
      }
    }
  }
  return testing::AssertionSuccess();
}

// Plane p of a picture as a one-channel image.
inline PnmImage PlaneImage(const TightPicture& pic, int p) { return PnmOf(pic, {p}); }

// A PNG decoded by libpng itself to 8-bit RGBA (16-bit samples keep their high byte, grey is
// spread to red, green and blue, files without alpha get 255).
inline std::optional<PnmImage> DecodePngReference(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<PnmImage> result;
  std::vector<png_bytep> rows;
  PnmImage img;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    img.width = static_cast<int>(png_get_image_width(png, info));
    img.height = static_cast<int>(png_get_image_height(png, info));
    img.channels = 4;
    img.samples.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    rows.resize(static_cast<std::size_t>(img.height));
    for (int y = 0; y < img.height; ++y) rows[y] = img.samples.data() + static_cast<std::size_t>(y) * img.width * 4;
    png_read_image(png, rows.data());
    result = img;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

// A TIFF decoded by libtiff's own RGBA interface, top row first.
inline std::optional<PnmImage> DecodeTiffReference(const std::string& path) {
  const TIFFErrorHandler errors = TIFFSetErrorHandler(nullptr);
  const TIFFErrorHandler warnings = TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  std::optional<PnmImage> result;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (tiff) {
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  if (tiff && TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    PnmImage img;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    img.channels = 4;
    img.samples.reserve(raster.size() * 4);
    for (std::uint32_t v : raster) {
      img.samples.push_back(static_cast<std::uint8_t>(TIFFGetR(v)));
      img.samples.push_back(static_cast<std::uint8_t>(TIFFGetG(v)));
      img.samples.push_back(static_cast<std::uint8_t>(TIFFGetB(v)));
      img.samples.push_back(static_cast<std::uint8_t>(TIFFGetA(v)));
    }
    result = std::move(img);
  }
  if (tiff) TIFFClose(tiff);
  TIFFSetErrorHandler(errors);
  TIFFSetWarningHandler(warnings);
  return result;
}

// A program's PNM output for a file ("djpeg -dct fast -pnm {}"), or nullopt when it fails.
inline std::optional<PnmImage> ToolReference(const std::string& command) {
  std::string out;
  if (RunTool(command, &out) != 0) return std::nullopt;
  return ParsePnm(out);
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Copies of a file cut at ten points spread over its first `end` bytes (the whole file when
// end is 0), in the scratch folder.
inline std::vector<std::string> CutCopies(const std::string& path, const ScratchFolder& dir, std::size_t end = 0) {
  const std::string bytes = ReadFileBytes(path);
  if (end == 0 || end > bytes.size()) end = bytes.size();
  std::vector<std::string> cuts;
  for (std::size_t k = 1; k <= 10; ++k) {
    const std::size_t length = end * k / 11;
    const std::string cut =
        dir / ("cut" + std::to_string(k) + "-" + std::filesystem::path(path).filename().string());
    WriteFileBytes(cut, bytes.substr(0, length));
    cuts.push_back(cut);
  }
  return cuts;
}

// The regular files of a folder whose names end with one of the suffixes, sorted.
inline std::vector<std::string> FilesIn(const std::string& dir, std::initializer_list<std::string> suffixes) {
  std::vector<std::string> files;
  if (dir.empty() || !std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    for (const auto& suffix : suffixes) {
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        files.push_back(entry.path().string());
        break;
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

#define REQUIRE_SUITE(var, name)          \
  const std::string var = SuiteDir(name); \
  if (var.empty()) GTEST_SKIP() << "the public suite " << name << " is not there (ORV_TESTDATA)"

#define REQUIRE_TOOL(name) \
  if (!HaveTool(name)) GTEST_SKIP() << "the program " << name << " is not installed (scripts/install-deps)"

// A test image of twelve colours in diagonal bands, so that palette formats hold it exactly;
// one channel gives twelve greys.
inline PnmImage BandImage(int width, int height, int channels = 3) {
  static const std::uint8_t kColours[12][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                               {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                               {128, 64, 32}, {32, 128, 64},   {64, 32, 128}, {200, 150, 100}};
  static const std::uint8_t kGreys[12] = {0, 255, 17, 34, 51, 85, 102, 136, 153, 187, 204, 238};
  PnmImage img;
  img.width = width;
  img.height = height;
  img.channels = channels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int band = (x / 3 + y / 2) % 12;
      if (channels == 1) {
        img.samples.push_back(kGreys[band]);
      } else {
        for (int c = 0; c < 3; ++c) img.samples.push_back(kColours[band][c]);
      }
    }
  }
  return img;
}

// Gradients with noise, as a photograph gives a lossy coder.
inline PnmImage PhotoImage(int width, int height, unsigned seed = 7) {
  std::mt19937 rng(seed);
  PnmImage img;
  img.width = width;
  img.height = height;
  img.channels = 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int noise = static_cast<int>(rng() % 24) - 12;
      img.samples.push_back(static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise, 0, 255)));
      img.samples.push_back(static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise, 0, 255)));
      img.samples.push_back(
          static_cast<std::uint8_t>(std::clamp((x + y) * 127 / (width + height) + 64 + noise, 0, 255)));
    }
  }
  return img;
}

// Bytes of hand-made files.
struct ByteWriter {
  std::string bytes;
  ByteWriter& u8(unsigned v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  ByteWriter& le16(unsigned v) { return u8(v).u8(v >> 8); }
  ByteWriter& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
  ByteWriter& be16(unsigned v) { return u8(v >> 8).u8(v); }
  ByteWriter& be32(std::uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
  ByteWriter& text(const std::string& s) {
    bytes += s;
    return *this;
  }
};
