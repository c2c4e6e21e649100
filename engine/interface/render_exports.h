// The render interface's renderer: one decoded effect, its stage chain and its output pictures
// for the whole process, rebuilt when the effect or the output size changes.
//
// The chain is shared, but a run of frames belongs to its handle: a frame's trail holds only
// earlier frames of the same handle's run, which goes on while the handle renders frames of
// the same record at the same output size with a progress that does not go back. When
// another handle renders in between (or the chain is rebuilt for another handle's effect),
// the run's pictures are copied into the handle and back into the chain at its next frame; a
// run that ends starts the next one from cleared pictures, as a new chain does.
//
// With two or more processors the renderer alternates between two output pictures and
// converts a finished frame into the host's output after it has given the engine lock back,
// so that the next frame can render meanwhile. A picture being converted is kept alive by its
// converter even when another thread rebuilds the renderer, and is not rendered into again
// before its conversion ends.
#pragma once

#include <cstdint>

#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/fx_handle.h"

// The frame index of a progress (0..1; NaN counts as 0) in an effect of 10000 frames.
std::uint32_t RenderFrameIndex(double progress);
// The frame count of the stages: 10000 less 50 per extra frame of the sources, never below 0.
std::uint32_t RenderFrameCount(std::uint16_t l0_moreframes);

// Renders the handle's effect into its output (the steps of Orv_RenderFx after its checks).
// lock is the call's hold of the engine lock: the render may give it, and the handle's render
// hold, back before the final conversion; whatever it did not give back the caller does.
void RenderExportsHandle(FxHandleState* handle, EngineLockHold* lock);
// One frame of the cached renderer into the handle's output: 1, or 0 when the stages or the
// conversion failed.
int RenderFxFrame(const FxSettings* settings, FxHandleState* handle, EngineLockHold* lock);
// The input callback of host renders: the progress, the size and the pixels of the handle's
// inputs.
int RenderInputPull(const InputQuery* query);
// Frees the renderer's stage chain and its hold of the output pictures; safe when nothing is
// cached.
void RenderExportsFree();
// Forgets a handle that is about to be freed: its kept run, and the chain's run if it was the
// handle's. Under the engine lock.
void RenderExportsForget(FxHandleState* handle);

// Rebuilds since the process started.
std::uint32_t RenderExportsRebuildCount();
// Whether finished frames are converted outside the lock between two alternating output
// pictures; the machine's processor count decides at the first render unless set here.
void RenderExportsSetAlternating(int on);
// Whether effects whose chain reduces to a fast path render by its fused pass over the host's
// frames (on from the start); the stage chain is the reference it is tested against.
void RenderExportsSetFastPaths(int on);
