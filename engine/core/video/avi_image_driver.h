// The "Avi-Image" movie driver: AVI files through the AVI file reader. A file opens only when
// a decoder exists for its video stream's format; frame n is the stream's n-th frame. Every
// call reports failures through the AVI last error (avi_error.h).
#pragma once

#include <cstdint>

#include "engine/core/catalogue/movie_driver.h"
#include "engine/core/video/avi_state.h"

// Opens the file's first video stream; null with the last error set on failure (12 the file
// cannot be opened as AVI, 2 no video stream or no decoder or an unusable format, 1 memory).
AviState* AviOpenRead(const char* path, MovieInfo* info);
// The decoded frames' size, planes 0 (not known here), frame count = end - first. Always 1.
int AviGetInfo(AviState* state, MovieInfo* info);
// Frame n (1 is the first) into the picture, which must have the movie's size (else error 3,
// picture unchanged) and its three colour planes; an alpha plane of a four-plane picture gets
// the frame's alpha, or 255 where the frame has none. 1, or 0 (error 9: the frame cannot be
// read or decoded).
int AviReadFrame(AviState* state, Picture* picture, std::uint32_t frame);
