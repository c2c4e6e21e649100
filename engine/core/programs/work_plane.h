// Work planes: one plane of bytes from the process heap, laid out like a Pool plane with
// its guard margin, that an op uses for the length of one run of its executor.
#pragma once

#include <cstdint>

// Null when the size is outside 0..kPictureMaxSide or memory runs out.
std::uint8_t* WorkPlaneAlloc(std::int32_t width, std::int32_t height);
void WorkPlaneFree(std::uint8_t* plane, std::int32_t width);
