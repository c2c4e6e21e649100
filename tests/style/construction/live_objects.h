// Tests of the construction engine run against the test host: every host object the style
// took must be released by the end of each test.
#pragma once

#include <gtest/gtest.h>

#include "style/construction/host_refs.h"
#include "style/testing/test_host.h"

class LiveObjectsTest : public ::testing::Test {
 protected:
  // Runs after the derived fixture's members are gone, so a host or reference the test kept
  // has been destroyed by then.
  ~LiveObjectsTest() override {
    SetHostFactory(0);
    EXPECT_EQ(testhost::LiveObjects(), 0) << "host objects still alive at the end of the test";
  }
};
