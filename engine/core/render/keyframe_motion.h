// Keyframe motion: a layer's START and END keyframes interpolated through each parameter's
// motion curve, and the four destination corners of the layer that result from the
// interpolated rotation, scale, move and corner offsets.
#pragma once

#include <cstdint>

#include "engine/core/programs/quad_map_kernels.h"
#include "engine/core/settings/fx_settings.h"

// Change bits of an interpolated keyframe.
constexpr std::uint32_t KEYFRAME_MOVED = 1;    // a scale not 1.0, a move not 0 (or an axis correction)
constexpr std::uint32_t KEYFRAME_TURNED = 2;   // ROTATION not 0
constexpr std::uint32_t KEYFRAME_BENT = 4;     // corners away from the unit square

// The interpolated fields (ROTATION, the scales, the moves and the corners) of out for the
// progress x (0..1); the rest of out is left as it is. Returns the change bits.
std::uint32_t KeyframeInterpolate(FxKeyframe* out, double x, const FxKeyframe* start, const FxKeyframe* end);

// The value of the motion curve at t (0..1). The oscillating types may leave 0..1.
double MotionCurve(double t, const FxDynamic* dynamic);
// The ease-out-in branch of MotionCurve (type 5).
double MotionEaseOutIn(double t, double rate);

// The four destination corners, in 16.16 pixel positions, of a width x height layer at the
// progress (0..65535) of its animation from start to end, with the axis factor applied to the
// scales. Returns the change bits of the interpolation, plus KEYFRAME_MOVED when the axis
// factor is not 1 within 0.001.
std::uint32_t LayerCorners(const FxKeyframe* start, const FxKeyframe* end, std::uint16_t progress,
                           std::int32_t width, std::int32_t height, float axis_factor, QuadCorners* corners);
