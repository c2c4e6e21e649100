// Whole frames of the sample effects pinned by their checksums in a baseline file beside these
// tests: every effect at four sizes, in every host pixel format, at the three quality levels
// and at several steps of progress. The kernels of every tier agree to the bit, so the one
// file holds whichever tier ORV_SIMD caps the process at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine_attach.h"
#include "interface_fixture.h"

namespace {

struct FrameSize {
  int width;
  int height;
};
constexpr FrameSize kSizes[] = {{8, 8}, {190, 160}, {720, 576}, {1920, 1080}};

struct Format {
  std::uint32_t code;
  const char* name;  // as the baseline writes it
};
constexpr Format kFormats[] = {{RENDER_FORMAT_BGRA, "BGRA"},
                               {RENDER_FORMAT_BGRX, "BGRX"},
                               {RENDER_FORMAT_BGR24, "BGR24"},
                               {RENDER_FORMAT_YUY2, "YUY2"},
                               {RENDER_FORMAT_UYVY, "UYVY"}};

struct Step {
  double value;
  const char* name;  // as the baseline writes it
};
// Full quality, draft, and draft without extra frames.
constexpr Step kQualities[] = {{1.0, "1.0"}, {0.5, "0.5"}, {0.3, "0.3"}};
constexpr Step kProgress[] = {{0.0, "0.00"}, {0.35, "0.35"}, {0.7, "0.70"}, {1.0, "1.00"}};

constexpr const char* kBaseline = "tests/engine/interface/baselines/sample_frames.txt";
constexpr const char* kRegenerate = "ORV_UPDATE_BASELINE=1 ctest --test-dir build -R FrameChecksum";

// The comment at the head of the file.
std::string BaselineHead() {
  return std::string(
             "# Whole-frame checksums of the sample effects rendered through the engine's exports: effect,\n"
             "# size, host pixel format, quality, progress and the CRC-32 of the frame's rows. Written by\n"
             "# tests/engine/interface/frame_checksums_test.cpp; to rewrite it on purpose, run\n#   ") +
         kRegenerate + "\n# and review its difference before committing it.\n";
}

bool Updating() {
  const char* update = std::getenv("ORV_UPDATE_BASELINE");
  return update && std::strcmp(update, "1") == 0;
}

std::string BaselinePath() {
  const char* dir = std::getenv("ORV_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + kBaseline;
}

std::string CaseKey(const char* effect, FrameSize size, const Format& format, const Step& quality,
                    const Step& progress) {
  std::ostringstream key;
  key << effect << ' ' << size.width << 'x' << size.height << ' ' << format.name << ' ' << quality.name << ' '
      << progress.name;
  return key.str();
}

// Every case's key, in the order of the file.
std::vector<std::string> AllKeys() {
  std::vector<std::string> keys;
  for (const SampleEffect& effect : kSampleEffects)
    for (const FrameSize& size : kSizes)
      for (const Format& format : kFormats)
        for (const Step& quality : kQualities)
          for (const Step& progress : kProgress) keys.push_back(CaseKey(effect.name, size, format, quality, progress));
  return keys;
}

// The CRC-32 of a frame's rows, without the bytes between a row's end and the pitch.
std::string FrameChecksum(const HostBuffer& frame) {
  uLong crc = crc32(0, nullptr, 0);
  for (int y = 0; y < frame.height(); ++y) crc = crc32(crc, frame.row(y), static_cast<uInt>(frame.row_bytes()));
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

// The lines of a baseline: checksums by case key, each key with every checksum it was given.
std::map<std::string, std::vector<std::string>> ParseBaseline(const std::string& text) {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t split = line.rfind(' ');
    if (split == std::string::npos) {
      lines[line].push_back("");
      continue;
    }
    lines[line.substr(0, split)].push_back(line.substr(split + 1));
  }
  return lines;
}

std::string ReadAll(int fd) {
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// Puts the cases' checksums into the baseline, in place of what it held for them. The tests of
// the other effects and sizes may rewrite it at the same time, so the file is locked from the
// read to the end of the write; lines of cases that no longer exist are dropped.
void UpdateBaseline(const std::vector<std::pair<std::string, std::string>>& computed) {
  const std::string path = BaselinePath();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(flock(fd, LOCK_EX), 0) << std::strerror(errno);
  std::map<std::string, std::vector<std::string>> lines = ParseBaseline(ReadAll(fd));
  for (const auto& [key, sum] : computed) lines[key] = {sum};
  std::string text = BaselineHead();
  for (const std::string& key : AllKeys()) {
    const auto it = lines.find(key);
    if (it != lines.end() && !it->second.empty()) text += key + ' ' + it->second.front() + '\n';
  }
  ASSERT_EQ(ftruncate(fd, 0), 0) << std::strerror(errno);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size())) << std::strerror(errno);
  ASSERT_EQ(close(fd), 0) << std::strerror(errno);
  std::printf("%zu checksums written to %s\n", computed.size(), kBaseline);
}

std::map<std::string, std::vector<std::string>> ReadBaseline() {
  const std::string path = BaselinePath();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    ADD_FAILURE() << path << ": " << std::strerror(errno);
    return {};
  }
  const std::string text = ReadAll(fd);
  close(fd);
  return ParseBaseline(text);
}

class FrameChecksums : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FrameChecksums, MatchTheBaseline) {
  const char* effect = kSampleEffects[std::get<0>(GetParam())].name;
  const FrameSize size = kSizes[std::get<1>(GetParam())];
  const std::vector<std::uint8_t> record = SampleRecord(effect);
  std::vector<std::pair<std::string, std::string>> computed;
  for (const Format& format : kFormats) {
    const HostBuffer a = SampleInput(0, format.code, size.width, size.height);
    const HostBuffer b = SampleInput(1, format.code, size.width, size.height);
    for (const Step& quality : kQualities) {
      for (const Step& progress : kProgress) {
        HostBuffer out(format.code, size.width, size.height);
        RenderRecord(record, &a, &b, &out, {0, progress.value, static_cast<float>(quality.value), 0});
        computed.emplace_back(CaseKey(effect, size, format, quality, progress), FrameChecksum(out));
      }
    }
  }
  if (Updating()) {
    UpdateBaseline(computed);
    return;
  }
  const std::map<std::string, std::vector<std::string>> baseline = ReadBaseline();
  int differ = 0;
  for (const auto& [key, sum] : computed) {
    const auto it = baseline.find(key);
    if (it == baseline.end()) {
      ADD_FAILURE() << key << ": checksum " << sum << ", and the baseline has no line for it";
      ++differ;
    } else if (it->second.front() != sum) {
      ADD_FAILURE() << key << ": checksum " << sum << ", the baseline has " << it->second.front();
      ++differ;
    }
  }
  if (differ)
    ADD_FAILURE() << differ << " of " << computed.size() << " frames differ from " << kBaseline
                  << ". If the renderer was changed on purpose, rewrite the file with\n  " << kRegenerate
                  << "\nand review its difference before committing it.";
}

INSTANTIATE_TEST_SUITE_P(Sample, FrameChecksums,
                         ::testing::Combine(::testing::Range(0, kSampleEffectCount),
                                            ::testing::Range(0, static_cast<int>(std::size(kSizes)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           std::string name = kSampleEffects[std::get<0>(info.param)].name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           const FrameSize size = kSizes[std::get<1>(info.param)];
                           return name + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

// The baseline holds one line for every case and nothing else, so that a case that is gone or
// a line written twice shows.
TEST(FrameChecksumBaseline, HoldsEveryCaseOnce) {
  if (Updating()) GTEST_SKIP() << "the baseline is being rewritten";
  std::map<std::string, std::vector<std::string>> baseline = ReadBaseline();
  for (const std::string& key : AllKeys()) {
    const auto it = baseline.find(key);
    if (it == baseline.end()) {
      ADD_FAILURE() << "no line for " << key;
      continue;
    }
    EXPECT_EQ(it->second.size(), 1u) << key << " has " << it->second.size() << " lines";
    baseline.erase(it);
  }
  for (const auto& [key, sums] : baseline) ADD_FAILURE() << "a line for no case: " << key;
  if (::testing::Test::HasFailure())
    ADD_FAILURE() << "Rewrite " << kBaseline << " on purpose with\n  " << kRegenerate;
}

}  // namespace
