// The picture compositor on the test host: pictures measured after their rotation, the
// placements from stored rectangles, from a marked region and by default with a random
// motion, and the per-cut seeding of its draws.
#include <cmath>

#include "compose_fixture.h"
#include "live_objects.h"
#include "platform/win/crt_rand.h"
#include "style/construction/image_comp.h"
#include "style/testing/test_pictures.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/string_util.h"
#include "style/timeline/temp_dir_fixture.h"

namespace {

using effects::ImageComp;
using testhost::Fixture;
using testhost::TestHost;
using testhost::VisualSource;

// The picture effect placed k-th.
const MPEffectParam& At(const Placed& placed, std::size_t k) {
  // The index counts placed effects, not cuts, because video cuts place none; `placed.cuts` leads
  // back to the cut. A bad index or an effect of another type throws, so the test fails instead of
  // reading a wrong object.
  return dynamic_cast<const MPEffectParam&>(*placed.effects.at(k));
}

// Cut points of the given lengths one after another, and their records: a picture cut on
// source s for every entry s >= 0, a video cut for -1.
struct Cuts {
  // Both lists run in parallel: entry i of each describes cut i. Points hold the place on the
  // music and may be shifted to make overlaps; records say what the cut shows.
  std::vector<CutRecord> points;
  std::vector<CutRecord> records;
};

Cuts MakeCuts(const std::vector<std::pair<float, int>>& cuts) {
  std::vector<float> lengths;
  for (const auto& cut : cuts) lengths.push_back(cut.first);
  // The points follow one another from 0, so lengths 2, 4, 2 give 0-2, 2-6 and 6-8 with no
  // overlap.
  Cuts made{ConsecutiveCuts(lengths), {}};
  for (const auto& [length, source] : cuts) {
    // A video cut still needs a valid source index, so -1 becomes 0 and the picture flag alone
    // tells it from a cut on picture 0.
    made.records.emplace_back(0.0f, length, source < 0 ? 0 : source);
    made.records.back().picture = source >= 0 ? 1 : 0;
  }
  return made;
}

std::vector<float> Column(const ParamTable& table, std::size_t column) {
  std::vector<float> values;
  for (const ParamRow& row : table.rows) values.push_back(row.floats.at(column));
  return values;
}

class ImageCompTest : public LiveObjectsTest {
 protected:
  // A picture source of width x height pixels written at test time.
  VisualSource Picture(const std::string& name, int width, int height, double rotation = 0.0) {
    const std::string path = folder_.Path(name + ".bmp");
    EXPECT_TRUE(testhost::WritePicture(path, width, height, [](int x, int y) { return (x * 7 + y * 3) * 0x010101u; }));
    VisualSource picture = testhost::MakePicture(testhost::WindowsPathOf(path), 0);
    picture.rotation = rotation;
    return picture;
  }

  // The seed goes in through the preferences, the way a user's choice reaches the compositor, so a
  // seed from `SeedFor` fixes the motion that a test expects.
  static Fixture Production(std::vector<VisualSource> sources, ULONG seed = 0) {
    Fixture fixture;
    fixture.songs.push_back(testhost::MakeSong("song.wav", 60.0f, 120.0f));
    fixture.sources = std::move(sources);
    fixture.preferences.seed = seed;
    return fixture;
  }

  // The compositor belongs to the caller, so a test can read its measured sizes afterwards or
  // compose again with the same object. The host lives only for this call.
  static Placed Compose(ImageComp& compositor, const Fixture& fixture, const Cuts& cuts) {
    TestHost host(fixture);
    SetHostFactory(host.FactoryHandle());
    Placed placed;
    compositor.Compose(host.AppInfo(), cuts.points, cuts.records, placed.Lists());
    // The factory handle must be withdrawn before the local host is destroyed on return, or it
    // would refer to a dead object.
    SetHostFactory(0);
    return placed;
  }

  // A user seed whose draw for cut i picks `pair` of `count` motions (taken modulo count for
  // landscape pictures, as its low bit for portrait ones).
  static ULONG SeedFor(std::size_t i, int pair, int count) {
    // The search has no upper bound, so `pair` must lie in 0 to count - 1; otherwise no draw
    // matches and the loop does not end.
    for (ULONG seed = 0;; ++seed) {
      winplat::CrtSrand(static_cast<unsigned>(seed + i));
      // The first number after seeding is thrown away, since the motion is matched against the
      // second. If the compositor drew more or fewer numbers before choosing, the seeds found here
      // would pick other motions.
      winplat::CrtRand();
      const int draw = winplat::CrtRand();
      if ((count == 2 ? (draw & 1) : draw % count) == pair) return seed;
    }
  }

  ScratchTempDir folder_;
};

TEST_F(ImageCompTest, VideoCutsGetNothing) {
  ImageComp compositor;
  const Placed placed =
      Compose(compositor, Production({testhost::MakeVideo("v.avi", 30.0f, 3, 0, 0)}), MakeCuts({{2.0f, -1}, {3.0f, -1}}));
  EXPECT_TRUE(placed.effects.empty());
}

TEST_F(ImageCompTest, PicturesAreMeasuredAfterTheirRotation) {
  // The path lies in the scratch folder but nothing is written there, so reading the picture
  // fails.
  VisualSource unreadable = testhost::MakePicture(testhost::WindowsPathOf(folder_.Path("missing.bmp")), 0);
  const Fixture fixture = Production({Picture("a", 80, 60), Picture("b", 80, 60, 90.0), Picture("c", 80, 60, 180.0),
                                      Picture("d", 48, 80, -90.0), testhost::MakeVideo("v.avi", 30.0f, 3, 0, 0),
                                      unreadable});
  ImageComp compositor;
  // With no cuts at all the sizes are still filled in: measuring goes over the sources, whether or
  // not a cut uses them.
  Compose(compositor, fixture, MakeCuts({}));
  // A turn of 90 makes 80 x 60 into 60 x 80, while 180 and -90 leave the sides as they are in the
  // file. A video is entered as -1 and an unreadable picture as 0, so the entries stay aligned
  // with the sources.
  EXPECT_EQ(compositor.pictureWidths, (std::vector<std::int32_t>{80, 60, 80, 48, -1, 0}));
  EXPECT_EQ(compositor.pictureHeights, (std::vector<std::int32_t>{60, 80, 60, 80, -1, 0}));
}

TEST_F(ImageCompTest, DefaultPlacementOfALandscapePictureTakesAFixedMotion) {
  // A cut of 4 s in the middle, without overlaps; landscape pair 3 is near centre to far
  // centre.
  const Cuts cuts = MakeCuts({{2.0f, -1}, {4.0f, 0}, {2.0f, -1}});
  ImageComp compositor;
  // The rotation adds up to 360, a full turn: the picture stays landscape, yet the value is not
  // zero, so the property is written. The seed is searched for index 1 because the picture is the
  // second cut.
  const Placed placed = Compose(compositor, Production({Picture("wide", 80, 60, 270.0 + 90.0)}, SeedFor(1, 3, 5)), cuts);
  ASSERT_EQ(placed.effects.size(), 1u);
  EXPECT_EQ(placed.spans[0], (EffectSpan{2.0f, 6.0f}));
  // This is the index in the whole cut list, video cuts included, hence 1 for the first effect.
  EXPECT_EQ(placed.cuts[0], 1);
  const MPEffectParam& param = At(placed, 0);
  EXPECT_TRUE(IsEqualGUID(param.Class(), CLSID_PictureEffect));
  EXPECT_EQ(param.GetPictureFile(), StringUtil().ToWide(testhost::WindowsPathOf(folder_.Path("wide.bmp"))));
  EXPECT_EQ(param.Doubles().at("RotationDegrees"), 360.0);
  EXPECT_EQ(param.Longs().at("Quality"), 1);
  EXPECT_EQ(param.Texts().at("ResizeMode"), u"zoomfill");
  EXPECT_EQ(param.Texts().at("FlushCoordinates"), u"none");
  EXPECT_EQ(param.Floats().at("AnchorX"), 0.5f);
  EXPECT_EQ(param.Floats().at("AnchorY"), 0.5f);
  ASSERT_EQ(param.Tables().size(), 2u);
  EXPECT_EQ(param.Tables()[0].names, (std::vector<std::string>{"PosX"}));
  // The position stays at the centre, so this motion is a pure zoom, from 1.1 to 1.375.
  EXPECT_EQ(Column(param.Tables()[0], 0), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(param.Tables()[1].names, (std::vector<std::string>{"ScaleX", "ScaleY"}));
  EXPECT_EQ(Column(param.Tables()[1], 0), (std::vector<float>{1.1f, 1.375f}));
  EXPECT_EQ(Column(param.Tables()[1], 1), (std::vector<float>{1.1f, 1.375f}));
}

TEST_F(ImageCompTest, DefaultPlacementOfAPortraitPictureMovesItUpOrDown) {
  const Cuts cuts = MakeCuts({{2.0f, -1}, {4.0f, 0}, {2.0f, -1}});
  ImageComp compositor;
  // Portrait pictures choose between two motions by the low bit of the draw, so pair 0 needs an
  // even number.
  const Placed placed = Compose(compositor, Production({Picture("tall", 48, 80)}, SeedFor(1, 0, 2)), cuts);
  ASSERT_EQ(placed.effects.size(), 1u);
  const MPEffectParam& param = At(placed, 0);
  EXPECT_EQ(param.Doubles().count("RotationDegrees"), 0u) << "no rotation, no property";
  ASSERT_EQ(param.Tables().size(), 2u);
  EXPECT_EQ(param.Tables()[0].names, (std::vector<std::string>{"PosY"}));
  const std::vector<float> pos = Column(param.Tables()[0], 0);
  ASSERT_EQ(pos.size(), 2u);
  EXPECT_FLOAT_EQ(pos[0], 0.97f);
  EXPECT_FLOAT_EQ(pos[1], 0.46f);
  // The scale is the same at both ends; only the vertical position moves.
  EXPECT_EQ(Column(param.Tables()[1], 0), (std::vector<float>{1.1f, 1.1f}));
}

TEST_F(ImageCompTest, StoredRectanglesBecomeTheMotion) {
  VisualSource stored = Picture("stored", 80, 60);
  stored.pictureState = 3;
  // The motion goes from the whole picture to its middle half. The scale is one over the
  // rectangle's side, so 1 / 0.5 gives the 2.0 expected in the last row, with the centre staying
  // at 0.5.
  stored.pictureRects = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 0.75f, 0.75f}};
  VisualSource three = stored;
  three.pictureRects.push_back({0.0f, 0.0f, 0.5f, 0.5f});
  VisualSource one = stored;
  one.pictureRects.resize(1);
  VisualSource flat = stored;
  // The second and fourth numbers are equal, so the rectangle has width but no height, and no
  // scale can be derived from it.
  flat.pictureRects[1] = {0.25f, 0.5f, 0.75f, 0.5f};
  const Fixture fixture = Production({stored, three, one, flat});
  ImageComp compositor;
  const Placed placed =
      Compose(compositor, fixture, MakeCuts({{2.0f, -1}, {4.0f, 0}, {4.0f, 1}, {4.0f, 2}, {4.0f, 3}, {2.0f, -1}}));
  ASSERT_EQ(placed.effects.size(), 4u);

  const MPEffectParam& two = At(placed, 0);
  EXPECT_EQ(two.Texts().at("ResizeMode"), u"stretchfit");
  EXPECT_EQ(two.Texts().at("FlushCoordinates"), u"none");
  EXPECT_EQ(two.Texts().at("PictureFile"), StringUtil().ToWide(fixture.sources[0].name));
  EXPECT_EQ(two.Floats().at("PosX"), 0.5f);
  // A stored motion carries the rotation even when it is zero, unlike the default placement, which
  // leaves the property out.
  EXPECT_EQ(two.Doubles().at("RotationDegrees"), 0.0);
  EXPECT_EQ(two.Longs().count("Quality"), 0u) << "no random motion";
  ASSERT_EQ(two.Tables().size(), 1u);
  const ParamTable& keys = two.Tables()[0];
  // One stretch between two rectangles is 20 steps plus the starting row. Three rectangles share
  // the middle row, giving 2 * 20 + 1 = 41 below.
  ASSERT_EQ(keys.rows.size(), 21u) << "no overlaps: the rectangles as they are";
  EXPECT_EQ(keys.rows[0].floats, (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(keys.rows[20].floats, (std::vector<float>{0.5f, 0.5f, 2.0f, 2.0f}));

  EXPECT_EQ(At(placed, 1).Tables().at(0).rows.size(), 41u);
  // One rectangle, or one without area, cannot be followed: the default placement.
  for (std::size_t k : {2u, 3u}) {
    // `Quality` is set by the default placement and absent from the stored motion, so it shows
    // which way was taken.
    EXPECT_EQ(At(placed, k).Longs().at("Quality"), 1) << k;
    EXPECT_EQ(At(placed, k).Tables().size(), 2u) << k;
  }
}

TEST_F(ImageCompTest, OverlapsExtendTheStoredMotion) {
  VisualSource stored = Picture("stored", 80, 60);
  stored.pictureState = 3;
  stored.pictureRects = {{0.1f, 0.1f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.7f, 0.7f}};
  // The cut of 4 s overlaps each neighbour by 0.8 s: lead and tail 0.2, so the motion runs
  // from t = -0.125 to 1.125 of its own part.
  Cuts cuts = MakeCuts({{2.0f, -1}, {4.0f, 0}, {2.0f, -1}});
  // Only the neighbours are moved; the picture cut keeps its span of 2 to 6. Half of each overlap,
  // 0.4 s, lies outside its own 3.2 s, and 0.4 / 3.2 is the 0.125 above.
  cuts.points[0].end += 0.8f;
  cuts.points[2].start -= 0.8f;
  ImageComp compositor;
  const Placed placed = Compose(compositor, Production({stored}), cuts);
  ASSERT_EQ(placed.effects.size(), 1u);
  const ParamTable& keys = At(placed, 0).Tables().at(0);
  // The centres are 0.3 and 0.5, so the line is carried on past both: 0.3 - 0.125 * 0.2 = 0.275
  // and 0.5 + 0.125 * 0.2 = 0.525.
  EXPECT_NEAR(keys.rows.front().floats[0], 0.275f, 1e-5f);
  EXPECT_NEAR(keys.rows.back().floats[0], 0.525f, 1e-5f);
}

TEST_F(ImageCompTest, AMarkedRegionIsFramedAndMovedAround) {
  VisualSource marked = Picture("marked", 80, 60);
  // State 0 with a single rectangle means a marked region, whereas a single rectangle under state
  // 3 falls back to the default placement.
  marked.pictureState = 0;
  marked.pictureRects = {{0.3f, 0.3f, 0.6f, 0.6f}};
  VisualSource whole = marked;
  // The height is just short of 1 to show that a region covering nearly everything counts as the
  // whole picture.
  whole.pictureRects = {{0.0f, 0.0f, 1.0f, 0.9995f}};
  // A picture that cannot be read is framed as one of 4:3 shape.
  VisualSource unreadable = marked;
  unreadable.name = testhost::WindowsPathOf(folder_.Path("missing.bmp"));
  const Fixture fixture = Production({marked, whole, unreadable});
  ImageComp compositor;
  const Placed placed = Compose(compositor, fixture, MakeCuts({{4.0f, 0}, {4.0f, 1}, {4.0f, 2}}));
  ASSERT_EQ(placed.effects.size(), 3u);
  // An unreadable picture measures 0 x 0, and a ratio of those sides would put infinities or NaN
  // into the keys.
  for (const ParamRow& row : At(placed, 2).Tables().at(0).rows)
    for (float value : row.floats) EXPECT_TRUE(std::isfinite(value));
  EXPECT_EQ(At(placed, 0).Texts().at("ResizeMode"), u"stretchfit");
  ASSERT_EQ(At(placed, 0).Tables().size(), 1u);
  EXPECT_EQ(At(placed, 0).Tables()[0].rows.size(), 21u);
  EXPECT_EQ(At(placed, 1).Texts().at("ResizeMode"), u"zoomfill") << "the whole picture marks nothing";
}

TEST_F(ImageCompTest, EveryCutDrawsFromItsOwnSeed) {
  const Fixture fixture = Production({Picture("wide", 80, 60), Picture("tall", 48, 80)}, 1234);
  // Cuts 3 to 5 have the same index, length and source in both lists, so they should get the same
  // motion whatever comes before them.
  const Cuts full = MakeCuts({{2.0f, 0}, {3.0f, 1}, {4.0f, 0}, {3.0f, 1}, {2.0f, 0}, {5.0f, 0}});
  // The same cuts after the first three, which here are all video cuts.
  const Cuts other = MakeCuts({{2.0f, -1}, {3.0f, -1}, {4.0f, -1}, {3.0f, 1}, {2.0f, 0}, {5.0f, 0}});
  ImageComp compositor;
  const Placed a = Compose(compositor, fixture, full);
  // Composing again with the same object shows that no random state is carried over from one run
  // to the next.
  const Placed b = Compose(compositor, fixture, full);
  const Placed c = Compose(compositor, fixture, other);
  ASSERT_EQ(a.effects.size(), 6u);
  ASSERT_EQ(c.effects.size(), 3u);
  for (std::size_t k = 0; k < a.effects.size(); ++k) {
    const auto& tables = At(a, k).Tables();
    ASSERT_EQ(tables.size(), At(b, k).Tables().size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
      EXPECT_EQ(Column(tables[t], 0), Column(At(b, k).Tables()[t], 0)) << "cut " << k;
      if (k >= 3) {
        // The first three cuts of `other` place nothing, so its effect k - 3 belongs to cut k.
        // With one running sequence of draws, skipping those cuts would shift the later motions;
        // seeding by seed plus cut index, 1237 for cut 3, keeps them.
        EXPECT_EQ(Column(tables[t], 0), Column(At(c, k - 3).Tables()[t], 0)) << "cut " << k;
      }
    }
  }
}

}  // namespace
