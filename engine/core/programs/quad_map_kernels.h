// Mapping a source quadrilateral of one picture onto a destination quadrilateral of another.
// One scan conversion in 16.16 fixed point walks the destination quad from its top vertex
// down its left and right sides; every pixel inside takes the source value at the matching
// point of the source quad, bilinear in full quality, nearest in draft. Source positions are
// kept inside the source picture, so no corners, however far out or overflowed, make a read
// outside it; its guard margin is not needed either.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/kernels/scale.h"

struct QuadPoint {
  std::int32_t x;
  std::int32_t y;
};

// Top-left, top-right, bottom-right, bottom-left of the quad as drawn unrotated; vertex i of
// a source quad maps to vertex i of the destination quad.
struct QuadCorners {
  QuadPoint p[4];
};
static_assert(sizeof(QuadCorners) == 32);

// The clip rectangle: columns int(left) to int(right) - 1 and rows int(top) to
// int(bottom) - 1 may be drawn (also never outside the destination Picture).
using QuadKernelFn = void (*)(const Picture* src, const QuadCorners* src_quad, Picture* dst,
                              const QuadCorners* dst_corners, const FixedRect* clip);

// Colour to colour: red, green, blue take the samples.
void QuadMapColour(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
void QuadMapColourDraft(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
// Colour and alpha onto colour: each colour plane d becomes d + (((s - d) x a) >> 8) where
// the sampled alpha a is not 0.
void QuadMapColourBlend(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
void QuadMapColourBlendDraft(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
// Alpha to alpha.
void QuadMapAlpha(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
void QuadMapAlphaDraft(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
// Colour and alpha to colour and alpha: alpha takes its sample; the colour planes take theirs
// where that sample is not 0.
void QuadMapColourAlpha(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);
void QuadMapColourAlphaDraft(const Picture*, const QuadCorners*, Picture*, const QuadCorners*, const FixedRect*);

// The kernel for the planes present (key: 1 source red, 2 destination red, 4 source alpha,
// 8 destination alpha; 3, 7, 12 and 15 have kernels), or null: nothing is drawn.
QuadKernelFn QuadKernelFor(const Picture* src, const Picture* dst, bool full_quality);
// The destination planes the kernel for these planes writes at every pixel it draws, without
// reading them first: the colour of QuadMapColour, the alpha of QuadMapAlpha and of
// QuadMapColourAlpha (whose colour stays where the alpha sample is 0); none for the blend.
PlaneMask QuadKernelOverwrites(const Picture* src, const Picture* dst);
// The pixels any kernel draws for these destination corners and clip on a destination of this
// size: at most one run per row, row(context, y, x, count), from the top row down.
using QuadRowFn = void (*)(void* context, std::int32_t y, std::int32_t x, std::int32_t count);
void QuadMapRows(const QuadCorners* dst_corners, const FixedRect* clip, std::int32_t dst_width,
                 std::int32_t dst_height, QuadRowFn row, void* context);
// Choose and run the kernel for the planes present.
void QuadMapKernelFull(const Picture* src, const QuadCorners* src_quad, Picture* dst, const QuadCorners* dst_corners,
                       const FixedRect* clip);
void QuadMapKernelDraft(const Picture* src, const QuadCorners* src_quad, Picture* dst,
                        const QuadCorners* dst_corners, const FixedRect* clip);
