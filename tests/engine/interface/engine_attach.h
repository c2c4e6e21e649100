// For test programs that link the engine interface itself: the library's process attach
// before the first test and its detach after the last, as the library's constructor and
// destructor run them when it is loaded.
#pragma once

#include <gtest/gtest.h>

#include "engine/interface/engine_library.h"

class EngineAttach : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr)); }
  void TearDown() override { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

inline ::testing::Environment* const kEngineAttach = ::testing::AddGlobalTestEnvironment(new EngineAttach);
