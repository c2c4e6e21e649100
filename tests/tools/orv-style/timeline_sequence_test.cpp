// Timelines laid one after the other: each part starts where the pictures of the one before it
// end, and parts that would run past the latest time a timeline can hold are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/des/timeline_validate.h"
#include "platform/des/xtl_read.h"
#include "tools/orv-style/timeline_sequence.h"

namespace {

using winplat::ComPtr;
namespace des = winplat::des;

// A timeline with one clip in its video group up to picture_stop and one in its audio group up
// to sound_stop, and an effect on the video track up to effect_stop when one is given (seconds
// as XTL writes them).
std::string Part(const std::string& picture_stop, const std::string& sound_stop, const std::string& effect_stop = "") {
  const auto group = [](const char* type, int priority, const char* major, const std::string& stop,
                        const std::string& effect) {
    return std::string(" <group type=\"") + type + "\" framerate=\"25\" previewmode=\"0\" buffering=\"30\" priority=\"" +
           std::to_string(priority) + "\">\n  <mediatype major=\"" + major +
           "\" subtype=\"{00000000-0000-0000-0000-000000000000}\" format=\"{00000000-0000-0000-0000-000000000000}\" "
           "fixedsize=\"1\" temporal=\"0\" samplesize=\"1\"/>\n  <track priority=\"0\"><clip start=\"0\" stop=\"" +
           stop + "\" mstart=\"0\" mstop=\"" + stop + "\" src=\"" + type + ".file\"/>" + effect + "</track>\n </group>\n";
  };
  const std::string effect =
      effect_stop.empty() ? "" : "<effect start=\"0\" stop=\"" + effect_stop + "\" priority=\"0\"/>";
  return "<timeline framerate=\"25\">\n" +
         group("video", 0, "{73646976-0000-0010-8000-00AA00389B71}", picture_stop, effect) +
         group("audio", 1, "{73647561-0000-0010-8000-00AA00389B71}", sound_stop, "") + "</timeline>\n";
}

// A production whose own sound runs 0.1 s past its last picture, and an effect 0.2 s, between
// a title and credits: the credits follow the pictures, and the sequence shows pictures
// throughout.
TEST(SequenceTimelines, EachPartStartsWhereThePicturesBeforeItEnd) {
  const std::string title = Part("4", "4"), production = Part("20", "20.1", "20.2"), credits = Part("7", "6");
  std::string out, problem;
  ASSERT_TRUE(SequenceTimelines({{title, false}, {production, true}, {credits, false}}, &out, &problem)) << problem;
  EXPECT_NE(out.find("<clip start=\"24.0000000\" stop=\"31.0000000\""), std::string::npos) << out;
  ComPtr<IAMTimeline> timeline;
  ASSERT_TRUE(des::ReadXtl(out, &timeline, &problem)) << problem;
  for (const des::Problem& p : des::CoverageProblems(timeline.Get())) ADD_FAILURE() << p.where << ": " << p.what;
}

// Times near the latest a timeline holds (about 922 337 203 685 s): a part that would start
// past it, or a time of a part that would move past it, is refused rather than wrapped round.
TEST(SequenceTimelines, PartsThatWouldRunPastTheLatestTimeAreRefused) {
  const std::string long_part = Part("900000000000", "900000000000");
  std::string out, problem;
  EXPECT_FALSE(SequenceTimelines({{long_part, true}, {long_part, false}, {Part("1", "1"), false}}, &out, &problem));
  EXPECT_EQ(problem, "part 3 would start past the latest time a timeline can hold");
  EXPECT_FALSE(SequenceTimelines({{long_part, true}, {Part("1", "900000000000"), false}}, &out, &problem));
  EXPECT_EQ(problem, "part 2: a time does not read, or lies past the latest time a timeline can hold");
}

}  // namespace
