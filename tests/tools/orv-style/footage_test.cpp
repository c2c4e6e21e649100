// Which videos of a production give footage, by the style's own virtual video: 0.1 s left out
// on either side of every cut between shots, and pieces of 0.11 s or less dropped.
#include <gtest/gtest.h>

#include "tools/orv-style/fixture_file.h"
#include "tools/orv-style/footage.h"

namespace {

TEST(OrvStyleFootage, ShortShotsFallAway) {
  const struct {
    const char* production;
    bool gives;
    int shots;
    float longest;
  } cases[] = {
      {"video v.avi 3600 36000\n", false, 36000, 0.1f},
      {"video v.avi 60 300\n", false, 300, 0.2f},
      // The first and the last shot lose 0.1 s at one end only.
      {"video v.avi 30 100\n", true, 100, 0.3f},
      {"video v.avi 0.11 1\n", false, 1, 0.11f},
      {"video v.avi 0.12 1\n", true, 1, 0.12f},
      // Shot bounds inside a highlight are taken out, and the highlight stays in one piece.
      {"video v.avi 60 300\nhighlight 10 12\n", true, 300, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.production);
    testhost::Fixture production;
    std::string problem;
    ASSERT_TRUE(ReadFixtureText(c.production, &production, &problem)) << problem;
    const std::vector<VideoFootage> footage = FootageOfVideos(production);
    ASSERT_EQ(footage.size(), 1u);
    EXPECT_EQ(footage[0].name, "v.avi");
    EXPECT_EQ(footage[0].givesFootage, c.gives);
    EXPECT_EQ(footage[0].shots, c.shots);
    EXPECT_NEAR(footage[0].longestShot, c.longest, 1e-4f);
  }
}

// Each video is judged on its own, in source order; pictures are no videos.
TEST(OrvStyleFootage, EachVideoOnItsOwn) {
  testhost::Fixture production;
  std::string problem;
  ASSERT_TRUE(ReadFixtureText("video a.avi 40 4\npicture C:\\p.jpg\nvideo b.avi 60 300\nvideo c.avi 0.5 1\n",
                              &production, &problem))
      << problem;
  const std::vector<VideoFootage> footage = FootageOfVideos(production);
  ASSERT_EQ(footage.size(), 3u);
  EXPECT_EQ(footage[0].name, "a.avi");
  EXPECT_TRUE(footage[0].givesFootage);
  EXPECT_EQ(footage[1].name, "b.avi");
  EXPECT_FALSE(footage[1].givesFootage);
  EXPECT_EQ(footage[2].name, "c.avi");
  EXPECT_TRUE(footage[2].givesFootage);
}

}  // namespace
