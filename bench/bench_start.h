// The frame of a benchmark program: a scratch folder of its own for the files the measured work
// writes, and the run of the registered benchmarks through a reporter that prints the
// program's table at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_repetitions.h"

// A new folder in the temporary directory, removed with everything in it when the program
// ends; TMPDIR points into it, so that the scratch files of the work measured land there too.
class BenchFolder {
 public:
  // name: how the folder begins, e.g. "orv-style-bench".
  explicit BenchFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~BenchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  // False when the folder could not be made.
  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs the registered benchmarks (five repetitions unless the command line says otherwise)
// through reporter and prints its table; the program's exit status.
template <typename Reporter>
int RunBenchmarks(int argc, char** argv, Reporter& reporter) {
  std::vector<char*> args = WithDefaultRepetitions(argc, argv);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
