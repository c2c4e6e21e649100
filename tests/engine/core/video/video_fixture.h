// Video fixtures made at test time with the ffmpeg tool from its test-pattern source, whose
// frames differ from one another, and reference frames extracted by ffmpeg itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/imageio/image_tool_fixture.h"
#include "engine/core/kernels/pixel_fixture.h"

// A clip of `frames` frames of the test pattern at the given size and rate, coded with
// `codec_args` (for example "-c:v ffv1 -pix_fmt bgr0"); `filter` is added to the source's
// filter chain. True when ffmpeg made it.
inline bool MakeClip(const std::string& fs_path, const std::string& codec_args, int frames = 12, int width = 64,
                     int height = 48, const std::string& rate = "25", const std::string& filter = "") {
  const std::string source = "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=" + rate +
                             (filter.empty() ? "" : "," + filter);
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i \"" + source + "\" -frames:v " +
                              std::to_string(frames) + " " + codec_args + " '" + fs_path + "'";
  return RunTool(command) == 0;
}

// Frames (0 is the first) as ffmpeg decodes them, in ascending order of their numbers, each
// converted by ffmpeg to pix_fmt and bytes long; empty when ffmpeg fails.
inline std::vector<std::vector<std::uint8_t>> ExtractFrames(const std::string& fs_path, std::vector<int> numbers,
                                                            const std::string& pix_fmt, std::size_t bytes) {
  std::sort(numbers.begin(), numbers.end());
  std::string select;
  for (int k : numbers) select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
  std::string out;
  const std::string command = "ffmpeg -nostdin -v error -i '" + fs_path + "' -vf 'select=" + select +
                              "' -fps_mode passthrough -pix_fmt " + pix_fmt + " -f rawvideo -";
  if (RunTool(command, &out) != 0 || out.size() != bytes * numbers.size()) return {};
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t i = 0; i < numbers.size(); ++i)
    frames.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(i * bytes),
                        out.begin() + static_cast<std::ptrdiff_t>((i + 1) * bytes));
  return frames;
}

// The frames as blue, green, red, alpha bytes, top row first.
inline std::vector<std::vector<std::uint8_t>> ReferenceFrames(const std::string& fs_path, std::vector<int> numbers,
                                                              int width, int height) {
  return ExtractFrames(fs_path, std::move(numbers), "bgra", static_cast<std::size_t>(width) * height * 4);
}

// The frames before any conversion to RGB: 8-bit YCbCr 4:2:0 planes (Y, then Cb and Cr at half
// width and height). Width and height are even.
inline std::vector<std::vector<std::uint8_t>> ReferenceYuv420Frames(const std::string& fs_path, std::vector<int> numbers,
                                                                    int width, int height) {
  return ExtractFrames(fs_path, std::move(numbers), "yuv420p", static_cast<std::size_t>(width) * height * 3 / 2);
}

// One frame, as ReferenceFrames.
inline std::vector<std::uint8_t> ReferenceFrame(const std::string& fs_path, int k, int width = 64, int height = 48) {
  auto frames = ReferenceFrames(fs_path, {k}, width, height);
  return frames.empty() ? std::vector<std::uint8_t>() : frames[0];
}

// The value of one ffprobe entry of the first video stream ("codec_name", "r_frame_rate" ...).
inline std::string ProbeStream(const std::string& fs_path, const std::string& entry) {
  std::string out;
  RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
              " -of default=noprint_wrappers=1:nokey=1 '" + fs_path + "'",
          &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The key-frame flags of the first video stream's packets, one character a packet ('K' or
// '_'), in file order.
inline std::string ProbeKeyFrames(const std::string& fs_path) {
  std::string out;
  RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + fs_path + "'", &out);
  std::string flags;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) flags.push_back(line[0] == 'K' ? 'K' : '_');
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return flags;
}

// The picture's colour planes (and alpha, 255 where it has none) as blue, green, red, alpha
// bytes, like ReferenceFrame.
inline std::vector<std::uint8_t> PictureBgra(const TightPicture& pic) {
  const Picture* p = pic.get();
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(p->width) * p->height * 4);
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      out.push_back(pic.at(PLANE_INDEX_BLUE, x, y));
      out.push_back(pic.at(PLANE_INDEX_GREEN, x, y));
      out.push_back(pic.at(PLANE_INDEX_RED, x, y));
      out.push_back(p->planes[PLANE_INDEX_ALPHA] ? pic.at(PLANE_INDEX_ALPHA, x, y) : 255);
    }
  return out;
}

// Peak signal-to-noise ratio of the colour bytes of two BGRA images in dB (alpha ignored);
// infinity when they are equal.
inline double ColourPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
    ++n;
  }
  if (sum == 0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Only the colour bytes of a BGRA image (alpha set to 255), for comparing colour alone.
inline std::vector<std::uint8_t> OpaqueBgra(std::vector<std::uint8_t> bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  return bgra;
}

inline bool HaveFfmpeg() { return HaveTool("ffmpeg") && HaveTool("ffprobe"); }

#define REQUIRE_FFMPEG()                                                          \
  do {                                                                            \
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed (scripts/install-deps)"; \
  } while (0)
