// Preview frames: a whole frame render wrapped in one op of the preview program, so that the
// frame stays in the preview cache under a key of the frame index, the render flags, the size
// and the complete settings. Repainting the same frame of the same settings costs one lookup;
// any edit of the settings misses.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/programs/render_program.h"
#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"

// The op's argument record and cache key: the settings travel by value (their head holds
// offsets, so equal settings are equal bytes wherever they live).
struct PreviewFrameOp {
  std::uint32_t frame_index;
  std::uint32_t flags;   // the caller's render flags with RENDER_CALLER set
  std::uint16_t width;
  std::uint16_t height;
  FxSettings settings;
};
static_assert(sizeof(PreviewFrameOp) == 1612 && std::has_unique_object_representations_v<PreviewFrameOp>);

// Renders one frame through the chain, or takes it from the preview cache: the output
// Picture (colour planes, width x height), or null. The caller gives it back with
// PreviewReleaseFrame before the next call.
Picture* PreviewRenderFrame(StageChain* chain, const RenderRequest* request, std::int32_t width, std::int32_t height,
                            std::uint32_t flags);
void PreviewReleaseFrame(Picture* picture);
std::int32_t PreviewFrameExecute(OpContext* ctx, const std::uint8_t* args);

// The preview cache (sized by the stored preview budget) and its program, for the life of
// one editor session: non-zero when the program exists.
int PreviewCacheCreate();
void PreviewCacheDestroy();
// The preview cache, or null when there is none.
RenderCache* PreviewCache();
// Drops every cached preview frame that nobody holds.
void PreviewCacheFlush();
