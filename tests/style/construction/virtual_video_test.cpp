// The virtual video: shots cut from the sources, pictures placed among them, stock clips,
// shuffles, merges, highlights, position features and the mapping back to the sources.
#include <cmath>
#include <limits>
#include <numeric>

#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/construction/bounded_shuffle.h"
#include "style/construction/video_virtual_src.h"

namespace {

using constr::VideoShots;
using constr::VideoVirtualSrc;
using testhost::Fixture;
using testhost::Pair;
using testhost::TestHost;
using testhost::VisualSource;

// A video usable throughout, with a slice every second whose first feature is its time.
VisualSource Video(float length, std::vector<float> bounds, std::int32_t tag = 0) {
  VisualSource video;
  video.tag = tag;
  video.spanEnd = length;
  video.ranges = {{0.0f, length}};
  video.shotBounds = std::move(bounds);
  video.features = [](float t) { return std::vector<float>{t, 0.0f, 0.8f, 0.0f, 0.0f}; };
  return video;
}

VisualSource Picture(std::int32_t tag) { return testhost::MakePicture("C:\\pictures\\p.bmp", tag); }

struct Span {
  std::int32_t source;
  float start, end;
  bool operator==(const Span& o) const {
    return source == o.source && std::fabs(start - o.start) < 1e-4f && std::fabs(end - o.end) < 1e-4f;
  }
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << "{" << s.source << ", " << s.start << ", " << s.end << "}";
}

class VirtualVideoTest : public LiveObjectsTest {
 protected:
  VirtualVideoTest() { winplat::CrtSrand(1); }

  // Builds the source over the fixture with args whose video is the host's.
  static VideoVirtualSrc Build(const Fixture& fixture, VideoVirtualSrc::BuildArgs args) {
    TestHost host(fixture);
    args.video = VideoDataRef(host.VideoHandle());
    VideoVirtualSrc source;
    source.Build(args);
    return source;
  }

  static VideoVirtualSrc::BuildArgs Args(float split_length = 1000.0f) {
    VideoVirtualSrc::BuildArgs args;
    args.splitLength = split_length;
    args.pictureLength = 4.0f;
    return args;
  }

  static std::vector<Span> SourceSpans(const VideoVirtualSrc& source) {
    std::vector<Span> spans;
    for (const VideoShots& shot : source.Shots()) spans.push_back({shot.sourceIndex, shot.sourceStart, shot.sourceEnd});
    return spans;
  }

  // The virtual spans follow one another without gaps from 0.
  static void ExpectLaidOut(const VideoVirtualSrc& source) {
    float at = 0.0f;
    for (const VideoShots& shot : source.Shots()) {
      EXPECT_FLOAT_EQ(shot.virtualStart, at);
      EXPECT_GE(shot.virtualEnd, shot.virtualStart);
      at = shot.virtualEnd;
    }
    EXPECT_FLOAT_EQ(source.GetTotalLength(), at);
  }
};

TEST_F(VirtualVideoTest, ShotBoundsLeaveGapsHighlightsStayWholeAndLongPiecesAreSplit) {
  struct Case {
    const char* what;
    VisualSource video;
    float split_length;
    std::vector<Span> spans;
  };
  VisualSource highlighted = Video(20.0f, {10.0f, 8.05f});
  highlighted.highlights = {{8.0f, 12.0f}};
  VisualSource two_ranges = Video(10.0f, {});
  two_ranges.ranges = {{0.0f, 4.0f}, {6.0f, 10.0f}};
  VisualSource late_span = Video(10.0f, {});
  late_span.spanStart = 2.0f;
  late_span.ranges = {{2.0f, 10.0f}};
  const Case cases[] = {
      {"a bound leaves 0.2 s around it", Video(20.0f, {10.0f}), 1000.0f, {{0, 0.0f, 9.9f}, {0, 10.1f, 20.0f}}},
      // 8.05 lies within 0.1001 s of the highlight's start and stays, but its widening at 8.15
      // lies inside the highlight and goes.
      {"a bound inside a highlight goes, one near its edge stays", highlighted, 1000.0f,
       {{0, 0.0f, 7.95f}, {0, 8.05f, 20.0f}}},
      {"10 s with L = 4: two pieces of 5 s, merged back as they continue", Video(10.0f, {}), 4.0f, {{0, 0.0f, 10.0f}}},
      {"7.9 s with L = 4 stays whole", Video(7.9f, {}), 4.0f, {{0, 0.0f, 7.9f}}},
      {"each usable range gives its shots", two_ranges, 1000.0f, {{0, 0.0f, 4.0f}, {0, 6.0f, 10.0f}}},
      {"slivers of 0.11 s or less fall out", Video(10.0f, {0.05f, 9.95f}), 1000.0f, {{0, 0.15f, 9.85f}}},
      {"the span's start opens the bounds", late_span, 1000.0f, {{0, 2.0f, 10.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fixture;
    fixture.sources.push_back(c.video);
    const VideoVirtualSrc source = Build(fixture, Args(c.split_length));
    EXPECT_EQ(SourceSpans(source), c.spans);
    ExpectLaidOut(source);
  }
}

TEST_F(VirtualVideoTest, SplitPiecesAreSeparateShotsUntilMerged) {
  // With a bound between them the two halves of each side do not continue one another.
  Fixture fixture;
  fixture.sources.push_back(Video(20.2f, {10.1f}, 5));
  const VideoVirtualSrc source = Build(fixture, Args(4.0f));
  // Pieces 0..10 and 10.2..20.2, each split into 2 parts of 5 s and merged back.
  EXPECT_EQ(SourceSpans(source), (std::vector<Span>{{0, 0.0f, 10.0f}, {0, 10.2f, 20.2f}}));
  EXPECT_EQ(source.Shots()[1].tag, 5);
  EXPECT_EQ(source.GetShotEnds(), std::vector<float>{10.0f});
}

TEST_F(VirtualVideoTest, PicturesGoAmongTheShotsByTheirSourcesPlaces) {
  // Pictures as the first and the last source, 3 pictures among 7 shots: positions 0, 4, 9.
  Fixture fixture;
  fixture.sources.push_back(Picture(40));
  std::vector<float> bounds;
  for (int i = 1; i < 7; ++i) bounds.push_back(10.0f * static_cast<float>(i));
  fixture.sources.push_back(Video(70.0f, bounds, 41));
  fixture.sources.push_back(Picture(42));
  VideoVirtualSrc::BuildArgs args = Args();
  args.separatePictures = true;
  args.pictures = {0, 2, 0};
  const VideoVirtualSrc source = Build(fixture, args);
  std::vector<int> pictures_at;
  for (std::size_t k = 0; k < source.Shots().size(); ++k)
    if (source.Shots()[k].wholePicture) pictures_at.push_back(static_cast<int>(k));
  EXPECT_EQ(pictures_at, (std::vector<int>{0, 4, 9}));
  EXPECT_EQ(source.Shots()[4].sourceIndex, 2);
  EXPECT_EQ(source.Shots()[4].tag, 42);
  EXPECT_EQ(source.Shots()[9].sourceEnd, 4.0f);
  ExpectLaidOut(source);

  // In line with the sources, one entry per source and pass: picture 0, the video's shots,
  // picture 2; the second entry for source 0 waits for the next pass.
  args.separatePictures = false;
  const VideoVirtualSrc in_line = Build(fixture, args);
  ASSERT_EQ(in_line.Shots().size(), 9u);
  EXPECT_TRUE(in_line.Shots().front().wholePicture);
  EXPECT_TRUE(in_line.Shots().back().wholePicture);
  EXPECT_EQ(in_line.Shots().back().sourceIndex, 2);
}

TEST_F(VirtualVideoTest, PicturesMergeVideosOnlyWhereTheyContinue) {
  Fixture fixture;
  fixture.sources.push_back(Picture(1));
  VideoVirtualSrc::BuildArgs args = Args();
  args.pictures = {0, 0};
  args.passes = 2;
  const VideoVirtualSrc pictures = Build(fixture, args);
  ASSERT_EQ(pictures.Shots().size(), 1u) << "two shots of one picture always merge";
  EXPECT_EQ(pictures.Shots()[0].virtualEnd, 8.0f);
  EXPECT_EQ(pictures.Shots()[0].sourceEnd, 4.0f);

  Fixture videos;
  videos.sources.push_back(Video(10.0f, {}));
  VisualSource ranges = Video(10.0f, {});
  ranges.ranges = {{0.0f, 5.0f}, {5.00005f, 10.0f}};
  videos.sources.push_back(ranges);
  args.pictures.clear();
  const VideoVirtualSrc merged = Build(videos, args);
  // Each pass: video 0 whole, video 1's two ranges merged as they continue within 0.0001 s;
  // the second pass's copy of video 0 starts at 0, not where the first copy of video 1 ended.
  EXPECT_EQ(SourceSpans(merged), (std::vector<Span>{{0, 0.0f, 10.0f}, {1, 0.0f, 10.0f}, {0, 0.0f, 10.0f}, {1, 0.0f, 10.0f}}));
}

TEST_F(VirtualVideoTest, ShuffleKeepsEveryShotWithinItsDistance) {
  Fixture fixture;
  std::vector<float> bounds;
  for (int i = 1; i < 30; ++i) bounds.push_back(static_cast<float>(i));
  fixture.sources.push_back(Video(30.0f, bounds));
  VideoVirtualSrc::BuildArgs args = Args();
  // Shots of 0.8 s at 0.1 .. 0.9, 1.1 .. 1.9, ...: shot k starts at k + 0.1 (the first at 0).
  const VideoVirtualSrc kept = Build(fixture, args);
  ASSERT_EQ(kept.Shots().size(), 30u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_EQ(std::floor(kept.Shots()[k].sourceStart), static_cast<float>(k));

  args.shuffle = 0.5f;  // d = trunc(29 * 0.25 + 0.5) = 7
  const VideoVirtualSrc shuffled = Build(fixture, args);
  int moved = 0;
  for (std::size_t k = 0; k < 30; ++k) {
    const int from = static_cast<int>(std::floor(shuffled.Shots()[k].sourceStart));
    EXPECT_LE(std::abs(from - static_cast<int>(k)), 7) << "shot " << k;
    moved += from != static_cast<int>(k);
  }
  EXPECT_GT(moved, 10);
  ExpectLaidOut(shuffled);
}

TEST(BoundedShuffle, APermutationWithinTheDistanceOneDrawPerPosition) {
  for (int d : {1, 2, 5, 40}) {
    winplat::CrtSrand(static_cast<unsigned>(d));
    std::vector<int> items(40);
    std::iota(items.begin(), items.end(), 0);
    constr::BoundedShuffle(&items, 3, 36, d);
    const int next = winplat::CrtRand();
    winplat::CrtSrand(static_cast<unsigned>(d));
    for (int i = 3; i <= 36; ++i) winplat::CrtRand();
    EXPECT_EQ(winplat::CrtRand(), next) << "one draw for each of the 34 positions";
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
      EXPECT_LE(std::abs(items[static_cast<std::size_t>(i)] - i), d);
      if (i < 3 || i > 36) {
        EXPECT_EQ(items[static_cast<std::size_t>(i)], i);
      }
    }
  }
}

TEST_F(VirtualVideoTest, StockClipsGoInAtEvenStepsWithTheirNegativeNumbers) {
  Fixture fixture;
  std::vector<float> bounds;
  for (int i = 1; i < 8; ++i) bounds.push_back(10.0f * static_cast<float>(i));
  fixture.sources.push_back(Video(80.0f, bounds));
  VideoVirtualSrc::BuildArgs args = Args(4.0f);
  args.stockLengths = {3.0f, 10.0f};
  args.stockBaseCount = 20;
  args.stockFraction = 0.2f;  // 4 stock clips over the 8 (split) video pieces...
  const VideoVirtualSrc source = Build(fixture, args);
  std::vector<Span> stock;
  for (const VideoShots& shot : source.Shots())
    if (shot.sourceIndex < 0) {
      EXPECT_EQ(shot.tag, shot.sourceIndex);
      stock.push_back({shot.sourceIndex, shot.sourceStart, shot.sourceEnd});
    }
  // Clip lengths 3 and 10 with L = 4: the first clip gives 3 s from 0 each time, the second
  // 4 s from 0, then from 4.
  EXPECT_EQ(stock, (std::vector<Span>{{-1, 0.0f, 3.0f}, {-2, 0.0f, 4.0f}, {-1, 0.0f, 3.0f}, {-2, 4.0f, 8.0f}}));
  EXPECT_FALSE(source.IsPictureAt(source.Shots()[1].virtualStart + 0.1f));
  ExpectLaidOut(source);
}

TEST_F(VirtualVideoTest, HighlightTimesAndPositionFeatures) {
  Fixture fixture;
  VisualSource video = Video(10.0f, {5.0f}, 3);
  video.highlights = {{6.0f, 7.0f}};
  fixture.sources.push_back(video);
  fixture.sources.push_back(Picture(4));
  VideoVirtualSrc::BuildArgs args = Args();
  args.pictures = {1};
  const VideoVirtualSrc source = Build(fixture, args);
  // Shots: 0..4.9 at 0, 5.1..10 at 4.9, the picture at 9.8..13.8.
  std::vector<TimePair> highlights;
  source.GetHighlightTimes(&highlights);
  ASSERT_EQ(highlights.size(), 2u);
  EXPECT_FLOAT_EQ(highlights[0].first, 5.8f);
  EXPECT_FLOAT_EQ(highlights[0].second, 6.8f);
  EXPECT_FLOAT_EQ(highlights[1].first, 11.8f) << "a picture's centre";

  std::vector<float> times;
  std::vector<std::vector<float>> features;
  source.GetFeatures(&times, &features);
  // The first shot: slices 0 .. 4; the second starts at 5.1: the slice at 5 gives its first
  // position, then 6 .. 9; the picture one with the default features.
  ASSERT_EQ(times.size(), 11u);
  EXPECT_EQ(features[5][0], 5.0f);
  EXPECT_FLOAT_EQ(times[5], 4.9f);
  EXPECT_EQ(features[6][0], 6.0f);
  EXPECT_FLOAT_EQ(times[6], 5.8f);
  EXPECT_FLOAT_EQ(times[10], 9.8f);
  EXPECT_EQ(features[10], VideoVirtualSrc::DefaultFeatures());
}

TEST_F(VirtualVideoTest, TheHighlightStepCutsAroundHighlightsAndStretchesThem) {
  Fixture fixture;
  VisualSource video = Video(20.0f, {15.0f});
  video.highlights = {{8.0f, 10.0f}};
  fixture.sources.push_back(video);
  VideoVirtualSrc::BuildArgs args = Args();
  args.rangeFilter = true;  // the bound at 15 lies inside the usable range and goes
  args.highlightStep = true;
  args.highlightSpeed = 2.0f;
  const VideoVirtualSrc source = Build(fixture, args);
  // Cut at 7 and 11 around the highlight; the middle shot runs at half speed.
  EXPECT_EQ(SourceSpans(source), (std::vector<Span>{{0, 0.0f, 7.0f}, {0, 7.0f, 11.0f}, {0, 11.0f, 20.0f}}));
  EXPECT_FLOAT_EQ(source.Shots()[1].virtualEnd, 15.0f);
  EXPECT_FLOAT_EQ(source.GetTotalLength(), 24.0f);
  std::vector<TimePair> highlights;
  source.GetHighlightTimes(&highlights);
  ASSERT_EQ(highlights.size(), 1u);
  EXPECT_FLOAT_EQ(highlights[0].first, 9.0f);
  EXPECT_FLOAT_EQ(highlights[0].second, 13.0f);
  CutRecord cut(9.0f, 4.0f, -1);
  source.MapToSource(&cut);
  EXPECT_FLOAT_EQ(cut.start, 8.0f);
  EXPECT_FLOAT_EQ(cut.end, 10.0f);
}

TEST_F(VirtualVideoTest, CutsMapBackToTheirSources) {
  Fixture fixture;
  fixture.sources.push_back(Video(10.0f, {5.0f}, 3));
  fixture.sources.push_back(Picture(4));
  VideoVirtualSrc::BuildArgs args = Args();
  args.pictures = {1};
  const VideoVirtualSrc source = Build(fixture, args);
  CutRecord video_cut(5.0f, 2.0f, -1);
  source.MapToSource(&video_cut);
  EXPECT_EQ(video_cut.source, 0);
  EXPECT_EQ(video_cut.sourceTag, 3);
  EXPECT_EQ(video_cut.picture, 0u);
  EXPECT_FLOAT_EQ(video_cut.start, 5.2f);
  EXPECT_FLOAT_EQ(video_cut.end, 7.2f);
  CutRecord picture_cut(10.0f, 3.0f, -1);
  source.MapToSource(&picture_cut);
  EXPECT_EQ(picture_cut.source, 1);
  EXPECT_EQ(picture_cut.sourceTag, 4);
  EXPECT_EQ(picture_cut.picture, 1u);
  EXPECT_EQ(picture_cut.start, 0.0f);
  EXPECT_EQ(picture_cut.end, 0.0f);
  EXPECT_TRUE(source.IsPictureAt(12.0f));
  EXPECT_FALSE(source.IsPictureAt(9.8f)) << "the picture's start is not inside it";
  EXPECT_EQ(source.ShotIndexAt(4.9f), 1);
  EXPECT_EQ(source.ShotIndexAt(100.0f), 2) << "past the end: the last shot";
  EXPECT_FLOAT_EQ(source.ShotEndAfter(100.0f), source.GetTotalLength());
}

TEST_F(VirtualVideoTest, NoShotIsAFailureAndMalformedSourcesGiveFiniteShots) {
  Fixture empty;
  empty.sources.push_back(Video(0.1f, {}));
  EXPECT_THROW(Build(empty, Args()), std::runtime_error);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  Fixture malformed;
  VisualSource video = Video(10.0f, {nan, 5.0f, -3.0f, std::numeric_limits<float>::infinity()});
  video.highlights = {{nan, 2.0f}, {4.0f, nan}};
  video.ranges = {{0.0f, 10.0f}, {nan, 3.0f}, {8.0f, 2.0f}};
  malformed.sources.push_back(video);
  VisualSource backwards = Video(5.0f, {2.0f});
  backwards.spanStart = 5.0f;
  backwards.spanEnd = 0.0f;
  malformed.sources.push_back(backwards);
  for (float split : {0.0f, -1.0f, nan, 1e-30f}) {
    const VideoVirtualSrc source = Build(malformed, Args(split));
    for (const VideoShots& shot : source.Shots()) {
      EXPECT_TRUE(std::isfinite(shot.virtualStart) && std::isfinite(shot.virtualEnd));
      EXPECT_GT(shot.SourceLength(), 0.11f);
    }
    ExpectLaidOut(source);
  }
}

}  // namespace
