// orv-xtl-check: checks saved timelines. Each file is read back as XTL and the timeline it
// describes goes through the validator and the coverage check; every problem is printed as
// "file: where: what".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_read.h"

namespace {

constexpr int kProblems = 1;
constexpr int kUsage = 2;

// A saved timeline is a few megabytes at most; a larger file is refused before it is read.
constexpr std::streamoff kMaxFileSize = 64 << 20;

const char kUsageText[] =
    "usage: orv-xtl-check FILE...\n"
    "\n"
    "Reads each saved timeline (XTL) and checks it: times ordered and inside their parents,\n"
    "clips and transitions apart, priorities unique, transitions on tracks and compositions;\n"
    "and that it shows what it should: pictures without a hole until the sound ends,\n"
    "transitions that take time, no picture clip shorter than a frame.\n"
    "Prints every problem and ends with 1 when there was any, with 0 when every file is sound.\n";

// False, with *problem, when the file cannot be read.
bool ReadFile(const char* path, std::string* text, std::string* problem) {
  // Only regular files: a pipe or a device could keep the reader waiting or reading forever.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *problem = "is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *problem = "cannot be opened";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) {
    *problem = "is larger than 64 MiB";
    return false;
  }
  text->resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(text->data(), size)) {
    *problem = "cannot be read";
    return false;
  }
  return true;
}

// The number of problems found in one file.
int Check(const char* path) {
  std::string text, problem;
  winplat::ComPtr<IAMTimeline> timeline;
  if (!ReadFile(path, &text, &problem) || !winplat::des::ReadXtl(text, &timeline, &problem)) {
    std::printf("%s: %s\n", path, problem.c_str());
    return 1;
  }
  std::vector<winplat::des::Problem> problems = winplat::des::ValidateTimeline(timeline.Get());
  for (winplat::des::Problem& p : winplat::des::CoverageProblems(timeline.Get())) problems.push_back(std::move(p));
  for (const winplat::des::Problem& p : problems) std::printf("%s: %s: %s\n", path, p.where.c_str(), p.what.c_str());
  return static_cast<int>(problems.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fputs(kUsageText, argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsage : 0;
  }
  int problems = 0;
  for (int i = 1; i < argc; ++i) problems += Check(argv[i]);
  return problems ? kProblems : 0;
}
