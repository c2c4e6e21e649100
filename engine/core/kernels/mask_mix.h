// Table-driven mask kernels: mixing with a colour or a second picture through a mask shaped
// by a contrast ramp (ContrastTableBuild), the ramp-shaped alpha copy, and table mapping.
// Masks are plane 0 of their Picture. Flags bit 0 selects the alpha output, bits 1-3 the
// colour planes; colours are words whose byte i belongs to plane i.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// With r = ramp[m] and W = weights[ramp] (or the ramp without weights), each selected
// colour plane becomes the colour where r = 0, the source where r >= 254, and else
// c + (((s - c) x W[m]) >> 8). Flags bit 0 first sets the destination alpha to the
// double-slope table of the mask. src and dst may be the same Picture and rectangle.
void PictureMixColour(const Picture* src, std::int32_t sx, std::int32_t sy, const Picture* mask, std::int32_t mx,
                      std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, const std::uint8_t* weights, std::uint16_t level, std::uint16_t contrast,
                      std::uint32_t flags, std::uint32_t colour);

// The ramp reshaped through table; with r = ramp[m] each selected colour plane becomes b
// where r = 0, a where r >= 254, else b + (((a - b) x r) >> 8). Flags bit 0: the destination
// alpha becomes the (unshaped) double-slope table of the mask.
void PictureMixPictures(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* mask, std::int32_t mx,
                        std::int32_t my, const Picture* b, std::int32_t bx, std::int32_t by, Picture* dst,
                        std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height,
                        const std::uint8_t* table, std::uint16_t level, std::uint16_t contrast, std::uint32_t flags);

// Flags bit 0: destination alpha = ramp[m]; bits 1-3: those colour planes copied from src.
void PictureCopyRampAlpha(const Picture* src, std::int32_t sx, std::int32_t sy, const Picture* mask, std::int32_t mx,
                          std::int32_t my, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                          std::int32_t height, std::uint16_t level, std::uint16_t contrast, std::uint32_t flags);

// Each selected plane: dst = table[src], with the tables given for red, green, blue, alpha.
void PictureMapLut(const Picture* src, std::int32_t sx, std::int32_t sy, Picture* dst, std::int32_t dx,
                   std::int32_t dy, std::int32_t width, std::int32_t height, PlaneMask planes,
                   const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   const std::uint8_t* alpha);
