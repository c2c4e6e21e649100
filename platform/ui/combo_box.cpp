// Combo boxes of the drop-down list kind, plain or owner-drawn (fixed item heights asked
// with WM_MEASUREITEM when the control is made, items drawn by the parent with WM_DRAWITEM),
// with item data. The list drops down as a popup window of its own under the control.
#include <algorithm>
#include <cctype>

#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"

namespace {

using winplat::ui::ControlOf;
using winplat::ui::Peek;

constexpr const char* kListClass = "ComboLBox";

// What an item holds depends on HasStrings: its text, or only the caller's value in data.
struct Item {
  std::string text;
  // Set by CB_SETITEMDATA, or directly by the add message when the box keeps no strings.
  ULONG_PTR data = 0;
};

struct Combo : winplat::ui::ControlBase {
  std::vector<Item> items;
  // -1 when nothing is selected. Insert and CB_DELETESTRING shift it so that it stays on the same
  // item.
  int sel = -1;
  // Height of the item in the closed field, without the frame; FieldHeight adds that.
  int field_item_height = 0;
  int item_height = 0;
  int drop_height = 0;  // the template's height: field and list together
  // Non-null while the list is dropped. Close clears it before it destroys the window, and
  // ListProc uses that to tell a live list from a dying one.
  HWND list = nullptr;
  int hot = -1;         // the row the dropped list shows selected
  int first = 0;        // the first row the list shows
  bool armed = false;   // a press or a drag in the list lets the release pick
  bool list_scrolls = false;  // WS_VSCROLL was asked for: the list has a bar when it is long
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool OwnerDrawn(HWND hwnd) { return (Style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// Only an owner-drawn box without CBS_HASSTRINGS goes without text; the lParam of an add is then
// the item's data.
bool HasStrings(HWND hwnd) { return !OwnerDrawn(hwnd) || (Style(hwnd) & CBS_HASSTRINGS); }

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

// An item height of 16 gives a field of 24. PaintField takes 3 pixels off each edge of the client
// area for the frame and a margin.
int FieldHeight(const Combo& c) { return c.field_item_height + 8; }

// The fallback is put in the record before it is sent, so a parent that leaves the record alone
// gets the line height.
int Measure(HWND hwnd, UINT item, int fallback) {
  MEASUREITEMSTRUCT m{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), item, 0, static_cast<UINT>(fallback), 0};
  winplat::ui::Send(GetParent(hwnd), WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  return static_cast<int>(m.itemHeight);
}

void Heights(HWND hwnd, Combo& c, bool ask_parent) {
  const int line = winplat::ui::LineHeight(winplat::ui::FontOf(c));
  if (OwnerDrawn(hwnd)) {
    // Owner-drawn boxes are measured once, at creation; a later font change keeps the heights the
    // parent gave.
    if (!ask_parent) return;
    // Item -1 stands for the closed field. Row 0 is then measured once for the whole list, as the
    // rows share one height.
    c.field_item_height = Measure(hwnd, static_cast<UINT>(-1), line);
    c.item_height = Measure(hwnd, 0, line);
  } else {
    c.field_item_height = line;
    c.item_height = line;
  }
  RECT r;
  GetWindowRect(hwnd, &r);
  // Shrinks the window to the field alone. The list's share of the template height survives in
  // drop_height, which WM_CREATE saves first.
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws both the closed field and the rows of the dropped list. The index is -1 for a field with
// no selection.
void DrawItem(HWND combo, Combo& c, HDC dc, int index, RECT r, UINT state) {
  const bool selected = (state & ODS_SELECTED) != 0;
  if (OwnerDrawn(combo)) {
    // With no valid item the parent is still asked to draw, with data 0 and an item id of -1 as
    // unsigned.
    const ULONG_PTR data = index >= 0 && index < static_cast<int>(c.items.size()) ? c.items[static_cast<std::size_t>(index)].data : 0;
    DRAWITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(combo)), static_cast<UINT>(index), ODA_DRAWENTIRE,
                      state, combo, dc, r, data};
    const HGDIOBJ old = SelectObject(dc, winplat::ui::FontOf(c));
    winplat::ui::Send(GetParent(combo), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    SelectObject(dc, old);
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Comes after the fill, so a field with no selection still gets its background.
  if (index < 0 || index >= static_cast<int>(c.items.size())) return;
  const HGDIOBJ old = SelectObject(dc, winplat::ui::FontOf(c));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor((state & ODS_DISABLED) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT t = r;
  t.left += 2;
  // DT_NOPREFIX shows an ampersand in an item as it is, not as an underline.
  DrawTextA(dc, c.items[static_cast<std::size_t>(index)].text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void PaintField(HWND hwnd, Combo& c, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  const bool enabled = IsWindowEnabled(hwnd);
  RECT inner = r;
  InflateRect(&inner, -2, -2);
  RECT button = inner;
  // GetComboBoxInfo works out the same button rectangle, so a change here must be made there too.
  button.left = inner.right - GetSystemMetrics(SM_CXVSCROLL);
  RECT field = inner;
  field.right = button.left;
  FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
  InflateRect(&field, -1, -1);
  // While the list is open the highlight belongs to its hot row, so the field is drawn without
  // one.
  const bool focused = GetFocus() == hwnd && !c.list;
  UINT state = ODS_COMBOBOXEDIT;
  if (focused) state |= ODS_SELECTED | ODS_FOCUS;
  if (!enabled) state |= ODS_DISABLED;
  DrawItem(hwnd, c, dc, c.sel, field, state);
  // An owner-drawing parent learns of the focus from ODS_FOCUS and draws its own mark.
  if (focused && !OwnerDrawn(hwnd)) DrawFocusRect(dc, &field);
  // The frame and the button come last: what an item draws beyond its rectangle goes under them.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (c.list ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
}

// With a drop height of 120, a field of 24 and rows of 16 there is room for 6 rows; 3 items give
// 3, and an empty list still gives 1. The inner limits keep room for one row and avoid a division
// by zero.
int VisibleRows(const Combo& c) {
  const int room = std::max(c.drop_height - FieldHeight(c), c.item_height);
  return std::max(1, std::min(static_cast<int>(c.items.size()), room / std::max(1, c.item_height)));
}

// Scrolls by the least that brings the hot row into view. With 6 rows shown from row 0, hot row 9
// makes the first row 4. The clamp then keeps the last page full.
void ShowHot(Combo& c) {
  const int rows = VisibleRows(c);
  if (c.hot >= 0 && c.hot < c.first) c.first = c.hot;
  if (c.hot >= c.first + rows) c.first = c.hot - rows + 1;
  c.first = std::clamp(c.first, 0, std::max(0, static_cast<int>(c.items.size()) - rows));
  if (c.list) {
    SetScrollPos(c.list, SB_VERT, c.first, TRUE);
    winplat::ui::InvalidateWindow(c.list, nullptr, true, false, false);
  }
}

void Open(HWND hwnd, Combo& c) {
  if (c.list) return;
  winplat::ui::NotifyCommand(hwnd, CBN_DROPDOWN);
  // The parent may have destroyed the box while handling CBN_DROPDOWN, and c would then be gone.
  // It may also have filled the list, so the rows are counted only after this.
  if (!IsWindow(hwnd)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  const int rows = VisibleRows(c);
  const bool scroll = c.list_scrolls && rows < static_cast<int>(c.items.size());
  // The 2 extra pixels are the top and bottom lines of WS_BORDER.
  const int height = rows * c.item_height + 2;
  // The list moves only hot; sel stays as it is until Close accepts, so a cancel has nothing to
  // undo.
  c.hot = c.sel;
  c.first = 0;
  c.armed = false;
  c.list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, "", WS_POPUP | WS_BORDER | (scroll ? WS_VSCROLL : 0),
                           r.left, r.bottom, r.right - r.left, height, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, nullptr);
  if (!c.list) return;
  // This is how ListProc finds its box. Messages sent during creation come before it and get
  // default handling there.
  SetWindowLongPtrA(c.list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
  if (scroll) {
    // The range ends at the last index and the page is the visible rows, so 20 items with 6 rows
    // scroll to 14 at most, the same limit as the clamp in ShowHot.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(c.items.size()) - 1, static_cast<UINT>(rows), 0, 0};
    SetScrollInfo(c.list, SB_VERT, &si, FALSE);
  }
  ShowHot(c);
  // Shown without activation: the focus stays on the box, which goes on receiving the keys.
  ShowWindow(c.list, SW_SHOWNA);
  // With the capture, a press outside the list also reaches ListProc, which closes the list.
  SetCapture(c.list);
  Redraw(hwnd);
}

// Ends the drop-down. With accept the hot row becomes the selection; without it the selection
// stays.
void Close(HWND hwnd, Combo& c, bool accept) {
  if (!c.list) return;
  const HWND list = c.list;
  // Must be cleared first: releasing the capture sends WM_CAPTURECHANGED to ListProc, which would
  // otherwise call Close again.
  c.list = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  Redraw(hwnd);
  // Worked out before the parent is told anything, since its handlers may change the box.
  const bool changed = accept && c.hot != c.sel && c.hot >= 0;
  // The selection is stored only after these two notifications, so a parent that asks for it while
  // handling them gets the old one; CBN_SELCHANGE comes last, with the new one in place.
  winplat::ui::NotifyCommand(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  winplat::ui::NotifyCommand(hwnd, CBN_CLOSEUP);
  if (changed && IsWindow(hwnd)) {
    c.sel = c.hot;
    Redraw(hwnd);
    winplat::ui::NotifyCommand(hwnd, CBN_SELCHANGE);
  }
}

// The user moves the selection of a closed list by keys: each move tells the parent.
void Select(HWND hwnd, Combo& c, int index) {
  index = std::clamp(index, 0, static_cast<int>(c.items.size()) - 1);
  // A key that leads nowhere, such as Up on the first item, sends no notification.
  if (c.items.empty() || index == c.sel) return;
  c.sel = index;
  Redraw(hwnd);
  winplat::ui::NotifyCommand(hwnd, CBN_SELCHANGE);
}

// Searches in a ring from the item after the given one, which is itself tried last: with 5 items
// and after = 3 the order is 4, 0, 1, 2, 3. Case is ignored; without exact, a matching start is
// enough.
int Find(const Combo& c, int after, const char* text, bool exact) {
  if (!text) return static_cast<int>(CB_ERR);
  const std::string want(text);
  const int n = static_cast<int>(c.items.size());
  for (int k = 1; k <= n; ++k) {
    // A negative start counts as -1, so the search begins at item 0. With no items the loop does
    // not run, and there is no division by zero.
    const int i = ((after < 0 ? -1 : after) + k) % n;
    const std::string& t = c.items[static_cast<std::size_t>(i)].text;
    // Also guards the loop below, which reads as many characters of the item as the wanted text
    // has.
    if (exact ? t.size() != want.size() : t.size() < want.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < want.size() && same; ++j) {
      // The casts matter: tolower is undefined for a negative char, which characters above 127 can
      // be.
      same = std::tolower(static_cast<unsigned char>(t[j])) == std::tolower(static_cast<unsigned char>(want[j]));
    }
    if (same) return i;
  }
  return static_cast<int>(CB_ERR);
}

// A negative index means no fixed place: a sorted box with strings finds one, others append.
// Returns the index used.
LRESULT Insert(HWND hwnd, Combo& c, int index, LPARAM lparam) {
  Item item;
  if (HasStrings(hwnd)) {
    item.text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
  } else {
    item.data = static_cast<ULONG_PTR>(lparam);
  }
  if (index < 0 && (Style(hwnd) & CBS_SORT) && HasStrings(hwnd)) {
    // Skips smaller and equal texts, so equal ones stay in the order they were added. The
    // comparison minds case, unlike Find: "Zebra" sorts before "apple".
    index = 0;
    while (index < static_cast<int>(c.items.size()) && c.items[static_cast<std::size_t>(index)].text <= item.text) ++index;
  }
  if (index < 0 || index > static_cast<int>(c.items.size())) index = static_cast<int>(c.items.size());
  c.items.insert(c.items.begin() + index, std::move(item));
  // Keeps the same item selected: with item 2 selected, an insert at 2 moves the selection to 3.
  if (c.sel >= index) ++c.sel;
  return index;
}

// WPARAM is unsigned, so an index of -1 becomes a huge number and fails as well.
bool Valid(const Combo& c, WPARAM index) { return index < c.items.size(); }

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Combo* c = ControlOf<Combo>(hwnd);
  if (!c) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *c, message, wparam, lparam, &result)) {
    // The line height depends on the font, so a plain box is sized again.
    if (message == WM_SETFONT) Heights(hwnd, *c, false);
    return result;
  }
  switch (message) {
    case WM_NCCREATE: {
      // Scroll bars in a combo box's style are its list's, not its own.
      winplat::ui::WindowPtr w = Peek(hwnd);
      // Noted for Open, then taken out of the style before default handling, so the box gets no
      // bar of its own.
      c->list_scrolls = (w->style & WS_VSCROLL) != 0;
      w->style &= ~(WS_VSCROLL | WS_HSCROLL);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case WM_CREATE:
      // Read before Heights, which shrinks the window to the field.
      c->drop_height = reinterpret_cast<const CREATESTRUCTA*>(lparam)->cy;
      Heights(hwnd, *c, true);
      return 0;
    case WM_DESTROY:
      // The list is a popup owned by the root window, not a child of the box, so it has to be
      // destroyed here.
      if (c->list) DestroyWindow(c->list);
      c->list = nullptr;
      return 0;
    case CB_ADDSTRING:
      Redraw(hwnd);
      return Insert(hwnd, *c, -1, lparam);
    case CB_INSERTSTRING:
      Redraw(hwnd);
      return Insert(hwnd, *c, static_cast<int>(static_cast<std::intptr_t>(wparam)), lparam);
    case CB_DELETESTRING:
      if (!Valid(*c, wparam)) return CB_ERR;
      c->items.erase(c->items.begin() + static_cast<std::ptrdiff_t>(wparam));
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // down, so 4 becomes 3 when item 2 goes. Neither sends a notification.
      if (c->sel == static_cast<int>(wparam)) c->sel = -1;
      if (c->sel > static_cast<int>(wparam)) --c->sel;
      Redraw(hwnd);
      return static_cast<LRESULT>(c->items.size());
    case CB_RESETCONTENT:
      c->items.clear();
      c->sel = -1;
      Redraw(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(c->items.size());
    case CB_GETCURSEL:
      return c->sel;
    case CB_SETCURSEL:
      // An index out of range, such as -1, clears the selection and returns CB_ERR. The parent
      // gets no CBN_SELCHANGE, as the change is the program's own.
      c->sel = Valid(*c, wparam) ? static_cast<int>(wparam) : -1;
      Redraw(hwnd);
      return c->sel >= 0 ? c->sel : CB_ERR;
    case CB_GETITEMDATA:
      return Valid(*c, wparam) ? static_cast<LRESULT>(c->items[wparam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!Valid(*c, wparam)) return CB_ERR;
      c->items[wparam].data = static_cast<ULONG_PTR>(lparam);
      return CB_OKAY;
    case CB_GETLBTEXTLEN:
      return Valid(*c, wparam) ? static_cast<LRESULT>(c->items[wparam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (!Valid(*c, wparam) || !lparam) return CB_ERR;
      const std::string& t = c->items[wparam].text;
      // No size is passed, so the caller's buffer must hold the text and a terminator:
      // CB_GETLBTEXTLEN plus one.
      std::copy(t.begin(), t.end(), reinterpret_cast<char*>(lparam));
      reinterpret_cast<char*>(lparam)[t.size()] = '\0';
      return static_cast<LRESULT>(t.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return Find(*c, static_cast<int>(static_cast<std::intptr_t>(wparam)), reinterpret_cast<LPCSTR>(lparam),
                  message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      // Matches the start of an item's text and, like CB_SETCURSEL, selects without telling the
      // parent.
      const int i = Find(*c, static_cast<int>(static_cast<std::intptr_t>(wparam)), reinterpret_cast<LPCSTR>(lparam), false);
      if (i >= 0) {
        c->sel = i;
        Redraw(hwnd);
      }
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wparam) {
        Open(hwnd, *c);
      } else {
        Close(hwnd, *c, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->list != nullptr;
    case CB_GETITEMHEIGHT:
      return static_cast<std::intptr_t>(wparam) == -1 ? c->field_item_height : c->item_height;
    case CB_SETITEMHEIGHT:
      if (static_cast<std::intptr_t>(wparam) == -1) {
        c->field_item_height = static_cast<int>(lparam);
        Heights(hwnd, *c, false);
      } else {
        c->item_height = static_cast<int>(lparam);
      }
      return 0;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      GetWindowRect(hwnd, r);
      // Reports the field and list together as the template gave them, and at least the field.
      r->bottom = r->top + std::max(c->drop_height, FieldHeight(*c));
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!wparam || !lparam) return 0;
      const std::string t = c->sel >= 0 ? c->items[static_cast<std::size_t>(c->sel)].text : std::string();
      // wParam counts the terminator: a buffer of 5 gets "Oran" from "Orange".
      const std::size_t n = std::min<std::size_t>(t.size(), wparam - 1);
      std::copy_n(t.begin(), n, reinterpret_cast<char*>(lparam));
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return c->sel >= 0 ? static_cast<LRESULT>(c->items[static_cast<std::size_t>(c->sel)].text.size()) : 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const auto* msg = reinterpret_cast<const MSG*>(lparam);
      // While the list is open the box claims Enter and Escape; otherwise the dialog would take
      // them as its OK and Cancel.
      if (c->list && msg && msg->message == WM_KEYDOWN &&
          (msg->wParam == static_cast<WPARAM>(VK_RETURN) || msg->wParam == static_cast<WPARAM>(VK_ESCAPE))) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The box needs the focus for the keys to reach it while the list is open, and for
      // WM_KILLFOCUS to close the list later.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (c->list) {
        Close(hwnd, *c, false);
      } else {
        Open(hwnd, *c);
      }
      return 0;
    case WM_KEYDOWN: {
      const int vk = static_cast<int>(wparam);
      if (c->list) {
        if (vk == VK_RETURN) Close(hwnd, *c, true);
        // F4 closes the list and keeps the hot row; Escape drops it.
        if (vk == VK_ESCAPE || vk == VK_F4) Close(hwnd, *c, vk == VK_F4);
        if (vk == VK_UP || vk == VK_DOWN) {
          c->hot = std::clamp(c->hot + (vk == VK_UP ? -1 : 1), 0, static_cast<int>(c->items.size()) - 1);
          ShowHot(*c);
        }
        return 0;
      }
      // A page is the number of rows the list would show, though it is closed here.
      const int page = VisibleRows(*c);
      switch (vk) {
        case VK_UP:
        case VK_LEFT:
          Select(hwnd, *c, c->sel - 1);
          break;
        case VK_DOWN:
        case VK_RIGHT:
          Select(hwnd, *c, c->sel + 1);
          break;
        case VK_PRIOR:
          Select(hwnd, *c, c->sel - page);
          break;
        case VK_NEXT:
          Select(hwnd, *c, c->sel + page);
          break;
        case VK_HOME:
          Select(hwnd, *c, 0);
          break;
        case VK_END:
          Select(hwnd, *c, static_cast<int>(c->items.size()) - 1);
          break;
        case VK_F4:
          Open(hwnd, *c);
          break;
        default:
          return DefWindowProcA(hwnd, message, wparam, lparam);
      }
      return 0;
    }
    case WM_CHAR: {
      const char text[2] = {static_cast<char>(wparam), '\0'};
      // The search starts after the selection, so pressing the same letter again steps through the
      // items that begin with it.
      const int i = Find(*c, c->sel, text, false);
      if (i >= 0) Select(hwnd, *c, i);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The dropped list scrolls (its default handling); a closed box leaves the wheel to its
      // dialog and its selection as it is.
      if (c->list) return SendMessageA(c->list, message, wparam, lparam);
      return SendMessageA(GetParent(hwnd), message, wparam, lparam);
    case WM_SETFOCUS:
      Redraw(hwnd);
      winplat::ui::NotifyCommand(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus cancels an open list, and its closing notifications go out before
      // CBN_KILLFOCUS.
      Close(hwnd, *c, false);
      Redraw(hwnd);
      winplat::ui::NotifyCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { PaintField(hwnd, *c, dc); });
  }
}

// The dropped list: it holds the mouse while it is open.
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto combo = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  Combo* c = combo && IsWindow(combo) ? ControlOf<Combo>(combo) : nullptr;
  // Covers messages that arrive before Open has stored the handles and after Close has cleared
  // them.
  if (!c || c->list != hwnd) return DefWindowProcA(hwnd, message, wparam, lparam);
  RECT client;
  GetClientRect(hwnd, &client);
  // Only meaningful for mouse messages; the other cases do not use it.
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  // With rows of 16 and first row 4, y = 40 falls on row 6.
  const int row = c->first + p.y / std::max(1, c->item_height);
  const bool inside = PtInRect(&client, p) && row < static_cast<int>(c->items.size());
  switch (message) {
    case WM_MOUSEMOVE:
      if (inside && row != c->hot) {
        c->hot = row;
        // Lets one gesture work: press on the field, drag into the list and release on a row to
        // pick it.
        if (wparam & MK_LBUTTON) c->armed = true;
        winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      RECT outer;
      GetWindowRect(hwnd, &outer);
      POINT screen = p;
      ClientToScreen(hwnd, &screen);
      // The list holds the capture, so presses anywhere come here. The test uses the whole window,
      // so that its scroll bar does not count as outside.
      if (!PtInRect(&outer, screen)) {
        Close(combo, *c, false);
      } else if (inside) {
        c->hot = row;
        c->armed = true;
        winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      } else {
        // A press on the list's scroll bar works the bar.
        SendMessageA(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        // Takes the mouse back if the list is still open after the bar's work; without it, presses
        // elsewhere would no longer close the list.
        if (c->list == hwnd) SetCapture(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      // The release of the click that opened the list is not armed, so it picks nothing even if it
      // lands on a row.
      if (inside && c->armed) Close(combo, *c, true);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the list closes as cancelled. Taking the capture
      // again itself does not count.
      if (reinterpret_cast<HWND>(lparam) != hwnd && c->list == hwnd) Close(combo, *c, false);
      return 0;
    case WM_VSCROLL: {
      const int rows = VisibleRows(*c);
      // Scrolling moves only the view; the hot row stays where it is, even out of sight.
      int first = c->first;
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          --first;
          break;
        case SB_LINEDOWN:
          ++first;
          break;
        case SB_PAGEUP:
          first -= rows;
          break;
        case SB_PAGEDOWN:
          first += rows;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          first = HIWORD(wparam);
          break;
        default:
          return 0;
      }
      // The same limits as in ShowHot, so the last page is always full.
      c->first = std::clamp(first, 0, std::max(0, static_cast<int>(c->items.size()) - rows));
      SetScrollPos(hwnd, SB_VERT, c->first, TRUE);
      winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // A click in the list must not activate it, or the box would lose the focus and close it.
      return MA_NOACTIVATE;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        for (int i = c->first; i < static_cast<int>(c->items.size()); ++i) {
          const RECT r{0, (i - c->first) * c->item_height, client.right, (i - c->first + 1) * c->item_height};
          // Rows wholly below the client area are not drawn; one cut by its edge still is.
          if (r.top >= client.bottom) break;
          DrawItem(combo, *c, dc, i, r, i == c->hot ? ODS_SELECTED : 0);
        }
      });
  }
}

}  // namespace

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  winplat::ui::WindowPtr w = winplat::ui::Find(combo);
  // Comparing the class procedure makes sure the window's state really is a Combo before it is
  // used as one. The caller must have set cbSize.
  if (!w || !info || info->cbSize != sizeof(COMBOBOXINFO) || w->cls->proc != ComboProc) return FALSE;
  Combo* c = ControlOf<Combo>(combo);
  RECT r;
  GetClientRect(combo, &r);
  // The same insets as in PaintField, in client coordinates.
  InflateRect(&r, -2, -2);
  info->rcButton = r;
  info->rcButton.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
  info->rcItem = r;
  info->rcItem.right = info->rcButton.left;
  info->stateButton = c->list ? 0x00000008 : 0;
  info->hwndCombo = combo;
  // A drop-down list has no edit window; the field is painted by the box itself.
  info->hwndItem = nullptr;
  info->hwndList = c->list;
  return TRUE;
}

namespace winplat::ui {

// Both classes go together, since Open needs the list's. CS_DBLCLKS turns a quick second press
// into WM_LBUTTONDBLCLK, which ComboProc treats like the first.
void RegisterComboBoxClass() {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  RegisterSystemClass(WC_COMBOBOXA, CS_DBLCLKS | CS_PARENTDC, ComboProc, arrow, nullptr);
  RegisterSystemClass(kListClass, CS_DBLCLKS, ListProc, arrow, nullptr);
}

}  // namespace winplat::ui
