// What the modal loops of the window layer do when they have nothing to do (ui_script.h).
// For the sources of platform/ui only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/ui_script.h"

namespace winplat::ui {

enum class ModalKind { kDialog, kMessageBox, kMenu, kColour, kOpenFile, kSaveFile, kFolder };

// One answer of a script, of one kind.
struct ScriptAnswer {
  ModalKind kind = ModalKind::kDialog;
  std::function<void(HWND)> dialog;
  int box_answer = 0;
  std::function<void(const MessageBoxView&)> box_check;
  std::function<UINT(const MenuView&)> menu;
  std::function<std::optional<COLORREF>(COLORREF)> colour;
  std::function<std::optional<std::string>(FileDialogView&)> file;
};

// One run of a modal loop.
struct ModalRun {
  ModalKind kind;
  std::string what;  // how logs and failures name it
  bool answered = false;
};

enum class Idle {
  kContinue,  // an answer was applied or the user was waited for: read the queue again
  kDefault,   // end the modal with its default answer now
};

// The step of a loop that found its queue empty: apply is called with the script's answer.
Idle ModalIdle(ModalRun& run, const std::function<void(ScriptAnswer&)>& apply);
// Reports a failure of a script (to the failure handler in scripted mode) and logs it.
void ScriptFailure(const std::string& what);

}  // namespace winplat::ui
