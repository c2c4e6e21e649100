// The open and save dialogs: the folder's entries that match the chosen filter, the file
// name, the filters, and the caller's template with its hook below them.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialog_internal.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_internal.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/win/find.h"

namespace {

constexpr WORD kFolder = 1137;
constexpr WORD kList = 1120;
constexpr WORD kName = 1152;
constexpr WORD kType = 1136;
// A dialog result distinct from IDOK (1) and IDCANCEL (2), so Run can tell a buffer that was too
// small from a cancel and report FNERR_BUFFERTOOSMALL.
constexpr INT_PTR kBufferTooSmall = 3;

// State of one open or save dialog. It lives on Run's stack while the modal dialog runs; FileProc
// gets its address with WM_INITDIALOG and keeps it in DWLP_USER for later messages.
struct FileDialog {
  OPENFILENAMEA* ofn;
  bool save;
  std::string title;
  std::string folder;
  std::string initial_name;
  std::vector<std::pair<std::string, std::string>> filters;
  // Zero-based index into filters, while the caller's nFilterIndex counts from one; Run and
  // FillResult convert between them.
  int filter = 0;
  HWND hook = nullptr;
  // Each tree item carries its index in this vector as its parameter, so the vector and the tree
  // must be rebuilt together, as Refresh does.
  std::vector<std::string> entries;  // folders end with '\'
  // Set while the code itself changes the controls; FileProc then ignores the list's
  // notifications.
  bool busy = false;
};

bool IsAbsolute(const std::string& p) {
  return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

std::string Join(const std::string& folder, const std::string& name) {
  if (IsAbsolute(name)) return name;
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// Returns the path without its last part, or an empty string when it has no slash. A drive root
// keeps its slash: "C:\a.txt" gives "C:\", while "C:\dir\a.txt" gives "C:\dir".
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return "";
  return slash == 2 && path[1] == ':' ? path.substr(0, 3) : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // for a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// '*' and '?' wildcards, without regard to case.
bool Match(const char* pattern, const char* name) {
  if (!*pattern) return !*name;
  // A star either stands for nothing, and the rest of the pattern is tried here, or takes one
  // character and stays in force. For "*.txt" and "a.txt" it takes the "a", then ".txt" matches
  // the rest.
  if (*pattern == '*') return Match(pattern + 1, name) || (*name && Match(pattern, name + 1));
  if (!*name) return false;
  // The casts matter because tolower is undefined for negative values, which a plain char above
  // 127 can be.
  const bool same = *pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name));
  return same && Match(pattern + 1, name + 1);
}

// Tries each pattern of a semicolon-separated list, such as "*.cpp; *.h", and stops at the first
// that fits. An empty list matches no name.
bool Matches(const std::string& patterns, const std::string& name) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    // Drops leading blanks only. For a blank piece the search returns npos, so erase removes it
    // all and the next test skips it.
    p.erase(0, p.find_first_not_of(' '));
    // "*.*" accepts every name by convention, even one without a dot, which Match alone would
    // refuse.
    if (!p.empty() && (p == "*.*" || Match(p.c_str(), name.c_str()))) return true;
    start = end + 1;
  }
  return false;
}

// The hook's procedure has the platform's hook type; the child dialog runs it through this.
thread_local LPOFNHOOKPROC t_creating_hook = nullptr;
// Maps each hook window to its procedure, per thread, since a window's messages run on the thread
// that created it.
thread_local std::map<HWND, LPOFNHOOKPROC> t_hooks;

INT_PTR HookTrampoline(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = t_hooks.find(hwnd);
  // The first messages reach the hook window before CreateDialogIndirectParamA has returned its
  // handle. The window is therefore entered here on first sight, with the procedure AddHook left
  // in t_creating_hook.
  if (it == t_hooks.end()) {
    if (!t_creating_hook) return FALSE;
    it = t_hooks.emplace(hwnd, t_creating_hook).first;
  }
  return static_cast<INT_PTR>(it->second(hwnd, message, wparam, lparam));
}

// Sends a notification to the hook window and returns its answer, or zero when there is no hook.
// The structure lives on the stack, so the hook may use it only during the call.
LRESULT NotifyHook(HWND dlg, FileDialog& d, UINT code) {
  if (!d.hook) return 0;
  OFNOTIFYA nm{};
  nm.hdr.hwndFrom = dlg;
  nm.hdr.code = code;
  nm.lpOFN = d.ofn;
  return SendMessageA(d.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

void Refresh(HWND dlg, FileDialog& d) {
  const HWND list = GetDlgItem(dlg, kList);
  // Emptying and refilling the tree can move the selection, and a notification handled meanwhile
  // would index entries while it is being rebuilt.
  d.busy = true;
  SendMessageA(list, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  d.entries.clear();
  std::vector<std::string> files;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(Join(d.folder, "*.*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      // Only "." is dropped; ".." stays in the list as the way up, and Navigate resolves it.
      if (name == ".") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Folders go straight into entries and files are held back until the scan ends, so folders
        // come first. The filter applies to files alone, which keeps every folder reachable.
        d.entries.push_back(name + "\\");
      } else if (d.filters.empty() || Matches(d.filters[static_cast<std::size_t>(d.filter)].second, name)) {
        files.push_back(name);
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  d.entries.insert(d.entries.end(), files.begin(), files.end());
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = d.entries[i].data();
    ins.item.lParam = static_cast<LPARAM>(i);
    SendMessageA(list, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
  }
  SetDlgItemTextA(dlg, kFolder, d.folder.c_str());
  d.busy = false;
}

void Navigate(HWND dlg, FileDialog& d, const std::string& to) {
  std::string folder = to;
  // The first FolderPart removes the "..", the second the folder it leaves: "C:\a\b\.." becomes
  // "C:\a\b", then "C:\a". At a root, "C:\.." stays "C:\", as FolderPart returns a root unchanged.
  if (NamePart(folder) == "..") folder = FolderPart(FolderPart(folder));
  if (folder.empty()) return;
  d.folder = folder;
  Refresh(dlg, d);
  // Sent after Refresh, so a hook that asks for the folder with CDM_GETFOLDERPATH gets the new
  // one.
  NotifyHook(dlg, d, CDN_FOLDERCHANGE);
}

// Writes the chosen path and its offsets into the caller's structure. It returns false when there
// is no buffer or the path with its terminator does not fit; the offsets, title and filter index
// then stay as they were.
bool FillResult(FileDialog& d, const std::string& path) {
  OPENFILENAMEA* ofn = d.ofn;
  if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
    // The caller learns the size it needs from the buffer's first two bytes.
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      // The size includes the terminator and is capped at 0xFFFF, the most a WORD can hold.
      const auto need = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return false;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const std::size_t slash = path.find_last_of("\\/");
  // Offsets count characters from the start of the path. In "C:\a\b.txt" the last slash is at 4
  // and the dot at 6, so the name offset is 5 and the extension offset 7.
  ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = path.rfind('.');
  // The dot must come after the first character of the name. A dot in a folder, as in "C:\a.b\c",
  // or one that starts the name therefore counts as no extension and gives 0.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > ofn->nFileOffset ? dot + 1 : 0);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string name = NamePart(path);
    // Unlike the full path, a title that is too long is cut to fit and does not fail the call.
    const std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  ofn->nFilterIndex = static_cast<DWORD>(d.filter + 1);
  return true;
}

// Takes the text of the name field as the answer. A folder is opened instead of returned; a file
// must pass the checks the caller's flags ask for. Each early return leaves the dialog open for
// another try, except when the result does not fit the caller's buffer.
void Ok(HWND dlg, FileDialog& d) {
  char text[1024];
  GetDlgItemTextA(dlg, kName, text, sizeof text);
  std::string name = text;
  if (name.empty()) return;
  std::string path = Join(d.folder, name);
  if (IsFolder(path)) {
    SetDlgItemTextA(dlg, kName, "");
    Navigate(dlg, d, path);
    return;
  }
  const DWORD flags = d.ofn->Flags;
  // Runs before the existence checks, so the overwrite prompt asks about the final name. With the
  // default "txt", "report" becomes "report.txt", while "v1.2" has a dot and stays as it is.
  if (d.save && d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt && NamePart(path).find('.') == std::string::npos) {
    path += std::string(".") + d.ofn->lpstrDefExt;
  }
  if ((flags & OFN_PATHMUSTEXIST) && !FolderPart(path).empty() && !IsFolder(FolderPart(path))) {
    MessageBoxA(dlg, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(), d.title.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!d.save && (flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
    MessageBoxA(dlg, (NamePart(path) + "\nFile not found.\nCheck the file name and try again.").c_str(), d.title.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The tests run left to right, so the question appears only for a save over an existing path
  // with the flag set. An answer other than Yes returns to the dialog.
  if (d.save && (flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
      MessageBoxA(dlg, (path + " already exists.\nDo you want to replace it?").c_str(), d.title.c_str(),
                  MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return;
  }
  // The result is written before CDN_FILEOK goes out, because the hook reads the chosen path
  // through lpOFN.
  if (!FillResult(d, path)) {
    EndDialog(dlg, kBufferTooSmall);
    return;
  }
  // A nonzero answer from the hook refuses the file and keeps the dialog open.
  if (NotifyHook(dlg, d, CDN_FILEOK)) return;
  EndDialog(dlg, IDOK);
}

// Lets a script choose a path as a user would: it changes folder when needed, puts the name in the
// field and tells the hook. The name is set after Navigate so that the hook's CDN_SELCHANGE sees
// both in place.
void Select(HWND dlg, FileDialog& d, const std::string& path) {
  const std::string folder = FolderPart(path);
  if (!folder.empty() && folder != d.folder && IsFolder(folder)) Navigate(dlg, d, folder);
  d.busy = true;
  SetDlgItemTextA(dlg, kName, NamePart(path).c_str());
  d.busy = false;
  NotifyHook(dlg, d, CDN_SELCHANGE);
}

// The hook's template goes under the dialog's own controls; the dialog grows to hold it.
void AddHook(HWND dlg, FileDialog& d) {
  OPENFILENAMEA* ofn = d.ofn;
  if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return;
  const DLGTEMPLATE* child = nullptr;
  if ((ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName) {
    HRSRC res = FindResourceA(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
    child = res ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(ofn->hInstance, res))) : nullptr;
  }
  // Stands in when the caller gives a hook but no usable template. The hook still gets a window to
  // receive messages, and its zero size adds no room to the dialog.
  const DLGTEMPLATE empty{DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, 0, nullptr, "", 0, nullptr, nullptr};
  const DLGTEMPLATE* tmpl = child ? child : &empty;
  RECT client;
  GetClientRect(dlg, &client);
  // Needed only while the window is being created; HookTrampoline has stored the procedure by the
  // time it is cleared.
  t_creating_hook = ofn->lpfnHook;
  // The hook receives the caller's OPENFILENAMEA as the parameter of its WM_INITDIALOG.
  d.hook = CreateDialogIndirectParamA(ofn->hInstance, tmpl, dlg, HookTrampoline, reinterpret_cast<LPARAM>(ofn));
  t_creating_hook = nullptr;
  if (!d.hook) return;
  RECT hook;
  GetWindowRect(d.hook, &hook);
  // A child's position is relative to its parent's client area, so this y puts it just below the
  // dialog's present content.
  SetWindowPos(d.hook, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(d.hook, SW_SHOW);
  RECT outer;
  GetWindowRect(dlg, &outer);
  // The width grows only by what the hook exceeds the client area: 450 against 400 adds 50, and a
  // narrower hook adds nothing. The height grows by the hook's full height.
  const int grow_x = std::max<int>(0, (hook.right - hook.left) - client.right);
  SetWindowPos(dlg, nullptr, 0, 0, outer.right - outer.left + grow_x, outer.bottom - outer.top + (hook.bottom - hook.top),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the size needed with the terminator whether or not it copied, so a caller can ask first
// with a null buffer. Text that does not fit is not copied at all: "abc" needs a size of 4.
int CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  if (buffer && size > text.size()) std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<int>(text.size() + 1);
}

INT_PTR FileProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<FileDialog*>(lparam);
      // Stored before the controls are filled, since they may send notifications that look up this
      // pointer.
      SetWindowLongPtrA(dlg, DWLP_USER, lparam);
      SetWindowTextA(dlg, d->title.c_str());
      for (const auto& f : d->filters) SendDlgItemMessageA(dlg, kType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
      SendDlgItemMessageA(dlg, kType, CB_SETCURSEL, static_cast<WPARAM>(d->filter), 0);
      SetDlgItemTextA(dlg, IDOK, d->save ? "&Save" : "&Open");
      Refresh(dlg, *d);
      SetDlgItemTextA(dlg, kName, d->initial_name.c_str());
      // The hook is added once the list and name are filled, so CDN_INITDONE reaches it with a
      // complete dialog.
      AddHook(dlg, *d);
      NotifyHook(dlg, *d, CDN_INITDONE);
      SetFocus(GetDlgItem(dlg, kName));
      SendDlgItemMessageA(dlg, kName, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager to leave the focus where it was just set.
      return FALSE;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr->idFrom != kList || d->busy) return FALSE;
      if (hdr->code == TVN_SELCHANGEDA) {
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(hdr);
        if (!nm->itemNew.hItem) return TRUE;
        const std::string& entry = d->entries[static_cast<std::size_t>(nm->itemNew.lParam)];
        // Choosing a folder leaves the name field alone, so a name already typed survives
        // browsing.
        if (entry.back() != '\\') SetDlgItemTextA(dlg, kName, entry.c_str());
        NotifyHook(dlg, *d, CDN_SELCHANGE);
      } else if (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN) {
        TVITEMA item{};
        item.mask = TVIF_PARAM;
        // These notifications carry no item, so the tree is asked for its current one.
        item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(hdr->hwndFrom, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!item.hItem || !SendMessageA(hdr->hwndFrom, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return TRUE;
        // A copy, because Navigate leads to Refresh, which clears entries.
        const std::string entry = d->entries[static_cast<std::size_t>(item.lParam)];
        if (entry.back() == '\\') {
          // The trailing slash comes off first, so that NamePart can recognise ".." in Navigate.
          Navigate(dlg, *d, Join(d->folder, entry.substr(0, entry.size() - 1)));
        } else {
          Ok(dlg, *d);
        }
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          Ok(dlg, *d);
          break;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          break;
        case kType:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            d->filter = static_cast<int>(SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0));
            Refresh(dlg, *d);
            NotifyHook(dlg, *d, CDN_TYPECHANGE);
          }
          break;
        default:
          break;
      }
      return TRUE;
    case CDM_GETSPEC:
    case CDM_GETFILEPATH:
    case CDM_GETFOLDERPATH: {
      char name[1024];
      GetDlgItemTextA(dlg, kName, name, sizeof name);
      const std::string text = message == CDM_GETSPEC ? std::string(name)
                               : message == CDM_GETFOLDERPATH ? d->folder
                                                              : Join(d->folder, name);
      // A dialog procedure's return value only says that the message was handled; the sender gets
      // the size from DWLP_MSGRESULT.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, CopyOut(text, wparam, lparam));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Splits the caller's block of name and pattern strings, each ended by a null, up to an empty
// name. "Text\0*.txt\0\0" gives one pair.
std::vector<std::pair<std::string, std::string>> Filters(LPCSTR filter) {
  std::vector<std::pair<std::string, std::string>> out;
  while (filter && *filter) {
    std::string name = filter;
    filter += name.size() + 1;
    const std::string pattern = filter;
    filter += pattern.size() + 1;
    out.emplace_back(name, pattern);
    // An empty pattern may already be the end of the block, so reading stops instead of running
    // past it.
    if (pattern.empty()) break;
  }
  return out;
}

BOOL Run(OPENFILENAMEA* ofn, bool save) {
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
    winplat::ui::SetDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Clears an earlier error, so that after a FALSE return a plain cancel can be told from a
  // failure.
  winplat::ui::SetDialogError(0);
  winplat::ui::RegisterCommonControlClasses(ICC_TREEVIEW_CLASSES);
  FileDialog d{};
  d.ofn = ofn;
  d.save = save;
  d.title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  d.filters = Filters(ofn->lpstrFilter);
  // Turns the one-based index into a zero-based one and keeps it in range. Zero selects the first
  // filter; with three filters, 5 becomes 4 and is clamped to 2.
  d.filter = d.filters.empty() ? 0 : static_cast<int>(std::clamp<DWORD>(ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0, 0,
                                                                        static_cast<DWORD>(d.filters.size() - 1)));
  const std::string file = ofn->lpstrFile ? ofn->lpstrFile : "";
  d.initial_name = NamePart(file);
  // The starting folder is the caller's directory if it exists, else the folder of the suggested
  // file if that exists, else the root of C.
  if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir)) {
    d.folder = ofn->lpstrInitialDir;
  } else if (!FolderPart(file).empty() && IsFolder(FolderPart(file))) {
    d.folder = FolderPart(file);
  } else {
    d.folder = "C:\\";
  }
  const DLGITEMTEMPLATE items[] = {
      {SS_LEFT | WS_VISIBLE, 0, 6, 6, 44, 9, 0xFFFF, WC_STATICA, "Look &in:"},
      {ES_READONLY | ES_AUTOHSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE, 52, 4, 202, 12, kFolder, WC_EDITA, ""},
      {TVS_SHOWSELALWAYS | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 6, 20, 248, 80, kList, WC_TREEVIEWA, ""},
      {SS_LEFT | WS_VISIBLE, 0, 6, 106, 50, 9, 0xFFFF, WC_STATICA, "File &name:"},
      {ES_AUTOHSCROLL | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 60, 104, 140, 12, kName, WC_EDITA, ""},
      {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 206, 104, 48, 14, IDOK, WC_BUTTONA, "&Open"},
      {SS_LEFT | WS_VISIBLE, 0, 6, 122, 50, 9, 0xFFFF, WC_STATICA, "Files of &type:"},
      {CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, 0, 60, 120, 140, 80, kType, WC_COMBOBOXA, ""},
      {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 206, 120, 48, 14, IDCANCEL, WC_BUTTONA, "Cancel"},
  };
  const DLGTEMPLATE tmpl{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
                         static_cast<WORD>(std::size(items)), 0, 0, 260, 140, nullptr, "", 8, "MS Sans Serif", items};
  // Answers the dialog from a script. The path goes through the name field and Ok, so it meets the
  // same checks, prompts and hook as a typed one; no path means cancel.
  const auto apply = [&](HWND dlg, winplat::ui::ScriptAnswer& a) {
    winplat::ui::FileDialogView view{dlg, d.hook, d.title, d.folder, d.initial_name, d.filters,
                                     [&](const std::string& path) { Select(dlg, d, path); }};
    const std::optional<std::string> path = a.file(view);
    if (!path) {
      EndDialog(dlg, IDCANCEL);
      return;
    }
    SetDlgItemTextA(dlg, kName, path->c_str());
    Ok(dlg, d);
  };
  const INT_PTR r = winplat::ui::RunCommonDialog(tmpl, ofn->hwndOwner, FileProc, reinterpret_cast<LPARAM>(&d),
                                                 save ? winplat::ui::ModalKind::kSaveFile : winplat::ui::ModalKind::kOpenFile,
                                                 d.title, apply);
  // Window handles can be reused, and a leftover entry would send a later hook window's messages
  // to this caller's procedure.
  t_hooks.erase(d.hook);
  if (r == kBufferTooSmall) winplat::ui::SetDialogError(FNERR_BUFFERTOOSMALL);
  return r == IDOK;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return Run(ofn, true); }
