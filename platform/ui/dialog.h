// Dialogs: creation from templates, the modal loop, the default dialog procedure, keyboard
// navigation, and reading and writing dialog items.
//
// Creating a dialog sends, in order: to the dialog WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE, WM_MOVE (the dialog procedure does not see these) and WM_SETFONT; each control is
// created in template order and gets WM_SETFONT; then the dialog procedure gets
// WM_INITDIALOG, the first tab stop gets the focus when it answers TRUE (top-level dialogs
// only), and a template with WS_VISIBLE is shown.
//
// Dialog units map to pixels with fixed base units of 6 x 13 (a dialog unit is 1.5 pixels
// across and 1.625 pixels down), whatever font the template names, so layouts are the same
// on every machine.
//
// A modal dialog disables its owner and runs its own loop until EndDialog. When the loop has
// nothing to do it asks the script of a test for its answer (ui_script.h); with a real display
// it waits for the user; otherwise it ends as if Escape was pressed and logs that.
#pragma once

#include "platform/ui/dialog_template.h"
#include "platform/ui/messages.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Window data of dialogs (SetWindowLongPtr indexes).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
constexpr int DLGWINDOWEXTRA = 30;

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;
// WM_ENTERIDLE
constexpr WPARAM MSGF_DIALOGBOX = 0;
constexpr WPARAM MSGF_MENU = 2;

// Modal: the dialog's EndDialog result; -1 when it cannot be created.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                LPARAM param);
// Modeless (and child dialogs with DS_CONTROL | WS_CHILD); the W form makes a Unicode dialog,
// whose controls then notify it in their wide forms.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                LPARAM param);
// Marks the dialog ended with the result and hides it; a modal loop then destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog class's procedure: calls the dialog procedure and does the default handling of
// what it leaves (answering with DWLP_MSGRESULT for what it handles, as on the platform).
LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Tab and arrow keys move the focus, Enter presses the default button (or the focused push
// button) and Escape IDCANCEL, unless the focused control wants those keys (WM_GETDLGCODE);
// other messages of the dialog are translated and dispatched. FALSE for a message of another
// window.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL MapDialogRect(HWND dialog, RECT* rect);
// The client size in pixels of a dialog made from the template, known before the dialog
// exists (the base units are fixed).
SIZE DialogTemplateClientSize(const DLGTEMPLATE& tmpl);
// The base units of the system font: 8 across, 16 down.
LONG GetDialogBaseUnits();

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// Leading blanks, an optional sign (signed), digits, trailing blanks; anything else, or a
// value out of range, answers 0 with *translated FALSE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
