// The picture compositor's pan and zoom: fitting and framing rectangles, planned motions,
// their extension over the neighbouring transitions, the key tables, and the fixed random
// motions; the tables of landscape and portrait pictures pinned by a baseline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "baseline.h"
#include "platform/win/crt_rand.h"
#include "style/construction/image_comp.h"

namespace effects {

std::ostream& operator<<(std::ostream& out, const PictureRect& r) {
  return out << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}

}  // namespace effects

namespace {

using effects::ImageComp;
using effects::PictureRect;

void ExpectRectNear(const PictureRect& got, const PictureRect& want, const std::string& what) {
  EXPECT_NEAR(got.x0, want.x0, 1e-5f) << what << " " << got;
  EXPECT_NEAR(got.y0, want.y0, 1e-5f) << what << " " << got;
  EXPECT_NEAR(got.x1, want.x1, 1e-5f) << what << " " << got;
  EXPECT_NEAR(got.y1, want.y1, 1e-5f) << what << " " << got;
}

bool Inside(const PictureRect& r) {
  constexpr float e = 1e-6f;
  return r.x0 >= -e && r.y0 >= -e && r.x1 <= 1.0f + e && r.y1 <= 1.0f + e && r.x0 <= r.x1 && r.y0 <= r.y1;
}

// A table as text: its columns, then one line per row (time, j for a jump or i for an
// interpolating key, the values).
std::string TableText(const ParamTable& table) {
  std::string text;
  for (std::size_t c = 0; c < table.names.size(); ++c) text += (c ? " " : "") + table.names[c];
  text += "\n";
  char number[32];
  for (const ParamRow& row : table.rows) {
    std::snprintf(number, sizeof number, "%.6g", static_cast<double>(row.time));
    text += std::string("  ") + number + (row.interpolate ? " i" : " j");
    for (float value : row.floats) {
      std::snprintf(number, sizeof number, " %.6g", static_cast<double>(value));
      text += number;
    }
    text += "\n";
  }
  return text;
}

TEST(PanZoom, FitRectInUnitSquareKeepsShapeAgainstTheNearerBorder) {
  const struct {
    PictureRect in, out;
  } cases[] = {
      {{0.2f, 0.2f, 0.6f, 0.5f}, {0.2f, 0.2f, 0.6f, 0.5f}},
      {{-0.1f, 0.2f, 0.3f, 0.5f}, {0.0f, 0.2f, 0.4f, 0.5f}},
      {{0.8f, 0.2f, 1.2f, 0.5f}, {0.6f, 0.2f, 1.0f, 0.5f}},
      {{0.1f, -0.2f, 0.5f, 0.3f}, {0.1f, 0.0f, 0.5f, 0.5f}},
      // Wider than the picture: the width is cut to 1, the height follows the shape, at the
      // top since the top is nearer.
      {{-0.2f, 0.1f, 1.4f, 0.8f}, {0.0f, 0.1f, 1.0f, 0.5375f}},
      // Taller than the picture: the height is cut to 1, the width follows at the left.
      {{0.1f, -0.5f, 0.5f, 1.5f}, {0.1f, 0.0f, 0.3f, 1.0f}},
      {{0.6f, -0.5f, 1.0f, 1.5f}, {0.8f, 0.0f, 1.0f, 1.0f}},
      // Without area: only moved inside, no division by its height.
      {{1.2f, 0.5f, 1.2f, 0.5f}, {1.0f, 0.5f, 1.0f, 0.5f}},
      {{-0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.5f}},
  };
  for (const auto& c : cases) {
    PictureRect r = c.in;
    ImageComp::FitRectInUnitSquare(&r);
    ExpectRectNear(r, c.out, "fit");
  }
}

TEST(PanZoom, FramedRegionsHave43PixelShapeAndRoomAbove) {
  // A region of 5 % x 5 % of an 800 x 600 picture grows to a third of the picture (266 x 200
  // pixels) and then to 4:3 pixel shape.
  PictureRect small{0.5f, 0.5f, 0.55f, 0.55f};
  ImageComp::AddHeadroom(&small);
  EXPECT_FLOAT_EQ(small.y0, 0.49f);
  ImageComp::FrameUserRect(&small, 800, 600);
  EXPECT_NEAR(800.0f * small.Width(), 266.7f, 1.0f) << small;
  EXPECT_NEAR(800.0f * small.Width() / (600.0f * small.Height()), 4.0f / 3.0f, 0.01f) << small;
  EXPECT_TRUE(Inside(small));

  // Already of 4:3 pixel shape and large: kept as it is.
  PictureRect shaped{0.1f, 0.1f, 0.5f, 0.5f};
  ImageComp::FrameUserRect(&shaped, 800, 600);
  ExpectRectNear(shaped, {0.1f, 0.1f, 0.5f, 0.5f}, "4:3");

  // A tall region of a landscape picture widens; at the left edge all growth goes right.
  PictureRect tall{0.0f, 0.2f, 0.1f, 0.8f};
  ImageComp::FrameUserRect(&tall, 800, 600);
  EXPECT_EQ(tall.x0, 0.0f);
  EXPECT_NEAR(800.0f * tall.Width() / (600.0f * tall.Height()), 4.0f / 3.0f, 0.01f) << tall;
  for (float v : {tall.x0, tall.y0, tall.x1, tall.y1})
    EXPECT_EQ(v, std::trunc(v * 1000.0f) * 0.001f) << "three decimals";
}

TEST(PanZoom, PlannedMotionsStayInsideAndMove) {
  const struct {
    PictureRect region;
    int width, height;
    float length;
  } cases[] = {
      {{0.1f, 0.1f, 0.9f, 0.9f}, 800, 600, 4.0f},      // more than half the picture
      {{0.3f, 0.3f, 0.7f, 0.7f}, 800, 600, 4.0f},      // a quarter to a half, central
      {{0.05f, 0.05f, 0.55f, 0.6f}, 800, 600, 4.0f},   // a quarter to a half, off centre
      {{0.6f, 0.6f, 0.8f, 0.8f}, 800, 600, 9.0f},      // less than a quarter
      {{0.1f, 0.1f, 0.9f, 0.3f}, 600, 800, 4.0f},      // portrait, region near the edges
      {{0.3f, 0.4f, 0.6f, 0.55f}, 600, 800, 1.0f},     // portrait, a vertical slide
  };
  for (unsigned seed = 0; seed < 64; ++seed) {
    for (const auto& c : cases) {
      winplat::CrtSrand(seed);
      PictureRect r = c.region;
      ImageComp::FrameUserRect(&r, c.width, c.height);
      const auto [first, second] = ImageComp::PlanUserRectMotion(r, c.length, c.width, c.height);
      ASSERT_TRUE(Inside(first)) << seed << " " << c.region << " " << first;
      ASSERT_TRUE(Inside(second)) << seed << " " << c.region << " " << second;
      const bool still = std::fabs(first.x0 - second.x0) < 0.01f && std::fabs(first.x1 - second.x1) < 0.01f &&
                         std::fabs(first.y0 - second.y0) < 0.01f && std::fabs(first.y1 - second.y1) < 0.01f;
      ASSERT_FALSE(still) << seed << " " << c.region;
    }
  }
}

TEST(PanZoom, NearlyEqualRectanglesStillMove) {
  PictureRect first{0.2f, 0.2f, 0.6f, 0.5f};
  ImageComp::AvoidStillMotion(&first, {0.205f, 0.2f, 0.6f, 0.495f});
  ExpectRectNear(first, {0.26f, 0.245f, 0.549f, 0.46175f}, "tightened");
  PictureRect moving{0.2f, 0.2f, 0.6f, 0.5f};
  ImageComp::AvoidStillMotion(&moving, {0.2f, 0.2f, 0.6f, 0.52f});
  ExpectRectNear(moving, {0.2f, 0.2f, 0.6f, 0.5f}, "kept");
}

TEST(PanZoom, ExtensionContinuesTheMotionButNotPastThePicture) {
  // From the whole picture to its centre: lead = tail = 0.2 extrapolates to t = -0.125 and
  // 1.125; before the start the rectangle would leave the picture, so it stops at the edge.
  std::vector<PictureRect> rects = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 0.75f, 0.75f}};
  ImageComp::ExtendPanZoom(&rects, 0.2f, 0.2f);
  ExpectRectNear(rects[0], {0.0f, 0.0f, 1.0f, 1.0f}, "start");
  ExpectRectNear(rects[1], {0.28125f, 0.28125f, 0.71875f, 0.71875f}, "end");

  rects = {{0.1f, 0.1f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.7f, 0.7f}};
  ImageComp::ExtendPanZoom(&rects, 0.2f, 0.2f);
  ExpectRectNear(rects[0], {0.075f, 0.075f, 0.475f, 0.475f}, "slide start");
  ExpectRectNear(rects[1], {0.325f, 0.325f, 0.725f, 0.725f}, "slide end");

  rects = {{0.1f, 0.1f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.7f, 0.7f}};
  const std::vector<PictureRect> before = rects;
  ImageComp::ExtendPanZoom(&rects, 0.0f, 0.0f);
  EXPECT_EQ(rects, before) << "no overlaps, no change";
  ImageComp::ExtendPanZoom(&rects, 1.0f, 1.0f);
  EXPECT_EQ(rects, before) << "overlaps over the whole cut leave the motion as it is";
}

TEST(PanZoom, KeyTablesRunTwentyStepsPerSegment) {
  const ParamTable two = ImageComp::BuildPanZoomTable({{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 0.75f, 0.75f}});
  EXPECT_EQ(two.types, "ffff");
  EXPECT_EQ(two.names, (std::vector<std::string>{"AnchorX", "AnchorY", "ScaleX", "ScaleY"}));
  ASSERT_EQ(two.rows.size(), 21u);
  EXPECT_EQ(two.rows[0].time, 0.0f);
  EXPECT_EQ(two.rows[0].interpolate, 0);
  EXPECT_EQ(two.rows[0].floats, (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f}));
  EXPECT_EQ(two.rows[20].time, 1.0f);
  EXPECT_EQ(two.rows[20].floats, (std::vector<float>{0.5f, 0.5f, 2.0f, 2.0f}));
  for (std::size_t k = 1; k < two.rows.size(); ++k) {
    EXPECT_FLOAT_EQ(two.rows[k].time, static_cast<float>(k) / 20.0f);
    EXPECT_EQ(two.rows[k].interpolate, 1);
  }

  const ParamTable three = ImageComp::BuildPanZoomTable(
      {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 0.75f, 0.75f}, {0.0f, 0.0f, 0.5f, 0.5f}});
  ASSERT_EQ(three.rows.size(), 41u);
  for (std::size_t k = 1; k < three.rows.size(); ++k) EXPECT_GT(three.rows[k].time, three.rows[k - 1].time);
  for (std::size_t k = 21; k < three.rows.size(); ++k) EXPECT_GT(three.rows[k].time, 0.5f);
  EXPECT_EQ(three.rows[40].time, 1.0f);
  EXPECT_TRUE(ImageComp::BuildPanZoomTable({}).rows.empty());
}

TEST(PanZoom, FixedMotions) {
  // Landscape pair 3, near centre to far centre.
  const ParamTable zoom = ImageComp::ZoomTable({0, 1});
  ASSERT_EQ(zoom.rows.size(), 2u);
  EXPECT_EQ(zoom.rows[0].floats, (std::vector<float>{1.1f, 1.1f}));
  EXPECT_EQ(zoom.rows[0].interpolate, 0);
  EXPECT_EQ(zoom.rows[1].floats, (std::vector<float>{1.375f, 1.375f}));
  EXPECT_EQ(zoom.rows[1].time, 1.0f);
  EXPECT_EQ(zoom.rows[1].interpolate, 1);
  const ParamTable centre = ImageComp::LandscapePositionTable({0, 1});
  ASSERT_EQ(centre.rows.size(), 2u);
  EXPECT_EQ(centre.rows[0].floats, (std::vector<float>{0.5f}));
  EXPECT_EQ(centre.rows[1].floats, (std::vector<float>{0.5f}));

  // Portrait pair 0 (near high to near low) over 4 s on a picture of aspect 0.6.
  const ParamTable portrait = ImageComp::PortraitPositionTable({32, 16}, 4.0f, 0.6f);
  ASSERT_EQ(portrait.rows.size(), 2u);
  EXPECT_FLOAT_EQ(portrait.rows[0].floats[0], 0.97f);
  EXPECT_FLOAT_EQ(portrait.rows[1].floats[0], 0.46f);
  // Code 3 in the place bits: no key.
  EXPECT_EQ(ImageComp::LandscapePositionTable({12, 0}).rows.size(), 1u);
  EXPECT_EQ(ImageComp::PortraitPositionTable({48, 48}, 4.0f, 0.6f).rows.size(), 0u);
}

TEST(PanZoom, KeyTablesOfLandscapeAndPortraitPictures) {
  std::string text;
  const struct {
    const char* name;
    float length, aspect;
  } portraits[] = {{"portrait 0.6", 4.0f, 0.6f}, {"portrait 0.6 short", 0.5f, 0.6f}, {"almost square", 1.0f, 0.9f}};
  for (std::size_t p = 0; p < ImageComp::kLandscapeMotions.size(); ++p) {
    text += "landscape pair " + std::to_string(p) + "\n";
    text += TableText(ImageComp::LandscapePositionTable(ImageComp::kLandscapeMotions[p]));
    text += TableText(ImageComp::ZoomTable(ImageComp::kLandscapeMotions[p]));
  }
  for (const auto& portrait : portraits) {
    for (std::size_t p = 0; p < ImageComp::kPortraitMotions.size(); ++p) {
      text += std::string(portrait.name) + " pair " + std::to_string(p) + "\n";
      text += TableText(ImageComp::PortraitPositionTable(ImageComp::kPortraitMotions[p], portrait.length, portrait.aspect));
      text += TableText(ImageComp::ZoomTable(ImageComp::kPortraitMotions[p]));
    }
  }
  // Marked regions, framed and planned with a fixed seed, extended over overlaps.
  const struct {
    const char* name;
    PictureRect region;
    int width, height;
    float length, lead, tail;
    unsigned seed;
  } plans[] = {
      {"landscape half", {0.1f, 0.1f, 0.9f, 0.9f}, 800, 600, 4.0f, 0.0f, 0.0f, 1},
      {"landscape central", {0.3f, 0.3f, 0.7f, 0.7f}, 800, 600, 4.0f, 0.25f, 0.1f, 2},
      {"landscape corner", {0.05f, 0.05f, 0.55f, 0.6f}, 800, 600, 3.0f, 0.1f, 0.0f, 3},
      {"landscape small", {0.6f, 0.6f, 0.65f, 0.65f}, 1024, 576, 9.0f, 0.2f, 0.2f, 4},
      {"portrait band", {0.1f, 0.1f, 0.9f, 0.3f}, 600, 800, 4.0f, 0.0f, 0.3f, 5},
      {"portrait slide", {0.3f, 0.4f, 0.6f, 0.55f}, 480, 640, 1.0f, 0.2f, 0.2f, 6},
  };
  for (const auto& plan : plans) {
    winplat::CrtSrand(plan.seed);
    PictureRect r = plan.region;
    ImageComp::AddHeadroom(&r);
    ImageComp::FrameUserRect(&r, plan.width, plan.height);
    const auto [first, second] = ImageComp::PlanUserRectMotion(r, plan.length, plan.width, plan.height);
    std::vector<PictureRect> rects = {first, second};
    ImageComp::ExtendPanZoom(&rects, plan.lead, plan.tail);
    text += std::string(plan.name) + "\n" + TableText(ImageComp::BuildPanZoomTable(rects));
  }
  ExpectBaselineIn("tests/style/construction/baselines", "pan_zoom_tables.txt", text);
}

}  // namespace
