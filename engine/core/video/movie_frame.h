// Decoded movie frames into Pictures: the colour planes from the frame's rows, and an alpha
// plane from the frame's alpha, or opaque when the frame has none, so that no plane of a
// picture that reported success keeps what an earlier frame left in it.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "platform/media/video_reader.h"

// Fills the rectangle (0, 0, width, height) of the picture's three colour planes and, when
// with_alpha is set and the picture has one, its alpha plane. The picture must have its
// colour planes; width and height must not exceed the frame's or the picture's.
void MovieFrameToPicture(const winplat::PackedFrame& frame, Picture* picture, std::int32_t width,
                         std::int32_t height, bool with_alpha);

// Whether the picture has red, green and blue planes.
bool PictureHasColourPlanes(const Picture* picture);
