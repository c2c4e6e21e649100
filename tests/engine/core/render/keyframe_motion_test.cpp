// Motion curves, keyframe interpolation with its change bits, and the corners of a layer.
#include "engine/core/render/keyframe_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/settings/fx_settings.h"

namespace {

FxDynamic Curve(std::uint8_t type, std::uint8_t oscillation = 1, std::uint8_t steaming = 128) {
  return {type, 0, 255, oscillation, steaming};
}

TEST(MotionCurve, EveryTypeRunsFromZeroToOne) {
  for (int type = 0; type <= 13; ++type)
    for (std::uint8_t o : {1, 2, 5})
      for (std::uint8_t s : {1, 128, 255}) {
        SCOPED_TRACE("type " + std::to_string(type) + " oscillation " + std::to_string(o) + " steaming " +
                     std::to_string(s));
        const FxDynamic d = Curve(static_cast<std::uint8_t>(type), o, s);
        EXPECT_NEAR(MotionCurve(0.0, &d), 0.0, 1e-9);
        EXPECT_NEAR(MotionCurve(1.0, &d), 1.0, 1e-9);
      }
}

TEST(MotionCurve, Values) {
  struct Case {
    FxDynamic d;
    double t, want;
  };
  const Case cases[] = {
      {Curve(0), 0.3, 0.3},
      {Curve(200), 0.3, 0.3},                 // unknown types are linear
      {Curve(2), 0.5, 0.011587213620530622},  // ease in: slow start
      {Curve(3), 0.5, 0.9884127863794694},    // ease out: fast start
      {Curve(5), 0.25, 0.4942063931897347},
      {Curve(10, 2), 0.3, 1.2288948268368243},  // overshoots
      // Without damping: types 8 and 9 start at 1, type 11 is the bare cosine.
      {Curve(8, 1, 0), 0.0, 1.0},
      {Curve(9, 3, 0), 0.0, 1.0},
      {Curve(11, 2, 0), 0.3, -0.8090169943749476},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.d.type) + " at " + std::to_string(c.t));
    EXPECT_NEAR(MotionCurve(c.t, &c.d), c.want, 1e-12);
  }
  EXPECT_NEAR(MotionEaseOutIn(0.25, 7.529411764705882), 0.4942063931897347, 1e-12);
}

// ---- Interpolation -------------------------------------------------------------------------

struct Keys {
  FxKeyframe start, end;
  Keys() {
    FxKeyframeSetDefaults(&start);
    FxKeyframeSetDefaults(&end);
  }
};

TEST(KeyframeInterpolate, FieldsAndChangeBits) {
  struct Case {
    const char* what;
    void (*change)(Keys&);
    std::uint32_t bits_at_end;
  };
  const Case cases[] = {
      {"defaults", [](Keys&) {}, 0},
      {"rotation", [](Keys& k) { k.end.rotation = 1000; }, KEYFRAME_TURNED},
      {"scale", [](Keys& k) { k.end.scale_y = 2 * FX_ONE; }, KEYFRAME_MOVED},
      {"move", [](Keys& k) { k.end.move_x = -FX_ONE / 4; }, KEYFRAME_MOVED},
      {"corner", [](Keys& k) { k.end.vertex[VERTEX_DC].y = FX_ONE / 2; }, KEYFRAME_BENT},
      {"all", [](Keys& k) {
         k.end.rotation = 1;
         k.end.scale_x = 3;
         k.end.vertex[VERTEX_DA].x = 5;
       },
       KEYFRAME_TURNED | KEYFRAME_MOVED | KEYFRAME_BENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keys k;
    c.change(k);
    FxKeyframe out{};
    EXPECT_EQ(KeyframeInterpolate(&out, 0.0, &k.start, &k.end), 0u);
    EXPECT_EQ(KeyframeInterpolate(&out, 1.0, &k.start, &k.end), c.bits_at_end);
    EXPECT_EQ(out.rotation, k.end.rotation);
    EXPECT_EQ(out.scale_x, k.end.scale_x);
    EXPECT_EQ(out.scale_y, k.end.scale_y);
    EXPECT_EQ(out.move_x, k.end.move_x);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.vertex[i], k.end.vertex[i]);
  }
}

TEST(KeyframeInterpolate, CurvesWindowsAndExtremes) {
  Keys k;
  k.start.rotation = 100;
  k.end.rotation = 300;
  k.start.move_x = 0;
  k.end.move_x = -1000;
  FxKeyframe out{};
  KeyframeInterpolate(&out, 0.5, &k.start, &k.end);
  EXPECT_EQ(out.rotation, 200);
  EXPECT_EQ(out.move_x, -500);

  // A curve window given backwards (END below START) jumps at START.
  k.start.dynamic[DYNAMIC_ROTATION] = {0, 100, 50, 1, 128};
  KeyframeInterpolate(&out, 0.392, &k.start, &k.end);  // 100 / 255 = 0.39216
  EXPECT_EQ(out.rotation, 100);
  KeyframeInterpolate(&out, 0.3922, &k.start, &k.end);
  EXPECT_EQ(out.rotation, 300);

  // The curve is the START keyframe's: an ease-out is ahead of linear halfway, truncated
  // toward zero.
  k.start.dynamic[DYNAMIC_MOVEH] = Curve(3);
  KeyframeInterpolate(&out, 0.5, &k.start, &k.end);
  EXPECT_EQ(out.move_x, -988);

  // The widest keyframes with an overshooting curve stay inside 32 bits.
  k.start.scale_x = std::numeric_limits<std::int32_t>::min();
  k.end.scale_x = std::numeric_limits<std::int32_t>::max();
  k.start.dynamic[DYNAMIC_SCALEH] = Curve(10, 2);
  KeyframeInterpolate(&out, 0.3, &k.start, &k.end);
  EXPECT_EQ(out.scale_x, std::numeric_limits<std::int32_t>::max());
  k.start.dynamic[DYNAMIC_SCALEH] = Curve(11, 3, 0);
  KeyframeInterpolate(&out, 0.5, &k.start, &k.end);
  EXPECT_EQ(out.scale_x, std::numeric_limits<std::int32_t>::min());
}

// ---- Corners -------------------------------------------------------------------------------

struct Box {
  double x0, y0, x1, y1;
};
Box Bounds(const QuadCorners& c) {
  Box b{1e30, 1e30, -1e30, -1e30};
  for (const QuadPoint& p : c.p) {
    b.x0 = std::min(b.x0, p.x / 65536.0);
    b.y0 = std::min(b.y0, p.y / 65536.0);
    b.x1 = std::max(b.x1, p.x / 65536.0);
    b.y1 = std::max(b.y1, p.y / 65536.0);
  }
  return b;
}

TEST(LayerCorners, DefaultPlacementAndAxisFactor) {
  Keys k;
  QuadCorners c;
  EXPECT_EQ(LayerCorners(&k.start, &k.end, 0, 100, 80, 1.0f, &c), 0u);
  // The doubled Q15 cosine (65534) pulls the corners a hair towards the centre.
  EXPECT_EQ(c.p[0].x, 100);
  EXPECT_EQ(c.p[0].y, 80);
  const Box plain = Bounds(c);
  EXPECT_NEAR(plain.x1 - plain.x0, 99, 0.01);
  EXPECT_NEAR(plain.y1 - plain.y0, 79, 0.01);

  struct Case {
    float g;
    double wide, high;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {0.5f, 2, 1, KEYFRAME_MOVED},   {2.0f, 1, 2, KEYFRAME_MOVED}, {-1.0f, 1, 1, 0},
      {-0.5f, 1, 0.5, KEYFRAME_MOVED}, {-4.0f, 0.25, 1, KEYFRAME_MOVED}, {1.0005f, 1.0, 1.0005, 0},
      {0.0f, 1, 0, KEYFRAME_MOVED},
      {std::numeric_limits<float>::quiet_NaN(), 1, 1, 0},  // no factor to apply
  };
  for (const Case& a : cases) {
    SCOPED_TRACE("axis " + std::to_string(a.g));
    EXPECT_EQ(LayerCorners(&k.start, &k.end, 0, 100, 80, a.g, &c), a.bits);
    const Box b = Bounds(c);
    EXPECT_NEAR(b.x1 - b.x0, 99 * a.wide, 0.1);
    EXPECT_NEAR(b.y1 - b.y0, 79 * a.high, 0.1);
  }
}

TEST(LayerCorners, MotionAlongTheCurve) {
  Keys k;
  k.end.scale_x = k.end.scale_y = FX_ONE / 2;
  k.end.rotation = 16384;  // a quarter turn
  k.end.move_x = FX_ONE / 4;
  QuadCorners c;
  EXPECT_EQ(LayerCorners(&k.start, &k.end, 65535, 200, 100, 1.0f, &c), KEYFRAME_MOVED | KEYFRAME_TURNED);
  // Half size, turned by a quarter (so 50 wide and 100 high), moved right by 50 pixels.
  Box b = Bounds(c);
  EXPECT_NEAR(b.x1 - b.x0, 49.5, 0.1);
  EXPECT_NEAR(b.y1 - b.y0, 99.5, 0.1);
  EXPECT_NEAR((b.x0 + b.x1) / 2, 150.25, 0.01);
  EXPECT_NEAR((b.y0 + b.y1) / 2, 49.75, 0.01);

  // Halfway, the scale follows the curve of DYNAMIC_SCALEH: linear gives 0.75, an ease-in
  // (type 2) stays near 1.
  k.end.rotation = 0;
  k.end.move_x = 0;
  LayerCorners(&k.start, &k.end, 32768, 200, 100, 1.0f, &c);
  b = Bounds(c);
  EXPECT_NEAR((b.x1 - b.x0) / 199, 0.75, 0.01);
  k.start.dynamic[DYNAMIC_SCALEH] = Curve(2);
  LayerCorners(&k.start, &k.end, 32768, 200, 100, 1.0f, &c);
  b = Bounds(c);
  EXPECT_NEAR((b.x1 - b.x0) / 199, 0.994, 0.01);
  EXPECT_NEAR((b.y1 - b.y0) / 99, 0.75, 0.01);
}

TEST(LayerCorners, LargeLayersAndValuesStayInRange) {
  // Corner, move and scale products beyond 32 bits saturate instead of wrapping.
  Keys k;
  for (FxPoint& v : k.start.vertex) v = {100 * FX_ONE, -100 * FX_ONE};
  k.end = k.start;
  k.start.move_x = k.end.move_x = std::numeric_limits<std::int32_t>::max();
  k.start.scale_x = k.end.scale_x = std::numeric_limits<std::int32_t>::max();
  k.start.rotation = k.end.rotation = 12345;
  QuadCorners c;
  for (float g : {1.0f, 1e-30f, -1e30f, 1e30f}) {
    LayerCorners(&k.start, &k.end, 40000, 32767, 32767, g, &c);
    LayerCorners(&k.start, &k.end, 40000, 1, 1, g, &c);
  }
  Keys plain;
  for (FxPoint& v : plain.start.vertex) v.x = 2 * FX_ONE;
  plain.end = plain.start;
  LayerCorners(&plain.start, &plain.end, 0, 32767, 100, 1.0f, &c);
  EXPECT_GT(c.p[0].x, 0);  // 32766 x 2.0 does not fit 16.16 and saturates high, not negative
}

}  // namespace
