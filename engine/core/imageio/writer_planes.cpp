/*
 * Reduces a picture to a mask of the planes that writers can save, where 0 means nothing to write.
 */
#include "engine/core/imageio/writer_planes.h"

#include <bit>

PlaneMask WriterPlanes(const Picture* picture) {
  if (!picture || picture->width <= 0 || picture->height <= 0) return 0;
  // A grey picture is judged by its alpha-index plane alone.
  if (picture->kind == PICTURE_GREY) return picture->planes[PLANE_INDEX_ALPHA] ? PLANE_ALPHA : 0;
  if (picture->kind != PICTURE_COLOUR && picture->kind != PICTURE_PLANES) return 0;
  PlaneMask planes = 0;
  for (int i = 0; i < 4; ++i)
    if (picture->planes[i]) planes |= 1u << i;
  return planes;
}

int WriterPlaneCount(const Picture* picture) { return std::popcount(WriterPlanes(picture)); }

int WriterSinglePlane(PlaneMask planes) {
  // Mask 4 gives 2; an empty mask gives -1.
  return std::popcount(planes) == 1 ? std::countr_zero(planes) : -1;
}
