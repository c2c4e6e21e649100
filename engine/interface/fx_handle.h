// Render handles: the state a host's FxHandle names, and the process-wide flags of the render
// interface that the editor interface reads and sets.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/render/stage_chain.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/host_frame.h"
#include "platform/win/win_types.h"

// A handle's run of frames: its frames from a progress on, of one record at one output size.
// A frame's trail holds only earlier frames of its handle's run (render_exports.h).
struct FxRun {
  std::uint8_t started;  // the handle rendered a frame of the run
  std::uint32_t frame;   // the frame index of its last frame
  std::uint32_t change;  // the handle's change counter then
  std::uint32_t width;   // the output size then
  std::uint32_t height;
  // While another handle renders, copies of the shared chain's run pictures as the run's last
  // frame left them; the pictures stay made for the next time.
  std::uint8_t saved;
  int count;
  Picture* pictures[kStageRunPictures];
};

struct FxHandleState {
  HostFrame input_a;
  HostFrame input_b;
  HostFrame output;
  double placement;  // from the frame's info; kept, not used
  double progress;
  float quality;
  std::uint32_t flags;       // RENDER_FLAG_*
  HANDLE render_hold;        // the engine lock while Orv_BeginRenderFxDef's second hold is held
  std::uint8_t obtained;     // an effect was obtained and not released
  std::uint32_t change_counter;  // +1 whenever the stored record changes
  std::uint32_t stored_size;     // the size the host gave with the stored record; 0: none
  std::uint8_t record[kFxRecordMaxSize];
  FxRun run;
  // The store path last obtained by name, whole: however long, the same path names the same
  // effect again.
  std::string effect_path;
};

// Drops the handle's render hold when the calling thread holds it.
void FxHandleDropRenderHold(FxHandleState* handle);
// Whether a per-frame call on the handle is refused because it holds no effect; a refusal
// sets the refusal flag.
bool FxHandleRefuses(const FxHandleState* handle);

// Set whenever a render call is refused; the editor interface reports and clears it.
void RenderRefusalSet();
void RenderRefusalClear();
int RenderRefusalFlag();
// Set while an editor session that asked for exclusive preview is open: render handles cannot
// obtain effects then.
void RenderExclusiveSet(int on);
int RenderExclusive();
