/*
 * Places a layer for one moment of its animation. LayerCorners blends the two keyframes through
 * KeyframeInterpolate, scales the blended unit-square corners to pixels and has RotationMatrix and
 * TransformPoints turn, scale and move them. Each parameter is eased by MotionCurve with a dynamic
 * record of the start keyframe; the end keyframe supplies target values only. The change bits
 * describe the blended result, so the layer compiler can use a plain scale when they are 0.
 */
#include "engine/core/render/keyframe_motion.h"

#include <cmath>
#include <limits>

#include "engine/core/render/point_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// -1 / 25.5: the curve rates are formed by multiplying with it.
constexpr double kNegInverseRate = -0.0392156862745098;

// Truncated toward zero and kept inside the 32-bit range (overshooting curves and extreme
// keyframes can leave it).
std::int32_t SaturateReal(long double v) {
  // NaN is the one value unequal to itself. It would pass both range tests below, and converting
  // it to an integer is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The start and end of the dynamic are in 255ths of the progress and bound the time in which the
// parameter moves. With start 51 and end 204 the window is 0.2 to 0.8, so x = 0.5 gives t = 0.5.
std::int32_t Interpolate(double x, const FxDynamic* d, std::int32_t from, std::int32_t to) {
  const double s = d->start * (1.0 / 255), e = d->end * (1.0 / 255);
  double t;
  // Testing in this order leaves the division only for s < x < e, so an empty or reversed window
  // becomes a step at s instead of a division by zero.
  if (x <= s) t = 0;
  else if (x >= e) t = 1;
  else t = (x - s) / (e - s);
  const double v = MotionCurve(t, d);
  // Two 32-bit values can lie almost 2^32 apart, so the difference is taken in 64 bits.
  const std::int64_t difference = std::int64_t(to) - from;
  return SaturateReal(static_cast<long double>(from) + static_cast<long double>(v) * difference);
}

constexpr FxPoint kUnitSquare[4] = {{0, 0}, {FX_ONE, 0}, {FX_ONE, FX_ONE}, {0, FX_ONE}};

}  // namespace

// Two halves mirrored about (0.5, 0.5): t = 0 gives 0, both formulas give 0.5 in the middle, and t
// = 1 gives 1. A rate of 0 makes it linear.
double MotionEaseOutIn(double t, double rate) {
  if (t <= 0.5) {
    const double e = std::exp(-2 * rate * t);
    return 0.5 * (1 - (1 - 2 * t) * e);
  }
  const double e = std::exp(-2 * rate * (1 - t));
  return 0.5 + (t - 0.5) * e;
}

double MotionCurve(double t, const FxDynamic* d) {
  const double steaming = d->steaming, o = d->oscillation;
  // This is (320 - steaming) / 25.5: 65 gives a rate of 10, and 320 gives 0, which turns types 2
  // to 5 into straight lines.
  const double r = (steaming - 320.0) * kNegInverseRate;
  const double k = 2.0 + steaming * kNegInverseRate;
  // With steaming 0 the oscillating types keep their full swing, so they need not settle on 0 or 1
  // at their ends.
  const bool damped = d->steaming != 0;
  const double u = 1 - t;
  switch (d->type) {
    case 2: {
      const double e = std::exp(-r * u);
      return t * e;
    }
    // Type 3 is type 2 turned round: its value at t is 1 minus that of type 2 at 1 - t. Types 8, 9
    // and 11 mirror 6, 7 and 10 in the same way.
    case 3: {
      const double e = std::exp(-r * t);
      return 1 - u * e;
    }
    case 4:
      // Both halves have an exponent of 0 at t = 0.5 and give 0.5 there, so the curve has no jump.
      if (t <= 0.5) {
        const double e = std::exp(-r * (1 - 2 * t));
        return t * e;
      } else {
        const double e = std::exp(-r * (2 * t - 1));
        return 1 - u * e;
      }
    case 5: return MotionEaseOutIn(t, r);
    case 6:
    case 7: {
      double damping = 1;
      if (damped) {
        const double e = std::exp(k * (1 - u * u));
        damping = u * u * e;
      }
      // The squared time makes the swings follow faster towards the end. Type 6 folds them with
      // fabs and so stays at or below 1, while type 7 may overshoot it.
      const double c = std::cos(2 * kPi * o * t * t);
      return 1 - damping * (d->type == 6 ? std::fabs(c) : c);
    }
    case 8:
    case 9: {
      double damping = 1;
      if (damped) {
        const double e = std::exp(k * (1 - t * t));
        damping = t * t * e;
      }
      const double c = std::cos(2 * kPi * o * u * u);
      return damping * (d->type == 8 ? std::fabs(c) : c);
    }
    case 10: {
      double damping = 1;
      if (damped) {
        const double e = std::exp(k * t);
        damping = u * e;
      }
      return 1 - damping * std::cos(2 * kPi * o * u);
    }
    case 11: {
      double damping = 1;
      if (damped) {
        const double e = std::exp(k * u);
        damping = t * e;
      }
      return damping * std::cos(2 * kPi * o * t);
    }
    default: return t;
  }
}

std::uint32_t KeyframeInterpolate(FxKeyframe* out, double x, const FxKeyframe* start, const FxKeyframe* end) {
  const FxDynamic* d = start->dynamic;
  out->rotation = Interpolate(x, &d[DYNAMIC_ROTATION], start->rotation, end->rotation);
  out->scale_x = Interpolate(x, &d[DYNAMIC_SCALEH], start->scale_x, end->scale_x);
  out->scale_y = Interpolate(x, &d[DYNAMIC_SCALEV], start->scale_y, end->scale_y);
  out->move_x = Interpolate(x, &d[DYNAMIC_MOVEH], start->move_x, end->move_x);
  out->move_y = Interpolate(x, &d[DYNAMIC_MOVEV], start->move_y, end->move_y);
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    // The four corners share one dynamic, so they all move in step.
    out->vertex[i].x = Interpolate(x, &d[DYNAMIC_VERTEXD], start->vertex[i].x, end->vertex[i].x);
    out->vertex[i].y = Interpolate(x, &d[DYNAMIC_VERTEXD], start->vertex[i].y, end->vertex[i].y);
    if (out->vertex[i] != kUnitSquare[i]) bits |= KEYFRAME_BENT;
  }
  // A full turn of 65536 still counts as turned, although LayerCorners reduces it to angle 0.
  if (out->rotation != 0) bits |= KEYFRAME_TURNED;
  if (out->scale_x != FX_ONE || out->scale_y != FX_ONE || out->move_x != 0 || out->move_y != 0)
    bits |= KEYFRAME_MOVED;
  return bits;
}

std::uint32_t LayerCorners(const FxKeyframe* start, const FxKeyframe* end, std::uint16_t progress,
                           std::int32_t width, std::int32_t height, float axis_factor, QuadCorners* corners) {
  // Starting from a copy gives the fields that KeyframeInterpolate leaves alone a defined value.
  FxKeyframe kf = *start;
  std::uint32_t bits = KeyframeInterpolate(&kf, progress / 65535.0, start, end);

  // Products in 64 bits, kept in range: corners and moves of large layers overflow 32 bits,
  // and the transformation's own 64-bit products stay exact for any 32-bit point.
  FixedPoint source[4];
  for (int i = 0; i < 4; ++i) {
    // The last pixel is at width - 1: for a width of 101, a corner at FX_ONE lands on 100.
    source[i].x = FixedSaturate((std::int64_t(width) - 1) * kf.vertex[i].x);
    source[i].y = FixedSaturate((std::int64_t(height) - 1) * kf.vertex[i].y);
  }
  RotationSpec spec{};
  // Half the size in 16.16, so a width of 101 gives 50.5. The moves below are fractions of the
  // layer size.
  spec.centre_x = FixedSaturate(std::int64_t(width) * 32768);
  spec.centre_y = FixedSaturate(std::int64_t(height) * 32768);
  spec.offset_x = FixedSaturate(std::int64_t(width) * kf.move_x);
  spec.offset_y = FixedSaturate(std::int64_t(height) * kf.move_y);
  // The cast wraps whole turns away: 90000 becomes 24464, and -16384 becomes 49152.
  spec.angle = static_cast<std::uint16_t>(kf.rotation);
  spec.scale_x = kf.scale_x;
  spec.scale_y = kf.scale_y;

  const float g = std::isfinite(axis_factor) ? axis_factor : 1.0f;
  // A positive factor only enlarges an axis: 0.5 doubles scale_x and 2 doubles scale_y. A negative
  // one only reduces: -0.5 halves scale_y and -2 halves scale_x.
  if (g > 0) {
    if (g < 1) spec.scale_x = SaturateReal(spec.scale_x / static_cast<long double>(g));
    else spec.scale_y = SaturateReal(spec.scale_y * static_cast<long double>(g));
  } else {
    const float a = -g;
    if (a < 1) spec.scale_y = SaturateReal(spec.scale_y * static_cast<long double>(a));
    else spec.scale_x = SaturateReal(spec.scale_x / static_cast<long double>(a));
  }

  RotationTransform transform;
  RotationMatrix(&spec, &transform);
  FixedPoint placed[4];
  TransformPoints(&transform, placed, source, 4);
  for (int i = 0; i < 4; ++i) corners->p[i] = {placed[i].x, placed[i].y};

  // The factor was applied after the bits were formed. Without this, a layer otherwise at rest
  // would be scaled plainly and lose the correction.
  if (g > 0 ? (g < 0.999f || g > 1.001f) : (g < -1.001f || g > -0.999f)) bits |= KEYFRAME_MOVED;
  return bits;
}
