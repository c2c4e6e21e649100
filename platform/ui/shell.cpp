/*
 * Delivers dropped files to windows, opens documents through the desktop and wraps the task
 * allocator in an interface. DropFilesAt puts a heap-allocated Drop in a shared set under a mutex
 * and posts its address with WM_DROPFILES; the query functions look the handle up in that set
 * until DragFinish removes and deletes it. The receiver therefore owns the drop and has to finish
 * it. ShellExecuteA and WinHelpA write to the UI log before anything else, so even refused verbs
 * are recorded.
 */
#include "platform/ui/shell.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/com/server.h"
#include "platform/com/task_memory.h"
#include "platform/ui/display.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"
#include "platform/win/path_map.h"

extern char** environ;

namespace {

struct Drop {
  POINT point;      // in the client coordinates of the window that got it
  bool in_client;
  std::vector<std::string> files;
};

struct Drops {
  std::mutex lock;
  std::set<Drop*> live;
};

Drops& TheDrops() {
  static auto* drops = new Drops;
  return *drops;
}

// The handle is only compared with the set's entries, never dereferenced, so a finished or
// invented handle gives null.
Drop* Live(HDROP handle) {
  Drops& d = TheDrops();
  std::lock_guard<std::mutex> g(d.lock);
  auto* drop = reinterpret_cast<Drop*>(handle);
  return d.live.count(drop) ? drop : nullptr;
}

// Keeps no state: one object serves the process and is never freed.
class ShellAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IMalloc, this}}, iid, out);
  }
  // Fixed counts: the object is static, so references are not tracked and Release never reaches
  // zero.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* block, SIZE_T size) override { return CoTaskMemRealloc(block, size); }
  void Free(void* block) override { CoTaskMemFree(block); }
  // Task memory comes from the C heap, which knows each block's usable size.
  SIZE_T GetSize(void* block) override { return block ? malloc_usable_size(block) : static_cast<SIZE_T>(-1); }
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

// The desktop's opener gets the document or address as its one argument: no shell reads it.
void HandToDesktop(const std::string& target) {
  std::string arg = target;
  // Text with "://" or a leading "mailto:" passes unchanged. Anything else is taken as a Windows
  // path and mapped to a host path; if that fails, nothing is opened.
  if (arg.find("://") == std::string::npos && arg.rfind("mailto:", 0) != 0) {
    winplat::MappedPath mapped;
    if (!winplat::MapPath(target.c_str(), &mapped)) return;
    arg = mapped.path;
  }
  // A writable array, because argv takes non-const pointers. posix_spawnp looks the name up in
  // PATH.
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0) {
    // The opener hands over and returns at once; collect it so that it leaves no zombie.
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace

namespace winplat::ui {

bool DropFilesAt(POINT screen, const std::vector<std::string>& files) {
  HWND target = WindowFromPoint(screen);
  // From the window at the point the search climbs through parents until one accepts files. A
  // window that is not a child ends it, so a drop never passes from a top-level window to another.
  WindowPtr w = Peek(target);
  while (w && !(w->ex_style & WS_EX_ACCEPTFILES)) w = w->child() ? Peek(w->parent) : nullptr;
  if (!w) return false;
  auto* drop = new Drop;
  drop->files = files;
  drop->point = screen;
  ScreenToClient(w->handle, &drop->point);
  RECT client;
  GetClientRect(w->handle, &client);
  // False when the drop landed on the frame; DragQueryPoint passes this on as its result.
  drop->in_client = PtInRect(&client, drop->point) != 0;
  {
    // The drop must be in the set before the message is posted, or the receiver's first query
    // could find its handle unknown.
    Drops& d = TheDrops();
    std::lock_guard<std::mutex> g(d.lock);
    d.live.insert(drop);
  }
  PostInput(w->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  return true;
}

}  // namespace winplat::ui

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | static_cast<LONG>(WS_EX_ACCEPTFILES)) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileA(HDROP handle, UINT index, LPSTR buffer, UINT size) {
  Drop* drop = Live(handle);
  if (!drop) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // This value has to be tested before the bounds check, which would otherwise answer 0 for it.
  if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::string& name = drop->files[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  // One character is kept for the terminator: "report.txt" with size 5 copies "repo" and answers
  // 4.
  const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP handle, POINT* point) {
  Drop* drop = Live(handle);
  if (!drop || !point) return FALSE;
  *point = drop->point;
  return drop->in_client;
}

void DragFinish(HDROP handle) {
  Drops& d = TheDrops();
  std::lock_guard<std::mutex> g(d.lock);
  auto* drop = reinterpret_cast<Drop*>(handle);
  // The erase succeeds once per drop, so finishing a handle twice does not delete it twice.
  if (d.live.erase(drop)) delete drop;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, int show) {
  const std::string v = verb ? verb : "";
  const std::string f = file ? file : "";
  winplat::ui::UiLogAdd("shell " + (v.empty() ? std::string("open") : v) + " \"" + f + "\"" +
                        (parameters && *parameters ? std::string(" ") + parameters : std::string()) +
                        (folder && *folder ? std::string(" in \"") + folder + "\"" : std::string()) +
                        " show " + std::to_string(show));
  // An empty verb counts as "open"; every other verb is refused.
  if (!v.empty() && v != "open") return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  if (winplat::ui::DisplayActive() && !f.empty()) HandToDesktop(f);
  // Any value above 32 means success to callers. It is also the answer without a display, for an
  // empty name, and whatever the opener did.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (!allocator) return E_INVALIDARG;
  static ShellAllocator shared;
  *allocator = &shared;
  return S_OK;
}

BOOL WinHelpA(HWND, LPCSTR help_file, UINT command, ULONG_PTR data) {
  winplat::ui::UiLogAdd("help \"" + std::string(help_file ? help_file : "") + "\" command " + std::to_string(command) +
                        " data " + std::to_string(data));
  return TRUE;
}
