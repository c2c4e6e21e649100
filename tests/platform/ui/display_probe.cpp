// A program with one dialog on the real display, for the display test: it writes the dialog's
// snapshot, prints where the dialog and its OK button are on the screen, and ends when the
// button is clicked (or after 30 seconds without a click).
#include <cstdio>
#include <iterator>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/timers.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/window.h"

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 8, 8, 150, 20, 100, WC_STATICA, "Click OK to end the display test."},
    {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 60, 34, 50, 14, IDOK, WC_BUTTONA, "OK"},
};
const DLGTEMPLATE kDialog{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                          std::size(kItems), 60, 50, 170, 56, nullptr, "Display", 8, "MS Sans Serif", kItems};

INT_PTR Proc(HWND, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    std::printf("clicked\n");
    std::fflush(stdout);
    PostQuitMessage(0);
  }
  return message == WM_COMMAND;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, Proc, 0);
  if (!dialog) return 3;
  winplat::ui::driver::Pump();
  if (!winplat::ui::driver::Snapshot(dialog, argv[1])) return 4;
  RECT r;
  GetWindowRect(dialog, &r);
  RECT button;
  GetClientRect(GetDlgItem(dialog, IDOK), &button);
  POINT ok{button.right / 2, button.bottom / 2};
  ClientToScreen(GetDlgItem(dialog, IDOK), &ok);
  std::printf("window %ld %ld %ld %ld button %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
              static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top), static_cast<long>(ok.x),
              static_cast<long>(ok.y));
  std::fflush(stdout);
  SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(5); });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}
