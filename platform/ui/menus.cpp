/*
 * Keeps menus as lists of items behind numeric handles, and runs the modal loop that shows one as
 * popup windows until something is picked or it is dismissed. TrackPopupMenu keeps a Tracker on
 * its stack and points t_tracker at it, which is how a menu window finds what to paint. Open and
 * CloseFrom add and remove levels, one window for each open menu. Mouse and key input lights an
 * item through Hot and acts on it through Choose, which opens a submenu or records the picked id
 * and ends the loop. The id is then returned or posted to the owner as WM_COMMAND.
 */
#include "platform/ui/menus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/control_internal.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/modal.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win/error.h"

namespace {

// The class name Windows itself gives to menu windows.
constexpr const char* kMenuClass = "#32768";
// Sizes in pixels, shared by measuring, painting and hit testing, so a row is hit exactly where it
// is drawn.
constexpr int kFrame = 3;
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 9;
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 16;

struct MenuItem {
  UINT flags = 0;
  // Stays 0 for an item with a submenu, which is known by its submenu handle instead.
  UINT_PTR id = 0;
  std::string text;
  HMENU submenu = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct Menus {
  // Guards the handle table, not the items of a menu. It is not recursive, so it must not be held
  // across Find, IsMenu or DestroyMenu.
  std::mutex lock;
  std::map<std::uintptr_t, std::shared_ptr<Menu>> by_handle;
  // Starts at 1 so that no menu gets the null handle, and counts up without reuse, so the handle
  // of a destroyed menu stays invalid.
  std::uintptr_t next = 1;
};

Menus& TheMenus() {
  static auto* menus = new Menus;
  return *menus;
}

// The shared pointer keeps the menu's items alive for the caller even if a message handler
// destroys the menu meanwhile.
std::shared_ptr<Menu> Find(HMENU menu) {
  Menus& m = TheMenus();
  std::lock_guard<std::mutex> g(m.lock);
  const auto it = m.by_handle.find(reinterpret_cast<std::uintptr_t>(menu));
  if (it == m.by_handle.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second;
}

HMENU Create() {
  Menus& m = TheMenus();
  std::lock_guard<std::mutex> g(m.lock);
  const std::uintptr_t id = m.next++;
  m.by_handle.emplace(id, std::make_shared<Menu>());
  return reinterpret_cast<HMENU>(id);
}

// The item an id (MF_BYCOMMAND, searched through submenus) or position names.
MenuItem* Locate(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr, std::size_t* index = nullptr) {
  // The pointer returned leads into the menu's own vector: it holds until items are added or
  // removed there or the menu is destroyed.
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return nullptr;
  // A position counts in this menu alone, without looking into submenus.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (holder) *holder = menu;
    if (index) *index = item;
    return &m->items[item];
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // Separators and submenu items do not match by id, so looking for id 0 does not stop at a
    // separator added with id 0.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (holder) *holder = menu;
      if (index) *index = i;
      return &it;
    }
    if (it.flags & MF_POPUP) {
      // Submenus are searched where they stand, so an item inside an earlier submenu wins over a
      // later item of this menu with the same id. holder and index then name the submenu and the
      // place in it.
      if (MenuItem* inner = Locate(it.submenu, item, flags, holder, index)) return inner;
    }
  }
  return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR item, LPCSTR text) {
  MenuItem it;
  // MF_BYPOSITION says how a place was given and is no state of the item; kept, it would show up
  // in GetMenuState.
  it.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    it.submenu = reinterpret_cast<HMENU>(item);
  } else {
    it.id = item;
  }
  if (!(flags & MF_SEPARATOR) && text) it.text = text;
  return it;
}

// ---- tracking ----------------------------------------------------------------------------

struct Level {
  HMENU menu;
  HWND window;
  // The lit item, or -1 for none.
  int hot = -1;
};

struct Tracker {
  HWND owner;
  UINT flags;
  // The root menu comes first, and each later level is the submenu opened from the one before it.
  std::vector<Level> levels;
  bool done = false;
  bool armed = false;  // the user has moved over or pressed in the menu since it opened
  // 0 stands for no pick, so an item whose choice is to be reported needs another id.
  UINT_PTR picked = 0;
};

thread_local Tracker* t_tracker = nullptr;

HFONT MenuFont() {
  static const HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return font;
}

int ItemHeight(const MenuItem& it) { return (it.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight; }

// Two plain items and a separator are 2 * 3 + 18 + 18 + 9 = 51 high. A widest text of 60 makes the
// menu 60 + 18 + 16 + 6 + 8 = 108 wide.
SIZE MenuSize(const Menu& m) {
  int width = 0;
  int height = 2 * kFrame;
  for (const MenuItem& it : m.items) {
    height += ItemHeight(it);
    std::string shown = it.text;
    const std::size_t tab = shown.find('\t');
    // The tab is measured as one space, so the text behind it also counts towards the width.
    if (tab != std::string::npos) shown[tab] = ' ';
    width = std::max<int>(width, winplat::ui::TextSize(MenuFont(), shown).cx);
  }
  return SIZE{width + kCheckColumn + kArrowColumn + 2 * kFrame + 8, height};
}

// Relative to the window's top-left corner; index must be valid. After a plain item and a
// separator, item 2 starts at 3 + 18 + 9 = 30 and ends at 48.
RECT ItemRect(const Menu& m, int index, int width) {
  int y = kFrame;
  for (int i = 0; i < index; ++i) y += ItemHeight(m.items[static_cast<std::size_t>(i)]);
  return RECT{kFrame, y, width - kFrame, y + ItemHeight(m.items[static_cast<std::size_t>(index)])};
}

bool Pickable(const MenuItem& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

void PaintMenu(HWND hwnd, HDC dc) {
  Tracker* t = t_tracker;
  if (!t) return;
  // The window carries no menu of its own; its level in the running tracker says which menu it
  // shows and which item is lit.
  const auto level = std::find_if(t->levels.begin(), t->levels.end(), [&](const Level& l) { return l.window == hwnd; });
  std::shared_ptr<Menu> m = level == t->levels.end() ? nullptr : Find(level->menu);
  if (!m) return;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  RECT frame = r;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  const HGDIOBJ old = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
    const MenuItem& it = m->items[static_cast<std::size_t>(i)];
    RECT ir = ItemRect(*m, i, r.right);
    if (it.flags & MF_SEPARATOR) {
      // A line two pixels high in the middle of the row: for a row starting at 21 it runs from 24
      // to 26.
      RECT line{ir.left + 1, ir.top + kSeparatorHeight / 2 - 1, ir.right - 1, ir.top + kSeparatorHeight / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    const bool hot = i == level->hot;
    if (hot) FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
    const bool grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    const COLORREF colour = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (it.flags & MF_CHECKED) {
      RECT mark{ir.left, ir.top, ir.left + kCheckColumn, ir.bottom};
      SetTextColor(dc, grayed ? GetSysColor(COLOR_GRAYTEXT) : colour);
      DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
    }
    RECT text{ir.left + kCheckColumn, ir.top, ir.right - kArrowColumn, ir.bottom};
    const std::string label = it.text.substr(0, it.text.find('\t'));
    // The disabled look is for items that are not lit; on the highlight bar a grayed item gets
    // plain grey text.
    if (grayed && !hot) {
      winplat::ui::DrawDisabledText(dc, label, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
      SetTextColor(dc, grayed ? GetSysColor(COLOR_GRAYTEXT) : colour);
      DrawTextA(dc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (it.flags & MF_POPUP) {
      RECT arrow{ir.right - kArrowColumn, ir.top, ir.right, ir.bottom};
      SetTextColor(dc, colour);
      DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
    }
  }
  SelectObject(dc, old);
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      // A press on a menu must not take activation away from the owner.
      return MA_NOACTIVATE;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { PaintMenu(hwnd, dc); });
  }
}

void RegisterMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    winplat::ui::RegisterSystemClass(kMenuClass, CS_DBLCLKS, MenuWindowProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
  });
}

void Open(Tracker& t, HMENU menu, POINT at, bool align_right_of_parent) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return;
  if (!(t.flags & TPM_NONOTIFY)) {
    // Sent before the menu is measured, so the owner can still add, check or gray items and the
    // window fits the result.
    winplat::ui::Send(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(t.levels.size()), 0));
  }
  const SIZE size = MenuSize(*m);
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  // The alignment flags place the root menu; a submenu's point is already worked out from its
  // parent item. With TPM_RIGHTALIGN, x 500 and width 108 give a left edge of 392.
  if (!align_right_of_parent) {
    if (t.flags & TPM_RIGHTALIGN) at.x -= size.cx;
    if (t.flags & TPM_CENTERALIGN) at.x -= size.cx / 2;
    if (t.flags & TPM_BOTTOMALIGN) at.y -= size.cy;
    if (t.flags & TPM_VCENTERALIGN) at.y -= size.cy / 2;
  }
  // Pushes the menu back onto the screen: on one 1024 wide, a menu 108 wide asked for at 1000
  // opens at 916. The inner max keeps the upper bound from falling below 0, which std::clamp does
  // not allow; a menu larger than the screen starts at 0.
  at.x = std::clamp<LONG>(at.x, 0, std::max(0, sw - static_cast<int>(size.cx)));
  at.y = std::clamp<LONG>(at.y, 0, std::max(0, sh - static_cast<int>(size.cy)));
  HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, at.x, at.y, size.cx, size.cy,
                           t.owner, nullptr, nullptr, nullptr);
  // The level must exist before the window shows, because PaintMenu draws nothing for a window
  // without one.
  t.levels.push_back(Level{menu, w});
  ShowWindow(w, SW_SHOWNA);
}

// Closes from the deepest level upwards and leaves the first level entries open; 0 closes the
// whole menu.
void CloseFrom(Tracker& t, std::size_t level) {
  while (t.levels.size() > level) {
    DestroyWindow(t.levels.back().window);
    t.levels.pop_back();
  }
}

void Hot(Tracker& t, std::size_t level, int index) {
  Level& l = t.levels[level];
  // Mouse moves within one item end here, so they neither repaint nor send WM_MENUSELECT again.
  if (l.hot == index) return;
  l.hot = index;
  winplat::ui::InvalidateWindow(l.window, nullptr, false, false, false);
  std::shared_ptr<Menu> m = Find(l.menu);
  if (!m || index < 0 || (t.flags & TPM_NONOTIFY)) return;
  const MenuItem& it = m->items[static_cast<std::size_t>(index)];
  // A submenu item has no id to report, so WM_MENUSELECT carries its position.
  const WORD id = (it.flags & MF_POPUP) ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
  winplat::ui::Send(t.owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<WORD>(it.flags | MF_HILITE)),
                    reinterpret_cast<LPARAM>(l.menu));
}

void Choose(Tracker& t, std::size_t level, int index) {
  std::shared_ptr<Menu> m = Find(t.levels[level].menu);
  if (!m || index < 0) return;
  const MenuItem& it = m->items[static_cast<std::size_t>(index)];
  if (it.flags & MF_POPUP) {
    // The submenu is open already; closing and reopening it at each mouse move would flicker and
    // lose its deeper levels.
    if (t.levels.size() > level + 1 && t.levels[level + 1].menu == it.submenu) return;
    CloseFrom(t, level + 1);
    RECT wr;
    GetWindowRect(t.levels[level].window, &wr);
    const RECT ir = ItemRect(*m, index, wr.right - wr.left);
    // Overlaps the parent by the frame width and lines up the first row with the parent item. With
    // the parent at 100 and the item at 21, the submenu starts at 118 and its first row at 121.
    Open(t, it.submenu, POINT{wr.right - kFrame, wr.top + ir.top - kFrame}, true);
    return;
  }
  // Choosing a separator or a disabled item leaves the menu open.
  if (!Pickable(it)) return;
  t.picked = it.id;
  t.done = true;
}

// The level and item under a screen point; level -1 outside every level.
std::pair<int, int> Under(const Tracker& t, POINT screen) {
  // Deepest first, because a submenu lies over the edge of its parent and must win there.
  for (int l = static_cast<int>(t.levels.size()) - 1; l >= 0; --l) {
    RECT wr;
    GetWindowRect(t.levels[static_cast<std::size_t>(l)].window, &wr);
    if (!PtInRect(&wr, screen)) continue;
    std::shared_ptr<Menu> m = Find(t.levels[static_cast<std::size_t>(l)].menu);
    for (int i = 0; m && i < static_cast<int>(m->items.size()); ++i) {
      RECT ir = ItemRect(*m, i, wr.right - wr.left);
      OffsetRect(&ir, wr.left, wr.top);
      if (PtInRect(&ir, screen)) return {l, i};
    }
    // On the frame, between the window's edge and the rows.
    return {l, -1};
  }
  return {-1, -1};
}

void Mouse(Tracker& t, const MSG& msg) {
  const auto [level, index] = Under(t, msg.pt);
  const bool pick_button = msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
  switch (msg.message) {
    case WM_MOUSEMOVE:
      // Outside the menu the lit item and open submenus stay as they are, so the pointer may cut a
      // corner on its way to a submenu.
      if (level < 0) return;
      t.armed = true;
      Hot(t, static_cast<std::size_t>(level), index);
      if (index >= 0) {
        std::shared_ptr<Menu> m = Find(t.levels[static_cast<std::size_t>(level)].menu);
        if (m && (m->items[static_cast<std::size_t>(index)].flags & MF_POPUP)) {
          Choose(t, static_cast<std::size_t>(level), index);
        } else {
          // Moving to an item without a submenu closes whatever was open below this level.
          CloseFrom(t, static_cast<std::size_t>(level) + 1);
        }
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press outside every level dismisses the menu with nothing picked.
      if (level < 0) {
        t.done = true;
        return;
      }
      t.armed = true;
      if (index >= 0) Choose(t, static_cast<std::size_t>(level), index);
      return;
    default:
      // The release of the click that opened the menu may arrive first; until the user has moved
      // or pressed in the menu it must not pick what happens to lie under the pointer.
      if (pick_button && t.armed && level >= 0 && index >= 0) Choose(t, static_cast<std::size_t>(level), index);
      return;
  }
}

void Key(Tracker& t, int vk) {
  if (t.levels.empty()) return;
  // Keys act on the deepest open level alone.
  const std::size_t deepest = t.levels.size() - 1;
  Level& l = t.levels[deepest];
  std::shared_ptr<Menu> m = Find(l.menu);
  const int n = m ? static_cast<int>(m->items.size()) : 0;
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one level, and from the root menu ends the loop without a pick.
      if (deepest == 0) {
        t.done = true;
      } else {
        CloseFrom(t, deepest);
      }
      break;
    case VK_LEFT:
      if (deepest > 0) CloseFrom(t, deepest);
      break;
    case VK_UP:
    case VK_DOWN: {
      for (int step = 1; step <= n; ++step) {
        // Wraps around both ends; adding 2 * n keeps the left side from going negative. With 4
        // items and none lit, down gives (-1 + 1 + 8) % 4 = 0 and up gives (0 - 1 + 8) % 4 = 3.
        // Separators are stepped over, disabled items are not, and an empty menu does not enter
        // the loop.
        const int i = ((l.hot < 0 ? (vk == VK_DOWN ? -1 : 0) : l.hot) + (vk == VK_DOWN ? step : -step) + 2 * n) % n;
        if (!(m->items[static_cast<std::size_t>(i)].flags & MF_SEPARATOR)) {
          Hot(t, deepest, i);
          break;
        }
      }
      break;
    }
    case VK_RIGHT:
      // Right opens a submenu; on an ordinary item it runs nothing.
      if (m && l.hot >= 0 && (m->items[static_cast<std::size_t>(l.hot)].flags & MF_POPUP)) Choose(t, deepest, l.hot);
      break;
    case VK_RETURN:
      if (l.hot >= 0) Choose(t, deepest, l.hot);
      break;
    default:
      break;
  }
}

// Copies the items in order, submenus nested inside their rows, so a script sees the menu as it
// stands when asked.
void View(HMENU menu, std::vector<winplat::ui::MenuRowView>* rows) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return;
  for (const MenuItem& it : m->items) {
    winplat::ui::MenuRowView row{static_cast<UINT>(it.id), it.text, (it.flags & MF_SEPARATOR) != 0,
                                 (it.flags & MF_CHECKED) != 0, (it.flags & (MF_GRAYED | MF_DISABLED)) != 0, {}};
    if (it.flags & MF_POPUP) View(it.submenu, &row.submenu);
    rows->push_back(std::move(row));
  }
}

// A script's pick must be an item the user could pick.
bool CanPick(HMENU menu, UINT_PTR id) {
  // The search covers submenus but does not match an item that opens one, so a script cannot pick
  // such an item.
  MenuItem* it = Locate(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  return it && Pickable(*it);
}

}  // namespace

// Both calls make the same empty menu; nothing records which one was used.
HMENU CreatePopupMenu() { return Create(); }
HMENU CreateMenu() { return Create(); }

BOOL DestroyMenu(HMENU menu) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return FALSE;
  // Submenus go first, before the lock is taken, since each nested call locks the table itself.
  for (const MenuItem& it : m->items) {
    if (it.flags & MF_POPUP) DestroyMenu(it.submenu);
  }
  Menus& all = TheMenus();
  std::lock_guard<std::mutex> g(all.lock);
  all.by_handle.erase(reinterpret_cast<std::uintptr_t>(menu));
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Menus& all = TheMenus();
  std::lock_guard<std::mutex> g(all.lock);
  return all.by_handle.count(reinterpret_cast<std::uintptr_t>(menu)) != 0;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return FALSE;
  if ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(item))) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  m->items.push_back(MakeItem(flags, item, text));
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m) return FALSE;
  std::size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end appends, so the largest UINT can be used to mean the end.
    at = std::min<std::size_t>(position, m->items.size());
  } else {
    HMENU holder = nullptr;
    std::size_t index = 0;
    // By id, the new item goes before the one found; an id that is not found appends to this menu.
    if (Locate(menu, position, MF_BYCOMMAND, &holder, &index)) {
      // The item lies in a submenu, so the insertion is repeated there by the position just found.
      if (holder != menu) return InsertMenuA(holder, static_cast<UINT>(index), flags | MF_BYPOSITION, item, text);
      at = index;
    }
  }
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, item, text));
  return TRUE;
}

namespace {

BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy_submenu) {
  HMENU holder = nullptr;
  std::size_t index = 0;
  MenuItem* it = Locate(menu, position, flags, &holder, &index);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Taken before the erase, which leaves the item pointer dangling.
  const HMENU submenu = (it->flags & MF_POPUP) ? it->submenu : nullptr;
  std::shared_ptr<Menu> m = Find(holder);
  m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroy_submenu && submenu) DestroyMenu(submenu);
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
// The submenu of a removed item stays valid, and the caller must destroy it or attach it again.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(menu, item, flags);
  if (!it) return static_cast<DWORD>(-1);
  const DWORD old = it->flags & MF_CHECKED;
  // MF_UNCHECKED is 0, so flags without MF_CHECKED clear the mark. The result is the former state,
  // or -1 if there is no such item.
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(menu, item, flags);
  if (!it) return -1;
  const BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so MF_ENABLED, which is 0, clears gray and disabled alike.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

int GetMenuItemCount(HMENU menu) {
  std::shared_ptr<Menu> m = Find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<std::size_t>(position)];
  // A submenu item answers -1, the same as a bad position.
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::shared_ptr<Menu> m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  const MenuItem& it = m->items[static_cast<std::size_t>(position)];
  return (it.flags & MF_POPUP) ? it.submenu : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = Locate(menu, item, flags);
  if (!it) return static_cast<UINT>(-1);
  // The low byte holds the flags and the next one the number of items: a plain submenu item
  // (MF_POPUP, 0x10) with 5 items gives 0x510.
  if (it->flags & MF_POPUP) return (it->flags & 0xFF) | (static_cast<UINT>(GetMenuItemCount(it->submenu)) << 8);
  return it->flags;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuItem* it = Locate(menu, item, flags);
  if (!it) return 0;
  // Without a buffer the answer is the full length, not counting the terminator, so a caller can
  // size one.
  if (!buffer || size <= 0) return static_cast<int>(it->text.size());
  // Leaves room for the terminator: an 11-character text into a buffer of 5 copies 4 characters
  // and returns 4.
  const int n = std::min(static_cast<int>(it->text.size()), size - 1);
  std::memcpy(buffer, it->text.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu) || !IsWindow(owner)) {
    SetLastError(IsWindow(owner) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t_tracker) return FALSE;  // one menu at a time, as on the platform
  RegisterMenuClass();
  Tracker t{owner, flags, {}};
  // Set before Open, because the windows it shows look their level up through this pointer.
  t_tracker = &t;
  winplat::ui::Send(owner, WM_ENTERMENULOOP, TRUE, 0);
  Open(t, menu, POINT{x, y}, false);
  const HWND capture = t.levels.empty() ? nullptr : t.levels.front().window;
  // With the capture on the root window, mouse messages outside the menu arrive here too, which
  // lets a press elsewhere dismiss it. Mouse finds the level from the screen point, not from the
  // window the message names.
  SetCapture(capture);
  winplat::ui::ModalRun run{winplat::ui::ModalKind::kMenu, "popup menu"};
  while (!t.done && !t.levels.empty()) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      const auto apply = [&](winplat::ui::ScriptAnswer& a) {
        winplat::ui::MenuView view{owner, POINT{x, y}, {}};
        View(menu, &view.rows);
        const UINT id = a.menu(view);
        // A script answers 0 to dismiss the menu, which is no failure; either way the loop ends.
        if (id && !CanPick(menu, id)) {
          winplat::ui::ScriptFailure("the menu has no item " + std::to_string(id) + " to pick");
        } else {
          t.picked = id;
        }
        t.done = true;
      };
      if (winplat::ui::ModalIdle(run, apply) == winplat::ui::Idle::kDefault) t.done = true;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was taken off the queue here, so it is posted again for the outer message
      // loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Mouse and key messages are consumed by the menu and do not reach their windows; key releases
    // and characters are dropped, and the rest is dispatched so that painting goes on.
    if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEWHEEL) {
      Mouse(t, msg);
    } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      Key(t, static_cast<int>(msg.wParam));
    } else if (msg.message != WM_KEYUP && msg.message != WM_CHAR && msg.message != WM_SYSKEYUP) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // A dispatched message may have destroyed the owner, which leaves nobody to report to.
    if (!IsWindow(owner)) t.done = true;
  }
  // Released only if still held by the menu, so a capture that a handler took for another window
  // survives.
  if (GetCapture() == capture) ReleaseCapture();
  CloseFrom(t, 0);
  t_tracker = nullptr;
  if (IsWindow(owner)) winplat::ui::Send(owner, WM_EXITMENULOOP, TRUE, 0);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.picked);
  // Posted rather than sent, so the command runs after this call has returned and the menu is
  // gone.
  if (t.picked && !(flags & TPM_NONOTIFY) && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, t.picked, 0);
  return TRUE;
}
