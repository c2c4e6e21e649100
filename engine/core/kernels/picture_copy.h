// Rectangle copies between Pictures: plain, mirrored (left and right exchanged), flipped (top
// and bottom exchanged) and turned by half a turn. The destination is a different Picture
// from the source; only planes selected in the mask and present in both are copied.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

void PictureCopyPlanes(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                       std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask);
void PictureCopyRect(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, const PixelRect* rect,
                     PlaneMask mask);
void PictureCopyMirrored(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                         std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask);
void PictureCopyFlipped(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                        std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask);
void PictureCopyRotated180(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                           std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask mask);
