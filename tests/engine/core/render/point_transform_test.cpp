// The sine table and the rotation matrices with scale that move layers' points, against the
// sine itself and matrices worked out by hand.
#include "engine/core/render/point_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/render/sincos.h"

namespace {

constexpr std::int32_t kOne = 65536;

// The quarter-wave table from the sine itself, interpolated per angle.
void ReferenceSinCos(std::uint16_t angle, int* s, int* c) {
  static const std::vector<int> t = [] {
    std::vector<int> v(33);
    for (int k = 0; k < 32; ++k) v[k] = static_cast<int>(std::lround(32768.0 * std::sin(2 * M_PI * k / 128)));
    v[32] = 32767;
    return v;
  }();
  auto interp = [](int x) {
    const int i = x >> 9, f = x & 511;
    return i == 32 ? t[32] : t[i] + (((t[i + 1] - t[i]) * f) >> 9);
  };
  const int a = angle;
  if (a < 16384) {
    *s = interp(a);
    *c = interp(16384 - a);
  } else if (a < 32768) {
    *s = interp(32768 - a);
    *c = -interp(a - 16384);
  } else if (a < 49152) {
    *s = -interp(a - 32768);
    *c = -interp(49152 - a);
  } else {
    *s = -interp(65536 - a);
    *c = interp(a - 49152);
  }
}

TEST(Geometry, SinCosValues) {
  struct Case {
    std::uint16_t angle;
    int s, c;
  };
  const Case cases[] = {{0, 0, 32767}, {16384, 32767, 0}, {32768, 0, -32767}, {8192, 23170, 23170}, {49152, -32767, 0}};
  for (const Case& k : cases) {
    std::int16_t s, c;
    SinCos(k.angle, &s, &c);
    EXPECT_EQ(s, k.s) << k.angle;
    EXPECT_EQ(c, k.c) << k.angle;
  }
  // Every angle: the interpolated quarter-wave table, which stays within 11 of the true
  // sine and cosine (the table has 128 steps per turn).
  for (int a = 0; a < 65536; ++a) {
    std::int16_t s, c;
    SinCos(static_cast<std::uint16_t>(a), &s, &c);
    int rs, rc;
    ReferenceSinCos(static_cast<std::uint16_t>(a), &rs, &rc);
    ASSERT_EQ(s, rs) << a;
    ASSERT_EQ(c, rc) << a;
    const double t = 2 * M_PI * a / 65536;
    ASSERT_NEAR(s, 32768 * std::sin(t), 11.2) << a;
    ASSERT_NEAR(c, 32768 * std::cos(t), 11.2) << a;
  }
}

TEST(Geometry, RotationMatrixAndPoints) {
  RotationSpec spec{};
  spec.centre_x = 100 * kOne;
  spec.centre_y = 50 * kOne;
  spec.offset_x = 3 * kOne;
  spec.offset_y = -2 * kOne;
  spec.scale_x = kOne;
  spec.scale_y = kOne;
  RotationTransform t{};
  RotationMatrix(&spec, &t);
  EXPECT_EQ(t.m00, 65534);
  EXPECT_EQ(t.m11, 65534);
  EXPECT_EQ(t.m01, 0);
  EXPECT_EQ(t.m10, 0);
  EXPECT_EQ(t.translation_x, 103 * kOne);
  EXPECT_EQ(t.translation_y, 48 * kOne);
  // Slightly short of dx: x' = translation + ((dx x 65534) >> 16).
  const FixedPoint in[2] = {{110 * kOne, 50 * kOne}, {90 * kOne, 60 * kOne}};
  FixedPoint out[2];
  TransformPoints(&t, out, in, 2);
  EXPECT_EQ(out[0].x, 103 * kOne + static_cast<std::int32_t>((std::int64_t(10 * kOne) * 65534) >> 16));
  EXPECT_EQ(out[0].y, 48 * kOne);
  EXPECT_EQ(out[1].x, 103 * kOne + static_cast<std::int32_t>((std::int64_t(-10 * kOne) * 65534) >> 16));

  // A quarter turn with scales 2 and 0.5: x' = -2 sin dy, y' = 0.5 sin dx (about the centre).
  spec.angle = 16384;
  spec.scale_x = 2 * kOne;
  spec.scale_y = kOne / 2;
  spec.offset_x = spec.offset_y = 0;
  RotationMatrix(&spec, &t);
  EXPECT_EQ(t.m00, 0);
  EXPECT_EQ(t.m01, -131068);
  EXPECT_EQ(t.m10, 32767);
  EXPECT_EQ(t.m11, 0);
  const FixedPoint p{110 * kOne, 54 * kOne};
  FixedPoint q;
  TransformPoints(&t, &q, &p, 1);
  EXPECT_EQ(q.x, 100 * kOne + static_cast<std::int32_t>((std::int64_t(4 * kOne) * -131068) >> 16));
  EXPECT_EQ(q.y, 50 * kOne + static_cast<std::int32_t>((std::int64_t(10 * kOne) * 32767) >> 16));
  // In place works.
  FixedPoint same = p;
  TransformPoints(&t, &same, &same, 1);
  EXPECT_EQ(same.x, q.x);
  EXPECT_EQ(same.y, q.y);
}

}  // namespace
