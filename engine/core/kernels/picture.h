// Planar 8-bit pictures: one byte per pixel in each of up to four planes (alpha or grey, red,
// green, blue). Planes taken from a Pool carry a guard margin of one row and one column
// around the pixels, so that neighbourhood kernels may read one row above and below.
#pragma once

#include <cstddef>
#include <cstdint>

struct Pool;
struct Picture;
struct RenderCacheNode;

// How the owner frees a Picture (set by whoever allocated it for someone else to release).
using PictureReleaseFn = void (*)(Picture* picture);

// A selection of planes: bit 0 alpha (or grey), 1 red, 2 green, 3 blue. In allocation calls
// the same word carries the clear flags; only the low 16 bits select planes.
using PlaneMask = std::uint32_t;
constexpr PlaneMask PLANE_ALPHA = 1;
constexpr PlaneMask PLANE_RED = 2;
constexpr PlaneMask PLANE_GREEN = 4;
constexpr PlaneMask PLANE_BLUE = 8;
constexpr PlaneMask PLANES_COLOUR = 14;
constexpr PlaneMask PLANES_ALL = 15;
constexpr PlaneMask PLANES_CLEAR = 1u << 28;        // clear every new plane to 0
constexpr PlaneMask PLANES_CLEAR_ALPHA = 1u << 29;  // clear a new alpha plane to 0

constexpr int PLANE_INDEX_ALPHA = 0;
constexpr int PLANE_INDEX_RED = 1;
constexpr int PLANE_INDEX_GREEN = 2;
constexpr int PLANE_INDEX_BLUE = 3;

constexpr std::uint16_t PICTURE_GREY = 1;    // one plane
constexpr std::uint16_t PICTURE_COLOUR = 2;  // three colour planes
constexpr std::uint16_t PICTURE_PLANES = 3;  // up to four planes

// Integer parts of the engine's 16.16 geometry are signed 16-bit values.
constexpr std::int32_t kPictureMaxSide = 32767;

// A rectangle of whole pixels, right and bottom inclusive.
struct PixelRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

struct Picture {
  PictureReleaseFn release;     // none for a Picture nobody releases through it
  Pool* owner;                  // the Pool it came from, set with the release function
  RenderCacheNode* cache_node;  // the node holding it while it is a cached result
  std::int32_t width;
  std::int32_t height;
  std::uint16_t kind;
  std::uint8_t* planes[4];      // none for an absent plane
};

// Bytes of one guarded plane block, or 0 when the size is outside 0..kPictureMaxSide.
std::uint32_t PictureGuardedPlaneBytes(std::int32_t width, std::int32_t height);

// One guarded plane of the Pool (cleared when asked), as a Picture of that size holds it; null
// when the size is outside 0..kPictureMaxSide or memory runs out.
std::uint8_t* PicturePlaneAlloc(Pool* pool, std::int32_t width, std::int32_t height, bool clear);
// Gives such a plane back; nothing for null.
void PicturePlaneFree(Pool* pool, std::uint8_t* plane, std::int32_t width, std::int32_t height);

Picture* PictureNew(Pool* pool, std::int32_t width, std::int32_t height, PlaneMask mask);
void PictureFree(Pool* pool, Picture* picture);
int PictureSetPlanes(Pool* pool, Picture* picture, PlaneMask change, PlaneMask wanted);
Picture* PictureNewGrey(Pool* pool, std::int32_t width, std::int32_t height);
void PictureFreeGrey(Pool* pool, Picture* picture);

// Address of pixel (x, y) of a plane; the stride is the Picture's width.
inline std::uint8_t* PictureAt(const Picture* picture, int plane, std::int32_t x, std::int32_t y) {
  return picture->planes[plane] + static_cast<std::ptrdiff_t>(y) * picture->width + x;
}

// Whether plane i is selected by mask and present in every given Picture.
inline bool PlaneSelected(PlaneMask mask, int plane, const Picture* a) {
  return ((mask >> plane) & 1) && a->planes[plane];
}
inline bool PlaneSelected(PlaneMask mask, int plane, const Picture* a, const Picture* b) {
  return PlaneSelected(mask, plane, a) && b->planes[plane];
}
inline bool PlaneSelected(PlaneMask mask, int plane, const Picture* a, const Picture* b, const Picture* c) {
  return PlaneSelected(mask, plane, a, b) && c->planes[plane];
}
