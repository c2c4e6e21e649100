// Work planes: one plane of bytes, laid out like a Pool plane with its guard margin and
// cleared, that an op uses for the length of one run of its executor. They come from the
// Pool the program's pictures come from, so that a plane of one frame serves the next.
#pragma once

#include <cstdint>

struct Pool;

// Null when the size is outside 0..kPictureMaxSide or memory runs out.
std::uint8_t* WorkPlaneAlloc(Pool* pool, std::int32_t width, std::int32_t height);
void WorkPlaneFree(Pool* pool, std::uint8_t* plane, std::int32_t width, std::int32_t height);
