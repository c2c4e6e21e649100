// What the common dialogs share. For the sources of platform/ui only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"

namespace winplat::ui {

// The answer of the next CommDlgExtendedError.
void SetDialogError(DWORD error);
// Makes the dialog of the template, owned by owner's top-level window, and runs it modally:
// a script's answer of the kind goes to apply with the dialog; the default answer is Cancel.
// The result the dialog ended with, or -1 (CDERR_DIALOGFAILURE) when it cannot be made.
INT_PTR RunCommonDialog(const DLGTEMPLATE& tmpl, HWND owner, DLGPROC proc, LPARAM param, ModalKind kind,
                        const std::string& what, const std::function<void(HWND, ScriptAnswer&)>& apply);

}  // namespace winplat::ui
