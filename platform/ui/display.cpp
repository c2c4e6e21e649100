/*
 * Links the window manager to a display back end that is loaded at run time. Outward, each wait
 * first gathers the calling thread's visible top-level windows and hands them over as one list
 * with pixels, titles and focus. Inward, the callbacks in kHost turn what the back end reports
 * into injected input, window messages and activation. The back end is loaded at most once, and
 * g_backend may only be used after DisplayActive has returned true. Pixel and title pointers in
 * the list are borrowed, so whatever owns them has to outlive the sync call.
 */
#include "platform/ui/display.h"

#include <dlfcn.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/display_backend.h"
#include "platform/ui/gdi_surface.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/shell.h"
#include "platform/ui/ui_script.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/path_map.h"

namespace {

using winplat::ui::Peek;
using winplat::ui::WindowPtr;

// Null until Load has opened a back end, and never reset after that.
const WinplatDisplayBackend* g_backend = nullptr;

HWND Handle(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

void OnMouse(unsigned message, int x, int y, std::uintptr_t keys) {
  winplat::ui::InjectMouse(message, POINT{x, y}, keys);
}

void OnKey(int vk, int down, unsigned char ch) { winplat::ui::InjectKey(vk, down != 0, ch); }

void OnClose(std::uint64_t id) {
  const HWND hwnd = Handle(id);
  WindowPtr w = Peek(hwnd);
  // Closing goes through WM_SYSCOMMAND, so the window procedure decides what happens; a window
  // that fails EnabledChain is not asked.
  if (w && winplat::ui::EnabledChain(*w)) winplat::ui::Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnMoved(std::uint64_t id, int x, int y) {
  WindowPtr w = Peek(Handle(id));
  // Sync's own repositioning can come back as a move report. The rectangle already matches then,
  // and SetWindowPos is not called again.
  if (w && (w->rect.left != x || w->rect.top != y)) {
    SetWindowPos(w->handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The display gives windows the keyboard as it shows them, popups that never take the
// activation (menus, dropped lists, tips) too: those leave the active window as it is, and the
// back end hands the keyboard back to it.
void OnActivated(std::uint64_t id) {
  WindowPtr w = Peek(Handle(id));
  if (!w || (w->style & WS_DISABLED)) return;
  // The window is asked as if the left button went down in its client area. Any answer other than
  // MA_ACTIVATE leaves the active window alone.
  const LRESULT activate = winplat::ui::Send(w->handle, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(w->handle),
                                             MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(WM_LBUTTONDOWN)));
  if (activate == MA_ACTIVATE) SetActiveWindow(w->handle);
}

void OnWheel(int delta, int x, int y, std::uintptr_t keys) { winplat::ui::InjectWheel(delta, POINT{x, y}, keys); }

void OnDrop(const char* path, int x, int y) {
  std::string windows_path;
  if (!winplat::WindowsPathOf(path, &windows_path)) {
    winplat::ui::UiLogAdd(std::string("drop of \"") + path + "\" refused: no drive holds it");
    return;
  }
  winplat::ui::DropFilesAt(POINT{x, y}, {windows_path});
}

// The process is asked to quit (SIGTERM, SIGINT): the session ends for every window, and the
// program's loop is told to end.
void OnEndSession() {
  if (winplat::ui::EndSession()) PostQuitMessage(0);
}

// The order must follow the members of WinplatDisplayHost. OnClose and OnActivated have the same
// signature, so swapping them would still compile.
const WinplatDisplayHost kHost{OnMouse, OnKey, OnClose, OnMoved, OnActivated, OnDrop, OnEndSession, OnWheel};

// The back end lies beside this library.
std::string BackendPath() {
  Dl_info info{};
  // The address of a function in this library tells dladdr which file it was loaded from. Without
  // an answer the bare name is left to the loader's search.
  if (!dladdr(reinterpret_cast<const void*>(&winplat::ui::DisplayActive), &info) || !info.dli_fname) {
    return "libwinplat_display.so";
  }
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "libwinplat_display.so";
}

// Runs once, through DisplayActive. Each early return leaves g_backend null, so a failed load is
// not tried again.
void Load() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  // RTLD_NOW makes unresolved symbols fail here, where it can be logged, and not at a later call.
  void* lib = dlopen(BackendPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    winplat::ui::UiLogAdd(std::string("no real display: ") + dlerror());
    return;
  }
  const auto of = reinterpret_cast<const WinplatDisplayBackend* (*)()>(dlsym(lib, "WinplatDisplayBackendOf"));
  const WinplatDisplayBackend* backend = of ? of() : nullptr;
  if (!backend || !backend->open(&kHost)) {
    winplat::ui::UiLogAdd("no real display: the display back end cannot open DISPLAY");
    return;
  }
  // The back end stays loaded for the life of the process: its windows go with it.
  g_backend = backend;
}

// The drag image of a drag in progress lies over the windows, on the screen only.
struct DragSeen {
  HIMAGELIST list = nullptr;
  HWND lock = nullptr;
  bool shown = false;
  POINT top_left{};
  bool operator==(const DragSeen& o) const {
    return list == o.list && lock == o.lock && shown == o.shown && top_left.x == o.top_left.x &&
           top_left.y == o.top_left.y;
  }
};
// The drag as of the last Sync. Any difference marks all windows changed, which also wipes the
// image from where it was.
DragSeen g_drag;
// Owns the composed pixels the back end reads. Map entries stay put when others are added, so
// pointers already in the list remain good.
std::map<HWND, std::vector<std::uint32_t>> g_composed;

// The window's pixels with the drag image drawn over them, when it falls on the window.
const std::uint32_t* WithDragImage(const WindowPtr& w, const DragSeen& drag) {
  // Null tells Sync to show the window's own surface.
  if (!drag.list || !drag.shown) return nullptr;
  POINT at = drag.top_left;
  // With a lock window the position counts from its corner: (10, 5) over a window at (100, 50) is
  // (110, 55) on the screen.
  if (drag.lock) {
    RECT lock;
    GetWindowRect(drag.lock, &lock);
    at.x += lock.left;
    at.y += lock.top;
  }
  int iw = 0;
  int ih = 0;
  ImageList_GetIconSize(drag.list, &iw, &ih);
  const RECT image{at.x, at.y, at.x + iw, at.y + ih};
  RECT common;
  if (!IntersectRect(&common, &image, &w->rect)) return nullptr;
  const int width = GdiSurfaceWidth(w->surface);
  const int height = GdiSurfaceHeight(w->surface);
  // Drawing goes to a copy, so the drag image never gets into the surface the window paints.
  GdiSurface* copy = GdiSurfaceCreate(width, height);
  if (!copy) return nullptr;
  const std::uint32_t* from = GdiSurfacePixels(w->surface);
  std::copy(from, from + static_cast<std::size_t>(width) * height, GdiSurfacePixels(copy));
  const RECT all{0, 0, width, height};
  HDC dc = GdiSurfaceGetDC(copy, POINT{0, 0}, &all, 1);
  ImageList_Draw(drag.list, 0, dc, at.x - w->rect.left, at.y - w->rect.top, ILD_TRANSPARENT);
  GdiSurfaceReleaseDC(dc);
  std::vector<std::uint32_t>& out = g_composed[w->handle];
  out.assign(GdiSurfacePixels(copy), GdiSurfacePixels(copy) + static_cast<std::size_t>(width) * height);
  GdiSurfaceDestroy(copy);
  return out.data();
}

void Sync() {
  const ImageListDragView now = ImageListDragState();
  const DragSeen drag{now.list, now.lock, now.shown, now.top_left};
  const bool drag_moved = !(drag == g_drag);
  g_drag = drag;
  // The back end may read the previous pixels until the next sync, so they are dropped only now.
  g_composed.clear();
  std::vector<WinplatDisplayWindow> views;
  std::vector<std::string> titles;
  std::vector<WindowPtr> shown;
  const std::thread::id me = std::this_thread::get_id();
  for (HWND h : winplat::ui::TopLevelWindows()) {
    WindowPtr w = Peek(h);
    if (!w || w->thread != me || !(w->style & WS_VISIBLE) || !w->surface) continue;
    shown.push_back(w);
    titles.push_back(winplat::Cp1252ToUtf8(w->text));
  }
  // The views are built after all titles are in: a growing vector moves its strings, which would
  // leave earlier c_str() pointers dangling.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const WindowPtr& w = shown[i];
    const std::uint32_t* composed = WithDragImage(w, drag);
    views.push_back(WinplatDisplayWindow{reinterpret_cast<std::uint64_t>(w->handle), w->rect.left, w->rect.top,
                                         GdiSurfaceWidth(w->surface), GdiSurfaceHeight(w->surface),
                                         composed ? composed : GdiSurfacePixels(w->surface),
                                         (w->surface_dirty || drag_moved) ? 1 : 0, titles[i].c_str(),
                                         GetActiveWindow() == w->handle ? 1 : 0});
    w->surface_dirty = false;
  }
  g_backend->sync(views.data(), static_cast<int>(views.size()));
}

}  // namespace

namespace winplat::ui {

bool DisplayActive() {
  // Tested before the load and on every call, so a running script never opens the display.
  if (script::Active()) return false;
  static std::once_flag once;
  std::call_once(once, Load);
  return g_backend != nullptr;
}

void DisplayWait(int milliseconds) {
  if (!DisplayActive()) return;
  // Changes are shown before the wait, or the user would look at stale windows until the next
  // event.
  Sync();
  g_backend->set_cursor(SystemCursorId(GetCursor()));
  g_backend->wait(milliseconds);
}

}  // namespace winplat::ui
