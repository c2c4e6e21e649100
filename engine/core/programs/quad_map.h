// The quad-map op of render programs: places a picture on an arbitrary quadrilateral of a
// destination, optionally filled first and with a soft-edged alpha built for the source,
// through the quad-map kernels in full quality (bilinear) or draft (nearest).
#pragma once

#include <cstdint>

#include "engine/core/programs/quad_map_kernels.h"
#include "engine/core/programs/render_program.h"

// Kernel selectors, by the word the op stores.
constexpr std::uint32_t QUAD_KERNEL_FULL = 1;
constexpr std::uint32_t QUAD_KERNEL_DRAFT = 2;

// Flags of the op.
constexpr std::uint16_t QUAD_SIZE_FROM_RECT = 0x2;   // destination size from the rectangle, else the corners
constexpr std::uint16_t QUAD_MAKES_DEST = 0x4;       // the op makes the destination and pops only the source
constexpr std::uint16_t QUAD_DEST_ALPHA = 0x8;       // the made destination gets alpha; all planes cleared
constexpr std::uint16_t QUAD_CLIP_SHORT = 0x10;      // the clip ends two pixels short instead of one
constexpr std::uint16_t QUAD_FILL = 0x20;            // fill the destination first
constexpr std::uint16_t QUAD_SUBDIVIDE = 0x40;       // map as 8 x 8 cells
constexpr std::uint16_t QUAD_SOURCE_QUAD = 0x80;     // the source quad is given, else the whole source
constexpr std::uint16_t QUAD_SOFT_BORDER = 0x100;    // ramp the source's alpha over the soft border
constexpr std::uint16_t QUAD_FULL_QUALITY = 0x200;   // keeps full and draft ops apart as keys

// Switches of the emitters.
constexpr std::uint32_t QUAD_SWITCH_SUBDIVIDE = 1;
constexpr std::uint32_t QUAD_SWITCH_SOFT = 2;

struct QuadMapOp {
  std::uint32_t kernel;
  std::uint16_t flags;
  std::uint16_t fill_planes;
  std::int32_t rect_x0, rect_y0, rect_x1, rect_y1;  // 16.16; x1 = width - 1, y1 = height - 1
  QuadCorners source;
  std::int32_t soft_x, soft_y;  // soft border as 16.16 fractions of the source's width and height
  QuadCorners corners;
  std::uint32_t fill_colour;  // byte i for plane i
};
static_assert(sizeof(QuadMapOp) == 100);

// source, soft (two fractions) and fill may be null. The full-quality op moves each
// destination corner by +1.0, so that with the kernels' evaluation one unit further on every
// pixel takes the source value at its own top-left corner.
int QuadMapEmit(RenderProgram* program, std::int32_t width, std::int32_t height, const QuadCorners* source,
                const std::int32_t* soft, const QuadCorners* corners, int alpha, const std::uint32_t* fill,
                PlaneMask fill_planes, std::uint32_t switches);
int QuadMapEmitDraft(RenderProgram* program, std::int32_t width, std::int32_t height, const QuadCorners* source,
                     const std::int32_t* soft, const QuadCorners* corners, int alpha, const std::uint32_t* fill,
                     PlaneMask fill_planes, std::uint32_t switches);
std::int32_t QuadMapExecute(OpContext* ctx, const std::uint8_t* args);

// Maps the quads as 8 strips of 8 cells, each cell through the kernel selector on its own.
void QuadMapSubdivide(std::uint32_t kernel, const Picture* src, const QuadCorners* src_quad, Picture* dst,
                      const QuadCorners* dst_corners, const FixedRect* clip);
// Writes the soft border of a work picture's alpha plane from the op's soft fractions: a
// ramp rising to 255 inside (ramp non-zero), or a band of 0 around the values inside.
void QuadMapSoftBorder(const QuadMapOp* op, Picture* work, int ramp);
