// The canvas's matrices and its projection between the layer's unit square and the canvas.
#include "engine/editor/mat4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/editor/geometry_canvas.h"

namespace {

// The plain row-by-column product, written out here so that Mat4Invert is checked against
// independent arithmetic. With row vectors, Product(a, b) applies a first and b second.
Mat4 Product(const Mat4& a, const Mat4& b) {
  // The braces zero the sums that the innermost loop adds to.
  Mat4 p{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) p.m[r][c] += a.m[r][k] * b.m[k][c];
  return p;
}

void ExpectIdentity(const Mat4& m, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
}

TEST(Mat4, InverseOfRandomGeometriesGivesTheIdentityBothWays) {
  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> any(-3.0, 3.0);
  // Factors start at 0.05, so the determinant, the product of both factors, stays at or above
  // 0.0025 and an inverse exists. Translation and rotation leave it unchanged.
  std::uniform_real_distribution<double> scale(0.05, 5.0);
  for (int i = 0; i < 200; ++i) {
    Mat4 m;
    Mat4Identity(&m);
    Mat4Translate(&m, {any(random), any(random), 0});
    Mat4Scale(&m, {scale(random), scale(random), 1});
    Mat4Rotate(&m, any(random));
    Mat4Translate(&m, {any(random), any(random), 0});
    Mat4 inverse;
    // A failed inversion leaves the destination unset, so the test must stop before using it.
    ASSERT_EQ(Mat4Invert(&m, &inverse), 1) << "case " << i;
    ExpectIdentity(Product(m, inverse), 1e-9);
    ExpectIdentity(Product(inverse, m), 1e-9);
  }
  // A dense matrix whose first column needs a row swap (its top-left entry is 0).
  Mat4 dense{{{0, 2, 1, 0}, {1, 0, 3, 0}, {4, 1, 0, 0}, {2, 5, 1, 1}}};
  Mat4 inverse;
  // The last column is 0, 0, 0, 1, so the determinant is that of the upper-left 3 x 3 block, 25,
  // and the matrix is invertible.
  ASSERT_EQ(Mat4Invert(&dense, &inverse), 1);
  ExpectIdentity(Product(dense, inverse), 1e-12);
}

TEST(Mat4, SingularMatricesLeaveTheDestinationUntouched) {
  Mat4 zero_column;
  Mat4Identity(&zero_column);
  Mat4Scale(&zero_column, {0, 1, 1});
  Mat4 destination;
  // A non-zero byte pattern makes even a partial write, or a write of zeros, visible to the byte
  // comparison.
  std::memset(&destination, 0x5A, sizeof destination);
  const Mat4 before = destination;
  EXPECT_EQ(Mat4Invert(&zero_column, &destination), 0);
  EXPECT_EQ(std::memcmp(&destination, &before, sizeof before), 0);

  Mat4 identity;
  Mat4Identity(&identity);
  Mat4 same = identity;
  ASSERT_EQ(Mat4Invert(&same, &same), 1) << "source and destination may be one matrix";
  // Comparing bytes is stricter than comparing numbers: a -0.0 where 0.0 stood would fail.
  EXPECT_EQ(std::memcmp(&same, &identity, sizeof same), 0);
}

TEST(Mat4, PointsAreRowVectorsWithoutDivision) {
  Mat4 m;
  Mat4Identity(&m);
  m.m[0][3] = 7;  // the fourth column is not used
  Mat4Translate(&m, {2, 3, 4});
  // For x the sum is 1 x 15 + 2 = 17. A fourth component would be 7 + 1 = 8, so a division by it
  // would show at once.
  const Vec3 p = Mat4TransformPoint(&m, {1, 1, 1});
  EXPECT_DOUBLE_EQ(p.x, 1 + 14 + 2);  // m[0][0] became 1 + 7 x 2 by the translation
  EXPECT_DOUBLE_EQ(p.y, 1 + 21 + 3);
  EXPECT_DOUBLE_EQ(p.z, 1 + 28 + 4);
}

struct Projection {
  const char* name;
  CanvasGeometry geometry;
  CanvasPoint corners[4];  // where the unit square's corners land
  CanvasPoint centre;
};

TEST(CanvasProjection, TheUnitSquareLandsWhereTheGeometrySays) {
  const CanvasPoint square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Rotation counts in hundredths of a turn, offsets and sizes in percent of the frame. In the
  // last case the centre moves up by half a frame to y 0, and half extents of 1 and 0.25 give x
  // from -0.5 to 1.5 and y from -0.25 to 0.25.
  const Projection cases[] = {
      {"default", {0, 0, 0, 100, 100, {}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0.5, 0.5}},
      {"quarter turn clockwise", {25, 0, 0, 100, 100, {}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {0.5, 0.5}},
      {"half size", {0, 0, 0, 50, 50, {}}, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}, {0.5, 0.5}},
      {"half size, a frame to the right",
       {0, 100, 0, 50, 50, {}},
       {{1.25, 0.25}, {1.75, 0.25}, {1.75, 0.75}, {1.25, 0.75}},
       {1.5, 0.5}},
      {"wide and low", {0, 0, -50, 200, 50, {}}, {{-0.5, -0.25}, {1.5, -0.25}, {1.5, 0.25}, {-0.5, 0.25}}, {0.5, 0}},
  };
  for (const Projection& c : cases) {
    SCOPED_TRACE(c.name);
    const CanvasTransform t = WinPosTransformOf(&c.geometry);
    CanvasPoint out[5];
    const CanvasPoint in[5] = {square[0], square[1], square[2], square[3], {0.5, 0.5}};
    WinPosTransformPoints(&t, in, out, 5);
    for (int n = 0; n < 4; ++n) {
      EXPECT_NEAR(out[n].x, c.corners[n].x, 1e-12) << n;
      EXPECT_NEAR(out[n].y, c.corners[n].y, 1e-12) << n;
    }
    EXPECT_NEAR(out[4].x, c.centre.x, 1e-12);
    EXPECT_NEAR(out[4].y, c.centre.y, 1e-12);
    CanvasPoint back[5];
    // The projected points go in, not the table's, so this checks the round trip on its own.
    WinPosInverseTransformPoints(&t, out, back, 5);
    for (int n = 0; n < 5; ++n) {
      EXPECT_NEAR(back[n].x, in[n].x, 1e-12);
      EXPECT_NEAR(back[n].y, in[n].y, 1e-12);
    }
  }
}

TEST(CanvasProjection, ASingularGeometryProjectsBackThroughTheForwardMatrix) {
  // A width of 0 puts the whole square on one vertical line, which no matrix can undo.
  const CanvasGeometry flat{0, 0, 0, 0, 100, {}};
  const CanvasTransform t = WinPosTransformOf(&flat);
  const CanvasPoint p{0.9, 0.2};
  CanvasPoint forward;
  CanvasPoint back;
  WinPosTransformPoints(&t, &p, &forward, 1);
  // The same point goes through both directions. A fallback that returned its input would give x
  // 0.9 and fail.
  WinPosInverseTransformPoints(&t, &p, &back, 1);
  EXPECT_DOUBLE_EQ(back.x, forward.x);
  EXPECT_DOUBLE_EQ(back.y, forward.y);
}

}  // namespace
