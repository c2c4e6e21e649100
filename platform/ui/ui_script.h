// Scripted answers for modal dialogs, message boxes, menus and the common dialogs, and the
// log of what the window layer only records.
//
// Every modal thing here (DialogBoxParam, MessageBox, TrackPopupMenu, ChooseColor,
// GetOpenFileName, GetSaveFileName, SHBrowseForFolder) is a real window with a loop of its
// own. When its loop has nothing left to do:
// - in scripted mode (a test called script::Begin) it takes the first answer of the script,
//   which must be of its kind; a modal that no answer fits, or whose answer left it open,
//   is reported to the failure handler and ends with its default answer;
// - with a real display it waits for the user;
// - otherwise it ends with its default answer (Escape for dialogs, the default button for
//   message boxes, nothing picked for menus, Cancel for the common dialogs) and logs it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messages.h"

namespace winplat::ui {

struct MessageBoxView {
  HWND box;
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;  // MB_* flags
};

struct MenuRowView {
  UINT id;
  std::string text;
  bool separator;
  bool checked;
  bool grayed;
  std::vector<MenuRowView> submenu;  // a popup row's rows
};

struct MenuView {
  HWND owner;
  POINT at;  // screen point the menu was asked at
  std::vector<MenuRowView> rows;
};

// The open, save or folder dialog while a script answers it.
struct FileDialogView {
  HWND dialog;
  HWND hook_dialog;  // the child dialog of the caller's template, or null
  std::string title;
  std::string initial_folder;
  std::string initial_name;
  std::vector<std::pair<std::string, std::string>> filters;  // (name, pattern)
  // Makes path the dialog's current selection; the hook hears CDN_SELCHANGE.
  std::function<void(const std::string& path)> select;
};

namespace script {

// Scripted mode: from now on modals take their answers from the script, in order, and an
// unanswered modal is a failure. End leaves it; answers not used by then are failures too.
void Begin();
void End();
bool Active();
// Called with a description of every failure (the tests make it a test failure).
void SetFailureHandler(std::function<void(const std::string&)> handler);

// A modal dialog: run drives it (ui_driver.h) while its loop is idle and must end it.
void Dialog(std::function<void(HWND dialog)> run);
// A message box answered with answer (IDOK, IDYES ...); check sees it first.
void MessageBox(int answer, std::function<void(const MessageBoxView&)> check = nullptr);
// A popup menu: pick answers the command id to choose, 0 to dismiss it. The id must be an
// enabled item of the menu.
void Menu(std::function<UINT(const MenuView&)> pick);
void Menu(UINT id);
// The colour chooser: pick answers the colour, or nothing for Cancel; it sees the colour the
// chooser opened with.
void Colour(std::function<std::optional<COLORREF>(COLORREF initial)> pick);
// The open and save dialogs and the folder chooser: pick answers the path, or nothing for
// Cancel.
void OpenFile(std::function<std::optional<std::string>(FileDialogView&)> pick);
void SaveFile(std::function<std::optional<std::string>(FileDialogView&)> pick);
void Folder(std::function<std::optional<std::string>(FileDialogView&)> pick);
// Answers not used yet.
std::size_t Unused();

}  // namespace script

// The layer's log: default answers taken without a script, help asked, documents opened,
// beeps. Each entry is also written to standard error.
std::vector<std::string> UiLog();
void UiLogClear();
void UiLogAdd(const std::string& entry);

}  // namespace winplat::ui
