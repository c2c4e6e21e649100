// The transition module with the engine library of the tree, as a host sees them: a registry
// of the test's own that names the engine and the sample store and has the module registered,
// the sample pictures, and the sample inputs in any surface format.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "tools/orv-render/sample_effects.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-transition/renderers.h"

using winplat::ComPtr;

class ModuleHost : public ::testing::Test {
 public:
  // Sample input A (which 0) or B in the format.
  static FormatFrame Input(int which, DXSAMPLEFORMATENUM format, int width, int height) {
    BgraFrame bgra(width, height);
    (which == 0 ? SampleFrameA : SampleFrameB)(bgra.pixels.data(), width, height, bgra.pitch);
    return FormatFrameFromBgra(bgra, format);
  }

 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-transition-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    std::string error;
    ASSERT_TRUE(HostRegistryPrepare(dir_ + "/registry.reg", ORV_ENGINE_LIBRARY, ORV_TRANSITION_MODULE,
                                    ORV_SAMPLE_STORE, &error))
        << error;
    ASSERT_TRUE(SampleWindowsPath(dir_, &pictures_) && SamplePicturesWrite(pictures_));
  }
  void TearDown() override {
    CoUninitialize();
    unsetenv("ORV_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A sample effect's record, with its pictures in the test's folder.
  std::vector<std::uint8_t> Record(const char* effect) const {
    std::vector<std::uint8_t> record;
    EXPECT_TRUE(SampleEffectRecord(*SampleEffectNamed(effect), pictures_, &record)) << effect;
    return record;
  }

  std::string dir_;
  std::string pictures_;
};
