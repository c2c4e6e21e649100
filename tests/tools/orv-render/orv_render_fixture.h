// Running orv-render as a user or a script runs it, in a scratch folder of its own, and
// reading back the frames it writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/video/video_fixture.h"
#include "tool_run.h"

// Runs orv-render with the arguments (each one word), with environment assignments
// ("NAME=value") put before it.
inline ToolRun RunOrvRender(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return RunTool(ORV_RENDER_TOOL, args, env);
}

// Every frame of a video or image file as ffmpeg decodes it, each as blue, green, red, alpha
// bytes; empty when ffmpeg fails.
inline std::vector<std::vector<std::uint8_t>> DecodedFrames(const std::string& path, int width, int height) {
  std::string out;
  const std::string command =
      "ffmpeg -nostdin -v error -i " + ShellWord(path) + " -fps_mode passthrough -pix_fmt bgra -f rawvideo -";
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (RunTool(command, &out) != 0 || out.empty() || out.size() % bytes != 0) return {};
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at < out.size(); at += bytes)
    frames.emplace_back(out.begin() + static_cast<std::ptrdiff_t>(at),
                        out.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  return frames;
}

// The frames a run wrote into a frame folder, in step order, decoded as DecodedFrames.
inline std::vector<std::vector<std::uint8_t>> StepFrames(const std::string& folder, int width, int height) {
  return DecodedFrames(folder + "/frame_%04d.png", width, height);
}

// The first video stream's entries that ffprobe gives for a file, by name.
inline std::map<std::string, std::string> ProbeVideo(const std::string& path) {
  std::string out;
  RunTool("ffprobe -v error -select_streams v:0 -show_entries stream -of default=noprint_wrappers=1 " +
              ShellWord(path),
          &out);
  std::map<std::string, std::string> entries;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return entries;
}

// The index of the frame of the clip that the image is nearest to, by colour PSNR, and that
// PSNR; -1 when the clip has no frames.
inline int NearestFrame(const std::vector<std::vector<std::uint8_t>>& clip, const std::vector<std::uint8_t>& image,
                        double* psnr) {
  int best = -1;
  *psnr = -1;
  for (std::size_t k = 0; k < clip.size(); ++k) {
    const double p = ColourPsnr(clip[k], image);
    if (p > *psnr) {
      *psnr = p;
      best = static_cast<int>(k);
    }
  }
  return best;
}
