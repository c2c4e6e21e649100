#include "engine/core/kernels/plane_fill.h"
#include "engine/interface/orv_exports.h"
#include "engine/interface/render_exports.h"

int RenderInputPull(const InputQuery* query) {
  const auto* handle = static_cast<const FxHandleState*>(query->context);
  if (query->frame_count) *query->frame_count = RenderFrameIndex(handle->progress);
  if (query->size) {
    // The renderer's pictures take input A's size, or the output's without an input A.
    const HostFrame& a = handle->input_a;
    if (a.pixels && !HostFrameUsable(a)) return 0;
    const HostFrame& sized = a.pixels ? a : handle->output;
    query->size->width = sized.width;
    query->size->height = sized.height;
  }
  if (!query->picture) return 1;
  const HostFrame* input = query->input == INPUT_B ? &handle->input_b : &handle->input_a;
  if (!input->pixels) input = &handle->input_a;
  if (!input->pixels) {
    // Nothing to show: black rather than whatever the picture held before.
    PictureFillPlanes(query->picture, PLANES_COLOUR, 0);
    return 1;
  }
  return HostFrameToPicture(*input, handle->flags & RENDER_FLAGS_FIELDS, query->picture);
}
