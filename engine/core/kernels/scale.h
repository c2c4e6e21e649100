// Scaling between pictures with sub-pixel precision. Rectangles are 16.16 fixed point; a
// destination rectangle covers the integer columns from left >> 16 up to, not including,
// right >> 16 (rows alike) and the source rectangle the span those columns sample. Only the
// columns and rows inside the clip rectangle and the destination Picture are written.
// Samples outside the source take its nearest edge pixel.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

struct FixedRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// Bilinear, colour planes 1-3.
void PictureScale(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                  const FixedRect* clip);
// Bilinear, plane 0.
void PictureScaleAlpha(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip);
// Bilinear: plane 0 always; planes 1-3 only where the sampled alpha is not 0.
void PictureScaleKeyed(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip);
// Bilinear: planes 1-3 blended by the sampled alpha, d + (((s - d) x a) >> 8); plane 0 untouched.
void PictureScaleBlend(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip);
// Nearest, colour planes 1-3.
void PictureScaleDraft(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                       const FixedRect* clip);
// Nearest, plane 0.
void PictureScaleAlphaDraft(const Picture* src, const FixedRect* src_rect, Picture* dst, const FixedRect* dst_rect,
                            const FixedRect* clip);
