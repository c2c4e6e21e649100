// The editor session: the one open editor of the process. Opening it makes the editor
// context with the effect store of the settings file, the working copies of the edited
// settings, the preview cache and the editor's window classes, and binds the main dialog's
// state to it; closing saves the store when it was changed and frees everything. The
// stand-alone run does the same around a modal main dialog with a context of its own.
//
// Nothing here takes a lock: the engine interface holds the engine lock around its calls.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"
#include "platform/ui/messages.h"

struct EditorContext;

// What the opener of a session gives.
struct EditorSessionParams {
  // Preview frames. Without a rate: 0 takes the preview length of the preview settings, a
  // negative value counts seconds.
  std::int32_t frames;
  std::uint8_t fps;        // 0: from the preview settings (stand-alone) or the context's 25
  FxSettings* settings;    // the caller's record, or null
  HWND owner;              // EditorRunStandalone only
  std::uint32_t flags;     // CONTEXT_* session flags, or-ed into the context's flags
  float aspect;            // EditorRunStandalone only, when above 0.1
};

// The Preview check box and the result preview's scale.
constexpr std::uint32_t PREVIEW_OPTION_ANIMATE = 1;  // work-step previews animate
struct PreviewOptions {
  std::uint32_t flags;
  std::uint16_t scale;  // 65535: full size
};

// Opens a session with params; with null params rebinds the dialog state to the open session
// (null when none is open). A second open with params while a session is open is refused
// (null) and leaves the open session as it is.
EditorContext* EditorSessionOpen(const EditorSessionParams* params);
// Closes the open session (also harmless without one); with copy_back the current settings
// go to the caller's record first, unless they are that record.
void EditorSessionClose(int copy_back);
// The open session's context, or null.
EditorContext* EditorSessionContext();

// Binds the main dialog's state to a context for a page that the host creates from the
// embedded template: 1. Detach undoes it.
int EditorDialogAttach(EditorContext* context, PreviewOptions* caller, PreviewOptions* working);
void EditorDialogDetach(EditorContext* context);
// Runs the main dialog modally on the context: 1 Ok, 0 Cancel.
INT_PTR EditorRunModal(EditorContext* context, HWND owner, PreviewOptions* caller, PreviewOptions* working);
// A whole stand-alone editing run with its own context: the dialog's result (0 when no
// context could be made).
INT_PTR EditorRunStandalone(const EditorSessionParams* params);

// The library's big icon for a dialog, and the dialog centred.
void DialogInitIcon(EditorContext* context, HWND dialog);
