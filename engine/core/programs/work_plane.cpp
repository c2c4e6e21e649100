/*
 * Serves work planes straight from the picture plane allocator.
 */
#include "engine/core/programs/work_plane.h"

#include "engine/core/kernels/picture.h"

std::uint8_t* WorkPlaneAlloc(Pool* pool, std::int32_t width, std::int32_t height) {
  // The final true requests the clearing that work planes promise.
  return PicturePlaneAlloc(pool, width, height, true);
}

void WorkPlaneFree(Pool* pool, std::uint8_t* plane, std::int32_t width, std::int32_t height) {
  PicturePlaneFree(pool, plane, width, height);
}
