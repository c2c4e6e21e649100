// Fast paths: stage chains whose whole work at a frame comes down to one plain operation on
// inputs A and B, which a caller holding A and B as packed frames can then run as one fused
// pass (FastPathRun) instead of through the stages' pictures. A table says, entry by entry,
// when a chain reduces to its operation; the stage chain stays the reference, and a fast path
// gives the very bytes the chain gives.
#pragma once

#include <cstdint>

#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"

enum FastPathKind : std::uint32_t {
  FAST_PATH_NONE = 0,
  FAST_PATH_CROSS_FADE = 1,  // A faded toward B by weight, then the edge fixes
  FAST_PATH_MASK_WIPE = 2,   // A laid over B through the mixer's mask and its ramp, then the edge fixes
};

struct FastPathPlan {
  FastPathKind kind;
  // The cross-fade's weight of B: 0 shows A alone and 65535 B alone (both copies, not fades).
  std::uint16_t weight;
  // Outer rows and columns of A and B, this many on every side, that are fixed up from the
  // ones inside them before the fade (0 for none).
  std::int32_t input_margin;
  // The edge fix of the result: margins left, top, right, bottom.
  std::int32_t output_edge_fix[4];
  // The mask wipe's weight of A at each mask byte.
  std::uint8_t ramp[256];
  // The mask wipe's mask, at the output's size, made by FastPathPrepare from the chain's own
  // mixer stage: it belongs to the chain, so the pass runs before the chain renders again.
  Picture* mask;
};

// The fast path that gives what the chain, built for the settings, renders at this frame into
// an output of width x height from inputs of that same size, with these render flags (as the
// chain's caller passes them); FAST_PATH_NONE when none does.
FastPathKind FastPathFind(const StageChain* chain, const FxSettings* settings, std::uint32_t frame_index,
                          std::uint32_t frame_count, std::int32_t width, std::int32_t height, std::uint32_t flags,
                          FastPathPlan* plan);

// Makes what the plan's pass reads besides the host frames (the mask wipe's mask), through the
// chain's own stages as StageChainRender would for the request and flags: 1, or 0 when it
// cannot be made (the chain then renders the frame itself).
int FastPathPrepare(StageChain* chain, const RenderRequest* request, std::uint32_t flags, FastPathPlan* plan);
// Gives back what FastPathPrepare made, once the pass has run.
void FastPathFinish(StageChain* chain, FastPathPlan* plan);

// Packed frames of one size for the fused pass: A and B in BGRA or BGRX, the output in BGRA,
// rows pitch bytes apart (negative for bottom-up). The output shares no byte with A or B.
struct FastPathFrames {
  const std::uint8_t* a;
  std::int32_t a_pitch;
  const std::uint8_t* b;
  std::int32_t b_pitch;
  std::uint8_t* out;
  std::int32_t out_pitch;
  std::int32_t width;
  std::int32_t height;
};

// Runs the plan's fused pass over the frames: 1, or 0 (nothing written) for a plan it does not
// know or whose mask is not at the frames' size.
int FastPathRun(const FastPathPlan& plan, const FastPathFrames& frames);
