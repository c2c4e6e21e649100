// The stage chain: one frame of an effect is drawn by passing a RenderRequest down a fixed
// chain of render stages (sources, overlay, diffusor, mixer, each only when its sub-record is
// switched on). A stage renders by calling the next stage with a modified copy of the request
// and working on what comes back, so the chain is a pipeline of nested calls.
//
// Calling order of an owner: StageChainCreate, StageChainSelect, StageChainInit (the output
// size), StageChainUpdate, then per frame StageChainRender (StageChainReset between
// sequences), and at the end StageChainRelease, StageChainFree. A new output size or a new
// layout of the effect means a new chain.
//
// A chain is used by one thread at a time (the engine lock serialises every render).
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/settings/fx_settings.h"

struct Pool;
struct StageChain;
struct StageEntry;
struct StageMessage;
struct RenderRequest;

// ---- Render flags (the flags word of a render message) -------------------------------------

// Set by the callers on the request to the first stage; every stage passes it on cleared.
constexpr std::uint32_t RENDER_CALLER = 0x1;
// The stage receiving the message is the last one (added by the chain).
constexpr std::uint32_t RENDER_LAST_STAGE = 0x2;
// Draft quality: draft scale and quad-map ops.
constexpr std::uint32_t RENDER_DRAFT = 0x4;
// Do not ask the input callback for a video input's frame count (video layers show 0x8000).
constexpr std::uint32_t RENDER_NO_FRAME_COUNT = 0x8;
// Picture sequences show a fixed frame chosen by LOOPS instead of following the progress.
constexpr std::uint32_t RENDER_STILL_FRAMES = 0x10;
// Video layers' render programs use the engine's render cache.
constexpr std::uint32_t RENDER_CACHE_VIDEO = 0x20;
// Small preview: sources are scaled to 200 by 160 first; draft layer programs go uncached.
constexpr std::uint32_t RENDER_SMALL_PREVIEW = 0x40;
// VIDEO_B layers take input A (the host has no separate input B).
constexpr std::uint32_t RENDER_B_FROM_A = 0x80;
// The request's axis factor is valid.
constexpr std::uint32_t RENDER_AXIS_FACTOR = 0x100;

// ---- Host inputs ---------------------------------------------------------------------------

constexpr std::uint16_t INPUT_A = 0;
constexpr std::uint16_t INPUT_B = 1;

struct InputSize {
  std::uint32_t width;
  std::uint32_t height;
};

// What the input callback is asked; exactly one of the three out fields is given per call.
struct InputQuery {
  void* context;              // the request's context
  std::uint16_t position;     // the wanted position 0..65535 in the input
  std::uint16_t input;        // INPUT_A or INPUT_B
  std::uint32_t* frame_count; // filled with the input's frame count, or null
  InputSize* size;            // filled with the input's size, or null
  Picture* picture;           // a colour Picture to fill with the input frame, or null
};

// Delivers the host's video inputs: non-zero on success.
using InputCallback = int (*)(const InputQuery* query);

// ---- The per-frame request -----------------------------------------------------------------

struct RenderRequest {
  void* context;          // opaque, handed back to the input callback (the caller's handle)
  InputCallback input;    // or null
  Picture* picture_a;     // null from the caller; the sources stage fills them for the
  Picture* picture_b;     // stages after it
  Picture* output;        // drawn into; at the output size
  const FxSettings* settings;
  std::uint32_t frame_index;  // 0 is the first frame, frame_count the last
  std::uint32_t frame_count;
  float axis_factor;      // horizontal over vertical scale correction; read with RENDER_AXIS_FACTOR
  // The identity of the frame's inputs, set by StageChainRender: the chain's source id and a
  // generation that changes with every frame. Video input ops carry both in their bytes, so a
  // cached video frame is only ever found again for the same inputs. 0 outside a chain.
  std::uint32_t source;
  std::uint32_t generation;
};

// ---- Stages --------------------------------------------------------------------------------

// Message codes.
constexpr std::uint16_t STAGE_SETUP = 1;    // make the state for a picture size
constexpr std::uint16_t STAGE_RELEASE = 2;  // free the state
constexpr std::uint16_t STAGE_RENDER = 3;   // render a frame
constexpr std::uint16_t STAGE_UPDATE = 4;   // rebuild tables from the settings
constexpr std::uint16_t STAGE_RESET = 5;    // reset per-sequence state
constexpr std::uint16_t STAGE_RUN = 6;      // name the pictures that carry a run of frames

struct StageSize {
  std::uint32_t width;
  std::uint32_t height;
};

// The pictures of a chain's stages that carry a run of frames from one frame to the next (the
// diffusor's trail and its work picture): what one frame leaves there, the next one reads.
constexpr int kStageRunPictures = 4;
struct StageRunPictures {
  Picture* pictures[kStageRunPictures];
  int count;
};

// Built by the chain for each call; lives only during the call. Fields by code:
// SETUP: state (out), pool, settings, size. RELEASE: pool, state. RENDER: state, pool,
// request, flags. UPDATE: state, pool, settings. RESET: state. RUN: state, settings, run (the
// stage appends its pictures while there is room).
struct StageMessage {
  std::uint16_t code;
  std::int16_t result;  // -1 before SETUP and RENDER; the stage sets 0 or a failure code
  void* state;
  Pool* pool;
  const FxSettings* settings;
  const StageSize* size;
  RenderRequest* request;
  std::uint32_t flags;
  StageRunPictures* run;
};

// Answers through message->result; its own return value is always 1 and is ignored.
using StageHandler = int (*)(StageEntry* entry, StageMessage* message);

constexpr int kStageCount = 4;

struct StageEntry {
  StageChain* chain;
  std::uint32_t index;   // 0..3, preset at creation
  StageHandler handler;  // null ends the chain
  void* state;           // from SETUP; null when none or released
};

struct StageChain {
  Pool* pool;  // 1024-byte puddles on the process heap: the chain and every stage state
  StageEntry entries[kStageCount + 1];  // filled from the first; the last never has a handler
  std::uint32_t source;      // unique per chain, never 0
  std::uint32_t generation;  // bumped by every StageChainRender
};

// A new empty chain, or null when memory runs out.
StageChain* StageChainCreate();
// Gives the entries, in order, the handlers of the stages switched on in the settings
// (sources, overlay, diffusor, mixer). Once, before StageChainInit.
void StageChainSelect(StageChain* chain, const FxSettings* settings);
// SETUP to every stage in order: 0, or the result of the first stage that failed (everything
// made so far is then released). Also 1 for a size outside 1..kPictureMaxSide.
int StageChainInit(StageChain* chain, const FxSettings* settings, std::uint32_t width, std::uint32_t height);
// UPDATE to every stage: after StageChainInit and whenever the settings change at one size.
void StageChainUpdate(StageChain* chain, const FxSettings* settings);
// Renders one frame into the request's output: 0 on success, else non-zero (the output's
// content is then undefined). The caller's request is not changed.
int StageChainRender(StageChain* chain, const RenderRequest* request, std::uint32_t flags);
// Has the stages after entry render the request: a stage's call of the rest of the chain.
// Non-zero when there is no further stage.
int StageCallNext(StageEntry* entry, RenderRequest* request, std::uint32_t flags);
// RESET to every stage.
void StageChainReset(StageChain* chain);
// RUN to every stage: the pictures that carry the chain's run of frames when it renders with
// the settings, in chain order; none when no stage carries anything between frames. An owner
// that renders several runs in turn on one chain keeps each run's copies of them; cleared to
// 0 in every plane they start a run as a new chain does.
void StageChainRunPictures(StageChain* chain, const FxSettings* settings, StageRunPictures* run);
// RELEASE to every stage that holds a state.
void StageChainRelease(StageChain* chain);
// Deletes the chain with its Pool; release first.
void StageChainFree(StageChain* chain);

// ---- Window mappings -----------------------------------------------------------------------

// Where in the window the frame lies (START_TIME..END_TIME, mirrored for a reversed window).
std::uint16_t WindowPosition(const FxWindow* window, std::uint32_t index, std::uint32_t count);
// index x 65535 / count, 65535 from count on.
std::uint16_t ProgressOf(std::uint32_t index, std::uint32_t count);
// A ramp from 0 to 65535 across the window.
std::uint16_t WindowRamp(const FxWindow* window, std::uint32_t index, std::uint32_t count);

// The frame count the stages after the sources render with: L0_MOREFRAMES fewer, at least 5.
std::uint32_t SourcesLaterFrameCount(std::uint32_t count, std::uint16_t moreframes);
// The margins (left, top, right, bottom) the sources stage edge-fixes the output by once the
// later stages have drawn it.
inline constexpr std::int32_t kSourcesEdgeFix[4] = {1, 1, 2, 2};

// The stage handlers, in chain order.
int StageSources(StageEntry* entry, StageMessage* message);
int StageOverlay(StageEntry* entry, StageMessage* message);
int StageDiffusor(StageEntry* entry, StageMessage* message);
int StageMixer(StageEntry* entry, StageMessage* message);
