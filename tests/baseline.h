// Baseline files kept beside the tests: a serialised form is compared with its file as a
// whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Compares text with the baseline file `name` in the source tree's folder `folder`. When the
// file is missing, or ORV_UPDATE_BASELINES is set, writes the file instead and fails, so that
// a new baseline is looked at before it is committed.
inline void ExpectBaselineIn(const std::string& folder, const std::string& name, const std::string& text) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path path = std::filesystem::path(source) / folder / name;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::getenv("ORV_UPDATE_BASELINES")) {
    in.close();
    std::ofstream(path, std::ios::binary) << text;
    FAIL() << "wrote the baseline " << path << "; look at it, then commit it";
  }
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "differs from the baseline " << path;
}
