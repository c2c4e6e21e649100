/*
 * Allocates and frees planar pictures from a Pool, each plane being its own block with guard bytes
 * around the pixels. Plane pointers address the first pixel rather than the block, so a release
 * recomputes both the offset and the size from width and height. Those two fields must therefore
 * not change while planes are held, and planes must go back to the Pool they came from.
 */
#include "engine/core/kernels/picture.h"

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"

namespace {

// The guard lies before the first pixel: one row of width + 2 and one column.
std::ptrdiff_t GuardBefore(std::int32_t width) { return static_cast<std::ptrdiff_t>(width) + 3; }

void PlaneRelease(Pool* pool, const Picture* picture, int plane) {
  PicturePlaneFree(pool, picture->planes[plane], picture->width, picture->height);
}

bool ClearsPlane(PlaneMask flags, int plane) {
  return (flags & PLANES_CLEAR) || (plane == PLANE_INDEX_ALPHA && (flags & PLANES_CLEAR_ALPHA));
}

Picture* RecordNew(Pool* pool, std::int32_t width, std::int32_t height, std::uint16_t kind) {
  if (!pool || PictureGuardedPlaneBytes(width, height) == 0) return nullptr;
  // Zeroed so that planes not yet allocated are null, which PictureFree and PictureSetPlanes
  // depend on.
  auto* picture = static_cast<Picture*>(PoolAlloc(pool, sizeof(Picture), MEM_ZERO));
  if (!picture) return nullptr;
  picture->width = width;
  picture->height = height;
  picture->kind = kind;
  return picture;
}

}  // namespace

std::uint8_t* PicturePlaneAlloc(Pool* pool, std::int32_t width, std::int32_t height, bool clear) {
  const std::uint32_t bytes = PictureGuardedPlaneBytes(width, height);
  if (bytes == 0) return nullptr;
  auto* block = static_cast<std::uint8_t*>(PoolAlloc(pool, bytes, clear ? MEM_ZERO : 0));
  // Rows are packed at a stride of width. For 4 x 2 pixels the block has 6 x 4 = 24 bytes, the
  // pixels fill bytes 7 to 14, and the row above them is bytes 3 to 6.
  return block ? block + GuardBefore(width) : nullptr;
}

void PicturePlaneFree(Pool* pool, std::uint8_t* plane, std::int32_t width, std::int32_t height) {
  if (plane) PoolFree(pool, plane - GuardBefore(width), PictureGuardedPlaneBytes(width, height));
}

std::uint32_t PictureGuardedPlaneBytes(std::int32_t width, std::int32_t height) {
  // Zero sides are valid: 0 x 0 still needs 4 bytes, so a result of 0 means only a rejected size.
  if (width < 0 || height < 0 || width > kPictureMaxSide || height > kPictureMaxSide) return 0;
  // At most 32769 x 32769, which fits 32 bits; the product is formed in 64 bits regardless.
  const std::uint64_t bytes = (static_cast<std::uint64_t>(width) + 2) * (static_cast<std::uint64_t>(height) + 2);
  return static_cast<std::uint32_t>(bytes);
}

Picture* PictureNew(Pool* pool, std::int32_t width, std::int32_t height, PlaneMask mask) {
  Picture* picture = RecordNew(pool, width, height, PICTURE_PLANES);
  if (!picture) return nullptr;
  bool failed = false;
  for (int i = 0; i < 4; ++i) {
    if (!((mask & 0xFFFF) >> i & 1)) continue;
    picture->planes[i] = PicturePlaneAlloc(pool, width, height, ClearsPlane(mask, i));
    failed |= picture->planes[i] == nullptr;
  }
  if (failed) {
    // Planes that failed are null and skipped, so this returns just what was obtained.
    PictureFree(pool, picture);
    return nullptr;
  }
  return picture;
}

void PictureFree(Pool* pool, Picture* picture) {
  if (!pool || !picture) return;
  // Planes go first because their release reads the size from the record.
  for (int i = 0; i < 4; ++i) PlaneRelease(pool, picture, i);
  PoolFree(pool, picture, sizeof(Picture));
}

int PictureSetPlanes(Pool* pool, Picture* picture, PlaneMask change, PlaneMask wanted) {
  if (!pool || !picture) return 0;
  // A failed plane clears the result but does not stop the loop or undo other changes, so on 0 the
  // caller may hold a partly changed picture.
  int ok = 1;
  for (int i = 0; i < 4; ++i) {
    if (!((change & 0xFFFF) >> i & 1)) continue;
    const bool want = (wanted & 0xFFFF) >> i & 1;
    // A wanted plane that already exists keeps its pixels, even when wanted carries a clear flag.
    if (want && !picture->planes[i]) {
      picture->planes[i] = PicturePlaneAlloc(pool, picture->width, picture->height, ClearsPlane(wanted, i));
      if (!picture->planes[i]) ok = 0;
    } else if (!want && picture->planes[i]) {
      PlaneRelease(pool, picture, i);
      // Marks the plane absent, so that a later PictureFree does not release it twice.
      picture->planes[i] = nullptr;
    }
  }
  return ok;
}

Picture* PictureNewGrey(Pool* pool, std::int32_t width, std::int32_t height) {
  Picture* picture = RecordNew(pool, width, height, PICTURE_GREY);
  if (!picture) return nullptr;
  // Not cleared: the caller must write the pixels before reading them.
  picture->planes[PLANE_INDEX_ALPHA] = PicturePlaneAlloc(pool, width, height, false);
  if (!picture->planes[PLANE_INDEX_ALPHA]) {
    PoolFree(pool, picture, sizeof(Picture));
    return nullptr;
  }
  return picture;
}

void PictureFreeGrey(Pool* pool, Picture* picture) {
  if (!pool || !picture) return;
  // Only plane 0 is given back, so the picture must hold no other planes.
  PlaneRelease(pool, picture, PLANE_INDEX_ALPHA);
  PoolFree(pool, picture, sizeof(Picture));
}
