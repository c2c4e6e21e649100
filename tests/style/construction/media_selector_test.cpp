// Media selection: picture cuts, passes, the placed cuts joined and cut at shot ends, picture
// cuts joined, every cut mapped to its source; with and without stock clips.
#include <cmath>

#include "compose_fixture.h"
#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/timeline/temp_dir_fixture.h"
#include "style/construction/cut_point_selector.h"
#include "style/construction/media_selector.h"
#include "style/testing/test_pictures.h"

namespace {

using constr::MediaSelector;
using testhost::Fixture;
using testhost::TestHost;
using testhost::VisualSource;

VisualSource Video(float length, std::vector<float> bounds = {}, std::int32_t tag = 0) {
  VisualSource video = testhost::MakeVideo("v.avi", length, 1, tag, 0);
  video.shotBounds = std::move(bounds);
  return video;
}

struct Selection {
  std::vector<CutRecord> points;
  std::vector<CutRecord> media;
};

class MediaSelectorTest : public LiveObjectsTest {
 protected:
  MediaSelectorTest() { winplat::CrtSrand(3); }

  // Media cuts of the cut points' lengths times mediaScale_, as the pipeline makes them before
  // the selection.
  std::vector<CutRecord> MediaCutsOf(const std::vector<CutRecord>& points) const {
    std::vector<CutRecord> media;
    for (const CutRecord& point : points) media.emplace_back(0.0f, point.GetLength() * mediaScale_, -1);
    return media;
  }

  // Selects over the fixture with the given cut points.
  Selection Select(Fixture fixture, std::vector<CutRecord> points, float media_seconds, float average_cut,
                   std::uint32_t flags = 0, float shuffle = 0.0f, std::vector<float> stock = {},
                   std::shared_ptr<constr::VideoVirtualSrc>* source = nullptr) {
    if (!fixture.musicDuration) {
      float music = 0.0f;
      for (const CutRecord& point : points) music += point.GetLength();
      fixture.musicDuration = music;
    }
    TestHost host(fixture);
    SetHostFactory(host.FactoryHandle());
    MediaSelector selector;
    selector.SetShuffle(shuffle);
    selector.SetData(host.AppInfo(), MusicDataRef(host.MusicHandle()), VideoDataRef(host.VideoHandle()));
    if (!stock.empty()) selector.SetStockClips(stock, std::vector<std::u16string>(stock.size(), u"C:\\stock.wmv"));
    Selection selection{points, MediaCutsOf(points)};
    selector.Select(&selection.points, &selection.media, 0.5, media_seconds, average_cut, &flags);
    if (source) *source = selector.GetVirtualSource();
    SetHostFactory(0);
    return selection;
  }

  // What every selection keeps: parallel lists numbered in order, the cut points following
  // one another, picture flags alike in both lists, and every media cut inside its source.
  static void ExpectSound(const Selection& s, const Fixture& fixture, const std::vector<float>& stock = {}) {
    ASSERT_EQ(s.points.size(), s.media.size());
    for (std::size_t k = 0; k < s.points.size(); ++k) {
      const CutRecord& point = s.points[k];
      const CutRecord& cut = s.media[k];
      EXPECT_EQ(point.orderIndex, static_cast<int>(k));
      EXPECT_EQ(cut.orderIndex, static_cast<int>(k));
      EXPECT_EQ(point.picture, cut.picture);
      EXPECT_GT(point.GetLength(), 0.0f);
      if (k > 0) {
        EXPECT_EQ(point.start, s.points[k - 1].end) << "cut " << k;
      }
      if (cut.source < 0) {
        ASSERT_LE(static_cast<std::size_t>(-cut.source), stock.size());
        EXPECT_EQ(cut.sourceTag, cut.source);
        EXPECT_GE(cut.start, 0.0f);
        EXPECT_LE(cut.end, stock[static_cast<std::size_t>(-cut.source - 1)] + 1e-4f);
        continue;
      }
      ASSERT_LT(static_cast<std::size_t>(cut.source), fixture.sources.size());
      const VisualSource& source = fixture.sources[static_cast<std::size_t>(cut.source)];
      EXPECT_EQ(cut.sourceTag, source.tag);
      if (!source.video) {
        EXPECT_EQ(cut.picture, 1u);
        EXPECT_EQ(cut.start, 0.0f);
        EXPECT_EQ(cut.end, 0.0f);
        continue;
      }
      EXPECT_EQ(cut.picture, 0u);
      EXPECT_GE(cut.start, source.spanStart - 1e-4f);
      EXPECT_LT(cut.start, cut.end);
      EXPECT_LE(cut.end, source.spanEnd + 1e-4f);
    }
  }

  ScratchTempDir temp_;
  float mediaScale_ = 1.0f;
};

TEST_F(MediaSelectorTest, PictureCutsWeighThePicturesAgainstTheVideos) {
  Fixture fixture;
  for (int p = 0; p < 4; ++p) fixture.sources.push_back(testhost::MakePicture("p.bmp", p));
  fixture.videoLength = 20.0f;
  TestHost host(fixture);
  MediaSelector selector;
  selector.SetData(host.AppInfo(), MusicDataRef(), VideoDataRef(host.VideoHandle()));
  // x = 4 * 2 * 4 / 60, y = 1 - 2 * 20 * 0.5 / 60: share 0.533, ceil((32 - 0.01) / 4) = 8.
  EXPECT_EQ(selector.CountPictureCuts(60.0f, 0.5f, 2, 0.5, 4.0f), 8);
  // Videos that fill the music leave the minimum share: 0.5 * 60 / 4 -> 8 as well, fewer
  // pictures than that give one cut each.
  EXPECT_EQ(selector.CountPictureCuts(60.0f, 0.5f, 1, 0.5, 4.0f), 4);
  EXPECT_EQ(selector.CountPictureCuts(0.0f, 0.5f, 1, 0.5, 4.0f), 0) << "no music";
  EXPECT_EQ(selector.CountPictureCuts(60.0f, 0.5f, 1, 0.5, 0.0f), 0) << "no cut length";
}

TEST_F(MediaSelectorTest, TheMaterialIsRepeatedAsOftenAsTheMusicNeeds) {
  for (const auto& [music, passes] : {std::pair{60.0f, 3}, std::pair{50.0f, 2}, std::pair{20.0f, 1}}) {
    Fixture fixture;
    fixture.sources.push_back(Video(10.0f));
    fixture.musicDuration = music;
    std::shared_ptr<constr::VideoVirtualSrc> source;
    const Selection s = Select(fixture, ConsecutiveCuts({music / 2.0f, music / 2.0f}), 25.0f, 4.0f, 0, 0.0f, {}, &source);
    EXPECT_FLOAT_EQ(source->GetTotalLength(), 10.0f * static_cast<float>(passes)) << music;
    ExpectSound(s, fixture);
  }
}

TEST_F(MediaSelectorTest, PlacedCutsAreJoinedCutAtShotEndsAndShareTheirCutPoints) {
  // Video and music of equal length leave the placement no choice: the cuts lie one after
  // the other from 0.
  struct Case {
    const char* what;
    std::vector<VisualSource> videos;
    std::vector<CutRecord> points;
    std::vector<std::pair<float, float>> expected_points;
    std::vector<std::tuple<int, float, float>> expected_media;
  };
  const Case cases[] = {
      {"a cut over a shot end becomes two", {Video(2.0f, {}, 10), Video(3.0f, {}, 11)}, ConsecutiveCuts({5.0f}),
       {{0.0f, 2.0f}, {2.0f, 5.0f}}, {{0, 0.0f, 2.0f}, {1, 0.0f, 3.0f}}},
      {"two cuts back to back become one", {Video(5.0f, {}, 10)}, ConsecutiveCuts({2.0f, 3.0f}), {{0.0f, 5.0f}},
       {{0, 0.0f, 5.0f}}},
      {"a last remainder of a fifth or less is dropped", {Video(4.2f, {}, 10), Video(0.9f, {}, 11)}, ConsecutiveCuts({5.0f}),
       {{0.0f, 5.0f}}, {{0, 0.0f, 4.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    fixture.sources = c.videos;
    const Selection s = Select(fixture, c.points, 100.0f, 1.0f);
    ExpectSound(s, fixture);
    ASSERT_EQ(s.points.size(), c.expected_points.size());
    for (std::size_t k = 0; k < s.points.size(); ++k) {
      EXPECT_FLOAT_EQ(s.points[k].start, c.expected_points[k].first);
      EXPECT_FLOAT_EQ(s.points[k].end, c.expected_points[k].second);
      EXPECT_EQ(s.media[k].source, std::get<0>(c.expected_media[k]));
      EXPECT_FLOAT_EQ(s.media[k].start, std::get<1>(c.expected_media[k]));
      EXPECT_FLOAT_EQ(s.media[k].end, std::get<2>(c.expected_media[k]));
    }
  }
}

// Material short against the music: the placement squeezes the cuts past the end of the
// virtual video, and the material starts again there, as another pass of it would. Every cut
// shows footage for all of its music, at most a fifth less than it asked for, and the cut
// points follow one another exactly from the start of the music to its end.
TEST_F(MediaSelectorTest, MaterialShortAgainstTheMusicStartsAgain) {
  std::vector<float> every_third;
  for (int b = 1; b < 40; ++b) every_third.push_back(0.3f * static_cast<float>(b));
  std::vector<float> every_quarter;
  for (int b = 1; b < 12; ++b) every_quarter.push_back(0.25f * static_cast<float>(b));
  std::vector<float> irregular;
  for (int k = 0; k < 500; ++k) irregular.push_back(1.9f + 0.37f * static_cast<float>(k % 7));
  const struct {
    const char* what;
    VisualSource video;
    std::vector<float> lengths;
    float media_seconds;
  } cases[] = {
      // Only the first and the last 0.2 s are usable: 0.4 s for 25 s of music.
      {"shots of 0.3 s", Video(12.0f, every_third), {2.0f, 2.5f, 4.0f, 1.5f, 3.0f, 2.0f, 3.5f, 2.5f, 1.0f, 3.0f}, 12.0f},
      {"a video of a second under 24 minutes", Video(1.0f), irregular, 1.0f},
      // 0.3 s usable, whose multiples fall between the grid's 0.25 s steps.
      {"shots of 0.25 s", Video(3.0f, every_quarter), std::vector<float>(40, 2.0f), 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    fixture.sources.push_back(c.video);
    const std::vector<CutRecord> points = ConsecutiveCuts(c.lengths);
    // Quiet music: the cuts ask for less footage than they last.
    mediaScale_ = 0.8f;
    const Selection s = Select(fixture, points, c.media_seconds, 2.0f);
    ExpectSound(s, fixture);
    ASSERT_FALSE(s.points.empty());
    EXPECT_EQ(s.points.front().start, 0.0f);
    EXPECT_EQ(s.points.back().end, points.back().end);
    for (std::size_t k = 0; k < s.media.size(); ++k)
      EXPECT_GE(s.media[k].GetLength(), 0.8f * mediaScale_ * s.points[k].GetLength() - 1e-4f) << "cut " << k;
  }
}

TEST_F(MediaSelectorTest, CutsOnOnePictureBecomeOneCutsOnTwoStayApart) {
  // Average cut 2 s at weight 0.5: pictures of 4 s.
  Fixture one;
  one.sources.push_back(testhost::MakePicture("C:\\p0.bmp", 7));
  const Selection single = Select(one, ConsecutiveCuts({1.0f, 1.0f}), 100.0f, 2.0f);
  ExpectSound(single, one);
  ASSERT_EQ(single.media.size(), 1u);
  EXPECT_EQ(single.media[0].source, 0);
  EXPECT_FLOAT_EQ(single.points[0].GetLength(), 2.0f);

  Fixture two;
  two.sources.push_back(testhost::MakePicture("C:\\p0.bmp", 7));
  two.sources.push_back(testhost::MakePicture("C:\\p1.bmp", 8));
  const Selection pair = Select(two, ConsecutiveCuts({4.0f, 4.0f}), 100.0f, 2.0f);
  ExpectSound(pair, two);
  ASSERT_EQ(pair.media.size(), 2u);
  EXPECT_EQ(pair.media[0].source, 0);
  EXPECT_EQ(pair.media[1].source, 1);
  EXPECT_EQ(pair.points[0].picture, 1u);
}

TEST_F(MediaSelectorTest, PreferencesCanPutPicturesInLineWithTheSources) {
  // A video of one shot, a picture, a video of five shots, a picture. In line the pictures
  // follow their sources (shots 1 and 7); placed among the shots, with the last source a
  // picture, they go to T - i * T / n - 1 of T = 8: shots 7 and 3.
  Fixture fixture;
  fixture.sources.push_back(Video(10.0f, {}, 0));
  fixture.sources.push_back(testhost::MakePicture("C:\\p1.bmp", 1));
  fixture.sources.push_back(Video(30.0f, {6.0f, 12.0f, 18.0f, 24.0f}, 2));
  fixture.sources.push_back(testhost::MakePicture("C:\\p3.bmp", 3));
  for (const auto& [flags, places] : {std::pair{0x800u, std::vector<std::size_t>{1, 7}},
                                      std::pair{0x840u, std::vector<std::size_t>{3, 7}},
                                      std::pair{0x0u, std::vector<std::size_t>{3, 7}}}) {
    std::shared_ptr<constr::VideoVirtualSrc> source;
    Select(fixture, ConsecutiveCuts({5.0f, 5.0f, 5.0f}), 100.0f, 2.0f, flags, 0.0f, {}, &source);
    std::vector<std::size_t> pictures;
    for (std::size_t k = 0; k < source->Shots().size(); ++k)
      if (source->Shots()[k].wholePicture) pictures.push_back(k);
    EXPECT_EQ(pictures, places) << std::hex << flags;
  }
}

TEST_F(MediaSelectorTest, DesiredSlicesCarryTheConfiguredTargets) {
  TestHost host(Fixture{});
  SetHostFactory(host.FactoryHandle());
  MediaSelector selector;
  {
    SliceRef slice;
    selector.DesiredSlice(&slice, 0.5f, 3);
    EXPECT_EQ(slice.GetFeatureVector(), (std::vector<float>{-1.0f, -1.0f, -1.0f})) << "no preference";
    EXPECT_EQ(host.Log().Details("ISlice::SetRange"), std::vector<std::string>{"-1,-1"});
  }
  const float list[] = {0.1f, 0.2f};
  const std::pair<float, float> curve[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  const float ranges[] = {1.0f, -1.0f, 2.0f, 5.0f};
  selector.SetListA(list);
  selector.SetListB(list);
  selector.SetRangeTable(ranges);
  {
    SliceRef slice;
    selector.DesiredSlice(&slice, 0.5f, 3);
    EXPECT_EQ(slice.GetFeatureVector(), (std::vector<float>{0.2f, 0.2f, -1.0f}));
  }
  selector.AddCurveAPoints(curve);
  {
    SliceRef slice;
    selector.DesiredSlice(&slice, 0.25f, 3);
    EXPECT_EQ(slice.GetFeatureVector(), (std::vector<float>{0.25f, 0.2f, -1.0f}));
  }
  const std::vector<std::string> set = host.Log().Details("ISlice::SetRange");
  ASSERT_EQ(set.size(), 5u);
  const float first = std::stof(set[2].substr(0, set[2].find(',')));
  EXPECT_GE(first, 1.0f);
  EXPECT_LE(first, 2.0f);
  EXPECT_EQ(set[2].substr(set[2].find(',')), ",-1") << "no range for the second time";
}

class MediaProductionTest : public MediaSelectorTest {
 protected:
  // A song of `song` seconds at 120 bpm over 3 minutes of video in 6 files with 60 shots and
  // 8 pictures, its cut points laid by the first style's selection.
  Selection Produce(float song, std::vector<float> stock, float shuffle, Fixture* fixture_out) {
    std::vector<std::string> pictures;
    for (int p = 0; p < 8; ++p) {
      const std::string path = temp_.dir() + "/picture" + std::to_string(p) + ".bmp";
      EXPECT_TRUE(testhost::WritePicture(path, 64, 48, [p](int x, int y) {
        return static_cast<std::uint32_t>(((x * (p + 1)) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | (p * 30));
      }));
      pictures.push_back(testhost::WindowsPathOf(path));
    }
    Fixture fixture = testhost::MakeProduction(song, 120.0f, 6, 180.0f, 60, pictures);
    fixture.sources[3].highlights = {{5.0f, 9.0f}};
    *fixture_out = fixture;
    std::vector<CutRecord> points;
    {
      TestHost host(fixture);
      constr::CutPointSelector cuts;
      cuts.SetCutLengths({4.5f, 6.0f, 5.5f, 3.0f, 4.0f, 3.5f, 5.0f});
      cuts.SetData(MusicDataRef(host.MusicHandle()), VideoDataRef());
      cuts.ComputeCutPoints(&points, 4);
    }
    return Select(fixture, points, 0.5f * 180.0f + 8 * 2.5f, 2.5f, 0, shuffle, stock);
  }
};

TEST_F(MediaProductionTest, WithoutStockClipsEveryCutShowsTheUsersMedia) {
  Fixture fixture;
  const Selection s = Produce(150.0f, {}, 0.4f, &fixture);
  ExpectSound(s, fixture);
  int pictures = 0;
  for (std::size_t k = 0; k < s.media.size(); ++k) {
    EXPECT_GE(s.media[k].source, 0);
    pictures += s.media[k].picture;
    if (k > 0 && s.media[k].picture && s.media[k - 1].picture) {
      EXPECT_NE(s.media[k].source, s.media[k - 1].source) << "cuts on one picture shot are joined";
    }
  }
  EXPECT_GT(pictures, 0);
  EXPECT_NEAR(s.points.back().end, 150.0f, 1e-2f);
  EXPECT_EQ(temp_.Names().size(), 8u) << "the pictures, and no scratch file";
}

TEST_F(MediaProductionTest, WithStockClipsSomeCutsShowThem) {
  const std::vector<float> stock{3.0f, 12.0f};
  Fixture fixture;
  const Selection s = Produce(150.0f, stock, 0.0f, &fixture);
  ExpectSound(s, fixture, stock);
  int stock_cuts = 0;
  for (const CutRecord& cut : s.media) stock_cuts += cut.source < 0;
  EXPECT_GT(stock_cuts, 0);
}

TEST_F(MediaProductionTest, TheSameSeedMakesTheSameSelection) {
  Fixture fixture;
  winplat::CrtSrand(11);
  const Selection first = Produce(90.0f, {}, 1.0f, &fixture);
  winplat::CrtSrand(11);
  const Selection second = Produce(90.0f, {}, 1.0f, &fixture);
  ASSERT_EQ(first.media.size(), second.media.size());
  for (std::size_t k = 0; k < first.media.size(); ++k) {
    EXPECT_EQ(first.media[k].source, second.media[k].source);
    EXPECT_EQ(first.media[k].start, second.media[k].start);
    EXPECT_EQ(first.points[k].end, second.points[k].end);
  }
}

}  // namespace
