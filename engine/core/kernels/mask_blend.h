// Blending a picture onto another through a mask plane (plane 0 of the mask Picture).
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// For the colour planes selected by mask bits 1-3 and present in src and dst, with m the
// mask byte: m = 0 keeps d, m >= 254 takes s, otherwise d + ((m x (s - d)) >> 8). Rows go in
// groups of four pixels from their left edge: a group whose four mask bytes are all 0 is
// left alone, one whose four are all at least 254 is copied, and any other group takes the
// formula for all four pixels; the pixels after the last whole group follow the per-pixel
// rule.
void PictureBlendOnto(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, PlaneMask planes);

// flags bit 0 with a destination alpha plane: the alpha-aware blend. Where m is not 0, each
// selected colour plane takes the formula when m <= 253 and the destination alpha is not
// 0, else the source byte; then the destination alpha becomes the larger of itself and m.
// Without bit 0 or without a destination alpha plane: PictureBlendOnto with flags as planes.
void PictureBlendMasked(const Picture* src, const Picture* mask, std::int32_t sx, std::int32_t sy, std::int32_t mx,
                        std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                        std::int32_t height, std::uint32_t flags);

// One row of 32-bit B, G, R, A pixels blended as PictureBlendOnto blends a row of that many
// pixels, with d as the destination's colour bytes before the blend, s as the source's and
// ramp[mask byte] as the mask: the result goes to dst with every alpha byte 255. dst may be d.
void BgraBlendOntoOpaqueRow(std::uint8_t* dst, const std::uint8_t* d, const std::uint8_t* s,
                            const std::uint8_t* mask, const std::uint8_t* ramp, std::int32_t pixels);
// The pixel at position x of such a row, blended from the pixels at d and s; mask is the
// row's first mask byte (a pixel of a group of four follows its whole group's mask).
void BgraBlendOntoOpaquePixel(std::uint8_t* dst, const std::uint8_t* d, const std::uint8_t* s,
                              const std::uint8_t* mask, const std::uint8_t* ramp, std::int32_t x,
                              std::int32_t pixels);
