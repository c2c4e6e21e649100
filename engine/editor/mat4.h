// 4 x 4 matrices of doubles for the geometry canvas. Points are row vectors: a point p maps to
// p x M, so a translation sits in the last row and a matrix composed as M x A applies A after M.
#pragma once

struct Mat4 {
  double m[4][4];  // m[row][column]
};

struct Vec3 {
  double x;
  double y;
  double z;
};

void Mat4Identity(Mat4* m);
// m := m x T(v).
void Mat4Translate(Mat4* m, Vec3 v);
// m := m x S(v).
void Mat4Scale(Mat4* m, Vec3 v);
// m := m x R(angle) about the z axis, angle in radians; with y pointing down a positive angle
// turns clockwise on the screen.
void Mat4Rotate(Mat4* m, double angle);
// 1 with the inverse in destination, or 0 with destination untouched when the matrix is
// singular. Source and destination may be the same matrix.
int Mat4Invert(const Mat4* source, Mat4* destination);
// p x M without the division by w: the fourth column is not used.
Vec3 Mat4TransformPoint(const Mat4* m, Vec3 p);
