// Pictures on the process heap, outside every render Pool and without a guard margin: each
// plane is width x height bytes with a row stride of width. Whoever makes one frees it.
#pragma once

#include <cstdint>

struct Picture;

// A kind-3 Picture with one plane (not cleared) for each flag set; null when a size is outside
// 1..kPictureMaxSide or memory runs out (nothing is left allocated then).
Picture* HeapPictureNew(std::int32_t width, std::int32_t height, int red, int green, int blue, int alpha);
// The same with all four planes.
Picture* HeapPictureNewRgba(std::int32_t width, std::int32_t height);
// Frees the planes present and the record; nothing for null.
void HeapPictureFree(Picture* picture);
