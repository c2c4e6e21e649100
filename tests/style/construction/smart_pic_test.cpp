// Picture selection: what is measured of each picture's thumbnail, and which pictures are
// chosen.
#include "live_objects.h"
#include "style/timeline/temp_dir_fixture.h"
#include "style/construction/smart_pic.h"
#include "style/testing/test_pictures.h"

namespace {

using testhost::Fixture;
using testhost::TestHost;

// Each case writes small bitmaps, hands their Windows paths and source indices to Choose, and then
// reads back either the chosen indices or the figures kept in the same SmartPic object. The
// accessors come after Choose because that call does the measuring, and they count pictures by
// position in the list, not by source index. The first test runs without a host to look at the
// measurements alone, while the other two use equal pictures so that place and host marks decide.
constexpr int kW = SmartPic::kThumbWidth, kH = SmartPic::kThumbHeight;

class SmartPicTest : public LiveObjectsTest {
 protected:
  // A picture file of the thumbnail's size, by its Windows path.
  std::string Picture(const std::string& name, const std::function<std::uint32_t(int, int)>& rgb) {
    // A name used twice in one test means the same file. EXPECT rather than ASSERT, since a
    // function that returns a value cannot use the fatal form.
    const std::string path = folder_.dir() + "/" + name + ".bmp";
    EXPECT_TRUE(testhost::WritePicture(path, kW, kH, rgb));
    return testhost::WindowsPathOf(path);
  }

  ScratchTempDir folder_;
};

std::uint32_t Sum(const std::array<std::uint32_t, SmartPic::kBins>& bins) {
  std::uint32_t sum = 0;
  for (std::uint32_t count : bins) sum += count;
  return sum;
}

TEST_F(SmartPicTest, BrightnessContrastAndColourCoherenceOfTheThumbnail) {
  // A negative contrast or code switches that check off for the case; brightness is compared for
  // every one.
  struct Case {
    const char* what;
    std::string name;
    float brightness, contrast;
    int code;  // the bin of the uniform pictures, -1 for others
  };
  const auto white = [](int, int) { return 0xFFFFFFu; };
  // Fills in reading order: with 40 pixels to a row, 240 is six full rows and 239 leaves out the
  // last pixel of the sixth.
  const auto bright_rows = [](int count) {
    return [count](int x, int y) { return y * kW + x < count ? 0xFFFFFFu : 0x000000u; };
  };
  // Brightness is five times the bright share, capped at 1: 240 of 1200 gives exactly 1.0, 239
  // gives about 0.996, and the half-white picture would give 3 without the cap. The bin codes fit
  // two high bits per channel: 0x80 gives 2, so 2*16 + 2*4 + 2 = 42, and white gives 63.
  const Case cases[] = {
      {"all white: bright, no contrast", Picture("white", white), 1.0f, 0.0f, 63},
      {"240 bright pixels are a fifth: bright", Picture("b240", bright_rows(240)), 1.0f, -1.0f, -1},
      {"239 bright pixels", Picture("b239", bright_rows(239)), 5.0f * 239.0f / 1200.0f, -1.0f, -1},
      {"half black, half white: full contrast", Picture("halves", [](int x, int) { return x < 20 ? 0u : 0xFFFFFFu; }),
       1.0f, 1.0f, -1},
      {"mid grey (0x808080): bright enough, code 42", Picture("grey", [](int, int) { return 0x808080u; }), 1.0f, 0.0f, 42},
      {"a file that cannot be read counts as black", testhost::WindowsPathOf(folder_.dir() + "/missing.bmp"), 0.0f,
       0.0f, 0},
  };
  std::vector<SmartPic::Picture> pictures;
  for (const Case& c : cases) pictures.push_back({c.name, static_cast<std::int32_t>(pictures.size())});
  SmartPic smart;
  std::vector<std::int32_t> chosen;
  // Asking for 0 pictures with no application info chooses nothing, yet every picture is still
  // measured.
  smart.Choose(&chosen, 0, pictures, nullptr);
  EXPECT_TRUE(chosen.empty());
  for (std::size_t j = 0; j < std::size(cases); ++j) {
    const Case& c = cases[j];
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(smart.Brightness(j), c.brightness);
    if (c.contrast >= 0.0f) {
      EXPECT_FLOAT_EQ(smart.Contrast(j), c.contrast);
    }
    // The two histograms together hold each of the 40 x 30 = 1200 pixels, also for the file that
    // cannot be read.
    EXPECT_EQ(Sum(smart.Coherent(j)) + Sum(smart.Incoherent(j)), 1200u);
    if (c.code >= 0) {
      // A uniform thumbnail: the 28 x 38 inner pixels are coherent, the 136 border pixels not.
      EXPECT_EQ(smart.Coherent(j)[static_cast<std::size_t>(c.code)], 28u * 38u);
      EXPECT_EQ(smart.Incoherent(j)[static_cast<std::size_t>(c.code)], 136u);
    }
  }
}

TEST_F(SmartPicTest, ChoosesSpreadPicturesAndThoseTheHostMarks) {
  // Five equal grey pictures (sources 2 to 6 after two videos): only their places, the first
  // and last picture's bonus and the host's marks decide.
  struct Case {
    const char* what;
    int k;
    int state_of;  // the picture whose media source has picture state 3, or -1
    int flag_of;   // the picture whose source flag is 1, or -1
    std::vector<std::int32_t> chosen;
  };
  // Expected values are source indices, so picture p appears as 2 + p: marking picture 1 brings in
  // source 3 in place of the middle one, 4.
  const Case cases[] = {
      {"2 of 5: the first and the last", 2, -1, -1, {2, 6}},
      {"3 of 5: spread evenly", 3, -1, -1, {2, 4, 6}},
      {"3 of 5, the second asked for by its state", 3, 1, -1, {2, 3, 6}},
      {"3 of 5, the fourth asked for by its flag", 3, -1, 3, {2, 5, 6}},
      {"2 of 5 with a third marked: the ends still win", 2, 2, -1, {2, 6}},
      {"all 5", 5, -1, -1, {2, 3, 4, 5, 6}},
      {"more than there are", 7, -1, -1, {2, 3, 4, 5, 6}},
  };
  // All five entries name this one file, so nothing measured from the image can favour one of
  // them.
  const std::string grey = Picture("grey", [](int x, int y) { return (x + y) % 2 ? 0x606060u : 0x909090u; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    fixture.sources.push_back(testhost::MakeVideo("a.avi", 10.0f, 1, 0, 0));
    fixture.sources.push_back(testhost::MakeVideo("b.avi", 10.0f, 1, 1, 1));
    std::vector<SmartPic::Picture> pictures;
    for (int p = 0; p < 5; ++p) {
      fixture.sources.push_back(testhost::MakePicture(grey, 10 + p));
      if (p == c.state_of) fixture.sources.back().pictureState = 3;
      if (p == c.flag_of) fixture.sources.back().flag = 1;
      if (p != c.state_of) fixture.sources.back().pictureState = 1;
      pictures.push_back({grey, 2 + p});
    }
    TestHost host(fixture);
    SmartPic smart;
    // The leftover 99 must vanish: Choose replaces the contents of the vector and does not append
    // to them.
    std::vector<std::int32_t> chosen{99};
    smart.Choose(&chosen, c.k, pictures, host.AppInfo());
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(smart.Priority(0), 10000.0f);
    EXPECT_EQ(smart.Priority(4), 10000.0f);
  }
}

TEST_F(SmartPicTest, ApplicationInfoThatGivesNothingLeavesOnlyThePlaces) {
  const std::string grey = Picture("grey", [](int, int) { return 0x808080u; });
  Fixture fixture;
  for (int p = 0; p < 4; ++p) {
    fixture.sources.push_back(testhost::MakePicture(grey, p));
    // Every picture carries the mark that won a place in the test above, so a mark that got
    // through despite the failing calls would show in the priority of picture 1.
    fixture.sources.back().pictureState = 3;
  }
  TestHost host(fixture);
  host.Log().FailCall("IPLMediaList::GetSource", E_FAIL);
  host.Log().NullResult("IPLAppInfo::GetMediaData");
  std::vector<SmartPic::Picture> pictures;
  for (int p = 0; p < 4; ++p) pictures.push_back({grey, p});
  SmartPic smart;
  std::vector<std::int32_t> chosen;
  smart.Choose(&chosen, 2, pictures, host.AppInfo());
  // No videos come first here, so place and source index agree: the first and last of four are 0
  // and 3.
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(smart.Priority(1), 0.0f);
}

}  // namespace
