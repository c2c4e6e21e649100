// The shell's part: files dropped on windows, documents opened with their handler, help.
//
// Opening documents and help are recorded in the layer's log (ui_script.h). With a real
// display a document that is opened ("open" or the default verb) is also handed to the
// desktop's opener (xdg-open) as one argument, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/ui/messages.h"
#include "platform/win/files.h"

struct HDROP__;
using HDROP = HDROP__*;

// Sets or clears WS_EX_ACCEPTFILES: WM_DROPFILES (wParam: the HDROP) reaches only windows that
// accept files, or the nearest of their parents that does.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. buffer null: the length of name index without the
// terminator. Otherwise copies the name (size characters with the terminator) and answers
// the count copied. Names are Windows paths in code page 1252.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that got the drop; TRUE when it
// lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop; its handle is refused afterwards.
void DragFinish(HDROP drop);

// Values of 32 and below are errors.
constexpr std::intptr_t SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, int show);

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FINDER = 0x000B;
BOOL WinHelpA(HWND hwnd, LPCSTR help_file, UINT command, ULONG_PTR data);

// The shell's allocator: the task allocator (task_memory.h) behind an interface.
inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
struct IMalloc : IUnknown {
  static constexpr const IID& kIid = IID_IMalloc;
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  // At least the size asked for; (SIZE_T)-1 for null.
  virtual SIZE_T GetSize(void* block) = 0;
  // -1: the allocator cannot tell whether it made a block.
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};
// One allocator for the process; Release on it is harmless.
HRESULT SHGetMalloc(IMalloc** allocator);

// The folder browser. Its answer is an item list of the one folder chosen, in task memory
// (freed with the shell's allocator or CoTaskMemFree), which SHGetPathFromIDList turns into
// the folder's path.
struct SHITEMID {
  WORD cb;  // the size of the item with this field
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// Messages to the callback, and from it to the browser.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};

// The chosen folder's item list, or null on Cancel.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* browse);
// Copies the folder's path (MAX_PATH characters) into path.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);

namespace winplat::ui {

// A drop of files at a screen point onto the window there (the test driver's and the real
// display's); false when no window there accepts files.
bool DropFilesAt(POINT screen, const std::vector<std::string>& files);

}  // namespace winplat::ui
