// Rotation with scale in 16.16 fixed point: the matrix of a rotation about a centre followed
// by a move, and the transformation of points by it.
#pragma once

#include <cstdint>
#include <limits>

struct RotationSpec {
  std::int32_t centre_x;  // 16.16
  std::int32_t centre_y;
  std::int32_t offset_x;
  std::int32_t offset_y;
  std::uint16_t angle;    // 65536 per turn
  std::int32_t scale_x;   // 16.16
  std::int32_t scale_y;
};

struct RotationTransform {
  std::int32_t centre_x;
  std::int32_t centre_y;
  std::int32_t m00;
  std::int32_t m01;
  std::int32_t m10;
  std::int32_t m11;
  std::int32_t translation_x;
  std::int32_t translation_y;
};

struct FixedPoint {
  std::int32_t x;  // 16.16
  std::int32_t y;
};

// A 16.16 value formed in 64 bits, kept inside the 32-bit range: corners of the largest
// pictures moved by extreme settings lie beyond it.
inline std::int32_t FixedSaturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

void RotationMatrix(const RotationSpec* spec, RotationTransform* out);
// out[i] = the rotation of in[i] about the centre, each axis scaled, moved by the translation.
void TransformPoints(const RotationTransform* t, FixedPoint* out, const FixedPoint* in, int count);
