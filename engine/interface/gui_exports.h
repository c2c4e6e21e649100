// Editor handles: the state a host's GuiHandle names, through which it gives the editor an
// effect as a record, opens the editor's session on it, follows the edited effect by the
// handle's generation counter and reads it back. The editor is process-wide: one handle of
// the process has a session at a time.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/orv_exports.h"

struct EditorContext;
struct Picture;
struct Pool;

struct GuiHandleState {
  Pool* pool;                   // scratch memory for encoding and decoding; reset after each use
  FxSettings settings;          // the edited settings
  EditorContext* context;       // the open editor session's context; null without a session
  std::uint32_t copy_back;      // always 0: closing a session copies no settings back
  Picture* sample_a;            // preview sources when the host supplies none
  Picture* sample_b;
  HostCallback callback;        // Orv_SetGuiNtCallback
  std::uint32_t host_value;     // Orv_SetGuiUsrData
  std::uint32_t unused_1;
  GuiPreviewInfo preview;       // Orv_SetGuiPreview; read when a session opens
  std::uint32_t unused_2;
  std::uint32_t preview_frames;  // set when a session opens
  std::uint32_t generation;      // moves whenever the edited effect or the stored record changes
  std::uint32_t generation_encoded;  // the generation at the last re-encoding
  std::uint32_t stored_size;         // size of the stored record; 0: none
  std::uint8_t record[kFxRecordMaxSize];
};

