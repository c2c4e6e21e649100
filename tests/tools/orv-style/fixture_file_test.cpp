// The fixture files of orv-style: a production read whole, and every malformed or out-of-range
// statement refused with its line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/orv-style/fixture_file.h"

namespace {

TEST(FixtureFile, ReadsAProduction) {
  testhost::Fixture f;
  std::string problem;
  ASSERT_TRUE(ReadFixtureText("# two songs\n"
                              "song a.wav 30 120 tag 4\n"
                              "loudness 0 0.2 10 0.8\n"
                              "song b.wav 20 100\n"
                              "video v.avi 40 4 sync tag 9  # with its sound\n"
                              "highlight 5 7.5\n"
                              "picture C:\\p.jpg\n"
                              "flags 4097\nseed 77\nduration 25\nshuffle 0.5\n",
                              &f, &problem))
      << problem;
  ASSERT_EQ(f.songs.size(), 2u);
  EXPECT_EQ(f.songs[0].tag, 4);
  EXPECT_EQ(f.songs[0].loudness.points.size(), 2u);
  EXPECT_EQ(f.SongStart(1), 30.0f) << "the second song follows the first";
  ASSERT_EQ(f.sources.size(), 2u);
  EXPECT_EQ(f.sources[0].hasSync, 1);
  EXPECT_EQ(f.sources[0].tag, 9);
  EXPECT_EQ(f.sources[0].shotBounds.size(), 3u);
  EXPECT_EQ(f.sources[0].highlights.at(0), std::make_pair(5.0f, 7.5f));
  EXPECT_FALSE(f.sources[1].video);
  EXPECT_EQ(f.preferences.flags, 4097u);
  EXPECT_EQ(f.preferences.seed, 77u);
  EXPECT_EQ(f.refMusicDuration, 50.0f);
  EXPECT_EQ(f.refVideoDuration, 40.0f);
}

TEST(FixtureFile, RefusesMalformedStatements) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"video v.avi 40 4\nsong s.wav 0 120\n", "line 2: song"},
      {"video v.avi 40 4\nsong s.wav 30 120x\n", "line 2: song"},
      {"video v.avi 40 4\nsong s.wav nan 120\n", "line 2: song"},
      {"video v.avi 40 4\nsong s.wav 30 120 tag\n", "line 2: song: only"},
      {"loudness 0 0.5\n", "line 1: loudness before"},
      {"song s.wav 30 120\nloudness 5 0.5 2 0.5\n", "line 2: loudness: times must rise"},
      {"song s.wav 30 120\nloudness 5 1.5\n", "line 2: loudness: times"},
      {"song s.wav 30 120\nloudness 5 0.5 31 0.5\n", "line 2: loudness: times 0 to the song's length"},
      {"video v.avi 40 0\n", "line 1: video"},
      {"video v.avi 1e9 4\n", "line 1: video"},
      {"highlight 1 2\n", "line 1: highlight without"},
      {"video v.avi 40 4\nhighlight 3 2\n", "line 2: highlight START END"},
      {"video v.avi 40 4\nseed -1\n", "line 2: seed N"},
      {"video v.avi 40 4\nflags 99999999999\n", "line 2: flags N"},
      {"video v.avi 40 4\nshuffle 2\n", "line 2: shuffle"},
      {"video v.avi 40 4\nmusic x\n", "line 2: unknown statement"},
      {"song s.wav 30 120\n", "no video and no picture"},
  };
  for (const auto& c : cases) {
    testhost::Fixture f;
    std::string problem;
    EXPECT_FALSE(ReadFixtureText(c.text, &f, &problem)) << c.text;
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.text << " gave: " << problem;
  }
}

// A file saved by an editor that starts it with the byte-order mark of UTF-8 reads as the same
// production.
TEST(FixtureFile, AByteOrderMarkIsNoPartOfTheFirstStatement) {
  testhost::Fixture f;
  std::string problem;
  ASSERT_TRUE(ReadFixtureText("\xEF\xBB\xBFvideo v.avi 40 4\n", &f, &problem)) << problem;
  EXPECT_EQ(f.sources.size(), 1u);
  EXPECT_FALSE(ReadFixtureText("video v.avi 40 4\n\xEF\xBB\xBFseed 2\n", &f, &problem)) << "only at the start";
}

// What a problem shows of a file that is no text: printable characters, the other bytes as
// escapes, and no more than an excerpt of a long word.
TEST(FixtureFile, AProblemShowsAPrintableExcerptOfTheFile) {
  const std::string binary = std::string("\x7F" "ELF\x02\x01\x01\x03\x00\x1B[2J", 13) + std::string(300, '\xC3') + "\n";
  testhost::Fixture f;
  std::string problem;
  ASSERT_FALSE(ReadFixtureText(binary, &f, &problem));
  EXPECT_EQ(problem.rfind("line 1: unknown statement \"\\x7FELF\\x02\\x01\\x01\\x03", 0), 0u) << problem;
  EXPECT_LT(problem.size(), 120u) << problem;
  for (const char c : problem) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
}

// The demo's production reads.
TEST(FixtureFile, TheDemoProduction) {
  std::ifstream in(std::string(std::getenv("ORV_SOURCE_DIR")) + "/data/styles/demo_production.txt");
  std::stringstream text;
  text << in.rdbuf();
  testhost::Fixture f;
  std::string problem;
  EXPECT_TRUE(ReadFixtureText(text.str(), &f, &problem)) << problem;
  EXPECT_EQ(f.songs.size(), 2u);
  EXPECT_EQ(f.sources.size(), 7u);
}

}  // namespace
