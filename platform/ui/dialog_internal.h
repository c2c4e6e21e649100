// The dialog manager's record of a dialog window. For the sources of platform/ui only.
#pragma once

#include <functional>

#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace winplat::ui {

extern const char* const kDialogClass;

struct DialogInfo : ControlState {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  bool own_font = false;
  INT_PTR result = 0;
  bool ended = false;
  WORD def_id = IDOK;
  bool def_button_seen = false;
  HWND saved_focus = nullptr;
  HWND owner_disabled = nullptr;  // a modal dialog's owner, to enable again at its end
};

// The record of a dialog window, or null for another window.
DialogInfo* DialogOf(const Window& w);

// Creates a dialog (dialog.h's rules); the layer's own boxes come through here too.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND parent, DLGPROC proc,
                              LPARAM param, bool unicode);
// Runs the modal loop of a dialog already created, with its owner disabled, until it ends;
// destroys it and answers its result. When the loop is idle the script's answer of the run's
// kind goes to apply; a default answer calls end_by_default.
INT_PTR RunModalDialog(HWND hwnd, HWND owner, ModalRun& run, const std::function<void(ScriptAnswer&)>& apply,
                       const std::function<void()>& end_by_default);

}  // namespace winplat::ui
