// orv-style as the demo and a user run it: the demo's production heard as it is laid (music
// from the start to the end, cuts on the beats one hears), a production without music, and
// what the tool says when a fixture or a construction fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tool_run.h"
#include "tools/orv-style/fixture_file.h"

namespace {

std::string Source() {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  return source ? source : "";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ToolRun Style(const ScratchFolder& folder, const char* style, const std::string& fixture,
              const std::vector<std::string>& env = {}) {
  return RunTool(ORV_STYLE_TOOL, {"--style", style, "--fixture", fixture, "--out", folder / "style.xtl"}, env);
}

struct Clip {
  double start, stop, mstart, mstop;
  std::string src;
};

std::vector<Clip> ClipsOf(const pugi::xml_node& node) {
  std::vector<Clip> clips;
  for (const pugi::xpath_node& c : node.select_nodes(".//clip")) {
    const pugi::xml_node n = c.node();
    clips.push_back({n.attribute("start").as_double(), n.attribute("stop").as_double(),
                     n.attribute("mstart").as_double(), n.attribute("mstop").as_double(), n.attribute("src").value()});
  }
  std::sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  return clips;
}

// The clips of the video group of the timeline the tool wrote into the folder; none when it
// wrote none.
std::vector<Clip> VideoClipsWritten(const ScratchFolder& folder) {
  pugi::xml_document doc;
  if (!doc.load_file((folder / "style.xtl").c_str())) return {};
  return ClipsOf(doc.child("timeline").find_child_by_attribute("group", "type", "video"));
}

// The demo's production as one hears it: each song from the production's start to its end,
// one after the other, and every cut (the middle of the overlap of two clips, or where one
// ends and the next begins) that the style laid on a beat of the host's analysis on a beat of
// the song that plays there. The cuts that a cut point is shared out into at shot ends lie
// between beats.
TEST(OrvStyleRun, TheDemoCutsOnTheBeatsOneHears) {
  const std::string fixture_path = Source() + "/data/styles/demo_production.txt";
  testhost::Fixture fixture;
  std::string problem;
  ASSERT_TRUE(ReadFixtureText(ReadText(fixture_path), &fixture, &problem)) << problem;
  for (const char* style : {"A", "B"}) {
    SCOPED_TRACE(style);
    ScratchFolder folder;
    const ToolRun run = Style(folder, style, fixture_path);
    ASSERT_EQ(run.status, 0) << run.output;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((folder / "style.xtl").c_str()));
    const pugi::xml_node timeline = doc.child("timeline");
    const std::vector<Clip> video = ClipsOf(timeline.find_child_by_attribute("group", "type", "video"));
    const std::vector<Clip> music =
        ClipsOf(timeline.find_child_by_attribute("group", "type", "audio").find_child_by_attribute("composition", "userid", "5"));
    ASSERT_GE(video.size(), 10u);
    ASSERT_EQ(music.size(), fixture.songs.size());
    const double end = std::max_element(video.begin(), video.end(), [](const Clip& a, const Clip& b) {
                         return a.stop < b.stop;
                       })->stop;

    // The songs play whole, in order, without a gap, from the start to the end.
    double at = 0.0;
    std::vector<double> beats;
    for (std::size_t i = 0; i < music.size(); ++i) {
      const Clip& m = music[i];
      const testhost::Song& song = fixture.songs[i];
      EXPECT_EQ(m.src, song.name);
      EXPECT_NEAR(m.start, at, 1e-4) << "song " << i << " begins where the one before ends";
      EXPECT_NEAR(m.mstart, 0.0, 1e-4) << "from its beginning";
      EXPECT_NEAR(m.mstop - m.mstart, m.stop - m.start, 1e-4) << "at its own speed";
      at = m.stop;
      const double period = 60.0 / song.grid.bpm;
      for (double b = song.grid.offset; b < m.mstop; b += period)
        if (b >= m.mstart) beats.push_back(m.start + b - m.mstart);
    }
    EXPECT_NEAR(at, end, 1e-3) << "the music lasts as long as the video";
    EXPECT_NEAR(music.back().mstop, fixture.songs.back().length, 1e-3) << "the last song is heard to its end";

    std::vector<double> grid;
    for (std::size_t i = 0; i < fixture.songs.size(); ++i) {
      const testhost::Song& song = fixture.songs[i];
      for (double b = song.grid.offset; b < song.length; b += 60.0 / song.grid.bpm) grid.push_back(fixture.SongStart(i) + b);
    }
    const auto on = [](const std::vector<double>& times, double t) {
      return std::any_of(times.begin(), times.end(), [t](double b) { return std::fabs(b - t) < 1e-3; });
    };
    int heard = 0;
    std::string off;
    for (std::size_t i = 0; i + 1 < video.size(); ++i) {
      const double cut = (video[i].stop + video[i + 1].start) / 2.0;
      if (on(beats, cut)) ++heard;
      if (on(grid, cut) && !on(beats, cut)) off += " " + std::to_string(cut);
    }
    EXPECT_EQ(off, "") << "cuts on the analysis' beats that one does not hear on a beat";
    EXPECT_GE(2 * heard, static_cast<int>(video.size() - 1)) << heard << " cuts of " << video.size() - 1 << " on a beat";
  }
}

// A production a user makes of videos without music lasts the style's default duration, as
// the host is told it (half of the 100 s of video; no pictures), with video from its start.
// Without a beat to cut on, its cuts are few.
TEST(OrvStyleRun, VideosWithoutASongMakeAProductionOfTheStylesDuration) {
  ScratchFolder folder;
  std::ofstream(folder / "videos.txt") << "video a.avi 60 6\nvideo b.avi 40 4\nflags 1\n";
  for (const char* style : {"A", "B"}) {
    SCOPED_TRACE(style);
    const ToolRun run = Style(folder, style, folder / "videos.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("length: 50.000 s"), std::string::npos) << run.output;
    const std::vector<Clip> video = VideoClipsWritten(folder);
    ASSERT_FALSE(video.empty());
    EXPECT_NEAR(video.front().start, 0.0, 1e-4);
  }
}

// What the tool says when a construction fails: the failure in words, never as a number.
TEST(OrvStyleRun, FailuresInWords) {
  ScratchFolder folder;
  // Shots of a tenth and of a fifth of a second leave nothing to place, and the tool, which
  // knows the production, says why.
  std::ofstream(folder / "tenths.txt") << "video a.avi 3600 36000\nvideo b.avi 60 300\nvideo c.avi 0.1 1\n";
  ToolRun run = Style(folder, "A", folder / "tenths.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("orv-style: the construction failed: no video has a shot long enough to give footage, "
                            "and there is no picture\n"
                            "orv-style: a.avi: its 36000 shots last 0.1 s at most\n"
                            "orv-style: b.avi: its 300 shots last 0.2 s at most\n"
                            "orv-style: c.avi: its one shot lasts 0.1 s\n"
                            "orv-style: 0.1 s is left out on either side of every cut between shots, and what is "
                            "left of a shot must last more than 0.11 s\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("unexpected"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("-2147"), std::string::npos) << run.output;

  // A temporary folder whose path is too long for a file in it: the placement has nowhere to
  // keep its scratch file.
  std::string deep = folder.path();
  for (int i = 0; deep.size() < 300; ++i) deep += "/" + std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  run = Style(folder, "B", Source() + "/tests/tools/orv-style/short_production.txt", {"TMPDIR=" + deep});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the construction failed: no room in the temporary folder"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("-2147"), std::string::npos) << run.output;
}

// A video whose shots all fall away beside one that gives footage: the production is made of
// the other, and the tool warns of the one left out.
TEST(OrvStyleRun, AVideoThatGivesNoFootageIsWarnedOf) {
  ScratchFolder folder;
  std::ofstream(folder / "fifths.txt") << "song s.wav 20 120\nvideo a.avi 40 4\nvideo b.avi 60 300\n";
  for (const char* style : {"A", "B"}) {
    SCOPED_TRACE(style);
    const ToolRun run = Style(folder, style, folder / "fifths.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("orv-style: warning: b.avi gives no footage: its 300 shots last 0.2 s at most\n"
                              "orv-style: 0.1 s is left out on either side of every cut between shots"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("a.avi gives"), std::string::npos) << run.output;
    const std::vector<Clip> video = VideoClipsWritten(folder);
    ASSERT_FALSE(video.empty());
    for (const Clip& clip : video) EXPECT_NE(clip.src, "b.avi") << clip.start;
  }
}

// The module named is the one that runs: a copy of style A's module named as style B's is
// refused in words, in a fresh folder and in one whose registry knows style B from a run
// before; the same copy runs as style A.
TEST(OrvStyleRun, TheModuleNamedIsTheOneThatRuns) {
  ScratchFolder folder;
  const std::string copy = folder / "COPY_OF_A.so";
  std::filesystem::copy_file(ORV_STYLE_MODULE_A, copy);
  const std::string fixture = Source() + "/tests/tools/orv-style/short_production.txt";
  const auto style_with = [&](const char* style, const std::string& module) {
    return RunTool(ORV_STYLE_TOOL,
                   {"--style", style, "--fixture", fixture, "--module", module, "--out", folder / "style.xtl"});
  };
  const std::string refused = copy + ": holds style A, not style B";

  ToolRun run = style_with("B", copy);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;

  run = Style(folder, "B", fixture);
  ASSERT_EQ(run.status, 0) << run.output;
  run = style_with("B", copy);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("constructing"), std::string::npos) << "nothing ran: " << run.output;

  run = style_with("A", ORV_STYLE_MODULE_B);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(std::string(ORV_STYLE_MODULE_B) + ": holds style B, not style A"), std::string::npos)
      << run.output;
}

}  // namespace
