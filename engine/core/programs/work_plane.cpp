#include "engine/core/programs/work_plane.h"

#include <cstddef>

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/kernels/picture.h"

namespace {

std::ptrdiff_t GuardBefore(std::int32_t width) { return static_cast<std::ptrdiff_t>(width) + 3; }

}  // namespace

std::uint8_t* WorkPlaneAlloc(std::int32_t width, std::int32_t height) {
  const std::uint32_t bytes = PictureGuardedPlaneBytes(width, height);
  if (bytes == 0) return nullptr;
  auto* block = static_cast<std::uint8_t*>(SysAlloc(bytes, MEM_ZERO));
  return block ? block + GuardBefore(width) : nullptr;
}

void WorkPlaneFree(std::uint8_t* plane, std::int32_t width) {
  if (plane) SysFree(plane - GuardBefore(width));
}
