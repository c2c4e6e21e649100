// The system's window classes: the dialog class and the standard controls, registered once
// before any class is looked up. The common controls join them through InitCommonControls.
#include <mutex>

#include "platform/ui/control_internal.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/input.h"

namespace winplat::ui {

void RegisterStandardClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSystemClass(kDialogClass, CS_DBLCLKS, DefDlgProcA, LoadCursorA(nullptr, IDC_ARROW), nullptr,
                        DLGWINDOWEXTRA);
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterComboBoxClass();
  });
}

}  // namespace winplat::ui
