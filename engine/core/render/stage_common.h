// Small helpers that the render stages share.
#pragma once

#include <cstdint>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/kernels/picture.h"
#include "engine/core/render/stage_chain.h"

// The axis factor the layers of a render message are corrected by.
inline float StageAxis(const RenderRequest* request, std::uint32_t flags) {
  return (flags & RENDER_AXIS_FACTOR) ? request->axis_factor : 1.0f;
}

// The kernels do not clip: a picture takes part in a stage's pixel work only at the size of
// the output it is drawn into.
inline bool PictureSized(const Picture* picture, std::int32_t width, std::int32_t height) {
  return picture && picture->width == width && picture->height == height;
}
inline bool HasColour(const Picture* p) {
  return p->planes[PLANE_INDEX_RED] && p->planes[PLANE_INDEX_GREEN] && p->planes[PLANE_INDEX_BLUE];
}
inline bool HasAlpha(const Picture* p) { return p->planes[PLANE_INDEX_ALPHA] != nullptr; }

// A stage state, zero-filled, from the chain's Pool.
template <class State>
State* StageStateNew(Pool* pool) {
  return static_cast<State*>(PoolAlloc(pool, sizeof(State), MEM_ZERO));
}
template <class State>
void StageStateFree(Pool* pool, State* state) {
  if (state) PoolFree(pool, state, sizeof(State));
}
