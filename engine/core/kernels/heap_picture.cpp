/*
 * Builds a picture as separate heap blocks, one for the record and one for each wanted plane, and
 * releases them by sizes recomputed from the record. Creation uses the same release path when a
 * plane cannot be allocated.
 */
#include "engine/core/kernels/heap_picture.h"

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/kernels/picture.h"

Picture* HeapPictureNew(std::int32_t width, std::int32_t height, int red, int green, int blue, int alpha) {
  if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide) return nullptr;
  auto* picture = static_cast<Picture*>(SysAllocSized(sizeof(Picture), MEM_ZERO));
  if (!picture) return nullptr;
  // The size is stored before any plane is allocated because HeapPictureFree derives the plane
  // size from it; it must not change while planes are held.
  picture->width = width;
  picture->height = height;
  picture->kind = PICTURE_PLANES;
  // The order follows the plane indices: alpha is plane 0, then red, green and blue.
  const int wanted[4] = {alpha, red, green, blue};
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (int i = 0; i < 4; ++i) {
    if (!wanted[i]) continue;
    picture->planes[i] = static_cast<std::uint8_t*>(SysAllocSized(bytes, 0));
    if (!picture->planes[i]) {
      // Planes not reached yet are still null from MEM_ZERO, so only those already allocated are
      // freed.
      HeapPictureFree(picture);
      return nullptr;
    }
  }
  return picture;
}

Picture* HeapPictureNewRgba(std::int32_t width, std::int32_t height) {
  return HeapPictureNew(width, height, 1, 1, 1, 1);
}

void HeapPictureFree(Picture* picture) {
  if (!picture) return;
  const std::size_t bytes = static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height);
  for (std::uint8_t* plane : picture->planes)
    if (plane) SysFreeSized(plane, bytes);
  SysFreeSized(picture, sizeof(Picture));
}
