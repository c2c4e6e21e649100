// The XTL reader and orv-xtl-check: saved timelines read back exactly, malformed texts refused
// with their line, and the validator's and the coverage check's findings on what a file holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "des_fixture.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_read.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

// Feeds XTL text to des::ReadXtl and checks what comes of it: the text des::WriteXtl gives back,
// the message of a refusal, or the findings of ValidateTimeline and CoverageProblems on the
// timeline read. Small helpers assemble the texts, and their line breaks and numbering matter
// because messages quote lines and findings quote positions. The last fixture writes such texts to
// temporary files and runs the command line tool on them, comparing exit status and output. Saved
// baselines are found through ORV_SOURCE_DIR, which must be set in the environment; a baseline
// that cannot be opened yields an empty text.
std::string Baseline(const char* name) {
  std::ifstream in(std::filesystem::path(std::getenv("ORV_SOURCE_DIR")) / "tests/platform/des/baselines" / name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads and writes once. The checks are EXPECT because gtest's ASSERT needs a function that
// returns void; after a failure the caller's comparison still runs, on whatever text was written.
std::string Reread(const std::string& text) {
  ComPtr<IAMTimeline> timeline;
  std::string problem, again;
  EXPECT_TRUE(des::ReadXtl(text, &timeline, &problem)) << problem;
  EXPECT_TRUE(des::WriteXtl(timeline.Get(), &again, &problem)) << problem;
  return again;
}

// A composition of two tracks in a video group, around the given children of the upper track.
std::string Wrapped(const std::string& upper) {
  return "<timeline framerate=\"15\">\n"
         " <group type=\"video\" framerate=\"25\" previewmode=\"0\" buffering=\"30\" priority=\"0\">\n"
         "  <mediatype major=\"{73646976-0000-0010-8000-00AA00389B71}\"\n"
         "             subtype=\"{E436EB7D-524F-11CE-9F53-0020AF0BA770}\"\n"
         "             format=\"{05589F80-C356-11CE-BF01-00AA0055595A}\" fixedsize=\"1\" temporal=\"0\"\n"
         "             samplesize=\"0\"/>\n"
         "  <composition priority=\"0\">\n"
         "   <track priority=\"0\"/>\n"
         "   <track priority=\"1\">\n" +
         upper +
         "   </track>\n"
         "  </composition>\n"
         " </group>\n"
         "</timeline>\n";
}

TEST(XtlReadTest, SavedTimelinesReadBackExactly) {
  const std::string saved = Baseline("every_node_kind.xtl");
  // Stops here if the baseline was not found, rather than reporting a confusing failure to parse
  // an empty text.
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(Reread(saved), saved);
  // Runs the same round trip under a locale with a decimal comma. Numbers in XTL use a point
  // whatever the locale, so neither the reader nor the writer may follow the locale's format.
  ORV_IN_COMMA_LOCALE(comma);
  EXPECT_EQ(Reread(saved), saved);
}

// An empty problem in the table marks a text that must be accepted; for the others the whole
// message has to match, line number included.
TEST(XtlReadTest, TextsThatAreNoXtlAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const std::string clip = "    <clip start=\"0\" stop=\"1\" mstart=\"0\" mstop=\"1\" src=\"a\"";
  // Several values sit just past a limit. A userid of 2147483648 is one more than a signed 32-bit
  // number holds. A start of 0.12345678 has eight decimals, while a unit of 100 ns leaves room for
  // seven. The bytes C3 28 are no UTF-8, since C3 must be followed by a byte from 80 to BF. The
  // plain wrapped clip is the one accepted text; it shows that the wrapper is not what gets the
  // other wrapped texts refused.
  const Case cases[] = {
      {"", "line 1: not XML: No document element found"},
      {"<timeline framerate=\"15\">", "line 1: not XML: Start-end tags mismatch"},
      {"<tl framerate=\"15\"/>", "line 1: the root element is not <timeline>"},
      {"<timeline/>", "line 1: <timeline> lacks the attribute framerate"},
      {"<timeline framerate=\"0\"/>", "line 1: <timeline> has framerate=\"0\", which is not a frame rate above 0"},
      {"<timeline framerate=\"1,5\"/>", "line 1: <timeline> has framerate=\"1,5\", which is not a frame rate above 0"},
      {"<timeline framerate=\"15\" speed=\"2\"/>", "line 1: <timeline> has no attribute speed"},
      {"<timeline framerate=\"15\" framerate=\"15\"/>", "line 1: <timeline> has the attribute framerate twice"},
      {"<timeline framerate=\"15\">text</timeline>", "line 1: <timeline> holds text, which XTL has no place for"},
      {"<timeline framerate=\"15\">\n<track priority=\"0\"/></timeline>", "line 2: <timeline> holds <track>"},
      {Wrapped(clip + "/>\n"), ""},
      {Wrapped(clip + " userid=\"x\"/>\n"), "line 10: <clip> has userid=\"x\", which is not a whole number in range"},
      {Wrapped(clip + " userid=\"2147483648\"/>\n"),
       "line 10: <clip> has userid=\"2147483648\", which is not a whole number in range"},
      {Wrapped(clip + " clsid=\"0CFDD070-581A-11D2-9EE6-006008039E37\"/>\n"),
       "line 10: <clip> has clsid=\"0CFDD070-581A-11D2-9EE6-006008039E37\", which is not a class id in braces"},
      {Wrapped("    <clip start=\"0.12345678\" stop=\"1\" mstart=\"0\" mstop=\"1\" src=\"a\"/>\n"),
       "line 10: <clip> has start=\"0.12345678\", which is not a time"},
      {Wrapped("    <clip start=\"0\" stop=\"1\" mstart=\"0\" src=\"a\"/>\n"),
       "line 10: <clip> lacks the attribute mstop"},
      {Wrapped("    <clip start=\"0\" stop=\"1\" mstart=\"0\" mstop=\"1\" src=\"\xC3\x28\"/>\n"),
       "line 10: <clip> has src=\"\xC3\x28\", which is not UTF-8 text"},
      {Wrapped("    <group type=\"none\" framerate=\"1\" previewmode=\"0\" buffering=\"0\" priority=\"0\"/>\n"),
       "line 10: <track> cannot hold <group>"},
      {Wrapped(clip + ">\n<param name=\"Vol\" type=\"double\"/></clip>\n"), "line 11: <param> has no value"},
      {Wrapped(clip + ">\n<param name=\"Vol\" type=\"double\" value=\"x\"/></clip>\n"),
       "line 11: <param> has value=\"x\", which is no value of type double"},
      {Wrapped(clip + ">\n<param name=\"Vol\" type=\"double\" value=\"1\"><at time=\"1\" value=\"2\" type=\"word\"/>"
                      "</param></clip>\n"),
       "line 11: <at> has value=\"2\", which is no value of type word"},
      {Wrapped(clip + ">\n<param name=\"Vol\" type=\"double\" value=\"1\"><step time=\"1\" value=\"2\"/>"
                      "</param></clip>\n"),
       "line 11: <param> cannot hold <step>"},
      {"<timeline framerate=\"15\"><group type=\"video\" framerate=\"25\" previewmode=\"0\" buffering=\"30\" "
       "priority=\"0\"/></timeline>",
       "line 1: <group> of type video has no media type of that type"},
      {"<timeline framerate=\"15\"><group type=\"none\" framerate=\"25\" previewmode=\"2\" buffering=\"30\" "
       "priority=\"0\"/></timeline>",
       "line 1: <group> has previewmode=\"2\", which is not 0 or 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ComPtr<IAMTimeline> timeline;
    // New for each case, so an accepted text must also leave the message empty and no message can
    // carry over from the case before.
    std::string problem;
    EXPECT_EQ(des::ReadXtl(c.text, &timeline, &problem), c.problem.empty());
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(XtlReadTest, FormatBlocksOfOtherKindsAndDeepNesting) {
  const std::string block =
      "<timeline framerate=\"15\">\n"
      " <group type=\"audio\" framerate=\"15\" previewmode=\"1\" buffering=\"30\" priority=\"0\">\n"
      "  <mediatype major=\"{73647561-0000-0010-8000-00AA00389B71}\" "
      "subtype=\"{00000001-0000-0010-8000-00AA00389B71}\" "
      "format=\"{05589F81-C356-11CE-BF01-00AA0055595A}\" fixedsize=\"1\" temporal=\"0\" samplesize=\"4\">\n"
      "    <format data=\"%s\"/>\n"
      "  </mediatype>\n"
      " </group>\n"
      "</timeline>\n";
  auto with = [&](const char* data) {
    std::string text = block;
    text.replace(text.find("%s"), 2, data);
    return text;
  };
  // A wave format with two bytes of its own after the record keeps them.
  const std::string extended = with("0100020044AC000010B102000400100002001234");
  // The expected text is spelled out because the input is laid out differently: the writer adds
  // the XML declaration and indents by two spaces a level. The data attribute must come back digit
  // for digit. The std::string in the middle is needed since two string literals cannot be joined
  // with +.
  EXPECT_EQ(Reread(extended), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                   std::string("<timeline framerate=\"15\">\n"
                                               "  <group type=\"audio\" framerate=\"15\" previewmode=\"1\" "
                                               "buffering=\"30\" priority=\"0\">\n"
                                               "    <mediatype major=\"{73647561-0000-0010-8000-00AA00389B71}\" "
                                               "subtype=\"{00000001-0000-0010-8000-00AA00389B71}\" "
                                               "format=\"{05589F81-C356-11CE-BF01-00AA0055595A}\" fixedsize=\"1\" "
                                               "temporal=\"0\" samplesize=\"4\">\n"
                                               "      <format data=\"0100020044AC000010B102000400100002001234\"/>\n"
                                               "    </mediatype>\n"
                                               "  </group>\n"
                                               "</timeline>\n"));
  ComPtr<IAMTimeline> timeline;
  std::string problem;
  // Three ways to miss whole bytes: no digits at all, an odd number of them, and an even number
  // with G, which is no hexadecimal digit.
  for (const char* bad : {"", "123", "12G4"}) {
    EXPECT_FALSE(des::ReadXtl(with(bad), &timeline, &problem)) << bad;
    EXPECT_EQ(problem,
              "line 4: <format> has data=\"" + std::string(bad) + "\", which is not whole bytes in hexadecimal");
  }

  auto nested = [](int levels) {
    std::string text = "<timeline framerate=\"15\"><group type=\"none\" framerate=\"1\" previewmode=\"0\" "
                       "buffering=\"0\" priority=\"0\">";
    for (int i = 0; i < levels; ++i) text += "<composition priority=\"0\">";
    for (int i = 0; i < levels; ++i) text += "</composition>";
    return text + "</group></timeline>";
  };
  // The group counts as a level too. With the limit of 64 that the message names, 63 compositions
  // in the group make 64 levels and are read, while 64 make 65 and are refused.
  EXPECT_TRUE(des::ReadXtl(nested(des::kXtlMaxDepth - 1), &timeline, &problem)) << problem;
  EXPECT_FALSE(des::ReadXtl(nested(des::kXtlMaxDepth), &timeline, &problem));
  EXPECT_EQ(problem, "line 1: nodes nest deeper than 64 levels");
  // Far past the limit, the text must still be refused in the ordinary way. A reader that went
  // down through all the levels by recursion before checking the depth could run out of stack
  // here.
  EXPECT_FALSE(des::ReadXtl(nested(100000), &timeline, &problem));
}

// What a file holds is taken as it is; the validator says what is wrong with it.
TEST(XtlReadTest, TheValidatorJudgesWhatAFileHolds) {
  // The first clip runs from 2 to 3 s and the second from 0 to 2.5 s, so they share 2 to 2.5 s.
  // Both effects have priority 3, which the reader must keep: if it numbered them 0 and 1 by
  // position, that clash would be lost. The transition from 0 to 1 s is sound and must add no
  // finding.
  const std::string text = Wrapped(
      "    <clip start=\"2\" stop=\"3\" mstart=\"0\" mstop=\"1\" src=\"b\"/>\n"
      "    <clip start=\"0\" stop=\"2.5\" mstart=\"0\" mstop=\"2.5\" src=\"a\"/>\n"
      "    <effect start=\"0\" stop=\"1\" priority=\"3\"/>\n"
      "    <effect start=\"0\" stop=\"1\" priority=\"3\"/>\n"
      "    <transition start=\"0\" stop=\"1\" swapinputs=\"0\" cutsonly=\"0\"/>\n");
  ComPtr<IAMTimeline> timeline;
  std::string problem;
  ASSERT_TRUE(des::ReadXtl(text, &timeline, &problem)) << problem;
  std::vector<std::string> found;
  for (const des::Problem& p : des::ValidateTimeline(timeline.Get())) found.push_back(p.where + ": " + p.what);
  EXPECT_EQ(found, (std::vector<std::string>{"group 0 / composition 0 / track 1: effects share priority 3",
                                             "group 0 / composition 0 / track 1: clips 0 and 1 overlap"}));
}

// A timeline of a video group whose composition holds the given tracks, and an audio group
// with one clip up to audio_stop (none for an empty text).
std::string Shown(const std::string& tracks, const std::string& audio_stop = "") {
  // The video group comes first and is therefore group 0 in the findings, with or without sound.
  std::string text =
      "<timeline framerate=\"25\">\n"
      " <group type=\"video\" framerate=\"25\" previewmode=\"0\" buffering=\"30\" priority=\"0\">\n"
      "  <mediatype major=\"{73646976-0000-0010-8000-00AA00389B71}\" subtype=\"{E436EB7D-524F-11CE-9F53-0020AF0BA770}\"\n"
      "             format=\"{05589F80-C356-11CE-BF01-00AA0055595A}\" fixedsize=\"1\" temporal=\"0\" samplesize=\"0\"/>\n"
      "  <composition priority=\"0\">\n" +
      tracks + "  </composition>\n </group>\n";
  // Without the audio group only the video group is left to set how long the timeline runs, so no
  // hole at the end can come from the sound.
  if (!audio_stop.empty()) {
    text +=
        " <group type=\"audio\" framerate=\"25\" previewmode=\"0\" buffering=\"30\" priority=\"1\">\n"
        "  <mediatype major=\"{73647561-0000-0010-8000-00AA00389B71}\" subtype=\"{00000001-0000-0010-8000-00AA00389B71}\"\n"
        "             format=\"{05589F81-C356-11CE-BF01-00AA0055595A}\" fixedsize=\"1\" temporal=\"0\" samplesize=\"4\"/>\n"
        "  <track priority=\"0\"><clip start=\"0\" stop=\"" +
        audio_stop + "\" mstart=\"0\" mstop=\"" + audio_stop + "\" src=\"song.wav\"/></track>\n </group>\n";
  }
  return text + "</timeline>\n";
}

// The priority is given by the caller, while findings number tracks by position; the two agree
// here as long as tracks are passed in order from 0.
std::string Track(int priority, const std::string& children) {
  return "   <track priority=\"" + std::to_string(priority) + "\">\n" + children + "   </track>\n";
}

// Times are passed as text so that a value such as 2.0000001 reaches the reader exactly as
// written. The media window stays 0 to 1 s whatever the clip's length, as these tests look only at
// times on the timeline.
std::string Clip(const char* start, const char* stop) {
  return std::string("    <clip start=\"") + start + "\" stop=\"" + stop + "\" mstart=\"0\" mstop=\"1\" src=\"a.avi\"/>\n";
}

// The pictures of a timeline run from 0 until its sound ends, whichever layers show them, and
// its transitions take time; the validator alone accepts every one of these.
TEST(CoverageTest, HolesInThePicturesAndTransitionsWithoutTime) {
  // Neither layer covers the timeline alone: one shows 0 to 2.5 s, the other 2 to 4 s. Together
  // they leave no hole up to 4 s.
  const std::string both = Track(0, Clip("0", "2.5")) + Track(1, Clip("2", "4"));
  // The limits differ by place. Between clips a hole of a single unit counts, 2 to 2.0000001 s,
  // but at the end sound to 4.1 s over pictures to 4 s passes, while sound to 6 s does not. At 25
  // frames a second a frame lasts 0.04 s: a clip from 2 to 2.04 s is just long enough, one from 2
  // to 2.0008 s is too short, and one from 4 to 4 s lasts nothing. Those short clips still join
  // their neighbours, so no hole is reported with them.
  const struct Case {
    const char* name;
    std::string xtl;
    std::vector<std::string> problems;
  } cases[] = {
      {"clips end to end", Shown(Track(0, Clip("0", "2") + Clip("2", "4")), "4"), {}},
      {"clips on two layers", Shown(both, "4"), {}},
      {"a transition of a second",
       Shown(both + Track(2, "    <transition start=\"2\" stop=\"3\" swapinputs=\"0\" cutsonly=\"0\"/>\n"), "4"),
       {}},
      {"the sound a moment longer", Shown(both, "4.1"), {}},
      {"no sound", Shown(Track(0, Clip("0", "3"))), {}},
      {"a hole between two clips",
       Shown(Track(0, Clip("0", "2") + Clip("2.5", "4")), "4"),
       {"group 0: shows nothing from 2.0000000 s to 2.5000000 s"}},
      {"a hole of 100 ns",
       Shown(Track(0, Clip("0", "2") + Clip("2.0000001", "4"))),
       {"group 0: shows nothing from 2.0000000 s to 2.0000001 s"}},
      {"a late start",
       Shown(Track(0, Clip("1", "4")), "4"),
       {"group 0: shows nothing from 0.0000000 s to 1.0000000 s"}},
      {"pictures that stop before the music",
       Shown(both, "6"),
       {"group 0: shows nothing from 4.0000000 s to the end at 6.0000000 s"}},
      {"no pictures at all",
       Shown(Track(0, ""), "3"),
       {"group 0: shows nothing from 0.0000000 s to the end at 3.0000000 s"}},
      {"a transition without time",
       Shown(both + Track(2, "    <transition start=\"2\" stop=\"2\" swapinputs=\"0\" cutsonly=\"0\"/>\n"), "4"),
       {"group 0 / composition 0 / track 2 / transition 0: takes no time (it starts and stops at 2.0000000 s)"}},
      {"a clip of one frame", Shown(Track(0, Clip("0", "2") + Clip("2", "2.04") + Clip("2.04", "4")), "4"), {}},
      {"clips shorter than a frame",
       Shown(Track(0, Clip("0", "2") + Clip("2", "2.0008") + Clip("2.0008", "4") + Clip("4", "4")), "4"),
       {"group 0 / composition 0 / track 0 / clip 1: lasts 0.0008000 s, less than a frame at 25 frames a second",
        "group 0 / composition 0 / track 0 / clip 3: lasts 0.0000000 s, less than a frame at 25 frames a second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IAMTimeline> timeline;
    std::string problem;
    ASSERT_TRUE(des::ReadXtl(c.xtl, &timeline, &problem)) << problem;
    // Checked apart from the coverage findings, so a fault that moved from one check to the other
    // would fail here.
    EXPECT_TRUE(des::ValidateTimeline(timeline.Get()).empty());
    std::vector<std::string> found;
    for (const des::Problem& p : des::CoverageProblems(timeline.Get())) found.push_back(p.where + ": " + p.what);
    EXPECT_EQ(found, c.problems);
  }
}

// Times near the ends of their range: a clip from -900 000 000 000 s to as much after 0 lasts
// longer than a time can say, and its effect lies inside it.
TEST(XtlReadTest, TheValidatorMeasuresClipsOfAnyLength) {
  // In units of 100 ns each end is 9 000 000 000 000 000 000 away from 0, which still fits a
  // signed 64-bit number, whose limit is about 9.22e18. The length is 1.8e19 and does not fit.
  // Wrapped around it would be negative, and the effect from 0 to 1 s would seem to lie outside
  // the clip. The start before 0 must be the only finding.
  const std::string text = Wrapped(
      "    <clip start=\"-900000000000\" stop=\"900000000000\" mstart=\"0\" mstop=\"1\" src=\"a\">\n"
      "     <effect start=\"0\" stop=\"1\" priority=\"0\"/>\n"
      "    </clip>\n");
  ComPtr<IAMTimeline> timeline;
  std::string problem;
  ASSERT_TRUE(des::ReadXtl(text, &timeline, &problem)) << problem;
  std::vector<std::string> found;
  for (const des::Problem& p : des::ValidateTimeline(timeline.Get())) found.push_back(p.where + ": " + p.what);
  EXPECT_EQ(found, std::vector<std::string>{"group 0 / composition 0 / track 1 / clip 0: starts before 0"});
}

// Runs the built tool as a separate process on files made for the test. File records each path in
// made_, and TearDown removes them, also when a check has failed.
class XtlCheckToolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : made_) std::filesystem::remove(path);
  }
  std::string File(const std::string& text) {
    // The process id keeps test processes running side by side apart, and the count of files made
    // so far keeps the names within one test apart: the first ends in -0, the next in -1.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orv-xtl-check-" + std::to_string(::getpid()) + '-' + std::to_string(made_.size()) +
                               ".xtl"))
                                 .string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool can open the file.
    std::ofstream(path, std::ios::binary) << text;
    made_.push_back(path);
    return path;
  }
  // The tool's exit status and output.
  static int Run(const std::string& arguments, std::string* output) {
    // The shell splits the arguments, so several paths are passed with spaces between them, and a
    // path must not itself hold spaces or characters special to the shell. Error output is merged
    // in, so messages are caught on either stream.
    FILE* pipe = ::popen((std::string(ORV_XTL_CHECK) + ' ' + arguments + " 2>&1").c_str(), "r");
    char buffer[512];
    output->clear();
    while (std::fgets(buffer, sizeof buffer, pipe)) *output += buffer;
    // pclose waits for the tool to end and returns its wait status, not the exit code. The output
    // has been read to its end by then, so the tool is not cut off while still writing.
    const int status = ::pclose(pipe);
    // A tool ended by a signal gives -1, which cannot be mistaken for the 0, 1 or 2 the test
    // expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> made_;
};

TEST_F(XtlCheckToolTest, SoundFilesPassAndFaultsAreListed) {
  std::string output;
  const std::string sound = File(Baseline("every_node_kind.xtl"));
  EXPECT_EQ(Run(sound, &output), 0);
  EXPECT_EQ(output, "");

  // A transition from 2 to 1 s: the text is well formed, so this fault is the validator's to find.
  const std::string faulty =
      File(Wrapped("    <transition start=\"2\" stop=\"1\" swapinputs=\"0\" cutsonly=\"0\"/>\n"));
  const std::string malformed = File("<timeline framerate=\"15\">\n<group/>\n</timeline>\n");
  // Gives three coverage findings: a transition from 1 to 1 s, a hole between the clips from 2 to
  // 2.5 s, and pictures that end at 4 s under sound that lasts until 5 s.
  const std::string holes = File(Shown(Track(0, Clip("0", "2") + Clip("2.5", "4")) +
                                            Track(1, "    <transition start=\"1\" stop=\"1\" swapinputs=\"0\" cutsonly=\"0\"/>\n"),
                                        "5"));
  // One call with five paths: a file that fails must not keep the tool from going on to the next,
  // and a single bad one is enough for status 1.
  EXPECT_EQ(Run(sound + ' ' + faulty + ' ' + malformed + ' ' + holes + " /no/such/file.xtl", &output), 1);
  // Each line starts with the path it is about, in the order of the arguments. The sound file adds
  // nothing, and for the last file the transition is listed ahead of the holes.
  EXPECT_EQ(output, faulty + ": group 0 / composition 0 / track 1 / transition 0: stops before it starts\n" +
                        malformed + ": line 2: <group> lacks the attribute type\n" + holes +
                        ": group 0 / composition 0 / track 1 / transition 0: takes no time (it starts and stops at "
                        "1.0000000 s)\n" +
                        holes + ": group 0: shows nothing from 2.0000000 s to 2.5000000 s\n" + holes +
                        ": group 0: shows nothing from 4.0000000 s to the end at 5.0000000 s\n" +
                        "/no/such/file.xtl: is not a regular file\n");
  // Called without files, the tool must end with a status of its own, so that a wrong call can be
  // told from files with faults.
  EXPECT_EQ(Run("", &output), 2);
}

}  // namespace
