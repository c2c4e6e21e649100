/*
 * Builds a common dialog from its template, runs it modally with a script's answer or a cancel as
 * the way out, and keeps the error code for each thread.
 */
#include "platform/ui/common_dialogs.h"

#include "platform/ui/common_dialog_internal.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/window.h"

namespace {

// RunCommonDialog writes this only when creation fails; any other run leaves the earlier value.
thread_local DWORD t_error = 0;

}  // namespace

namespace winplat::ui {

void SetDialogError(DWORD error) { t_error = error; }

INT_PTR RunCommonDialog(const DLGTEMPLATE& tmpl, HWND owner, DLGPROC proc, LPARAM param, ModalKind kind,
                        const std::string& what, const std::function<void(HWND, ScriptAnswer&)>& apply) {
  // A child given as owner is replaced by its root window; a null or destroyed one gives no owner.
  const HWND owner_top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  const HWND hwnd = CreateDialogFromTemplate(nullptr, &tmpl, owner_top, proc, param, false);
  if (!hwnd) {
    SetDialogError(CDERR_DIALOGFAILURE);
    return -1;
  }
  ModalRun run{kind, what};
  return RunModalDialog(hwnd, owner_top, run, [&](ScriptAnswer& a) { apply(hwnd, a); },
                        [&] { EndDialog(hwnd, IDCANCEL); });
}

}  // namespace winplat::ui

DWORD CommDlgExtendedError() { return t_error; }
