// Shared machines are noisy: unless the command line says otherwise, every benchmark runs
// five times and the tables give the medians.
#pragma once

#include <cstring>
#include <vector>

// The program's arguments with five repetitions (aggregates only) added when none are given.
inline std::vector<char*> WithDefaultRepetitions(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) return args;
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregates_only[] = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions);
  args.push_back(aggregates_only);
  return args;
}
