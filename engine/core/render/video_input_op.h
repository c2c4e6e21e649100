// The video input op: a frame of one of the host's video inputs, fetched through the input
// callback of the request being rendered. Its argument bytes are also its cache key, so they
// name the inputs by the request's source id and generation, never by an address: a cached
// frame is found again only for the same inputs of the same chain.
#pragma once

#include <cstdint>

#include "engine/core/programs/render_program.h"
#include "engine/core/render/stage_chain.h"

struct VideoInputArgs {
  std::uint32_t source;      // the request's source id
  std::uint32_t generation;  // the request's generation
  std::uint16_t position;    // 0..65535 in the input
  std::uint8_t input;        // INPUT_A or INPUT_B
  std::uint8_t colour;       // carried for the key; the op always delivers colour
};
static_assert(sizeof(VideoInputArgs) == 12);

// Appends the op: 1, or 0 when memory ran out.
int VideoInputEmit(RenderProgram* program, std::uint16_t position, std::uint16_t input, const RenderRequest* request,
                   std::uint32_t colour);
// The op: 1 with the input picture pushed, -1 when no request of these inputs is being
// rendered on this thread, the callback fails or the picture cannot be made.
std::int32_t VideoInputExecute(OpContext* ctx, const std::uint8_t* args);

// The request whose inputs video input ops fetch while programs run on this thread; returns
// the previous one. The layer compiler sets it around each run.
const RenderRequest* VideoInputSetRequest(const RenderRequest* request);
