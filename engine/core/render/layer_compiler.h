// The layer compiler: one FxLayer, for one output size and one moment of the effect, becomes
// two render programs bound to the engine's render cache. The source program makes the
// layer's picture (a still, a sequence or movie frame, a host video input, or black); the
// layer program embeds it as a cached sub-program and then edge-fixes, inverts, tiles, flips
// and maps the picture to its place, or simply scales it. A layer whose ops did not change
// since an earlier frame comes from the cache without being rendered again.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/programs/render_program.h"
#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"

// Layers larger than 100 pixels both ways get their outer rows and columns, this many on every
// side, fixed up from the ones inside them.
inline constexpr std::int32_t kLayerEdgeFixMargin = 3;
inline bool LayerEdgeFixed(std::int32_t width, std::int32_t height) { return width > 100 && height > 100; }

// What a stage keeps per layer it renders, across frames.
struct LayerSlot {
  RenderProgram* source;  // made on first use, cleared on each compile
  RenderProgram* layer;
  const RenderRequest* request;  // the current frame's request; set by the stage before compiling
};

struct LayerTiming {
  std::uint16_t progress;  // the layer's position 0..65535 in its own animation
  std::uint32_t flags;     // the render flags of the stage message
};

// 1 when both programs were built; 0 when a program cannot be made or a file or sequence
// layer names an entry without a name. colour 0 makes a one-plane grey picture (a mask);
// geometry 0 places the picture by a plain scale.
int LayerCompile(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height, float axis_factor,
                 int colour, int geometry, LayerTiming timing);

// Compile and run: the layer's Picture, or null. Every Picture returned is given back with
// LayerSlotReleasePicture of the same slot before the slot compiles again.
Picture* LayerRender(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                     float axis_factor, LayerTiming timing);
Picture* LayerRenderMask(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                         float axis_factor, LayerTiming timing);
// The layer's source part and EXTRAS with default keyframes.
Picture* LayerRenderDefault(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                            LayerTiming timing);
// The layer's source part alone (default keyframes, no EXTRAS), scaled to the size.
Picture* LayerRenderStill(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                          float axis_factor, LayerTiming timing);
Picture* LayerRenderStillMask(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                              float axis_factor, LayerTiming timing);

void LayerSlotReleasePicture(LayerSlot* slot, Picture* picture);
void LayerSlotFree(LayerSlot* slot);

// The position in a picture sequence for a layer progress: LOOPS runs over the progress,
// or with RENDER_STILL_FRAMES a fixed position chosen by LOOPS.
std::uint16_t SequencePosition(std::uint16_t progress, std::uint8_t loops, std::uint32_t flags);
// The frame 1..count shown at a sequence position by the play mode; 1 for fewer than 2 frames.
std::uint32_t SequenceFrame(std::uint16_t position, std::uint32_t count, std::uint8_t play_mode);
