// The folder browser: the drives and their folders as a tree that opens as it is browsed.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/task_memory.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialog_internal.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/shell.h"
#include "platform/win/drives.h"
#include "platform/win/files.h"
#include "platform/win/find.h"

namespace {

constexpr WORD kTree = 100;
constexpr WORD kTitle = 101;
constexpr WORD kStatus = 102;

// State of one folder dialog, on the stack of SHBrowseForFolderA while it runs. Tree items hold an
// index into paths, which only grows, so indices stay valid; chosen is empty until a folder is
// selected.
struct Browser {
  BROWSEINFOA* info;
  std::vector<std::string> paths;  // by item parameter
  std::string chosen;
};

// The folder must not be empty, as back() needs a character. Drive roots already end in a
// backslash and get no second one.
std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Packs a path into an item list that SHGetPathFromIDListA can read back. The size field counts
// itself, the text and its terminator: "C:\" gives 2 + 3 + 1 = 6, and the ending zero WORD brings
// the block to 8 bytes. The receiver frees it with CoTaskMemFree; null means no memory.
LPITEMIDLIST ListOf(const std::string& path) {
  const std::size_t cb = sizeof(WORD) + path.size() + 1;
  // One item holding the path, then the empty item that ends a list.
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(cb + sizeof(WORD)));
  if (!bytes) return nullptr;
  const WORD size = static_cast<WORD>(cb);
  const WORD end = 0;
  std::memcpy(bytes, &size, sizeof size);
  std::memcpy(bytes + sizeof(WORD), path.c_str(), path.size() + 1);
  std::memcpy(bytes + cb, &end, sizeof end);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

HTREEITEM Add(HWND tree, Browser& b, HTREEITEM parent, const std::string& text, const std::string& path) {
  // Stored before the item is inserted, so the index is already valid if the tree sends a
  // notification during the insert.
  b.paths.push_back(path);
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<LPSTR>(text.c_str());
  ins.item.lParam = static_cast<LPARAM>(b.paths.size() - 1);
  // Claims children without looking, which gives the item a button at no cost of a disk scan. Fill
  // takes the claim back if the folder turns out to have none.
  ins.item.cChildren = 1;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

LPARAM ParamOf(HWND tree, HTREEITEM item) {
  TVITEMA v{};
  v.mask = TVIF_PARAM;
  v.hItem = item;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&v));
  return v.lParam;
}

// The subfolders go in when a folder first opens; a folder without any shows no button.
void Fill(HWND tree, Browser& b, HTREEITEM item) {
  // An item with children has been filled before; a second pass would add each folder twice.
  if (SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))) return;
  // This must be a copy: Add appends to paths, and a reference into the vector could dangle once
  // it reallocates.
  const std::string folder = b.paths[static_cast<std::size_t>(ParamOf(tree, item))];
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &data);
  bool any = false;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
      Add(tree, b, item, name, Join(folder, name));
      any = true;
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // The zeroed structure sets the child count to 0, which removes the button.
  if (!any) {
    TVITEMA v{};
    v.mask = TVIF_CHILDREN;
    v.hItem = item;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&v));
  }
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Opens the tree down to the folder of path and selects it; false when no item is it.
bool SelectPath(HWND tree, Browser& b, std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  HTREEITEM found = nullptr;
  while (item) {
    // A reference into paths, valid only until Fill adds entries, so it is not used after that
    // call in the same round.
    const std::string& p = b.paths[static_cast<std::size_t>(ParamOf(tree, item))];
    // Paths longer than three characters lose a trailing slash for the comparison; a root such as
    // "C:\" keeps its own.
    const std::string trimmed = p.size() > 3 && p.back() == '\\' ? p.substr(0, p.size() - 1) : p;
    // The prefix must end at a folder boundary, so "C:\work" does not lead to "C:\workshop". A
    // root ends in a backslash itself and needs no further one.
    const bool prefix = path.size() > trimmed.size() && SameName(path.substr(0, trimmed.size()), trimmed) &&
                        (trimmed.back() == '\\' || path[trimmed.size()] == '\\');
    if (SameName(trimmed, path) || SameName(p, path)) {
      found = item;
      break;
    }
    if (prefix) {
      // Filled before it is expanded, so the children exist for the next step. If expanding also
      // sends a notification, Fill returns early when it finds them.
      Fill(tree, b, item);
      SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
      continue;
    }
    item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  if (!found) return false;
  // A changed selection comes back to BrowserProc as TVN_SELCHANGEDA, and that is where chosen is
  // set.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
  return true;
}

void Callback(HWND dlg, Browser& b, UINT message, LPARAM lparam) {
  if (b.info->lpfn) b.info->lpfn(dlg, message, lparam, b.info->lParam);
}

INT_PTR BrowserProc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrA(dlg, DWLP_USER));
  const HWND tree = GetDlgItem(dlg, kTree);
  switch (message) {
    case WM_INITDIALOG: {
      b = reinterpret_cast<Browser*>(lparam);
      SetWindowLongPtrA(dlg, DWLP_USER, lparam);
      SetDlgItemTextA(dlg, kTitle, b->info->lpszTitle ? b->info->lpszTitle : "");
      for (const winplat::Drive& drive : winplat::DriveTable(false)) {
        const std::string root = std::string(1, drive.letter) + ":\\";
        Add(GetDlgItem(dlg, kTree), *b, TVI_ROOT, std::string(1, drive.letter) + ":", root);
      }
      // Sent once the drives are in the tree, so the callback can set a selection straight away.
      Callback(dlg, *b, BFFM_INITIALIZED, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
      if (hdr->idFrom != kTree) return FALSE;
      const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(hdr);
      // Subfolders are read on opening only, not when an item closes.
      if (hdr->code == TVN_ITEMEXPANDINGA && nm->action == TVE_EXPAND) Fill(tree, *b, nm->itemNew.hItem);
      if (hdr->code == TVN_SELCHANGEDA && nm->itemNew.hItem) {
        b->chosen = b->paths[static_cast<std::size_t>(nm->itemNew.lParam)];
        // The list exists only for the callback's duration and is freed right after, so a callback
        // that wants the path must copy it.
        LPITEMIDLIST list = ListOf(b->chosen);
        Callback(dlg, *b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
        CoTaskMemFree(list);
      }
      return TRUE;
    }
    case BFFM_SETSELECTIONA: {
      char path[MAX_PATH] = "";
      // A nonzero wparam means that lparam is a path string, otherwise an item list.
      if (wparam) {
        // Copies at most one byte less than the buffer, whose zeroed last byte then ends the
        // string.
        std::strncpy(path, reinterpret_cast<LPCSTR>(lparam), sizeof path - 1);
      } else {
        SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lparam), path);
      }
      SelectPath(tree, *b, path);
      return TRUE;
    }
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(dlg, kStatus, reinterpret_cast<LPCSTR>(lparam));
      return TRUE;
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), lparam != 0);
      return TRUE;
    case WM_COMMAND:
      // OK does nothing until a folder has been selected.
      if (LOWORD(wparam) == IDOK && !b->chosen.empty()) EndDialog(dlg, IDOK);
      if (LOWORD(wparam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Returns the chosen folder as a list the caller must free with CoTaskMemFree, or null on cancel
// or failure.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
  if (!info) return nullptr;
  winplat::ui::RegisterCommonControlClasses(ICC_TREEVIEW_CLASSES);
  Browser b{info, {}, {}};
  const DLGITEMTEMPLATE items[] = {
      {SS_LEFT | WS_VISIBLE, 0, 6, 4, 188, 18, kTitle, WC_STATICA, ""},
      {SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 6, 24, 188, 9, kStatus, WC_STATICA, ""},
      {TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 6,
       36, 188, 110, kTree, WC_TREEVIEWA, ""},
      {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 90, 152, 50, 14, IDOK, WC_BUTTONA, "OK"},
      {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 144, 152, 50, 14, IDCANCEL, WC_BUTTONA, "Cancel"},
  };
  const DLGTEMPLATE tmpl{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
                         static_cast<WORD>(std::size(items)), 0, 0, 200, 172, nullptr, "Browse for Folder", 8,
                         "MS Sans Serif", items};
  const auto apply = [&](HWND dlg, winplat::ui::ScriptAnswer& a) {
    const HWND tree = GetDlgItem(dlg, kTree);
    winplat::ui::FileDialogView view{dlg, nullptr, info->lpszTitle ? info->lpszTitle : "", b.chosen, "", {},
                                     [&](const std::string& path) { SelectPath(tree, b, path); }};
    const std::optional<std::string> path = a.file(view);
    if (!path) {
      EndDialog(dlg, IDCANCEL);
      return;
    }
    // Selecting the item also fills chosen through the notification, which must happen before the
    // dialog ends with IDOK. An unknown folder is reported as a script failure.
    if (!SelectPath(tree, b, *path)) {
      winplat::ui::ScriptFailure("the folder browser has no folder \"" + *path + "\"");
      return;
    }
    EndDialog(dlg, IDOK);
  };
  const INT_PTR r = winplat::ui::RunCommonDialog(tmpl, info->hwndOwner, BrowserProc, reinterpret_cast<LPARAM>(&b),
                                                 winplat::ui::ModalKind::kFolder, "Browse for Folder", apply);
  if (r != IDOK) return nullptr;
  if (info->pszDisplayName) {
    std::string name = b.chosen;
    while (name.size() > 3 && name.back() == '\\') name.pop_back();
    const std::size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos && slash + 1 < name.size()) name = name.substr(slash + 1);
    std::strncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
    info->pszDisplayName[MAX_PATH - 1] = '\0';
  }
  return ListOf(b.chosen);
}

// Reads the path from the first item, in the layout ListOf writes. The caller's buffer must hold
// MAX_PATH characters; on failure it is left untouched.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path) return FALSE;
  WORD cb;
  std::memcpy(&cb, list, sizeof cb);
  // A size of 2 or less leaves no room for text; the empty item that ends a list has size 0.
  if (cb <= sizeof(WORD)) return FALSE;
  const char* text = reinterpret_cast<const char*>(list) + sizeof(WORD);
  // The search for the terminator stays within the item's stated size, so text without one is
  // still bounded.
  const std::size_t n = strnlen(text, cb - sizeof(WORD));
  // A length of MAX_PATH would leave no room for the terminator.
  if (n >= MAX_PATH) return FALSE;
  std::memcpy(path, text, n);
  path[n] = '\0';
  return TRUE;
}
