#include "engine/editor/mat4.h"

#include <cmath>
#include <utility>

void Mat4Identity(Mat4* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0 : 0.0;
}

void Mat4Translate(Mat4* m, Vec3 v) {
  const double t[3] = {v.x, v.y, v.z};
  for (auto& row : m->m)
    for (int j = 0; j < 3; ++j) row[j] += row[3] * t[j];
}

void Mat4Scale(Mat4* m, Vec3 v) {
  const double s[3] = {v.x, v.y, v.z};
  for (auto& row : m->m)
    for (int j = 0; j < 3; ++j) row[j] *= s[j];
}

void Mat4Rotate(Mat4* m, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (auto& row : m->m) {
    const double x = row[0];
    const double y = row[1];
    row[0] = c * x - s * y;
    row[1] = s * x + c * y;
  }
}

int Mat4Invert(const Mat4* source, Mat4* destination) {
  // Gauss-Jordan on [transposed source | identity]: the right half ends as the transposed
  // inverse. The result goes to the destination only once the elimination has succeeded.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = source->m[c][r];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int k = 0; k < 4; ++k) {
    // The largest entry of column k among the rows not used yet bubbles up to row k; a row
    // moves only when it is strictly larger, so equal candidates keep their order.
    for (int r = 3; r > k; --r)
      if (std::fabs(a[r][k]) > std::fabs(a[r - 1][k])) std::swap(a[r], a[r - 1]);
    const double pivot = a[k][k];
    if (pivot == 0.0) return 0;
    for (int r = k + 1; r < 4; ++r) {
      const double f = a[r][k] / pivot;
      if (f == 0.0) continue;
      for (int c = k; c < 8; ++c) a[r][c] -= f * a[k][c];
    }
  }
  for (int k = 3; k >= 0; --k) {
    const double pivot = a[k][k];
    for (int c = 0; c < 8; ++c) a[k][c] /= pivot;
    for (int r = 0; r < k; ++r) {
      const double f = a[r][k];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[k][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) destination->m[c][r] = a[r][c + 4];
  return 1;
}

Vec3 Mat4TransformPoint(const Mat4* m, Vec3 p) {
  const auto& a = m->m;
  return {p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0],
          p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1],
          p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2]};
}
