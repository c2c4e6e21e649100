// Helpers for checking image files against programs that are not ours (netpbm, libjpeg's
// and libtiff's tools, ImageMagick): running them, reading the PNM they print, writing plain
// PNM references, and test pictures with both runs and noise.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/pixel_fixture.h"

// A decoded PNM/PAM image: 8-bit samples, channels interleaved, rows top first.
struct PnmImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> samples;
  std::uint8_t at(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
};

inline void ExpectPixels(const PnmImage& want, const PnmImage& got, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  ASSERT_EQ(got.channels, want.channels) << what;
  EXPECT_TRUE(got.samples == want.samples) << what;
}

// Whether a program is on the PATH.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output in *out. The exit status, or -1.
inline int RunTool(const std::string& command, std::string* out = nullptr) {
  std::FILE* pipe = popen((command + (out ? "" : " >/dev/null") + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = pclose(pipe);
  if (out) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFileBytes(const std::string& fs_path) {
  std::ifstream in(fs_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& fs_path, const std::string& bytes) {
  std::ofstream(fs_path, std::ios::binary) << bytes;
}

// Reads binary PNM ("P5", "P6") and PAM ("P7") with maxval up to 65535 (16-bit samples keep
// their high byte), with comments; nullopt for anything else.
inline std::optional<PnmImage> ParsePnm(const std::string& bytes) {
  std::size_t pos = 2;
  const auto skip = [&] {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
  };
  const auto number = [&]() -> long {
    skip();
    long v = 0;
    bool any = false;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) {
      v = v * 10 + (bytes[pos++] - '0');
      any = true;
    }
    return any ? v : -1;
  };
  if (bytes.size() < 3 || bytes[0] != 'P') return std::nullopt;
  PnmImage img;
  long maxval;
  if (bytes[1] == '5' || bytes[1] == '6') {
    img.channels = bytes[1] == '5' ? 1 : 3;
    img.width = static_cast<int>(number());
    img.height = static_cast<int>(number());
    maxval = number();
    ++pos;
  } else if (bytes[1] == '7') {
    maxval = -1;
    for (;;) {
      skip();
      const std::size_t end = bytes.find_first_of(" \n", pos);
      if (end == std::string::npos) return std::nullopt;
      const std::string key = bytes.substr(pos, end - pos);
      pos = end;
      if (key == "ENDHDR") {
        ++pos;
        break;
      }
      if (key == "TUPLTYPE") {
        pos = bytes.find('\n', pos);
        continue;
      }
      const long v = number();
      if (key == "WIDTH") img.width = static_cast<int>(v);
      if (key == "HEIGHT") img.height = static_cast<int>(v);
      if (key == "DEPTH") img.channels = static_cast<int>(v);
      if (key == "MAXVAL") maxval = v;
    }
  } else {
    return std::nullopt;
  }
  if (img.width <= 0 || img.height <= 0 || img.channels <= 0 || maxval <= 0 || maxval > 65535) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(img.width) * img.height * img.channels;
  const std::size_t bytes_per = maxval > 255 ? 2 : 1;
  if (bytes.size() < pos + count * bytes_per) return std::nullopt;
  img.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto hi = static_cast<std::uint8_t>(bytes[pos + i * bytes_per]);
    img.samples[i] = maxval == 255 || bytes_per == 2 ? hi : static_cast<std::uint8_t>((hi * 255 + maxval / 2) / maxval);
  }
  return img;
}

// A binary PNM ("P5" for one channel, "P6" for three) or PAM (two or four channels).
inline std::string PnmBytes(const PnmImage& img) {
  std::string head;
  if (img.channels == 1 || img.channels == 3) {
    head = std::string(img.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(img.width) + " " +
           std::to_string(img.height) + "\n255\n";
  } else {
    head = "P7\nWIDTH " + std::to_string(img.width) + "\nHEIGHT " + std::to_string(img.height) + "\nDEPTH " +
           std::to_string(img.channels) + "\nMAXVAL 255\nTUPLTYPE " +
           (img.channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
  }
  return head + std::string(img.samples.begin(), img.samples.end());
}

// The picture's planes as interleaved channels, in the given plane order.
inline PnmImage PnmOf(const TightPicture& pic, std::initializer_list<int> planes) {
  PnmImage img;
  img.width = pic.get()->width;
  img.height = pic.get()->height;
  img.channels = static_cast<int>(planes.size());
  img.samples.reserve(static_cast<std::size_t>(img.width) * img.height * img.channels);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int p : planes) img.samples.push_back(pic.at(p, x, y));
  return img;
}

// Pictures that exercise run-length coders: rows of runs of random length (up to 300) and
// stretches of noise.
inline void FillRunsAndNoise(TightPicture* pic, unsigned seed) {
  std::mt19937 rng(seed);
  const Picture* p = pic->get();
  for (int plane = 0; plane < 4; ++plane) {
    if (!p->planes[plane]) continue;
    for (int y = 0; y < p->height; ++y) {
      for (int x = 0; x < p->width;) {
        const int len = 1 + static_cast<int>(rng() % 300);
        const bool run = rng() % 2;
        const auto v = static_cast<std::uint8_t>(rng());
        for (int k = 0; k < len && x < p->width; ++k, ++x)
          pic->at(plane, x, y) = run ? v : static_cast<std::uint8_t>(rng());
      }
    }
  }
}

// The folder of a public suite below ORV_TESTDATA, or empty when it is absent.
inline std::string SuiteDir(const std::string& suite) {
  const char* root = std::getenv("ORV_TESTDATA");
  if (!root || !*root) return {};
  const std::string dir = std::string(root) + "/" + suite;
  return std::filesystem::is_directory(dir) ? dir : std::string();
}
