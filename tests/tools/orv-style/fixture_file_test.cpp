// The fixture files of orv-style: a production read whole, and every malformed or out-of-range
// statement refused with its line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/orv-style/fixture_file.h"

namespace {

// Feeds fixture text to ReadFixtureText and checks either the Fixture it fills or the problem it
// words. Statements depend on their order: loudness belongs to a song before it and highlight to a
// video before it, while videos and pictures share one list of sources. The tests go from a full
// production through refused statements to short videos, a byte-order mark, binary input and the
// demo's data file.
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
  // Four shots have three cuts between them; the start and the end of the video are not counted as
  // bounds.
  EXPECT_EQ(f.sources[0].shotBounds.size(), 3u);
  EXPECT_EQ(f.sources[0].highlights.at(0), std::make_pair(5.0f, 7.5f));
  // The picture is the second source, told from a video by this flag alone.
  EXPECT_FALSE(f.sources[1].video);
  EXPECT_EQ(f.preferences.flags, 4097u);
  EXPECT_EQ(f.preferences.seed, 77u);
  // 30 s and 20 s of songs; the statement "duration 25" leaves this sum as it is.
  EXPECT_EQ(f.refMusicDuration, 50.0f);
  // Only the 40 s video counts here, the picture adds nothing.
  EXPECT_EQ(f.refVideoDuration, 40.0f);
}

TEST(FixtureFile, RefusesMalformedStatements) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"video v.avi 40 4\nsong s.wav 30\n", "line 2: song NAME SECONDS BPM [tag N]"},
      {"video v.avi 40 4\nsong s.wav 0 120\n", "line 2: song: SECONDS is a number from 1 to 3600"},
      {"video v.avi 40 4\nsong s.wav nan 120\n", "line 2: song: SECONDS is a number from 1 to 3600"},
      {"video v.avi 40 4\nsong s.wav 30 120x\n", "line 2: song: BPM is a number from 20 to 400"},
      {"video v.avi 40 4\nsong s.wav 30 120 tag\n",
       "line 2: song: tag N: N is a whole number from -1000000 to 1000000"},
      {"video v.avi 40 4\nsong s.wav 30 120 tag 1e308\n",
       "line 2: song: tag N: N is a whole number from -1000000 to 1000000"},
      {"video v.avi 40 4\nsong s.wav 30 120 sync\n", "line 2: song: only \"tag N\" may follow"},
      {"loudness 0 0.5\n", "line 1: loudness before any song"},
      {"song s.wav 30 120\nloudness 5\n", "line 2: loudness T V [T V ...]"},
      {"song s.wav 30 120\nloudness 5 0.5 2 0.5\n", "line 2: loudness: times must rise"},
      {"song s.wav 30 120\nloudness 5 1.5\n", "line 2: loudness: V is a number from 0 to 1"},
      {"song s.wav 30 120\nloudness 5 0.5 31 0.5\n", "line 2: loudness: T is a number from 0 to 30, the song's length"},
      {"video v.avi 40\n", "line 1: video NAME SECONDS SHOTS [sync] [tag N]"},
      {"video v.avi 40 0\n", "line 1: video: SHOTS is a whole number from 1 to 36000"},
      {"video v.avi 1e9 4\n", "line 1: video: SECONDS is a number above 0, up to 3600"},
      {"video v.avi 0 4\n", "line 1: video: SECONDS is a number above 0, up to 3600"},
      {"video v.avi 40 4 tag x\n", "line 1: video: tag N: N is a whole number from -1000000 to 1000000"},
      {"video v.avi 40 4 loud\n", "line 1: video: only \"sync\" and \"tag N\" may follow"},
      {"highlight 1 2\n", "line 1: highlight without a video"},
      {"video v.avi 40 4\nhighlight 3\n", "line 2: highlight START END"},
      {"video v.avi 40 4\nhighlight -5 10\n", "line 2: highlight: START is a number from 0 to 3600"},
      {"video v.avi 40 4\nhighlight 3 2\n", "line 2: highlight: END is a number from START (3) to 3600"},
      {"video v.avi 40 4\npicture C:\\p.jpg tag 2.5\n",
       "line 2: picture: tag N: N is a whole number from -1000000 to 1000000"},
      {"video v.avi 40 4\nseed -1\n", "line 2: seed: N is a whole number from 0 to 4294967295"},
      {"video v.avi 40 4\nseed\n", "line 2: seed N"},
      {"video v.avi 40 4\nflags 99999999999\n", "line 2: flags: N is a whole number from 0 to 4294967295"},
      {"video v.avi 40 4\nduration 3601\n", "line 2: duration: SECONDS is a number from 0 to 3600"},
      {"video v.avi 40 4\nduration\n", "line 2: duration SECONDS"},
      {"video v.avi 40 4\nshuffle 2\n", "line 2: shuffle: LEVEL is a number from -1 to 1"},
      {"video v.avi 40 4\nmusic x\n", "line 2: unknown statement \"music\""},
      {"song s.wav 30 120\n", "no video and no picture"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each row keeps a song or video read before one refusal from satisfying
    // the next row.
    testhost::Fixture f;
    std::string problem;
    EXPECT_FALSE(ReadFixtureText(c.text, &f, &problem)) << c.text;
    // The whole message is compared, so a change of wording or of a limit in the reader must be
    // made in the table too.
    EXPECT_EQ(problem, c.problem) << c.text;
  }
}

// A host hands over clips shorter than a second (a phone's moving still is one or two): a
// video's seconds may be any length above 0, fractional as any other number of the file.
TEST(FixtureFile, AVideoMayLastLessThanASecond) {
  testhost::Fixture f;
  std::string problem;
  ASSERT_TRUE(ReadFixtureText("video live.mov 0.6 1\nvideo v.avi 12.5 5\nhighlight 0.25 0.5\n", &f, &problem))
      << problem;
  ASSERT_EQ(f.sources.size(), 2u);
  // The end is measured within each video: the second one ends at 12.5, not at 13.1 after the
  // first.
  EXPECT_EQ(f.sources[0].spanEnd, 0.6f);
  // A single shot has no cut, so it leaves no bounds.
  EXPECT_TRUE(f.sources[0].shotBounds.empty());
  EXPECT_EQ(f.sources[1].spanEnd, 12.5f);
  // Five shots in 12.5 s last 2.5 s each, which puts the first cut at 2.5.
  EXPECT_EQ(f.sources[1].shotBounds.at(0), 2.5f);
  // 0.6 + 12.5, compared exactly rather than within a tolerance.
  EXPECT_EQ(f.refVideoDuration, 13.1f);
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
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and E is one. The length 13 is given because the bytes include a zero, at which a plain C
  // string would end.
  const std::string binary = std::string("\x7F" "ELF\x02\x01\x01\x03\x00\x1B[2J", 13) + std::string(300, '\xC3') + "\n";
  testhost::Fixture f;
  std::string problem;
  ASSERT_FALSE(ReadFixtureText(binary, &f, &problem));
  // rfind from position 0 tests for a prefix. The doubled backslashes expect the escapes spelled
  // out as text, four characters for each byte.
  EXPECT_EQ(problem.rfind("line 1: unknown statement \"\\x7FELF\\x02\\x01\\x01\\x03", 0), 0u) << problem;
  // The 300 trailing bytes would take 1200 characters as escapes, so this bound holds only if the
  // word is cut short.
  EXPECT_LT(problem.size(), 120u) << problem;
  // The range check fails for bytes of 0x80 and above whether char is signed or not; the cast
  // through unsigned char makes the message show 195 for 0xC3, not -61.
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
  // These counts are tied to the data file, so adding a song or a source there means changing them
  // here; the 7 takes in pictures as well as videos.
  EXPECT_EQ(f.songs.size(), 2u);
  EXPECT_EQ(f.sources.size(), 7u);
}

}  // namespace
