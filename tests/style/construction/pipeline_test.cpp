// The construction pipeline's own decisions: the seed, the music target without music, how
// often the media repeat, the highlight marks and the make status, the durations offered,
// and the music sections cut from the songs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/imageio/image_tool_fixture.h"
#include "platform/win/crt_rand.h"
#include "style/testing/test_pictures.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/definitions/kelvane_a.h"
#include "style_fixture.h"

namespace {

using winplat::ComPtr;

testhost::Fixture Production(ULONG flags) {
  testhost::Fixture f = testhost::MakeProduction(24.0f, 120.0f, 2, 60.0f, 6, {"C:\\Pictures\\one.jpg"});
  f.preferences.flags = flags;
  return f;
}

class PipelineTest : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    style_ = NewStyle<Kelvane_A>(kStylePathA);
    ASSERT_EQ(style_->Initialize(), S_OK);
  }
  style::GenericStyle* Style() { return Generic(style_); }
  ComPtr<IPLStyle> style_;
};

// The user's seed, reduced modulo 1000, seeds the runtime's generator with (seed x 1000000)
// modulo 65535.
TEST_F(PipelineTest, Seed) {
  const struct {
    ULONG seed;
    unsigned expected;
  } cases[] = {{123456, 7470}, {999, 49995}, {1000, 0}, {0, 0}};
  for (const auto& c : cases) {
    testhost::Fixture f = Production(0x1);
    f.preferences.seed = c.seed;
    testhost::TestHost host(f);
    winplat::CrtSrand(c.expected);
    const int first = winplat::CrtRand(), second = winplat::CrtRand();
    winplat::CrtSrand(1);
    ASSERT_EQ(Style()->SetupData(host.AppInfo()), S_OK);
    EXPECT_EQ(winplat::CrtRand(), first) << c.seed;
    EXPECT_EQ(winplat::CrtRand(), second) << c.seed;
  }
}

// Without the user's music the music data plays to the fixed target and no section is made.
TEST_F(PipelineTest, WithoutMusic) {
  testhost::TestHost host(Production(0x0));
  ASSERT_EQ(style_->ConstructPelaro(host.AppInfo(), nullptr), S_OK);
  EXPECT_EQ(host.Log().Details("IMusicData::SetFixedDuration"), std::vector<std::string>{"99"});
  EXPECT_EQ(host.Log().CallCount("IMusicData::PrepareA"), 0);
  destl::Composition music;
  ASSERT_TRUE(Style()->Model()->GetAudioComposition(music, 2));
  EXPECT_EQ(music.userId, 5);
  destl::Track track;
  ASSERT_TRUE(music.GetTrack(track, 1));
  EXPECT_EQ(track.GetClipCount(), 0u);
}

TEST_F(PipelineTest, Repetitions) {
  const struct {
    float ratio;
    int expected;
  } cases[] = {{2.03f, 3}, {2.015f, 2}, {1.015f, 1}, {0.5f, 1}};
  for (const auto& c : cases) EXPECT_EQ(style::GenericStyle::Repetitions(c.ratio * 40.0f, 40.0f), c.expected) << c.ratio;
  EXPECT_EQ(style::GenericStyle::Repetitions(100.0f, 0.0f), 1) << "no media at all";
}

// A cut is marked when a highlight of its source lies inside it or overlaps it; the make
// status counts only overlaps as covered.
TEST_F(PipelineTest, HighlightsAndMakeStatus) {
  testhost::Fixture f = Production(0x1);
  f.sources[0].highlights = {{10.0f, 12.0f}, {10.5f, 10.5f}};
  f.sources[1].highlights = {{30.0f, 31.0f}};
  testhost::TestHost host(f);
  ASSERT_EQ(Style()->SetupData(host.AppInfo()), S_OK);
  std::vector<CutRecord> cuts = {CutRecord(10.00005f, 0.99995f, 0), CutRecord(10.0f, 1.0f, 0),
                                 CutRecord(20.0f, 1.0f, 0), CutRecord(40.0f, 1.0f, 1)};
  std::vector<bool> flags(cuts.size(), false);
  Style()->MarkHighlightCuts(host.AppInfo(), cuts, &flags);
  EXPECT_EQ(flags, (std::vector<bool>{true, true, false, false}));

  const VideoDataRef video = GetVideoDataPtr(host.AppInfo());
  const MusicDataRef music = GetMusicDataPtr(host.AppInfo());
  std::uint32_t status = 0;
  // The first highlight is covered twice, the empty one never, the third not at all; the
  // picture is not used.
  Style()->CountMakeStatus(host.AppInfo(), music, video, cuts, {}, {}, &status);
  EXPECT_EQ(status, std::uint32_t{PL_MAKE_NOT_ALL_HL | PL_MAKE_NOT_ALL_IMAGES});
  std::vector<CutRecord> fitting = {CutRecord(10.0f, 2.0f, 0), CutRecord(10.4f, 0.2f, 0), CutRecord(30.0f, 1.0f, 1),
                                    CutRecord(0.0f, 2.0f, 2)};
  fitting[1].source = 5;  // no such source: counts for none
  Style()->CountMakeStatus(host.AppInfo(), music, video, fitting, {}, {}, &status);
  EXPECT_EQ(status, std::uint32_t{PL_MAKE_NOT_ALL_HL}) << "the empty highlight overlaps nothing";
}

// As many music files as songs: no repeated music; the counts of the make's lists.
TEST_F(PipelineTest, MakeCounts) {
  testhost::Fixture f = Production(0x1);
  f.songs.push_back(testhost::MakeSong("song.wav", 24.0f, 120.0f));
  f.songs.push_back(testhost::MakeSong("other.wav", 24.0f, 120.0f));
  testhost::TestHost host(f);
  ASSERT_EQ(Style()->SetupData(host.AppInfo()), S_OK);
  std::uint32_t status = 0;
  const std::vector<EffectParamPtr> three(3), two(2);
  Style()->CountMakeStatus(host.AppInfo(), GetMusicDataPtr(host.AppInfo()), GetVideoDataPtr(host.AppInfo()),
                           {CutRecord(0.0f, 1.0f, 2)}, three, two, &status);
  EXPECT_EQ(status, 0u) << "three files, three songs";
  ComPtr<IPLMakeStat> stat;
  ASSERT_EQ(style_.As(&stat), S_OK);
  double value = 0.0;
  stat->GetMakeStat(1, &value, nullptr);
  EXPECT_EQ(value, 3.0);
  stat->GetMakeStat(2, &value, nullptr);
  EXPECT_EQ(value, 2.0) << "empty entries count";
}

// A host that repeats songs to fill the production lists fewer music files than the music
// data has songs; a list without music files says nothing about repeats.
TEST_F(PipelineTest, RepeatedMusicStatus) {
  const struct {
    int files;
    std::uint32_t status;
  } cases[] = {{3, 0u}, {2, std::uint32_t{PL_MAKE_HAD2REPEATMUSIC}}, {1, std::uint32_t{PL_MAKE_HAD2REPEATMUSIC}},
               {0, 0u}};
  for (const auto& c : cases) {
    testhost::Fixture f = Production(0x1);
    f.songs.push_back(testhost::MakeSong("song.wav", 24.0f, 120.0f));
    f.songs.push_back(testhost::MakeSong("other.wav", 24.0f, 120.0f));
    f.musicFiles = c.files;
    testhost::TestHost host(f);
    ASSERT_EQ(Style()->SetupData(host.AppInfo()), S_OK);
    std::uint32_t status = ~0u;
    Style()->CountMakeStatus(host.AppInfo(), GetMusicDataPtr(host.AppInfo()), GetVideoDataPtr(host.AppInfo()),
                             {CutRecord(0.0f, 1.0f, 2)}, {}, {}, &status);
    EXPECT_EQ(status, c.status) << c.files << " music files for three songs";
  }
}

// The durations the style offers: the automatic length from the pictures and the videos,
// bounded by the music unless the user lets the music run longer.
TEST_F(PipelineTest, Durations) {
  const float average = Style()->CutPoints()->AverageCutLength();
  const struct {
    ULONG flags;
    float music;
    float max, def;
  } cases[] = {
      {0x0, 0.0f, average + 30.0f, average + 30.0f},
      {0x0, 20.0f, 20.0f, 20.0f},
      {0x100, 20.0f, average + 30.0f, average + 30.0f},
      {0x2, 20.0f, 20.0f, 20.0f},
      {0x200, 200.0f, 200.0f, 200.0f},
      {0x300, 200.0f, 59999.0f, 200.0f},
  };
  for (const auto& c : cases) {
    testhost::Fixture f = Production(c.flags);
    f.sources.push_back(testhost::MakePicture("C:\\Pictures\\excluded.jpg", 9));
    f.sources.back().exclusions = 1;
    f.refMusicDuration = c.music;
    testhost::TestHost host(f);
    ASSERT_EQ(style_->UpdateStyleData(host.AppInfo()), S_OK);
    float minimum = 0, maximum = 0, preferred = 0;
    ASSERT_EQ(style_->GetDurations(&minimum, &maximum, &preferred), S_OK);
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " music " << c.music);
    EXPECT_EQ(minimum, 5.0f);
    EXPECT_FLOAT_EQ(maximum, c.max);
    EXPECT_FLOAT_EQ(preferred, c.def);
    EXPECT_FLOAT_EQ(Style()->AutomaticDuration(), average + 30.0f) << "one picture counts, 60 s of video by half";
  }
}

// The media selection never makes every cut a picture: whatever the picture compositor's
// switch says before, the style composes pictures on picture cuts only.
TEST_F(PipelineTest, OnlyPictureCutsGetAPictureEffect) {
  testhost::TestHost host(Production(0x1));
  ASSERT_EQ(Style()->SetupData(host.AppInfo()), S_OK);
  Style()->ImageCompositor()->SetTreatAllCuts(1);
  const std::vector<CutRecord> points = {CutRecord(0.0f, 3.0f, -1), CutRecord(3.0f, 3.0f, -1)};
  std::vector<CutRecord> records = {CutRecord(5.0f, 3.0f, 0), CutRecord(0.0f, 3.0f, 2)};
  records[1].picture = 1;
  std::vector<EffectParamPtr> effects;
  std::vector<EffectSpan> spans;
  std::vector<std::int32_t> cut_indices;
  Style()->ApplyCompositors(host.AppInfo(), points, records, &effects, &spans, &cut_indices);
  std::vector<std::int32_t> picture_cuts;
  for (std::size_t k = 0; k < effects.size(); ++k) {
    const auto* effect = dynamic_cast<const MPEffectParam*>(effects[k].get());
    if (effect && IsEqualGUID(effect->Class(), CLSID_PictureEffect)) picture_cuts.push_back(cut_indices[k]);
  }
  EXPECT_EQ(picture_cuts, std::vector<std::int32_t>{1});
}

// The stock videos in the style's folder: every .wmv file that is no folder, with the length of
// each one's first video stream (none for a file without one).
TEST_F(PipelineTest, StockVideosAndTheirLengths) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the videos (scripts/install-deps)";
  const std::string module_folder = temp_ + "/Styles";
  const std::string stock = module_folder + "/S40713_Kelvane_A/StockVideo";
  std::filesystem::create_directories(stock + "/folder.wmv");
  for (const auto& [name, arguments] : {
           std::pair<std::string, std::string>{"one.wmv", "-f lavfi -i testsrc2=size=64x48:rate=10 -t 1"},
           {"two.wmv", "-f lavfi -i testsrc2=size=64x48:rate=10 -t 2"},
           {"sound.wmv", "-f lavfi -i sine=duration=1"},
           {"other.avi", "-f lavfi -i testsrc2=size=64x48:rate=10 -t 3"}}) {
    ASSERT_EQ(RunTool("ffmpeg -nostdin -v error -y " + arguments + " '" + stock + "/" + name + "'"), 0) << name;
  }
  std::ofstream(stock + "/notes.wmv") << "no video";
  const std::string module_path = testhost::WindowsPathOf(module_folder + "/S40713_Kelvane_A.dll");
  ASSERT_FALSE(module_path.empty());
  ComPtr<IPLStyle> style = NewStyle<Kelvane_A>(module_path.c_str());

  std::vector<std::u16string> files = {u"left over"};
  std::vector<float> lengths = {-1.0f};
  Generic(style)->ListStockVideos(&files, &lengths);
  const std::string folder = module_path.substr(0, module_path.rfind('\\')) + "\\S40713_Kelvane_A\\StockVideo\\";
  std::vector<std::string> names;
  for (const std::u16string& file : files) names.emplace_back(file.begin(), file.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder + "notes.wmv", folder + "one.wmv", folder + "sound.wmv",
                                             folder + "two.wmv"}));
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 2u) << "the sound and the text have no video stream";
  EXPECT_NEAR(lengths[0], 1.0f, 0.05f);
  EXPECT_NEAR(lengths[1], 2.0f, 0.05f);

  // A style without the folder has none.
  ComPtr<IPLStyle> bare = NewStyle<Kelvane_A>(testhost::WindowsPathOf(temp_ + "/S40713_Kelvane_A.dll").c_str());
  Generic(bare)->ListStockVideos(&files, &lengths);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(lengths.empty());
}

// Sections end with the song the production ends in; a song's peaks set its gain.
TEST(MusicSections, EndAndGain) {
  testhost::Fixture f;
  for (int i = 0; i < 4; ++i) {
    testhost::Song song = testhost::MakeSong("s" + std::to_string(i) + ".wav", 20.0f, 120.0f);
    song.tag = 10 + i;
    f.songs.push_back(song);
  }
  f.songs[1].negativePeak = -16384;
  f.songs[1].positivePeak = 8192;
  // Song 3 (index 2) fades out until its end at 60 s; the production ends 1.5 s later.
  f.musicDuration = 61.5f;
  testhost::TestHost host(f);
  std::vector<MusicSection> sections;
  constr::MusicSectionComposer().Compose(&sections, 0x1000, GetMusicDataPtr(host.AppInfo()));
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_FLOAT_EQ(sections[1].gain, 29490.299f / 16384.0f);
  EXPECT_EQ(sections[2].name, "s2.wav");
  EXPECT_EQ(sections[2].tag, 12);
  EXPECT_EQ(sections[0].ranges[1], sections[0].ranges[0]) << "the first song comes in at once";

  // A production that ends inside song 2's range 5: its fade-out moves to the end.
  f.musicDuration = 38.0f;
  testhost::TestHost shorter(f);
  sections.clear();
  constr::MusicSectionComposer().Compose(&sections, 0, GetMusicDataPtr(shorter.AppInfo()));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].gain, 1.0f);
  const float l = sections[1].ranges[0].second - sections[1].ranges[0].first;
  EXPECT_EQ(sections[1].ranges[4], std::make_pair(38.0f - l, 38.0f));
  EXPECT_EQ(sections[1].ranges[5], sections[1].ranges[4]);
}

// A production that ends inside a song moves the song's fade-out to the end: over the second
// half of what is heard when the song's fade-in is longer than that half, else over as long as
// its fade-in (8 s, or what is heard of it, when it has none). Each range is (time in the
// song, time on the production); the second song begins at 20 s.
TEST(MusicSections, TheFadeOutOfTheSongTheProductionEndsIn) {
  using Range = std::pair<float, float>;
  const struct {
    float fade_in, end;
    Range r3, r4, r5;
  } cases[] = {
      {4.0f, 26.0f, {3.0f, 23.0f}, {3.0f, 23.0f}, {6.0f, 26.0f}},   // half of 6 s below the fade-in
      {4.0f, 35.0f, {4.0f, 24.0f}, {11.0f, 31.0f}, {15.0f, 35.0f}},  // as long as the fade-in
      {0.0f, 35.0f, {0.0f, 20.0f}, {7.0f, 27.0f}, {15.0f, 35.0f}},   // no fade-in: 8 s
      {0.0f, 24.0f, {0.0f, 20.0f}, {0.0f, 20.0f}, {4.0f, 24.0f}},    // all that is heard
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fade-in " << c.fade_in << ", end " << c.end);
    testhost::Fixture f;
    f.songs = {testhost::MakeSong("a.wav", 20.0f, 120.0f), testhost::MakeSong("b.wav", 20.0f, 120.0f)};
    f.songs[1].fadeIn = c.fade_in;
    f.musicDuration = c.end;
    testhost::TestHost host(f);
    std::vector<MusicSection> sections;
    constr::MusicSectionComposer().Compose(&sections, 0, GetMusicDataPtr(host.AppInfo()));
    ASSERT_EQ(sections.size(), 2u);
    const auto& r = sections[1].ranges;
    EXPECT_EQ(r[0], (Range{0.0f, 20.0f}));
    EXPECT_EQ(r[2], c.r3);
    EXPECT_EQ(r[3], c.r4);
    EXPECT_EQ(r[4], c.r5);
    EXPECT_EQ(r[5], c.r5);
  }
}

}  // namespace
