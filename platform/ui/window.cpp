/*
 * Keeps the process's windows and window classes, and implements the Win32 calls that create,
 * query, relate and destroy them. A handle names a table slot and its generation; Peek and Find
 * turn it into a shared pointer, so a window object outlives its slot while a caller holds it.
 * CreateWindowImpl enters a window in the table and then sends its creation messages;
 * DestroyWindow sends the closing ones before the slot is freed. Handlers run inside Send and may
 * destroy windows, so flags or handles are checked again afterwards. Peek takes the table's mutex,
 * which is not recursive, so messages go out with it released.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"

namespace winplat::ui {
void RegisterStandardClasses();
}

namespace {

using winplat::ui::Window;
using winplat::ui::WindowClass;
using winplat::ui::WindowPtr;

// The generation goes up each time the slot is emptied, so a handle from an earlier tenant no
// longer matches.
struct Slot {
  WindowPtr window;
  std::uint32_t generation = 1;
};

// The process's one table of windows and the order of the top-level windows. Lookups come
// from any thread (PostMessage); everything else of a window is touched by its own thread.
struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
  std::vector<HWND> top_level;  // front first; the topmost band leads
  HWND desktop = nullptr;
};

Table& TheTable() {
  static Table* table = new Table;  // lives until the process ends: handles outlive statics
  return *table;
}

// The index is stored plus one, which keeps the low half nonzero: index 4 in generation 3 becomes
// 0x0000000300000005. Remove relies on the same layout.
HWND Encode(std::uint32_t index, std::uint32_t generation) {
  return reinterpret_cast<HWND>((std::uint64_t(generation) << 32) | (std::uint64_t(index) + 1));
}

// The caller holds the table's lock. Null, an index past the slots, an empty slot and an old
// generation each give nullptr.
WindowPtr Decode(Table& t, HWND h) {
  const auto v = reinterpret_cast<std::uint64_t>(h);
  const auto low = static_cast<std::uint32_t>(v);
  const auto generation = static_cast<std::uint32_t>(v >> 32);
  if (low == 0 || low > t.slots.size()) return nullptr;
  const Slot& s = t.slots[low - 1];
  if (!s.window || s.generation != generation) return nullptr;
  return s.window;
}

HWND Insert(Table& t, WindowPtr w) {
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    t.slots.emplace_back();
    index = static_cast<std::uint32_t>(t.slots.size() - 1);
  }
  Slot& s = t.slots[index];
  s.window = std::move(w);
  s.window->handle = Encode(index, s.generation);
  return s.window->handle;
}

// h must name a live slot: unlike Decode, this checks neither index nor generation. The caller
// holds the lock.
void Remove(Table& t, HWND h) {
  const auto v = reinterpret_cast<std::uint64_t>(h);
  const auto index = static_cast<std::uint32_t>(v) - 1;
  Slot& s = t.slots[index];
  s.window.reset();
  // A slot whose generation is used up is retired, so no handle value ever comes back.
  if (++s.generation != 0xFFFFFFFFu) t.free.push_back(index);
}

// Classes by folded name; a name may have one class per module and one global class.
struct Classes {
  std::mutex lock;
  std::map<std::string, std::vector<std::shared_ptr<WindowClass>>> by_name;
  ATOM next_atom = 0xC000;
};

Classes& TheClasses() {
  static Classes* classes = new Classes;
  return *classes;
}

std::string Fold(const char* name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(winplat::FoldLatin1(static_cast<unsigned char>(c)));
  return s;
}

// Win32 lets a caller pass a 16-bit atom where a name pointer is expected. Null passes this test
// as well.
bool IsAtomName(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// Atoms have no index of their own, so this scans the lists, and the module plays no part in the
// match.
std::shared_ptr<WindowClass> ClassByAtom(ATOM atom) {
  Classes& c = TheClasses();
  std::lock_guard<std::mutex> g(c.lock);
  for (auto& [name, list] : c.by_name) {
    for (auto& cls : list) {
      if (cls->atom == atom) return cls;
    }
  }
  return nullptr;
}

std::shared_ptr<WindowClass> ClassOfName(LPCSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  if (IsAtomName(name)) return ClassByAtom(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)));
  return winplat::ui::FindClass(name, instance);
}

ATOM AddClass(std::shared_ptr<WindowClass> cls) {
  // Comes before the lock is taken: RegisterSystemClass locks the same mutex, which is not
  // recursive.
  winplat::ui::RegisterStandardClasses();
  Classes& c = TheClasses();
  std::lock_guard<std::mutex> g(c.lock);
  auto& list = c.by_name[Fold(cls->name.c_str())];
  for (const auto& other : list) {
    // Two global classes of one name clash, as do two of one module; a module's own class and a
    // global one may share the name.
    if (other->global == cls->global && (cls->global || other->instance == cls->instance)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  cls->atom = c.next_atom++;
  list.push_back(cls);
  return cls->atom;
}

std::shared_ptr<WindowClass> MakeClass(const char* name, UINT style, WNDPROC proc, int window_extra,
                                       HCURSOR cursor, HBRUSH background) {
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->style = style;
  cls->proc = proc;
  cls->window_extra = window_extra;
  cls->cursor = cursor;
  cls->background = background;
  return cls;
}

ATOM RegisterClassImpl(UINT style, WNDPROC proc, int wnd_extra, HINSTANCE instance, HICON icon,
                       HICON icon_small, HCURSOR cursor, HBRUSH background, LPCSTR name) {
  // The atom test stands before *name, because an atom is no address that could be read.
  if (!proc || !name || IsAtomName(name) || !*name || wnd_extra < 0 || wnd_extra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto cls = MakeClass(name, style, proc, wnd_extra, cursor, background);
  cls->instance = instance;
  cls->icon = icon;
  cls->icon_small = icon_small;
  cls->global = (style & CS_GLOBALCLASS) != 0;
  return AddClass(std::move(cls));
}

bool OwnThread(const Window& w) {
  if (w.thread == std::this_thread::get_id()) return true;
  SetLastError(ERROR_INVALID_THREAD_ID);
  return false;
}

// Null has two causes, told apart by the last error: no such window, or a window of another
// thread.
WindowPtr FindOwn(HWND hwnd) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (w && !OwnThread(*w)) return nullptr;
  return w;
}

// The caller holds the lock. The pointer leads into the table or the parent window, so it must be
// used before the lock is released; it is nullptr when a child's parent is gone.
std::vector<HWND>* SiblingsOf(Table& t, Window& w) {
  if (!w.child()) return &t.top_level;
  WindowPtr p = Decode(t, w.parent);
  return p ? &p->children : nullptr;
}

// The caller holds the lock. A window that is not in its list is no error, and the list stays as
// it is.
void Unlink(Table& t, Window& w) {
  if (std::vector<HWND>* list = SiblingsOf(t, w)) {
    list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
  }
}

// Places a top-level window at the front of its band (the topmost band leads).
void LinkTopLevel(Table& t, Window& w) {
  // With T1 and T2 topmost and A and B plain, a new plain window goes in after T2 and a new
  // topmost one before T1. The window must not be in the list yet, or it would stand there twice.
  auto it = t.top_level.begin();
  if (!(w.ex_style & WS_EX_TOPMOST)) {
    while (it != t.top_level.end()) {
      WindowPtr o = Decode(t, *it);
      if (!o || !(o->ex_style & WS_EX_TOPMOST)) break;
      ++it;
    }
  }
  t.top_level.insert(it, w.handle);
}

// Tells each ancestor in turn about w, the window the event began with. The climb stops at a
// top-level window or at one with WS_EX_NOPARENTNOTIFY.
void SendParentNotify(Window& w, UINT event) {
  HWND child = w.handle;
  WindowPtr c = winplat::ui::Peek(child);
  while (c && c->child() && !(c->ex_style & WS_EX_NOPARENTNOTIFY)) {
    const HWND parent = c->parent;
    winplat::ui::Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(w.id)),
                      reinterpret_cast<LPARAM>(w.handle));
    // Looked up afresh, since the handler just called may have destroyed the parent.
    c = winplat::ui::Peek(parent);
  }
}

// Goes from the parent down, the reverse of SendNcDestroyAndFree. The flag is set before the
// message so that a DestroyWindow call from the handler returns at once.
void SendDestroy(const WindowPtr& w) {
  w->destroying = true;
  winplat::ui::Send(w->handle, WM_DESTROY, 0, 0);
  // A copy, because handlers can add or remove children during the loop.
  const std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (WindowPtr cw = winplat::ui::Peek(c); cw && !cw->destroying) SendDestroy(cw);
  }
}

// Frees the children before the window itself: Unlink finds a child's list through its parent's
// handle, which must still decode.
void SendNcDestroyAndFree(const WindowPtr& w) {
  const std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (WindowPtr cw = winplat::ui::Peek(c); cw && !cw->destroyed) SendNcDestroyAndFree(cw);
  }
  winplat::ui::Send(w->handle, WM_NCDESTROY, 0, 0);
  winplat::ui::ForgetWindowMessages(*w);
  winplat::ui::ReleaseSurface(*w);
  Table& t = TheTable();
  {
    // Unlinking and freeing share one lock, so no thread finds a freed handle in the top-level
    // list.
    std::lock_guard<std::mutex> g(t.lock);
    Unlink(t, *w);
    Remove(t, w->handle);
  }
  w->destroyed = true;
  // Matches the increment in CreateWindowImpl; UnregisterClassA refuses a class while the count is
  // above zero.
  --w->cls->windows;
}

std::string Narrow(LPCWSTR text) {
  if (!text) return {};
  // With -1 as the length, the first call returns the bytes needed including the terminator, and
  // the strlen below cuts that off again.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::strlen(s.c_str()));
  return s;
}

HWND CreateWindowImpl(DWORD ex_style, LPCSTR class_name, LPCSTR name, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                      LPVOID param, bool unicode) {
  winplat::ui::RegisterStandardClasses();
  std::shared_ptr<WindowClass> cls = ClassOfName(class_name, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Table& t = TheTable();
  // The desktop as parent counts as no parent: the window becomes top-level, or is refused below
  // if it asks for WS_CHILD.
  if (parent == GetDesktopWindow()) parent = nullptr;
  WindowPtr parent_window;
  if (parent) {
    parent_window = FindOwn(parent);
    if (!parent_window) return nullptr;
  }
  if ((style & WS_CHILD) && !parent_window) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = unicode;
  w->thread = std::this_thread::get_id();
  // Neither child nor popup means an overlapped window, which gets a caption even if none was
  // asked for.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if (ex_style & WS_EX_DLGMODALFRAME) ex_style |= WS_EX_WINDOWEDGE;
  // WS_VISIBLE is held back until creation has succeeded; ShowWindow then does the showing.
  const bool show = (style & WS_VISIBLE) != 0;
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->instance = instance;
  w->text = name && !IsAtomName(name) ? name : "";
  w->extra.assign(static_cast<std::size_t>(cls->window_extra), 0);
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument carries its control id.
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parent_window) {
    // An owner is a top-level window: naming a button as parent makes the dialog around it the
    // owner.
    w->owner = winplat::ui::TopLevelOf(parent);
  }
  // A default x sets y too, and a default width sets the height too, whatever the caller gave for
  // them.
  if (!(style & WS_CHILD) && x == CW_USEDEFAULT) x = y = 40;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->client = winplat::ui::ClientAreaFor(width, height, w->style, w->ex_style);

  HWND hwnd;
  {
    // The handle must be in the table before the first message, since a handler may look the
    // window up by it.
    std::lock_guard<std::mutex> g(t.lock);
    hwnd = Insert(t, w);
    if (w->child()) {
      parent_window->children.push_back(hwnd);  // children join at the bottom: tab order
    } else {
      LinkTopLevel(t, *w);
    }
  }
  ++cls->windows;

  CREATESTRUCTA cs{param,  instance,          menu,  parent,    height,         width,
                   y,      x,                 static_cast<LONG>(w->style), w->text.c_str(),
                   cls->name.c_str(), ex_style};
  if (!w->child() && (w->style & (WS_CAPTION | WS_THICKFRAME))) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    winplat::ui::Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  if (!winplat::ui::Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Creation was refused. With the flag set here and SendDestroy left out, the window gets
    // WM_NCDESTROY but no WM_DESTROY.
    w->destroying = true;
    SendNcDestroyAndFree(w);
    return nullptr;
  }
  NCCALCSIZE_PARAMS calc{};
  calc.rgrc[0] = w->rect;
  winplat::ui::Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  if (!w->destroyed) {
    // The answer is in the coordinates of rect, while the client area is kept relative to the
    // window's corner. For a window at (40, 40)-(680, 520), an answer of (48, 70)-(672, 512) is
    // stored as (8, 30)-(632, 472).
    w->client = RECT{calc.rgrc[0].left - w->rect.left, calc.rgrc[0].top - w->rect.top,
                     calc.rgrc[0].right - w->rect.left, calc.rgrc[0].bottom - w->rect.top};
  }
  // -1 refuses creation. Here the window goes through DestroyWindow and so does get WM_DESTROY.
  if (w->destroyed || winplat::ui::Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (!w->destroyed) DestroyWindow(hwnd);
    return nullptr;
  }
  w->created = true;
  winplat::ui::Send(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                               static_cast<WORD>(w->client.bottom - w->client.top)));
  winplat::ui::Send(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left),
                               static_cast<WORD>(w->rect.top + w->client.top)));
  if (w->destroyed) return nullptr;
  if (w->child()) SendParentNotify(*w, WM_CREATE);
  if (w->destroyed) return nullptr;
  if (show) ShowWindow(hwnd, w->child() ? SW_SHOWNA : SW_SHOW);
  return w->destroyed ? nullptr : hwnd;
}

// memcpy is used because an index need not be aligned. In 8 extra bytes a LONG fits at 4, while a
// LONG_PTR there would end at 12 and fails. A stored 0 differs from failure only by the last
// error.
LONG_PTR ReadExtra(const Window& w, int index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) + size > w.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (size == sizeof(LONG)) {
    LONG v;
    std::memcpy(&v, w.extra.data() + index, sizeof v);
    return v;
  }
  LONG_PTR v;
  std::memcpy(&v, w.extra.data() + index, sizeof v);
  return v;
}

// The negative GWL and GWLP constants name fields; other indexes are byte offsets into the extra
// bytes. Find is used, not FindOwn, so a call from another thread is not refused.
LONG_PTR GetLongImpl(HWND hwnd, int index, std::size_t size) {
  WindowPtr w = winplat::ui::Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->child() ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // The cast through LONG makes a style with bit 31 set, such as WS_POPUP, come back negative.
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    default:
      return ReadExtra(*w, index, size);
  }
}

// Returns the previous value, so 0 means either failure or an old value of 0.
LONG_PTR SetLongImpl(HWND hwnd, int index, LONG_PTR value, std::size_t size, bool unicode) {
  WindowPtr w = FindOwn(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      // The flag follows the caller: the W form marks the window as Unicode, the A forms clear it.
      w->unicode = unicode;
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->ex_style;
      STYLESTRUCT ss{field, static_cast<DWORD>(value)};
      old = static_cast<LONG>(field);
      winplat::ui::Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      if (w->destroyed) return 0;
      // A WM_STYLECHANGING handler may have edited styleNew; its version is the one stored.
      field = ss.styleNew;
      ss.styleOld = static_cast<DWORD>(old);
      winplat::ui::Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      return old;
    }
    case GWLP_HWNDPARENT:
      if (w->child()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      return old;
    default:
      if (index < 0 || static_cast<std::size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      old = ReadExtra(*w, index, size);
      if (size == sizeof(LONG)) {
        const LONG v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
      } else {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
      }
      return old;
  }
}

// Depth first, a window ahead of its own children. The shared pointers keep the objects alive if
// handlers destroy the windows later.
void Descendants(const WindowPtr& w, std::vector<WindowPtr>* out) {
  for (HWND c : w->children) {
    if (WindowPtr cw = winplat::ui::Peek(c)) {
      out->push_back(cw);
      Descendants(cw, out);
    }
  }
}

}  // namespace

namespace winplat::ui {

Window::~Window() = default;

WindowPtr Find(HWND hwnd) {
  WindowPtr w = Peek(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

WindowPtr Peek(HWND hwnd) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  return Decode(t, hwnd);
}

// Returns a copy, so callers can send messages while going through it; a handle in it may die
// meanwhile and needs Peek.
std::vector<HWND> TopLevelWindows() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  return t.top_level;
}

std::vector<WindowPtr> AllWindows() {
  std::vector<WindowPtr> out;
  for (HWND h : TopLevelWindows()) {
    if (WindowPtr w = Peek(h)) {
      out.push_back(w);
      Descendants(w, &out);
    }
  }
  return out;
}

std::shared_ptr<WindowClass> FindClass(const std::string& name, HINSTANCE instance) {
  RegisterStandardClasses();
  Classes& c = TheClasses();
  std::lock_guard<std::mutex> g(c.lock);
  const auto it = c.by_name.find(Fold(name.c_str()));
  if (it == c.by_name.end()) return nullptr;
  for (const auto& cls : it->second) {
    // A module's own class hides a global one of the same name.
    if (!cls->global && cls->instance == instance) return cls;
  }
  for (const auto& cls : it->second) {
    if (cls->global) return cls;
  }
  return nullptr;
}

void RegisterSystemClass(const char* name, UINT style, WNDPROC proc, HCURSOR cursor,
                         HBRUSH background, int window_extra) {
  auto cls = MakeClass(name, style, proc, window_extra, cursor, background);
  cls->global = true;
  cls->builtin = true;
  Classes& c = TheClasses();
  std::lock_guard<std::mutex> g(c.lock);
  auto& list = c.by_name[Fold(name)];
  for (const auto& other : list) {
    // The first global class of a name stays, so registering it again changes nothing.
    if (other->global) return;
  }
  cls->atom = c.next_atom++;
  list.push_back(std::move(cls));
}

// hwnd must be top-level. LinkTopLevel reads WS_EX_TOPMOST from the window and nothing here
// changes it, so the caller sets or clears it first.
void MoveTopLevel(HWND hwnd, HWND after) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  WindowPtr w = Decode(t, hwnd);
  if (!w) return;
  // Taken out first, so that the place of after is found in the list without hwnd: moving A after
  // B in A, B, C leaves B, C and then gives B, A, C.
  Unlink(t, *w);
  if (after == HWND_BOTTOM) {
    t.top_level.push_back(hwnd);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    LinkTopLevel(t, *w);
  } else {
    auto pos = std::find(t.top_level.begin(), t.top_level.end(), after);
    // An after that is not listed puts the window at the very front, ahead of the topmost band.
    t.top_level.insert(pos == t.top_level.end() ? t.top_level.begin() : pos + 1, hwnd);
  }
}

bool EndSession() {
  std::vector<HWND> own;
  for (HWND h : TopLevelWindows()) {
    WindowPtr w = Peek(h);
    if (w && w->thread == std::this_thread::get_id()) own.push_back(h);
  }
  bool ending = true;
  // Send stands to the left of &&, so the remaining windows are still asked after one has refused.
  for (HWND h : own) ending = Send(h, WM_QUERYENDSESSION, 0, 0) && ending;
  for (HWND h : own) Send(h, WM_ENDSESSION, ending, 0);
  return ending;
}

HWND TopLevelOf(HWND hwnd) {
  WindowPtr w = Peek(hwnd);
  while (w && w->child()) {
    WindowPtr p = Peek(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

}  // namespace winplat::ui

using winplat::ui::Find;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterClassImpl(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                           nullptr, wc->hCursor, wc->hbrBackground, wc->lpszClassName);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterClassImpl(wc->style, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                           wc->hIconSm, wc->hCursor, wc->hbrBackground, wc->lpszClassName);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) {
  std::shared_ptr<WindowClass> cls = ClassOfName(name, instance);
  // A lookup by atom can return another module's class, hence the instance test. A global class
  // that is not built in may be removed under any instance.
  if (!cls || cls->builtin || (!cls->global && cls->instance != instance)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  Classes& c = TheClasses();
  std::lock_guard<std::mutex> g(c.lock);
  auto& list = c.by_name[Fold(cls->name.c_str())];
  list.erase(std::remove(list.begin(), list.end(), cls), list.end());
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* out) {
  std::shared_ptr<WindowClass> cls = ClassOfName(name, instance);
  if (!cls || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSA{cls->style,    cls->proc,       0,       cls->window_extra,
                   cls->instance, cls->icon,       cls->cursor, cls->background,
                   nullptr,       cls->name.c_str()};
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  winplat::ui::WindowPtr w = Find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // One byte is left for the terminator: "Button" into 4 bytes gives "But" and returns 3.
  const int n = std::min(static_cast<int>(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  return CreateWindowImpl(ex_style, class_name, name, style, x, y, width, height, parent, menu,
                          instance, param, false);
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  const std::string cls = Narrow(class_name);
  const std::string text = Narrow(name);
  return CreateWindowImpl(ex_style, cls.c_str(), text.c_str(), style, x, y, width, height, parent,
                          menu, instance, param, true);
}

BOOL DestroyWindow(HWND hwnd) {
  winplat::ui::WindowPtr w = FindOwn(hwnd);
  if (!w || hwnd == GetDesktopWindow()) {
    if (w) SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  winplat::ui::FocusLost(hwnd, true);
  if (w->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!w->child()) {
    // Owned windows go before their owner. The list is a snapshot, and Peek skips those that an
    // earlier round already destroyed.
    for (HWND other : winplat::ui::TopLevelWindows()) {
      if (winplat::ui::WindowPtr o = winplat::ui::Peek(other); o && o->owner == hwnd) {
        DestroyWindow(other);
      }
    }
  }
  if (w->child()) SendParentNotify(*w, WM_DESTROY);
  // The steps above run handlers that may have destroyed the window already, so both stages test
  // their flag.
  if (!w->destroying) SendDestroy(w);
  if (!w->destroyed) SendNcDestroyAndFree(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return winplat::ui::Peek(hwnd) != nullptr; }

BOOL IsWindowUnicode(HWND hwnd) {
  winplat::ui::WindowPtr w = Find(hwnd);
  return w && w->unicode;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  return static_cast<LONG>(GetLongImpl(hwnd, index, sizeof(LONG)));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetLongImpl(hwnd, index, value, sizeof(LONG), false));
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetLongImpl(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLongImpl(hwnd, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetLongImpl(hwnd, index, value, sizeof(LONG_PTR), false);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetLongImpl(hwnd, index, value, sizeof(LONG_PTR), true);
}

HWND GetParent(HWND hwnd) {
  winplat::ui::WindowPtr w = Find(hwnd);
  if (!w) return nullptr;
  if (w->child()) return w->parent;
  // An owner is reported for popups only; GW_OWNER gives it for overlapped windows too.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND child, HWND parent) {
  winplat::ui::WindowPtr w = FindOwn(child);
  if (!w || !w->child()) {
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  winplat::ui::WindowPtr p = FindOwn(parent);
  if (!p) return nullptr;
  Table& t = TheTable();
  const HWND old = w->parent;
  winplat::ui::InvalidateWindow(old, nullptr, true, true, false);
  {
    std::lock_guard<std::mutex> g(t.lock);
    // Unlink reads w->parent, so the old parent must still be set here. The child enters at the
    // front of its new siblings, while creation adds at the back.
    Unlink(t, *w);
    w->parent = parent;
    p->children.insert(p->children.begin(), child);
  }
  winplat::ui::InvalidateWindow(child, nullptr, true, true, true);
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  winplat::ui::WindowPtr w = Find(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->child() ? nullptr : w->owner;
  std::vector<HWND> siblings;
  if (w->child()) {
    winplat::ui::WindowPtr p = winplat::ui::Peek(w->parent);
    if (!p) return nullptr;
    siblings = p->children;
  } else {
    siblings = winplat::ui::TopLevelWindows();
  }
  // The desktop is in no list, so the cases below have to handle end().
  const auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  winplat::ui::WindowPtr w = Find(hwnd);
  if (!w || hwnd == GetDesktopWindow()) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->child() ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      return winplat::ui::TopLevelOf(hwnd);
    // For a button in dialog D owned by window M, GA_ROOT gives D and GA_ROOTOWNER goes on to M.
    case GA_ROOTOWNER: {
      HWND root = winplat::ui::TopLevelOf(hwnd);
      for (winplat::ui::WindowPtr r = winplat::ui::Peek(root); r && r->owner;
           r = winplat::ui::Peek(r->owner)) {
        root = r->owner;
      }
      return root;
    }
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == GetDesktopWindow()) {
    const std::vector<HWND> top = winplat::ui::TopLevelWindows();
    return top.empty() ? nullptr : top.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

// Follows parents, not owners, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  winplat::ui::WindowPtr w = winplat::ui::Peek(hwnd);
  while (w && w->child()) {
    if (w->parent == parent) return TRUE;
    w = winplat::ui::Peek(w->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() {
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (t.desktop) return t.desktop;
  }
  // The desktop stands for the screen: it is in the table so that its handle is valid, but
  // it is nobody's parent and gets no messages.
  auto w = std::make_shared<Window>();
  w->cls = std::make_shared<WindowClass>();
  w->cls->name = "#32769";
  w->style = WS_VISIBLE | WS_POPUP | WS_CLIPCHILDREN;
  w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  w->client = w->rect;
  w->created = true;
  // The lock was released while the window was built, so another thread may have stored its
  // desktop by now; the second test keeps that one.
  std::lock_guard<std::mutex> g(t.lock);
  if (!t.desktop) t.desktop = Insert(t, std::move(w));
  return t.desktop;
}

int GetDlgCtrlID(HWND hwnd) {
  winplat::ui::WindowPtr w = Find(hwnd);
  return w && w->child() ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  winplat::ui::WindowPtr w = Find(dialog);
  if (!w) return nullptr;
  // Looks at direct children only, in sibling order, so the first of two equal ids wins.
  for (HWND c : w->children) {
    winplat::ui::WindowPtr cw = winplat::ui::Peek(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  winplat::ui::WindowPtr w = Find(parent);
  if (!w || !proc) return FALSE;
  std::vector<winplat::ui::WindowPtr> all;
  Descendants(w, &all);
  // The callback may destroy windows still to come, which the flag skips. Stopping early still
  // returns TRUE.
  for (const auto& c : all) {
    if (!c->destroyed && !proc(c->handle, param)) break;
  }
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  winplat::ui::WindowPtr w = FindOwn(hwnd);
  if (!w) return FALSE;
  return winplat::ui::Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) { return SetWindowTextA(hwnd, Narrow(text).c_str()); }

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  winplat::ui::WindowPtr w = FindOwn(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // Leaves an empty string if the window procedure writes nothing.
  buffer[0] = '\0';
  return static_cast<int>(winplat::ui::Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                            reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowTextA(hwnd, text.data(), length + 1);
  // n counts the terminator. For "Hello" and a size of 4, n is 6, and min(5, 3) copies 3
  // characters, followed by a terminator.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  const int copied = std::min(n - 1, size - 1);
  std::memcpy(buffer, wide.data(), static_cast<std::size_t>(copied) * sizeof(char16_t));
  buffer[copied] = u'\0';
  return copied;
}

int GetWindowTextLengthA(HWND hwnd) {
  winplat::ui::WindowPtr w = FindOwn(hwnd);
  if (!w) return 0;
  return static_cast<int>(winplat::ui::Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
