/*
 * Builds a fixed-point rotation and scale matrix and sends points through it. RotationMatrix has
 * to fill the transform before TransformPoints reads it; on a null pointer either returns without
 * writing its output.
 */
#include "engine/core/render/point_transform.h"

#include "engine/core/render/sincos.h"

namespace {

// The middle 32 bits of a 64-bit product.
std::int32_t Mid(std::int64_t a, std::int64_t b, int shift) { return static_cast<std::int32_t>((a * b) >> shift); }

}  // namespace

void RotationMatrix(const RotationSpec* spec, RotationTransform* out) {
  if (!spec || !out) return;
  std::int16_t s, c;
  SinCos(spec->angle, &s, &c);
  out->centre_x = spec->centre_x;
  out->centre_y = spec->centre_y;
  // Q15 values doubled give 16.16 factors (so a cosine of 32767 makes 65534).
  out->m00 = Mid(2 * c, spec->scale_x, 16);
  // The first row carries scale_x and the second scale_y, so scaling acts along the output axes,
  // after the rotation.
  out->m01 = Mid(-2 * s, spec->scale_x, 16);
  out->m10 = Mid(s, spec->scale_y, 15);
  out->m11 = Mid(2 * c, spec->scale_y, 16);
  // The centre is added back here because TransformPoints works with distances from it.
  out->translation_x = static_cast<std::int32_t>(static_cast<std::int64_t>(spec->centre_x) + spec->offset_x);
  out->translation_y = static_cast<std::int32_t>(static_cast<std::int64_t>(spec->centre_y) + spec->offset_y);
}

void TransformPoints(const RotationTransform* t, FixedPoint* out, const FixedPoint* in, int count) {
  if (!t || !out || !in) return;
  for (int i = 0; i < count; ++i) {
    const std::int64_t dx = static_cast<std::int64_t>(in[i].x) - t->centre_x;
    const std::int64_t dy = static_cast<std::int64_t>(in[i].y) - t->centre_y;
    // Each product is shifted on its own and rounds down. At angle 0 the factor is 65534, so a
    // point 100 pixels from the centre lands about 99.997 away.
    const std::int64_t x = ((dy * t->m01) >> 16) + ((dx * t->m00) >> 16) + t->translation_x;
    const std::int64_t y = ((dy * t->m11) >> 16) + ((dx * t->m10) >> 16) + t->translation_y;
    out[i].x = static_cast<std::int32_t>(x);
    out[i].y = static_cast<std::int32_t>(y);
  }
}
