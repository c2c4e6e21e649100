// The host orv-style runs a production on: a make's calls are counted, none is kept.
#include <gtest/gtest.h>

#include "style/construction/style_fixture.h"
#include "style/definitions/kelvane_a.h"
#include "tools/orv-style/tool_host.h"

namespace {

TEST(OrvStyleHost, AMakeIsCountedNotRecorded) {
  const std::unique_ptr<testhost::TestHost> host =
      NewToolHost(testhost::MakeProduction(30.0f, 240.0f, 2, 40.0f, 40, {}));
  const winplat::ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(kStylePathA);
  ASSERT_EQ(style->Initialize(), S_OK);
  ASSERT_EQ(style->ConstructPelaro(host->AppInfo(), nullptr), S_OK);
  EXPECT_GT(host->Log().CallCount("IVideoData::GetShotBounds"), 0);
  EXPECT_GT(host->Log().CallCount("ITimedData::GetEvent"), 0);
  EXPECT_EQ(host->Log().Calls().size(), 0u);
}

}  // namespace
