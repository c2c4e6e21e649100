/*
 * Turns the caller's ICC_ bits into window class registrations: both public entry points end in
 * one function, which registers the standard classes first and then each control class whose bit
 * is set.
 */
#include "platform/ui/common_controls.h"

#include <mutex>

#include "platform/ui/control_internal.h"

namespace winplat::ui {

void RegisterTrackbarClass();
void RegisterTabClass();
void RegisterProgressClass();
void RegisterTreeViewClass();

void RegisterCommonControlClasses(DWORD classes) {
  RegisterStandardClasses();
  // One lock for the process, so two threads cannot run the registrations below together.
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  if (classes & ICC_BAR_CLASSES) RegisterTrackbarClass();
  if (classes & ICC_TAB_CLASSES) RegisterTabClass();
  if (classes & ICC_PROGRESS_CLASS) RegisterProgressClass();
  if (classes & ICC_TREEVIEW_CLASSES) RegisterTreeViewClass();
}

}  // namespace winplat::ui

void InitCommonControls() { winplat::ui::RegisterCommonControlClasses(ICC_WIN95_CLASSES); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  winplat::ui::RegisterCommonControlClasses(init->dwICC);
  return TRUE;
}
