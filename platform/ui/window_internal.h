// The window manager's own records: classes, windows, the handle table, the per-thread queues
// and the state of input. For the sources of platform/ui only.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"

struct GdiSurface;

namespace winplat::ui {

// Internal flags of WINDOWPOS that tell the default handling of WM_WINDOWPOSCHANGED what
// changed for the client area.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool global = false;   // CS_GLOBALCLASS or one of the system's classes
  bool builtin = false;  // the system's own classes, never unregistered
  int windows = 0;       // windows of the class that exist
};

// State of a built-in control class, owned by its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int track = 0;
  bool enabled = true;
};

struct Window {
  ~Window();

  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // front of the z-order first
  RECT rect{};    // in the parent's client coordinates; screen coordinates for top-level windows
  RECT client{};  // the client area in window coordinates (0, 0 = the window's top-left)
  std::string text;  // code page 1252
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR user_data = 0;
  std::vector<unsigned char> extra;
  std::thread::id thread;

  // What waits to be repainted, in client coordinates.
  bool has_update = false;
  RECT update{};
  bool erase = false;
  bool frame = false;
  bool in_paint = false;

  bool created = false;     // WM_CREATE has succeeded
  bool destroying = false;  // WM_DESTROY has been or is being sent
  bool destroyed = false;   // gone from the table

  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  ScrollBarState hbar;
  ScrollBarState vbar;

  GdiSurface* surface = nullptr;  // top-level windows, once painted
  bool surface_dirty = false;

  std::unique_ptr<ControlState> control;
  std::unique_ptr<ControlState> dialog;  // DialogInfo of dialog windows (dialog_internal.h)

  bool child() const { return (style & WS_CHILD) != 0; }
};

using WindowPtr = std::shared_ptr<Window>;

// The window a handle names on any thread; null with ERROR_INVALID_WINDOW_HANDLE when it is
// stale or malformed.
WindowPtr Find(HWND hwnd);
// As Find, without touching the last error.
WindowPtr Peek(HWND hwnd);
// Every live window, top-level windows in z-order each followed by its descendants.
std::vector<WindowPtr> AllWindows();
// The top-level windows, front first.
std::vector<HWND> TopLevelWindows();

std::shared_ptr<WindowClass> FindClass(const std::string& name, HINSTANCE instance);
// Registers one of the system's classes (buttons, dialogs, common controls...).
void RegisterSystemClass(const char* name, UINT style, WNDPROC proc, HCURSOR cursor,
                         HBRUSH background, int window_extra = 0);

// Calls the window procedure (through subclassing) with the message; 0 for a window that is
// gone. For the window's own thread.
LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Sends WM_NOTIFY with the record (whose head the caller filled) to the control's parent.
LRESULT Notify(HWND control, UINT code, NMHDR* record);
// WM_COMMAND (id, code, control) to the control's parent.
void NotifyCommand(HWND control, WORD code);

// Geometry.
POINT ClientOriginOnScreen(const Window& w);
RECT WindowRectOnScreen(const Window& w);
HWND TopLevelOf(HWND hwnd);
// The client area for a window rectangle of this size and these styles, in window coordinates.
RECT ClientAreaFor(int width, int height, DWORD style, DWORD ex_style);
// Visible and enabled along its whole chain of parents.
bool VisibleOnScreen(const Window& w);
bool EnabledChain(const Window& w);

// The session ends: every top-level window of the thread is asked (WM_QUERYENDSESSION) and
// told (WM_ENDSESSION, TRUE when all agreed). Answers whether the session ends.
bool EndSession();

// Thread queues.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  DWORD due;
  void (*proc)(HWND, UINT, UINT_PTR, DWORD);
};

struct ThreadQueue {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;  // touched by the owning thread only
};

std::shared_ptr<ThreadQueue> QueueOf(std::thread::id thread);
ThreadQueue& CurrentQueue();
void PostTo(ThreadQueue& q, const MSG& msg);
// Drops the posted messages and timers of a destroyed window.
void ForgetWindowMessages(const Window& w);
// Answers whether the thread's queue holds anything GetMessage would return now.
bool QueueHasWork();
// Waits for more of a mouse gesture that a modal tracking loop follows; false when there is
// no real display to wait for, so that the loop ends where the posted gesture ends.
bool WaitForGesture();
// Sleeps until the thread's queue may have something (a post, a due timer, the display).
void WaitForMessages();
// Posted input for tests and the display: stamped with the current time and cursor position.
void PostInput(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Input from the user (input_route.cpp): the test driver's and the real display's. Mouse
// messages are WM_MOUSEMOVE and the button messages, at a screen point; a key carries the
// character of VK_PACKET in ch.
void InjectMouse(UINT message, POINT screen, WPARAM keys);
void InjectKey(int vk, bool down, unsigned char ch = 0);
// The wheel turned by delta with the pointer at a screen point: WM_MOUSEWHEEL goes to the
// window under the pointer, or the nearest window it lies in, that shows a vertical scroll bar;
// where none does, to the focus, else the active window, as keys do.
void InjectWheel(int delta, POINT screen, WPARAM keys);
// The next press starts afresh instead of making a double click.
void ForgetLastClick();
// The pointer is over the client area of hwnd (null: of no window): a tracked window it left
// hears WM_MOUSELEAVE.
void NoteMouseOver(HWND hwnd);

// Input state shared by the window manager (one user, one pointer, one keyboard).
struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND leave_tracked = nullptr;  // hears WM_MOUSELEAVE when the pointer leaves it
  HCURSOR cursor = nullptr;
  unsigned char keys[256]{};  // bit 7: down, bit 0: toggled
};
InputState& Input();
// The pointer's screen position; posters on any thread stamp their messages with it.
void NoteCursor(POINT p);
POINT CursorPosition();
// Focus and capture moves that destroying, hiding or disabling hwnd cause.
void FocusLost(HWND hwnd, bool destroying);
// Key and button state follows the input messages as the thread reads them.
void NoteKeyMessage(UINT message, WPARAM wparam);
// The resource number of a system cursor (IDC_*), 0 for another cursor.
WORD SystemCursorId(HCURSOR cursor);

// The frame: scroll bars (scroll_bar.cpp) and the whole non-client area (frame.cpp).
void DrawWindowScrollBars(HDC dc, const Window& w);
LRESULT ScrollBarHitTest(const Window& w, POINT in_window);
void ScrollBarTrack(HWND hwnd, int bar, POINT screen);
void DrawWindowFrame(HWND hwnd);
LRESULT FrameHitTest(const Window& w, POINT screen);

// The system's icons (IDI_* numbers), made on first use.
HICON SystemIcon(WORD id);

// Painting hooks (paint.cpp).
void InvalidateWindow(HWND hwnd, const RECT* client_rect, bool erase, bool children, bool frame);
bool NeedsPaint(const Window& w);
void ReleaseSurface(Window& w);
// The next window of the calling thread that waits to be painted, parents before children.
HWND NextWindowToPaint(HWND within);

}  // namespace winplat::ui
