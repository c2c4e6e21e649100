// A host's frame as a render handle keeps it, and its conversion from and to the renderer's
// Pictures, whole or one field of an interlaced frame.
//
// Conversions touch only what the frame's own description covers: width pixels of height rows
// at the pitch. A frame smaller than the Picture fills what it covers and the rest is black; a
// frame whose pitch is shorter than its rows is refused.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/render/fast_path.h"

struct HostFrame {
  std::uint32_t format;  // RENDER_FORMAT_*
  std::uint8_t* pixels;  // none: the host has no such frame
  std::int32_t pitch;
  std::uint32_t width;
  std::uint32_t height;
};

// Whether the frame can be read or written: a known format, pixels, 1..kPictureMaxSide pixels
// each way and a pitch that holds a row (and may be doubled for a field).
bool HostFrameUsable(const HostFrame& frame);

// Fills the colour planes of the Picture from the frame; fields are the RENDER_FLAG_FIELD*
// bits of the frame's info. With a field selected, only that field's rows are read; when the
// frame is as high as the Picture they go to the same field's rows of the Picture and are
// copied to the other field's. 1, or 0 for a frame that is not usable.
int HostFrameToPicture(const HostFrame& frame, std::uint32_t fields, Picture* picture);

// Writes the Picture's colour planes into the frame (one field's rows with a field selected;
// the other field's rows are left as they were). 1, or 0 for a frame that is not usable.
int PictureToHostFrame(const Picture& picture, const HostFrame& frame, std::uint32_t fields);

// Whether a fast path's fused pass can run from input frames A and B into the output frame:
// whole 32-bit frames (BGRA or BGRX in, BGRA out) of one size, no field selected, and an
// output that shares no byte with either input.
bool HostFramesSuitFastPath(const HostFrame& a, const HostFrame& b, const HostFrame& out, std::uint32_t fields);
// Runs the plan's fused pass (FastPathRun) over frames that suit it: 1, or 0 (nothing written)
// for a plan it does not know or whose mask is not at the frames' size.
int HostFramesFastPath(const FastPathPlan& plan, const HostFrame& a, const HostFrame& b, const HostFrame& out);
