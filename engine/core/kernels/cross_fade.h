// Fading one picture into another by a 16-bit weight.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"

// For each selected plane present in a, b and dst: dst = a faded toward b. The first
// (width rounded down to 4) pixels of each row take (a (255 - w8) + b w8 + 128) >> 8 with
// w8 = weight >> 8; the rest take a + (((b - a) x weight) >> 16).
void PictureCrossFade(const Picture* a, std::int32_t ax, std::int32_t ay, const Picture* b, std::int32_t bx,
                      std::int32_t by, Picture* dst, std::int32_t dx, std::int32_t dy, std::int32_t width,
                      std::int32_t height, std::uint16_t weight, PlaneMask planes);

// One row of 32-bit B, G, R, A pixels: the colour bytes of dst = a faded toward b, each byte as
// PictureCrossFade makes the pixel at that position of a row of that many pixels; every alpha
// byte 255.
void BgraCrossFadeOpaqueRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::int32_t pixels,
                            std::uint16_t weight);
// The pixel at position x of such a row, faded from the pixels at a and b.
void BgraCrossFadeOpaquePixel(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::int32_t x,
                              std::int32_t pixels, std::uint16_t weight);
// The same row with a's colour bytes (b not faded in at all) and every alpha byte 255.
void BgraCopyOpaqueRow(std::uint8_t* dst, const std::uint8_t* a, std::int32_t pixels);
