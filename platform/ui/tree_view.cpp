// Tree views: items with text, images, state and a parameter, children asked for on demand,
// expanding and collapsing, the caret (selection) and the drop highlight, hit tests and item
// rectangles, scrolling, label editing, drag starts, info tips, drag images, and the TVN_* and
// NM_* notifications in the platform's order and record layouts (ANSI or wide, as the parent
// asks with WM_NOTIFYFORMAT).
//
// Rules callers rely on, as on the platform: TVM_EXPAND notifies (TVN_ITEMEXPANDING,
// TVN_ITEMEXPANDED) only the first time an item is expanded, the user's expanding always;
// deleting the caret item (or an ancestor of it) first moves the caret to the next sibling,
// else the previous one, else the parent, with TVN_SELCHANGING and TVN_SELCHANGED, then sends
// TVN_DELETEITEM for each item deleted, children first; with TVS_SINGLEEXPAND a new caret item
// is expanded and the old one collapsed. Item handles are never reused.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/timers.h"
#include "platform/win/codepage.h"

namespace {

using winplat::ui::ControlOf;
using winplat::ui::Peek;

// The timer ids have to differ from one another, since WM_TIMER in TreeProc picks its action by
// the id alone.
constexpr UINT_PTR kEditTimer = 0x7E11;
constexpr UINT_PTR kTipTimer = 0x7E12;
constexpr UINT_PTR kTipHideTimer = 0x7E13;
constexpr const char* kTipClass = "tooltips_class32";
// Odd, so that the plus sign has a centre pixel with 4 on each side.
constexpr int kButtonSize = 9;

// One node of the tree. Tree::items owns it, while parent and children are plain pointers, so an
// item has to be taken out of its parent's list when it is freed. The hidden root is an Item too,
// with neither a handle nor a parent.
struct Item {
  HTREEITEM handle = nullptr;
  Item* parent = nullptr;
  std::vector<Item*> children;
  std::string text;
  // The text belongs to the parent window: text stays empty and TextOf asks for it with each use.
  bool text_callback = false;
  int image = 0;
  int selected_image = 0;
  // What the program says about children that may not have been inserted yet: 0 for none,
  // I_CHILDRENCALLBACK to be asked, anything else for some. HasChildren ignores it once there are
  // real children.
  int children_flag = 0;
  UINT state = 0;
  LPARAM param = 0;
};

// The state behind one tree window. Besides the items it holds plain pointers to some of them:
// caret, drop, hot, editing, pressed, edit_candidate and tip_item. Delete and DeleteBranch reset
// these when their item goes, so a new pointer of this kind has to be reset there as well.
struct Tree : winplat::ui::ControlBase {
  // Parent of the top-level items. It is not in the items map, so TVM_GETCOUNT does not count it
  // and it never shows as a row.
  Item root;
  // Keyed by the handle's value, so a handle from a program is looked up and never dereferenced.
  std::map<std::uintptr_t, std::unique_ptr<Item>> items;
  // Begins at 1, because 0 would be the null handle, and only goes up.
  std::uintptr_t next_id = 1;
  Item* caret = nullptr;
  Item* drop = nullptr;
  Item* hot = nullptr;
  int top = 0;  // index of the first row shown, among the expanded items
  HIMAGELIST images = nullptr;
  HIMAGELIST state_images = nullptr;
  int indent = 19;
  int fixed_height = 0;  // TVM_SETITEMHEIGHT; 0: from font and images
  bool unicode = false;  // the parent wants wide notifications
  // edit and editing are set together when an edit begins and cleared together when it ends.
  // edit_proc is the procedure the edit control had before EditSubclass took its place.
  HWND edit = nullptr;
  Item* editing = nullptr;
  WNDPROC edit_proc = nullptr;
  Item* pressed = nullptr;   // the item a press began on, until a drag starts or the release
  bool press_active = false;  // a press began in the control and its release is to come
  bool right_press = false;
  POINT press_at{};
  bool press_was_caret = false;
  Item* edit_candidate = nullptr;
  Item* tip_item = nullptr;
  HWND tip = nullptr;
  // Made by FontFor when a bold item first needs it, and deleted in WM_DESTROY.
  HFONT bold = nullptr;
  HFONT bold_of = nullptr;  // the font bold was made from
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Answers null for the null handle and for one that has been deleted, as neither is in the map.
// TVI_ROOT gives the hidden root, so callers that cannot work on it have to rule it out
// themselves.
Item* ItemOf(Tree& t, HTREEITEM h) {
  if (h == TVI_ROOT) return &t.root;
  const auto it = t.items.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.items.end() ? nullptr : it->second.get();
}

int ImageHeight(const Tree& t) {
  int w = 0;
  int h = 0;
  if (t.images) ImageList_GetIconSize(t.images, &w, &h);
  return h;
}

int ImageWidth(const Tree& t) {
  int w = 0;
  int h = 0;
  if (t.images) ImageList_GetIconSize(t.images, &w, &h);
  return w;
}

// A height set by the program wins. Otherwise it is the larger of the line plus 3 and the image: a
// line of 13 with images of 16 gives 16, without images also 16, with images of 32 it gives 32.
int RowHeight(const Tree& t) {
  if (t.fixed_height > 0) return t.fixed_height;
  return std::max(winplat::ui::LineHeight(winplat::ui::FontOf(t)) + 3, ImageHeight(t));
}

// Top-level items have depth 0: the hidden root is the one item without a parent, and the loop
// stops before counting it.
int Depth(const Item* item) {
  int d = 0;
  for (const Item* p = item->parent; p && p->parent; p = p->parent) ++d;
  return d;
}

// Starts at the item itself, so an item counts as its own ancestor. Delete relies on that to
// notice the caret or an edit on the deleted item; Expand has to exclude that case by hand.
bool IsAncestor(const Item* ancestor, const Item* item) {
  for (const Item* p = item; p; p = p->parent) {
    if (p == ancestor) return true;
  }
  return false;
}

// The expanded items in the order they show.
void Flatten(const Item& item, std::vector<Item*>* out) {
  // Each item comes before its children. A closed item hides its whole branch, but the items
  // inside keep their own expanded flags and show as before when it opens again.
  for (Item* c : item.children) {
    out->push_back(c);
    if (c->state & TVIS_EXPANDED) Flatten(*c, out);
  }
}

// Built afresh from the whole visible tree with each call, so it costs time in proportion to the
// rows. A row number taken from it is out of date once items are inserted, deleted, expanded or
// collapsed.
std::vector<Item*> Rows(const Tree& t) {
  std::vector<Item*> rows;
  Flatten(t.root, &rows);
  return rows;
}

// Answers -1 for the root and for an item inside a closed branch; callers use that as the test for
// whether the item has a row at all.
int RowOf(const Tree& t, const Item* item) {
  const std::vector<Item*> rows = Rows(t);
  const auto it = std::find(rows.begin(), rows.end(), item);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Counts whole rows only: a client height of 100 with rows of 16 gives 6. It is at least 1, so
// paging and scrolling still have a size in a tiny window.
int VisibleRows(HWND hwnd, const Tree& t) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom) / std::max(1, RowHeight(t)));
}

std::string NarrowOf(LPCWSTR text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) {
    // A character without a place in code page 1252 becomes a question mark. Stored texts are in
    // that code page, so wide text loses such characters on the way in. A null pointer gives an
    // empty text.
    const int c = winplat::UnicodeToCp1252(*p);
    out += static_cast<char>(c < 0 ? '?' : c);
  }
  return out;
}

std::u16string WideOf(const std::string& text) {
  std::u16string out;
  // The loop variable is unsigned so that bytes from 0x80 up reach the conversion as 128 to 255
  // and not as negative numbers.
  for (unsigned char c : text) out += static_cast<char16_t>(winplat::Cp1252ToUnicode(c));
  return out;
}

// A TVITEM describing the item for a notification (both forms share the layout).
TVITEMA Describe(const Item* item) {
  TVITEMA v{};
  // A missing item gives a zeroed record. A selection notification with no old or no new item
  // therefore carries a null handle on that side.
  if (!item) return v;
  v.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  v.hItem = item->handle;
  v.state = item->state;
  v.stateMask = 0xFFFF;
  v.lParam = item->param;
  v.iImage = item->image;
  v.iSelectedImage = item->selected_image;
  v.cChildren = item->children_flag;
  return v;
}

UINT Code(const Tree& t, UINT ansi, UINT wide) { return t.unicode ? wide : ansi; }

// Sends one item notification and hands back the parent's answer, which callers of the "changing"
// and "expanding" kinds take as a refusal when it is nonzero. The records carry no text, so the
// ANSI structure serves for both forms and only the code differs.
LRESULT NotifyTree(HWND hwnd, Tree& t, UINT ansi, UINT wide, UINT action, Item* old_item, Item* new_item,
                   POINT drag = POINT{}) {
  NMTREEVIEWA nm{};
  nm.action = action;
  nm.itemOld = Describe(old_item);
  nm.itemNew = Describe(new_item);
  nm.ptDrag = drag;
  return winplat::ui::Notify(hwnd, Code(t, ansi, wide), &nm.hdr);
}

// What the parent tells of the parts of an item that the item leaves to it.
struct Asked {
  int image = 0;
  int selected_image = 0;
  int children = 0;
  std::string text;
};

// Asks the parent for the parts in the mask, in the record form it wants. The parent may write
// into the buffer or point pszText at a string of its own, so the text is read through the
// returned pointer and copied before the buffer goes away.
template <class Record, class Char>
Asked AskAs(HWND hwnd, const Item* item, UINT mask, UINT code, std::string (*text_of)(const Char*)) {
  Char buffer[260] = {};
  Record nm{};
  nm.item.mask = mask;
  nm.item.hItem = item->handle;
  nm.item.state = item->state;
  nm.item.lParam = item->param;
  nm.item.pszText = buffer;
  nm.item.cchTextMax = 260;
  winplat::ui::Notify(hwnd, code, &nm.hdr);
  return Asked{nm.item.iImage, nm.item.iSelectedImage, nm.item.cChildren, nm.item.pszText ? text_of(nm.item.pszText) : ""};
}

Asked AskDisplayInfo(HWND hwnd, const Tree& t, const Item* item, UINT mask) {
  if (t.unicode) return AskAs<NMTVDISPINFOW, char16_t>(hwnd, item, mask, TVN_GETDISPINFOW, NarrowOf);
  return AskAs<NMTVDISPINFOA, char>(hwnd, item, mask, TVN_GETDISPINFOA, [](const char* text) { return std::string(text); });
}

// Real children settle the question; without them the flag decides, and only I_CHILDRENCALLBACK
// sends a notification. Painting, hit tests and expanding all come through here, so a parent with
// callback items is asked often.
bool HasChildren(HWND hwnd, Tree& t, Item* item) {
  if (!item->children.empty()) return true;
  if (item->children_flag != I_CHILDRENCALLBACK) return item->children_flag != 0;
  return AskDisplayInfo(hwnd, t, item, TVIF_CHILDREN).children != 0;
}

std::string TextOf(HWND hwnd, Tree& t, Item* item) {
  // An answer from the parent is not stored, so a callback text can change without the tree being
  // told, at the price of a notification for each measuring and drawing.
  if (!item->text_callback) return item->text;
  return AskDisplayInfo(hwnd, t, item, TVIF_TEXT).text;
}

HFONT FontFor(Tree& t, const Item* item) {
  const HFONT font = winplat::ui::FontOf(t);
  if (!(item->state & TVIS_BOLD)) return font;
  // The bold font is kept until the control's font changes. Comparing with bold_of notices that,
  // so WM_SETFONT needs no code of its own to drop the old one.
  if (!t.bold || t.bold_of != font) {
    if (t.bold) DeleteObject(t.bold);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    t.bold = CreateFontIndirectA(&lf);
    t.bold_of = font;
  }
  return t.bold;
}

// The left edge of icon or label. With an indent of 19 an item of depth 2 starts at 38, or at 57
// when lines or buttons at the root take one more column.
int ItemLeft(const Tree& t, HWND hwnd, const Item* item) {
  const bool root_room = (Style(hwnd) & TVS_LINESATROOT) && (Style(hwnd) & (TVS_HASLINES | TVS_HASBUTTONS));
  return Depth(item) * t.indent + (root_room ? t.indent : 0);
}

// The row is passed in because finding it means building the row list. The 4 extra pixels are 2 on
// each side of the text, and an image takes 3 more than its width. Measuring a callback text asks
// the parent.
RECT LabelRect(HWND hwnd, Tree& t, Item* item, int row) {
  const int h = RowHeight(t);
  const int y = (row - t.top) * h;
  int x = ItemLeft(t, hwnd, item);
  if (t.images) x += ImageWidth(t) + 3;
  const int width = winplat::ui::TextSize(FontFor(t, item), TextOf(hwnd, t, item)).cx + 4;
  return RECT{x, y, x + width, y + h};
}

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

// Has to run after whatever changes the number of rows, their height or the client size. It brings
// top back into range first and then sets the scroll bar from it; with TVS_NOSCROLL only the first
// part is done.
void UpdateScroll(HWND hwnd, Tree& t) {
  const int count = static_cast<int>(Rows(t).size());
  const int visible = VisibleRows(hwnd, t);
  // With 10 rows and 6 visible the last allowed top is 4, which leaves no empty space below the
  // final row. With fewer rows than fit it is 0.
  t.top = std::clamp(t.top, 0, std::max(0, count - visible));
  if (Style(hwnd) & TVS_NOSCROLL) return;
  // The range ends at count - 1 and the page is the visible rows, so the bar's own furthest
  // position is 9 - 6 + 1 = 4 for 10 rows and 6 visible, the same limit as above.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(visible), t.top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Callers may pass a top out of range, as UpdateScroll clamps it. The redraw depends on the
// clamped value, so scrolling up at the first row paints nothing.
void ScrollTo(HWND hwnd, Tree& t, int top) {
  const int before = t.top;
  t.top = top;
  UpdateScroll(hwnd, t);
  if (t.top != before) Redraw(hwnd);
}

void EnsureVisibleRow(HWND hwnd, Tree& t, Item* item) {
  const int row = RowOf(t, item);
  if (row < 0) return;
  const int visible = VisibleRows(hwnd, t);
  // A row above the window becomes the first one and a row below it the last whole one: with 6
  // visible, row 9 gives top 4. A row already in view moves nothing, and a hidden item has no row
  // to scroll to.
  if (row < t.top) ScrollTo(hwnd, t, row);
  if (row >= t.top + visible) ScrollTo(hwnd, t, row - visible + 1);
}

bool Expand(HWND hwnd, Tree& t, Item* item, WPARAM code, bool by_user);

// Opens every collapsed ancestor of the item, as TVM_EXPAND would.
void ShowItem(HWND hwnd, Tree& t, Item* item) {
  std::vector<Item*> chain;
  for (Item* p = item->parent; p && p != &t.root; p = p->parent) chain.push_back(p);
  // The chain was collected from the item upwards, so it is walked backwards to open the outermost
  // branch first. If the parent refuses one of them the item stays without a row, and the
  // scrolling below does nothing.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!((*it)->state & TVIS_EXPANDED)) Expand(hwnd, t, *it, TVE_EXPAND, false);
  }
  EnsureVisibleRow(hwnd, t, item);
}

bool Select(HWND hwnd, Tree& t, Item* item, UINT action, bool single_expand);

// The one place that opens and closes items, for messages, keys, mouse and TVS_SINGLEEXPAND. The
// order is: settle what is wanted, check for children, ask the parent, change the flag, tell the
// parent, then bring scroll bar and picture up to date.
bool Expand(HWND hwnd, Tree& t, Item* item, WPARAM code, bool by_user) {
  if (!item || item == &t.root) return false;
  // The action sits in the lowest two bits; flags such as TVE_COLLAPSERESET lie above them.
  const WPARAM what = code & 0x3;
  const bool expanded = (item->state & TVIS_EXPANDED) != 0;
  const bool expand = what == TVE_EXPAND || (what == TVE_TOGGLE && !expanded);
  // An item already as wanted sends nothing. The answer then says whether it is open: true for
  // expanding an open item, false for collapsing a closed one.
  if (expand == expanded && !(code & TVE_COLLAPSERESET)) return expand;
  if (expand && !HasChildren(hwnd, t, item)) return false;
  // The once flag is not cleared by collapsing, so a program that collapses an item opened before
  // gets no notification for that either.
  const bool notify = by_user || !(item->state & TVIS_EXPANDEDONCE);
  const UINT action = expand ? static_cast<UINT>(TVE_EXPAND) : static_cast<UINT>(TVE_COLLAPSE);
  // Sent while the item is still closed, so children that the parent inserts in its handler are in
  // place before the branch opens. A nonzero answer stops the change.
  if (notify && NotifyTree(hwnd, t, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDINGW, action, nullptr, item)) return false;
  if (!ItemOf(t, item->handle)) return false;
  if (expand) {
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    // The caret does not stay inside a branch that closes.
    if (t.caret && t.caret != item && IsAncestor(item, t.caret)) Select(hwnd, t, item, TVC_UNKNOWN, false);
    item->state &= ~TVIS_EXPANDED;
  }
  if (notify) NotifyTree(hwnd, t, TVN_ITEMEXPANDEDA, TVN_ITEMEXPANDEDW, action, nullptr, item);
  UpdateScroll(hwnd, t);
  Redraw(hwnd);
  return true;
}

// The one place that sets the caret to an item. It keeps TVIS_SELECTED in step with the caret: the
// old item loses the flag and the new one gets it, between the notification that asks and the one
// that tells. A null item clears the selection.
bool Select(HWND hwnd, Tree& t, Item* item, UINT action, bool single_expand) {
  // Selecting the caret item again sends no selection notifications, but still opens its ancestors
  // and scrolls to it.
  if (item == t.caret) {
    if (item) ShowItem(hwnd, t, item);
    return true;
  }
  Item* old = t.caret;
  if (NotifyTree(hwnd, t, TVN_SELCHANGINGA, TVN_SELCHANGINGW, action, old, item)) return false;
  if (old && ItemOf(t, old->handle)) old->state &= ~TVIS_SELECTED;
  if (item && !ItemOf(t, item->handle)) return false;
  t.caret = item;
  if (item) item->state |= TVIS_SELECTED;
  if (item) ShowItem(hwnd, t, item);
  Redraw(hwnd);
  // Goes out after the caret is stored and the item scrolled into view, so TVGN_CARET asked in the
  // handler gives the new item.
  NotifyTree(hwnd, t, TVN_SELCHANGEDA, TVN_SELCHANGEDW, action, old, item);
  // Callers that move the caret only because its item closes or goes away pass single_expand as
  // false, so such a move does not open or close other branches.
  if (single_expand && item && (Style(hwnd) & TVS_SINGLEEXPAND) && ItemOf(t, item->handle)) {
    const LRESULT skip = NotifyTree(hwnd, t, TVN_SINGLEEXPAND, TVN_SINGLEEXPAND, action, old, item);
    // The old branch stays open when the new item lies inside it; closing it would hide the item
    // just selected. The parent can keep either half from happening through the two bits of its
    // answer.
    if (!(skip & TVNRET_SKIPOLD) && old && ItemOf(t, old->handle) && (old->state & TVIS_EXPANDED) &&
        !IsAncestor(old, item)) {
      Expand(hwnd, t, old, TVE_COLLAPSE, true);
    }
    if (!(skip & TVNRET_SKIPNEW) && ItemOf(t, item->handle) && !(item->state & TVIS_EXPANDED)) {
      Expand(hwnd, t, item, TVE_EXPAND, true);
    }
  }
  return true;
}

// The item must not be the root, which has no parent to look in. The answer is null beyond either
// end, and callers use that to tell a first or last child.
Item* Sibling(const Item* item, int step) {
  const std::vector<Item*>& s = item->parent->children;
  const auto it = std::find(s.begin(), s.end(), item);
  const auto i = (it - s.begin()) + step;
  return i >= 0 && i < static_cast<std::ptrdiff_t>(s.size()) ? s[static_cast<std::size_t>(i)] : nullptr;
}

void EndEdit(HWND hwnd, Tree& t, bool cancel);

void DeleteBranch(HWND hwnd, Tree& t, Item* item) {
  // A copy, because each call below removes its item from the very list being walked.
  const std::vector<Item*> children = item->children;
  for (Item* c : children) DeleteBranch(hwnd, t, c);
  // Sent while the item still exists, so the parent can read its handle and parameter from the
  // record. The children are already gone by then.
  NotifyTree(hwnd, t, TVN_DELETEITEMA, TVN_DELETEITEMW, 0, item, nullptr);
  // The caret and an open edit are not handled here; Delete has dealt with both before it calls
  // this.
  if (t.drop == item) t.drop = nullptr;
  if (t.hot == item) t.hot = nullptr;
  if (t.tip_item == item) t.tip_item = nullptr;
  if (t.pressed == item) t.pressed = nullptr;
  if (t.edit_candidate == item) t.edit_candidate = nullptr;
  auto& siblings = item->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
  // This frees the item, so it has to be the last use of it.
  t.items.erase(reinterpret_cast<std::uintptr_t>(item->handle));
}

bool Delete(HWND hwnd, Tree& t, HTREEITEM handle) {
  // A null handle and TVI_ROOT both mean the whole tree. An unknown handle deletes nothing and
  // answers false.
  const bool all = !handle || handle == TVI_ROOT;
  Item* item = all ? &t.root : ItemOf(t, handle);
  if (!item) return false;
  // An edit on the item or inside its branch is cancelled first, since EndEdit still reads the
  // item and tells the parent about it.
  if (t.editing && IsAncestor(item, t.editing)) EndEdit(hwnd, t, true);
  if (all) {
    // When the whole tree is emptied the caret is dropped without selection notifications; the
    // parent only gets TVN_DELETEITEM.
    t.caret = nullptr;
  } else if (t.caret && IsAncestor(item, t.caret)) {
    Item* next = Sibling(item, 1);
    if (!next) next = Sibling(item, -1);
    // The hidden root is not a candidate. When the last top-level item goes there is no successor,
    // and the selection is cleared.
    if (!next && item->parent != &t.root) next = item->parent;
    Select(hwnd, t, next, TVC_UNKNOWN, false);
    // The parent can refuse the move in TVN_SELCHANGING. The caret is then dropped all the same,
    // as it would point at a freed item otherwise.
    if (t.caret && IsAncestor(item, t.caret)) t.caret = nullptr;
  }
  if (!ItemOf(t, item->handle) && !all) return true;
  if (all) {
    const std::vector<Item*> top = t.root.children;
    for (Item* c : top) DeleteBranch(hwnd, t, c);
  } else {
    // Read before the deletion, which frees the item that holds it.
    Item* parent = item->parent;
    DeleteBranch(hwnd, t, item);
    // Without children the parent counts as closed again, so a child inserted later stays hidden
    // until the item is expanded anew.
    if (parent != &t.root && parent->children.empty()) parent->state &= ~TVIS_EXPANDED;
  }
  UpdateScroll(hwnd, t);
  Redraw(hwnd);
  return true;
}

// Shared by inserting and setting, for both record forms; text_of turns the record's string into
// the stored one. Fields outside the mask keep their value.
template <class ItemRecord, class Text>
void ApplyItem(Item* item, const ItemRecord& v, Text text_of) {
  if (v.mask & TVIF_TEXT) {
    // A pointer value of -1 means that the parent will supply the text. It has to be recognised
    // before the pointer is read as a string. Giving a real text later turns the callback off
    // again.
    item->text_callback = reinterpret_cast<std::intptr_t>(v.pszText) == -1;
    item->text = item->text_callback || !v.pszText ? std::string() : text_of(v.pszText);
  }
  if (v.mask & TVIF_IMAGE) item->image = v.iImage;
  if (v.mask & TVIF_SELECTEDIMAGE) item->selected_image = v.iSelectedImage;
  if (v.mask & TVIF_PARAM) item->param = v.lParam;
  if (v.mask & TVIF_CHILDREN) item->children_flag = v.cChildren;
  // TVIS_SELECTED set here is only how the item looks; the caret moves with TVM_SELECTITEM.
  if (v.mask & TVIF_STATE) item->state = (item->state & ~v.stateMask) | (v.state & v.stateMask);
}

// Makes the item, fills it from the record, finds its place and only then puts it into the map and
// the parent's list. A null parent means the top level; an unknown one gives a null handle and
// changes nothing.
template <class Insert, class Text>
HTREEITEM InsertItem(HWND hwnd, Tree& t, const Insert& ins, Text text_of) {
  Item* parent = ins.hParent ? ItemOf(t, ins.hParent) : &t.root;
  if (!parent) return nullptr;
  auto owned = std::make_unique<Item>();
  Item* item = owned.get();
  item->handle = reinterpret_cast<HTREEITEM>(t.next_id);
  item->parent = parent;
  ApplyItem(item, ins.item, text_of);
  // The flag belongs to the caret, and a new item is not the caret, so a selected state in the
  // record is dropped here.
  item->state &= ~TVIS_SELECTED;
  auto& kids = parent->children;
  // The end is also where the item goes when hInsertAfter is null, unknown or a child of some
  // other parent.
  std::size_t at = kids.size();
  if (ins.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (ins.hInsertAfter == TVI_SORT) {
    // Goes past equal texts, so items of the same name stay in the order of insertion. It finds
    // the right place only if the siblings are sorted already: "b" put between "a" and "c" stops
    // at index 1.
    at = 0;
    while (at < kids.size() && kids[at]->text <= item->text) ++at;
  } else if (ins.hInsertAfter && ins.hInsertAfter != TVI_LAST) {
    Item* after = ItemOf(t, ins.hInsertAfter);
    const auto it = std::find(kids.begin(), kids.end(), after);
    if (it != kids.end()) at = static_cast<std::size_t>(it - kids.begin()) + 1;
  }
  // The map takes ownership here. The raw pointer stays good because moving a unique_ptr does not
  // move the item. The counter goes up only now, so the handle made from it above matches this
  // key.
  t.items.emplace(t.next_id++, std::move(owned));
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), item);
  UpdateScroll(hwnd, t);
  Redraw(hwnd);
  return item->handle;
}

// Fills in only the parts in the mask. The text goes through TextOf and may ask the parent, while
// image numbers and the children flag are given as stored, callback values included.
template <class ItemRecord, class CopyText>
BOOL GetItem(HWND hwnd, Tree& t, ItemRecord* v, CopyText copy_text) {
  Item* item = v ? ItemOf(t, v->hItem) : nullptr;
  if (!item || item == &t.root) return FALSE;
  if (v->mask & TVIF_TEXT) copy_text(v, TextOf(hwnd, t, item));
  if (v->mask & TVIF_IMAGE) v->iImage = item->image;
  if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = item->selected_image;
  if (v->mask & TVIF_PARAM) v->lParam = item->param;
  if (v->mask & TVIF_CHILDREN) v->cChildren = item->children_flag;
  // Only the bits in stateMask come back, so the caller has to set that mask along with
  // TVIF_STATE.
  if (v->mask & TVIF_STATE) v->state = item->state & v->stateMask;
  return TRUE;
}

// The result of a hit test. Outside the client area or below the last row item is null and row is
// -1, and the flags say which of these it was.
struct Hit {
  Item* item = nullptr;
  UINT flags = 0;
  int row = -1;
};

Hit HitTest(HWND hwnd, Tree& t, POINT p) {
  RECT client;
  GetClientRect(hwnd, &client);
  Hit hit;
  // Outside the client area the flags can combine: a point beyond the top left corner is both
  // above and to the left.
  if (p.y < 0) hit.flags |= TVHT_ABOVE;
  if (p.y >= client.bottom) hit.flags |= TVHT_BELOW;
  if (p.x < 0) hit.flags |= TVHT_TOLEFT;
  if (p.x >= client.right) hit.flags |= TVHT_TORIGHT;
  if (hit.flags) return hit;
  const std::vector<Item*> rows = Rows(t);
  // With top at 3 and rows of 16, y = 40 falls into row 3 + 2 = 5.
  const int row = t.top + p.y / std::max(1, RowHeight(t));
  if (row >= static_cast<int>(rows.size())) {
    hit.flags = TVHT_NOWHERE;
    return hit;
  }
  hit.item = rows[static_cast<std::size_t>(row)];
  hit.row = row;
  const int left = ItemLeft(t, hwnd, hit.item);
  const RECT label = LabelRect(hwnd, t, hit.item, row);
  // From here the zones follow from left to right. For an item starting at 38 with an indent of
  // 19, x up to 18 is indent, 19 to 37 is the button column, and then come icon, label and the
  // space to the right.
  if (p.x < left - t.indent) {
    hit.flags = TVHT_ONITEMINDENT;
  } else if (p.x < left) {
    // The same conditions as for drawing the button in PaintRow, so an item without a button in
    // sight has none to click. They have to change together.
    const bool button = (Style(hwnd) & TVS_HASBUTTONS) && HasChildren(hwnd, t, hit.item) &&
                        (Depth(hit.item) > 0 || (Style(hwnd) & TVS_LINESATROOT));
    hit.flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (p.x < label.left) {
    hit.flags = TVHT_ONITEMICON;
  } else if (p.x < label.right) {
    hit.flags = TVHT_ONITEMLABEL;
  } else {
    hit.flags = TVHT_ONITEMRIGHT;
  }
  return hit;
}

// ---- label editing -----------------------------------------------------------------------

LRESULT EditSubclass(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  // Sits in front of the edit control's own procedure while a label is edited and finds the tree
  // through the edit's parent window.
  const HWND tree = GetParent(edit);
  Tree* t = ControlOf<Tree>(tree);
  const WNDPROC base = t ? t->edit_proc : DefWindowProcA;
  if (t && message == WM_KEYDOWN && (wparam == static_cast<WPARAM>(VK_RETURN) || wparam == static_cast<WPARAM>(VK_ESCAPE))) {
    // Enter keeps the text and Escape drops it. EndEdit destroys this window, so the message must
    // not be passed on afterwards.
    EndEdit(tree, *t, wparam == static_cast<WPARAM>(VK_ESCAPE));
    return 0;
  }
  // The characters that the same two keys produce are dropped as well, so the edit control does
  // not handle them.
  if (t && message == WM_CHAR && (wparam == '\r' || wparam == 0x1B)) return 0;
  // Enter and Escape end the edit: the dialog around the tree, or a frame around that dialog,
  // must leave them to it rather than take them for its own buttons.
  if (t && message == WM_GETDLGCODE) return CallWindowProcA(base, edit, message, wparam, lparam) | DLGC_WANTALLKEYS;
  return CallWindowProcA(base, edit, message, wparam, lparam);
}

// Opens an edit control over the label, provided the parent does not object. An edit still open is
// ended first with its text kept. Null is the answer when no edit comes about.
HWND BeginEdit(HWND hwnd, Tree& t, Item* item) {
  if (!item || item == &t.root) return nullptr;
  if (t.editing) EndEdit(hwnd, t, false);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // The item has to have a row before the label's place can be worked out further down.
  ShowItem(hwnd, t, item);
  const std::string text = TextOf(hwnd, t, item);
  LRESULT refused;
  if (t.unicode) {
    // The record needs writable characters, so the parent gets a copy of the text and not the
    // string that the edit control will start from.
    std::u16string wide = WideOf(text);
    NMTVDISPINFOW nm{};
    nm.item = TVITEMW{TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT, item->handle, item->state, 0xFFFF,
                      wide.data(), static_cast<int>(wide.size() + 1), 0, 0, 0, item->param};
    refused = winplat::ui::Notify(hwnd, TVN_BEGINLABELEDITW, &nm.hdr);
  } else {
    std::string copy = text;
    NMTVDISPINFOA nm{};
    nm.item = TVITEMA{TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT, item->handle, item->state, 0xFFFF,
                      copy.data(), static_cast<int>(copy.size() + 1), 0, 0, 0, item->param};
    refused = winplat::ui::Notify(hwnd, TVN_BEGINLABELEDITA, &nm.hdr);
  }
  if (refused || !ItemOf(t, item->handle)) return nullptr;
  RECT label = LabelRect(hwnd, t, item, RowOf(t, item));
  RECT client;
  GetClientRect(hwnd, &client);
  // Leaves room to type: at least 40 more than the label, and up to 120 from its left as far as
  // the window reaches. A label from 50 to 90 in a client width of 200 gives max(130, min(170,
  // 200)) = 170.
  label.right = std::max<LONG>(label.right + 40, std::min<LONG>(label.left + 120, client.right));
  t.edit = CreateWindowExA(0, WC_EDITA, text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | WS_VISIBLE, label.left - 2,
                           label.top, label.right - label.left + 2, label.bottom - label.top, hwnd, nullptr, nullptr,
                           nullptr);
  if (!t.edit) return nullptr;
  t.editing = item;
  SendMessageA(t.edit, WM_SETFONT, reinterpret_cast<WPARAM>(winplat::ui::FontOf(t)), FALSE);
  // The old procedure is kept because EditSubclass passes on what it does not handle.
  t.edit_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(t.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass)));
  SendMessageA(t.edit, EM_SETSEL, 0, -1);
  SetFocus(t.edit);
  return t.edit;
}

// Ends the edit for Enter, Escape, loss of focus, a click in the tree or a message. The order
// matters: forget the edit, read its text, ask the parent, store the text, and only then destroy
// the window.
void EndEdit(HWND hwnd, Tree& t, bool cancel) {
  Item* item = t.editing;
  const HWND edit = t.edit;
  if (!item || !edit) return;
  // Cleared before anything else, because losing the focus during the rest of the work leads back
  // here through EN_KILLFOCUS. The nested call then finds no edit and returns.
  t.editing = nullptr;
  t.edit = nullptr;
  const int length = GetWindowTextLengthA(edit);
  // One more character for the terminator that GetWindowTextA writes; the resize afterwards takes
  // it off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  GetWindowTextA(edit, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  LRESULT accepted;
  std::string result;
  if (t.unicode) {
    std::u16string wide = WideOf(text);
    NMTVDISPINFOW nm{};
    // A cancelled edit is reported with a null text pointer, which is how the parent tells it from
    // an empty text.
    nm.item = TVITEMW{TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT, item->handle, item->state, 0,
                      cancel ? nullptr : wide.data(), static_cast<int>(wide.size() + 1), 0, 0, 0, item->param};
    accepted = winplat::ui::Notify(hwnd, TVN_ENDLABELEDITW, &nm.hdr);
    // Read back from the record and not from the copy, so a parent that changes the text in its
    // handler decides what is stored.
    if (nm.item.pszText) result = NarrowOf(nm.item.pszText);
  } else {
    std::string copy = text;
    NMTVDISPINFOA nm{};
    nm.item = TVITEMA{TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT, item->handle, item->state, 0,
                      cancel ? nullptr : copy.data(), static_cast<int>(copy.size() + 1), 0, 0, 0, item->param};
    accepted = winplat::ui::Notify(hwnd, TVN_ENDLABELEDITA, &nm.hdr);
    if (nm.item.pszText) result = nm.item.pszText;
  }
  // The label changes only if the parent answers nonzero. A callback item never stores the text,
  // since its parent keeps it and will be asked again.
  if (!cancel && accepted && ItemOf(t, item->handle) && !item->text_callback) item->text = result;
  // Has to be asked while the window exists. The focus goes back to the tree only if the edit had
  // it, so a click into some other control keeps its focus there.
  const bool had_focus = GetFocus() == edit;
  DestroyWindow(edit);
  if (had_focus && IsWindow(hwnd)) SetFocus(hwnd);
  Redraw(hwnd);
}

// ---- info tips ---------------------------------------------------------------------------

void HideTip(HWND hwnd, Tree& t) {
  // Stops both a tip still waiting and one on show. tip_item stays set, so TrackHover does not
  // start another tip for the same item until the pointer has been elsewhere.
  KillTimer(hwnd, kTipTimer);
  KillTimer(hwnd, kTipHideTimer);
  if (t.tip) DestroyWindow(t.tip);
  t.tip = nullptr;
}

// A tip is looked through by the mouse and never takes the activation.
LRESULT TipProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    InflateRect(&r, -2, -1);
    // The tip draws its own window text, given by ShowTip when it was created, so painting needs
    // neither the tree nor the item.
    winplat::ui::WindowPtr w = Peek(hwnd);
    DrawTextA(dc, w->text.c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
  });
}

void ShowTip(HWND hwnd, Tree& t) {
  // Timers repeat until they are stopped, and one tip is wanted for one rest of the pointer.
  KillTimer(hwnd, kTipTimer);
  Item* item = t.tip_item;
  if (!item) return;
  // Only while the pointer rests on the tree: a menu or a drag that took the mouse meanwhile
  // keeps the tip from showing over it.
  const HWND capture = GetCapture();
  if ((capture && capture != hwnd) || WindowFromPoint(winplat::ui::CursorPosition()) != hwnd) return;
  // The buffer starts out with the item's own text, so a parent that leaves the notification
  // unanswered gets the label as the tip. A parent that wants no tip has to empty it.
  std::string text = TextOf(hwnd, t, item);
  if (t.unicode) {
    std::u16string wide = WideOf(text);
    wide.resize(INFOTIPSIZE);
    NMTVGETINFOTIPW nm{};
    nm.pszText = wide.data();
    nm.cchTextMax = INFOTIPSIZE;
    nm.hItem = item->handle;
    nm.lParam = item->param;
    winplat::ui::Notify(hwnd, TVN_GETINFOTIPW, &nm.hdr);
    text = NarrowOf(nm.pszText);
  } else {
    std::string buffer = text;
    buffer.resize(INFOTIPSIZE);
    NMTVGETINFOTIPA nm{};
    nm.pszText = buffer.data();
    nm.cchTextMax = INFOTIPSIZE;
    nm.hItem = item->handle;
    nm.lParam = item->param;
    winplat::ui::Notify(hwnd, TVN_GETINFOTIPA, &nm.hdr);
    text = nm.pszText ? nm.pszText : "";
  }
  if (text.empty() || !ItemOf(t, item->handle)) return;
  // DT_CALCRECT only measures: it replaces the right and bottom values with what the text needs
  // and draws nothing.
  RECT size{0, 0, 400, 0};
  HDC dc = GetDC(hwnd);
  const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextA(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  const POINT at = winplat::ui::CursorPosition();
  // The 6 and 4 added to the text size are the margins of 2 and 1 that TipProc leaves on each
  // side, plus a border of 1 on each side. The tip stands 20 below the pointer.
  t.tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kTipClass, text.c_str(), WS_POPUP | WS_BORDER, at.x,
                          at.y + 20, size.right + 6, size.bottom + 4, hwnd, nullptr, nullptr, nullptr);
  // Shown without being activated, so the keyboard focus stays where it is.
  if (t.tip) ShowWindow(t.tip, SW_SHOWNA);
  // With a double click time of 500 ms the tip goes away after 5 seconds.
  SetTimer(hwnd, kTipHideTimer, GetDoubleClickTime() * 10, nullptr);
}

// ---- painting ----------------------------------------------------------------------------

void DottedLine(HDC dc, int x0, int y0, int x1, int y1) {
  // For lines across or down only, with both ends included: from 10 to 15 it sets 10, 12 and 14. A
  // line whose end lies before its start draws nothing.
  for (int x = x0, y = y0; x <= x1 && y <= y1; x += (x1 > x0) ? 2 : 0, y += (y1 > y0) ? 2 : 0) {
    SetPixel(dc, x, y, GetSysColor(COLOR_3DSHADOW));
    // For a single point neither step moves on, so without this the loop would not end.
    if (x0 == x1 && y0 == y1) break;
  }
}

// Draws one row from left to right: the lines, the button, the icon, the label. Whatever the item
// leaves to its parent is asked for during the painting.
void PaintRow(HWND hwnd, Tree& t, HDC dc, Item* item, int row, bool focused) {
  const int h = RowHeight(t);
  const int y = (row - t.top) * h;
  const int left = ItemLeft(t, hwnd, item);
  const DWORD style = Style(hwnd);
  const bool roots_have_room = (style & TVS_LINESATROOT) != 0;
  const int mid = y + h / 2;
  if ((style & TVS_HASLINES) && (Depth(item) > 0 || roots_have_room)) {
    // The lines run down the middle of the column just left of the item, the same column that
    // holds its button and that HitTest takes as the button zone.
    const int x = left - t.indent / 2;
    const bool last = Sibling(item, 1) == nullptr;
    const bool first_root = item->parent == &t.root && Sibling(item, -1) == nullptr;
    // The line comes down from the sibling or parent above and goes on to the next sibling. The
    // very first top-level item has nothing above and starts at the middle; a last child ends
    // there.
    DottedLine(dc, x, first_root ? mid : y, x, last ? mid : y + h - 1);
    DottedLine(dc, x, mid, left - 2, mid);
    // The lines of ancestors that have more siblings below pass through this row.
    int ax = x - t.indent;
    for (const Item* a = item->parent; a && a != &t.root && (Depth(a) > 0 || roots_have_room); a = a->parent) {
      // Each ancestor has its own column, one indent further left. For an item starting at 57 with
      // an indent of 19 its own line is at 48, its parent's at 29. An ancestor that is a last
      // child leaves its column empty here.
      if (Sibling(a, 1)) DottedLine(dc, ax, y, ax, y + h - 1);
      ax -= t.indent;
    }
  }
  if ((style & TVS_HASBUTTONS) && (Depth(item) > 0 || roots_have_room) && HasChildren(hwnd, t, item)) {
    // Centred on the crossing of the lines and painted after them, so the filled box covers them.
    const int bx = left - t.indent / 2 - kButtonSize / 2;
    const int by = mid - kButtonSize / 2;
    const RECT box{bx, by, bx + kButtonSize, by + kButtonSize};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_3DSHADOW));
    const RECT minus{bx + 2, mid, bx + kButtonSize - 2, mid + 1};
    FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
    // A closed item gets the upright bar that turns the minus into a plus.
    if (!(item->state & TVIS_EXPANDED)) {
      const RECT plus{bx + kButtonSize / 2, by + 2, bx + kButtonSize / 2 + 1, by + kButtonSize - 2};
      FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  const bool selected = (item->state & TVIS_SELECTED) != 0;
  if (t.images) {
    int image = selected ? item->selected_image : item->image;
    // The parent is asked for just the one image needed, the selected or the plain one, and the
    // answer is not stored.
    if (image == I_IMAGECALLBACK) {
      const Asked asked = AskDisplayInfo(hwnd, t, item, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE);
      image = selected ? asked.selected_image : asked.image;
    }
    UINT draw = ILD_TRANSPARENT;
    if ((item->state & TVIS_CUT) || (item->state & TVIS_DROPHILITED)) draw |= ILD_BLEND50;
    ImageList_Draw(t.images, image, dc, left, y + (h - ImageHeight(t)) / 2, draw);
  }
  const RECT label = LabelRect(hwnd, t, item, row);
  const bool drop = (item->state & TVIS_DROPHILITED) != 0;
  // While there is a drop target the selection is not shown, so only one row looks highlighted
  // during a drag. Without the focus it shows only with TVS_SHOWSELALWAYS.
  const bool show_selection = selected && (focused || (style & TVS_SHOWSELALWAYS)) && !t.drop;
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  // Drop target and focused selection get the full highlight. An unfocused selection gets the face
  // colour and keeps the normal text colour, and the hot colour applies only if neither is shown.
  if (drop || (show_selection && focused)) {
    FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (show_selection) {
    FillRect(dc, &label, GetSysColorBrush(COLOR_3DFACE));
  } else if ((style & TVS_TRACKSELECT) && t.hot == item) {
    text = GetSysColor(COLOR_HOTLIGHT);
  }
  const HGDIOBJ old = SelectObject(dc, FontFor(t, item));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT text_rect = label;
  text_rect.left += 2;
  const std::string s = TextOf(hwnd, t, item);
  DrawTextA(dc, s.c_str(), -1, &text_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The underline follows the hot text colour: it is left out on a row with the full highlight,
  // where it would be drawn in a colour that does not go with the text.
  if ((style & TVS_TRACKSELECT) && t.hot == item && !drop && !(show_selection && focused)) {
    const RECT underline{text_rect.left, text_rect.bottom - 2, text_rect.right - 2, text_rect.bottom - 1};
    FillRect(dc, &underline, GetSysColorBrush(COLOR_HOTLIGHT));
  }
  SelectObject(dc, old);
  // The caret row shows the focus, but not while a label is edited, since the edit control has the
  // focus then.
  if (focused && item == t.caret && !t.editing) DrawFocusRect(dc, &label);
}

void Paint(HWND hwnd, Tree& t, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const bool focused = GetFocus() == hwnd;
  const std::vector<Item*> rows = Rows(t);
  // One more than the whole rows, so the row cut off at the bottom edge is drawn too.
  const int visible = VisibleRows(hwnd, t) + 1;
  for (int row = t.top; row < static_cast<int>(rows.size()) && row < t.top + visible; ++row) {
    PaintRow(hwnd, t, dc, rows[static_cast<std::size_t>(row)], row, focused);
  }
}

// A picture of the item's icon and label for dragging it.
HIMAGELIST DragImage(HWND hwnd, Tree& t, Item* item) {
  const int row = RowOf(t, item);
  // An item inside a closed branch has no row, and so no label rectangle to take the size from.
  if (row < 0) return nullptr;
  const RECT label = LabelRect(hwnd, t, item, row);
  const int icon = t.images ? ImageWidth(t) + 3 : 0;
  const int width = icon + (label.right - label.left);
  const int height = RowHeight(t);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(mem, width, height);
  const HGDIOBJ old_bitmap = SelectObject(mem, picture);
  const RECT all{0, 0, width, height};
  FillRect(mem, &all, GetSysColorBrush(COLOR_WINDOW));
  if (t.images) ImageList_Draw(t.images, item->image, mem, 0, (height - ImageHeight(t)) / 2, ILD_TRANSPARENT);
  const HGDIOBJ old_font = SelectObject(mem, FontFor(t, item));
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
  RECT text{icon + 2, 0, width, height};
  const std::string s = TextOf(hwnd, t, item);
  DrawTextA(mem, s.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(mem, old_font);
  // The bitmap is taken out of the device context before it is handed to the image list, because a
  // bitmap still selected into one cannot be used there.
  SelectObject(mem, old_bitmap);
  DeleteDC(mem);
  HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32, 1, 0);
  ImageList_Add(list, picture, nullptr);
  DeleteObject(picture);
  // Nothing here keeps the list, so it is the caller's to destroy.
  return list;
}

// ---- input -------------------------------------------------------------------------------

Item* Step(const Tree& t, Item* from, int rows) {
  const std::vector<Item*> all = Rows(t);
  if (all.empty()) return nullptr;
  int i = from ? RowOf(t, from) : 0;
  // Staying within the rows makes Up on the first and Down on the last row answer the same item,
  // which Select treats as no change.
  i = std::clamp(i + rows, 0, static_cast<int>(all.size()) - 1);
  return all[static_cast<std::size_t>(i)];
}

void KeyDown(HWND hwnd, Tree& t, int vk) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  winplat::ui::Notify(hwnd, TVN_KEYDOWN, &nm.hdr);
  // The parent hears of the key first and may close the window in its handler; nothing is left to
  // move then.
  if (!IsWindow(hwnd)) return;
  // Read after the notification, because the parent may have moved the caret or deleted its item
  // in answer to it.
  Item* c = t.caret;
  switch (vk) {
    case VK_UP:
      Select(hwnd, t, Step(t, c, -1), TVC_BYKEYBOARD, true);
      break;
    case VK_DOWN:
      Select(hwnd, t, Step(t, c, 1), TVC_BYKEYBOARD, true);
      break;
    case VK_PRIOR:
      // A page is one row less than fits, so one row of the old view stays in sight: with 6
      // visible rows the caret moves by 5.
      Select(hwnd, t, Step(t, c, -(VisibleRows(hwnd, t) - 1)), TVC_BYKEYBOARD, true);
      break;
    case VK_NEXT:
      Select(hwnd, t, Step(t, c, VisibleRows(hwnd, t) - 1), TVC_BYKEYBOARD, true);
      break;
    case VK_HOME:
      Select(hwnd, t, Step(t, nullptr, 0), TVC_BYKEYBOARD, true);
      break;
    case VK_END:
      // Far more than there are rows, so Step stops at the last one. Half of the maximum leaves
      // room to add the current row number without overflow.
      Select(hwnd, t, Step(t, c, INT32_MAX / 2), TVC_BYKEYBOARD, true);
      break;
    case VK_LEFT:
      // The first press closes an open item and the next one goes to its parent. On a closed
      // top-level item the key does nothing.
      if (c && (c->state & TVIS_EXPANDED)) {
        Expand(hwnd, t, c, TVE_COLLAPSE, true);
      } else if (c && c->parent != &t.root) {
        Select(hwnd, t, c->parent, TVC_BYKEYBOARD, true);
      }
      break;
    case VK_RIGHT:
      // The counterpart: a closed item opens and an open one passes the caret to its first child.
      // An item without children stays as it is, since Expand refuses it.
      if (c && !(c->state & TVIS_EXPANDED)) {
        Expand(hwnd, t, c, TVE_EXPAND, true);
      } else if (c && !c->children.empty()) {
        Select(hwnd, t, c->children.front(), TVC_BYKEYBOARD, true);
      }
      break;
    case VK_F2:
      if (Style(hwnd) & TVS_EDITLABELS) BeginEdit(hwnd, t, c);
      break;
    case VK_RETURN: {
      NMHDR hdr{};
      winplat::ui::Notify(hwnd, NM_RETURN, &hdr);
      break;
    }
    default:
      break;
  }
}

void TrackHover(HWND hwnd, Tree& t, POINT p) {
  const Hit hit = HitTest(hwnd, t, p);
  // Only icon and label count as being over an item; the indent, the button and the space to the
  // right do not.
  Item* over = (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ? hit.item : nullptr;
  if ((Style(hwnd) & TVS_TRACKSELECT) && over != t.hot) {
    t.hot = over;
    Redraw(hwnd);
  }
  // The hot row and the tip last while the pointer is over the tree.
  if (over) {
    // A request for WM_MOUSELEAVE is used up when the message comes, so it is made again with the
    // moves over an item.
    TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&leave);
  }
  if (!(Style(hwnd) & TVS_INFOTIP) || over == t.tip_item) return;
  // Moving to another item takes down the old tip and starts the wait afresh, so a tip appears
  // only after the pointer has stayed on one item for the double click time.
  HideTip(hwnd, t);
  t.tip_item = over;
  if (over) SetTimer(hwnd, kTipTimer, GetDoubleClickTime(), nullptr);
}

void MouseLeft(HWND hwnd, Tree& t) {
  if (t.hot) {
    t.hot = nullptr;
    Redraw(hwnd);
  }
  HideTip(hwnd, t);
  // Forgotten here, so coming back to the same item counts as a change and can show its tip again.
  t.tip_item = nullptr;
}

LRESULT TreeProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Tree* t = ControlOf<Tree>(hwnd);
  if (!t) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *t, message, wparam, lparam, &result)) {
    // Without a fixed height the rows follow the font, so the number that fits, the scroll range
    // and possibly top change with it.
    if (message == WM_SETFONT) UpdateScroll(hwnd, *t);
    return result;
  }
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_CREATE:
      t->root.state = TVIS_EXPANDED;
      // The form of the notifications is settled once, at creation. A parent that changes its mind
      // has to send WM_NOTIFYFORMAT with NF_REQUERY.
      t->unicode = winplat::ui::Send(GetParent(hwnd), WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) == NFR_UNICODE;
      UpdateScroll(hwnd, *t);
      return 0;
    case WM_NOTIFYFORMAT:
      if (lparam == NF_REQUERY) {
        t->unicode = winplat::ui::Send(GetParent(hwnd), WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) == NFR_UNICODE;
      }
      return t->unicode ? NFR_UNICODE : NFR_ANSI;
    case WM_DESTROY:
      HideTip(hwnd, *t);
      if (t->bold) DeleteObject(t->bold);
      t->bold = nullptr;
      // Sends TVN_DELETEITEM for the items still in the tree, so the parent gets the chance to
      // release what their parameters refer to.
      Delete(hwnd, *t, TVI_ROOT);
      return 0;
    case TVM_INSERTITEMA: {
      const auto* ins = reinterpret_cast<const TVINSERTSTRUCTA*>(lparam);
      return ins ? reinterpret_cast<LRESULT>(InsertItem(hwnd, *t, *ins, [](LPSTR s) { return std::string(s); })) : 0;
    }
    case TVM_INSERTITEMW: {
      const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lparam);
      return ins ? reinterpret_cast<LRESULT>(InsertItem(hwnd, *t, *ins, [](LPWSTR s) { return NarrowOf(s); })) : 0;
    }
    case TVM_DELETEITEM:
      return Delete(hwnd, *t, reinterpret_cast<HTREEITEM>(lparam));
    case TVM_EXPAND:
      return Expand(hwnd, *t, ItemOf(*t, reinterpret_cast<HTREEITEM>(lparam)), wparam, false);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      HTREEITEM asked = nullptr;
      // The handle comes in through the first bytes of the rectangle that takes the answer, so it
      // has to be read before anything is written there. memcpy reads it without treating the RECT
      // as an object of another type.
      if (r) std::memcpy(&asked, r, sizeof asked);
      Item* item = r ? ItemOf(*t, asked) : nullptr;
      const int row = item ? RowOf(*t, item) : -1;
      // An item in a closed branch has no rectangle, and the caller's memory is left untouched.
      if (row < 0) return FALSE;
      if (wparam) {
        *r = LabelRect(hwnd, *t, item, row);
      } else {
        RECT client;
        GetClientRect(hwnd, &client);
        *r = RECT{0, (row - t->top) * RowHeight(*t), client.right, (row - t->top + 1) * RowHeight(*t)};
      }
      return TRUE;
    }
    case TVM_GETCOUNT:
      // Counts hidden items too, but not the root.
      return static_cast<LRESULT>(t->items.size());
    case TVM_GETVISIBLECOUNT:
      return VisibleRows(hwnd, *t);
    case TVM_GETINDENT:
      return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(static_cast<int>(wparam), 4);
      Redraw(hwnd);
      return 0;
    case TVM_GETITEMHEIGHT:
      return RowHeight(*t);
    case TVM_SETITEMHEIGHT: {
      const int old = RowHeight(*t);
      // The cast to short turns 0xFFFF into -1, and RowHeight takes a value that is not above 0 as
      // a return to the automatic height.
      t->fixed_height = static_cast<int>(static_cast<short>(wparam));
      UpdateScroll(hwnd, *t);
      Redraw(hwnd);
      return old;
    }
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wparam == TVSIL_STATE ? t->state_images : t->images);
    case TVM_SETIMAGELIST: {
      // Both lists are handled by the same code through this reference. The previous one goes back
      // to the caller and is not destroyed here.
      HIMAGELIST& slot = wparam == TVSIL_STATE ? t->state_images : t->images;
      const HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lparam);
      UpdateScroll(hwnd, *t);
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(lparam);
      Item* item = h ? ItemOf(*t, h) : nullptr;
      Item* found = nullptr;
      switch (wparam) {
        case TVGN_ROOT:
          found = t->root.children.empty() ? nullptr : t->root.children.front();
          break;
        case TVGN_NEXT:
          found = item && item != &t->root ? Sibling(item, 1) : nullptr;
          break;
        case TVGN_PREVIOUS:
          found = item && item != &t->root ? Sibling(item, -1) : nullptr;
          break;
        case TVGN_PARENT:
          // The hidden root is not shown to programs, so a top-level item has no parent.
          found = item && item->parent != &t->root ? item->parent : nullptr;
          break;
        case TVGN_CHILD: {
          // A null handle starts at the root, so the first top-level item can be asked for in this
          // way as well.
          Item* from = item ? item : &t->root;
          found = from->children.empty() ? nullptr : from->children.front();
          break;
        }
        case TVGN_FIRSTVISIBLE: {
          const std::vector<Item*> rows = Rows(*t);
          found = t->top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(t->top)] : nullptr;
          break;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          const std::vector<Item*> rows = Rows(*t);
          const int row = item ? RowOf(*t, item) : -1;
          const int next = row + (wparam == TVGN_NEXTVISIBLE ? 1 : -1);
          // An item in a closed branch has row -1 and gives nothing, also for the next row, where
          // -1 + 1 would otherwise be row 0.
          found = row >= 0 && next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(next)] : nullptr;
          break;
        }
        case TVGN_LASTVISIBLE: {
          const std::vector<Item*> rows = Rows(*t);
          // The last row of the opened tree, whether or not it is scrolled into view.
          found = rows.empty() ? nullptr : rows.back();
          break;
        }
        case TVGN_CARET:
          found = t->caret;
          break;
        case TVGN_DROPHILITE:
          found = t->drop;
          break;
        default:
          break;
      }
      return found ? reinterpret_cast<LRESULT>(found->handle) : 0;
    }
    case TVM_SELECTITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(lparam);
      Item* item = h ? ItemOf(*t, h) : nullptr;
      // A null handle is allowed and clears the selection or the drop target; a handle that is no
      // longer known is an error.
      if (h && !item) return FALSE;
      // The flag shares the word with the action, so it is masked out for the choice and read
      // separately for the caret.
      switch (wparam & ~TVSI_NOSINGLEEXPAND) {
        case TVGN_CARET:
          return Select(hwnd, *t, item, TVC_UNKNOWN, !(wparam & TVSI_NOSINGLEEXPAND));
        case TVGN_DROPHILITE:
          // The highlight is a state bit on the item as well as a pointer in the tree, so the old
          // item has to lose its bit before the pointer moves on.
          if (t->drop) t->drop->state &= ~TVIS_DROPHILITED;
          t->drop = item;
          if (item) item->state |= TVIS_DROPHILITED;
          Redraw(hwnd);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (item) {
            ShowItem(hwnd, *t, item);
            // The clamp in UpdateScroll still applies: an item among the last rows is scrolled
            // into view but does not reach the top.
            ScrollTo(hwnd, *t, RowOf(*t, item));
          }
          return TRUE;
        default:
          return FALSE;
      }
    }
    case TVM_GETITEMA:
      return GetItem(hwnd, *t, reinterpret_cast<TVITEMA*>(lparam), [](TVITEMA* v, const std::string& s) {
        if (!v->pszText || v->cchTextMax <= 0) return;
        // One place stays free for the terminator: a cchTextMax of 5 cuts "Folder" to "Fold".
        const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(v->cchTextMax - 1));
        std::copy_n(s.begin(), n, v->pszText);
        v->pszText[n] = '\0';
      });
    case TVM_GETITEMW:
      return GetItem(hwnd, *t, reinterpret_cast<TVITEMW*>(lparam), [](TVITEMW* v, const std::string& s) {
        if (!v->pszText || v->cchTextMax <= 0) return;
        const std::u16string w = WideOf(s);
        const std::size_t n = std::min<std::size_t>(w.size(), static_cast<std::size_t>(v->cchTextMax - 1));
        std::copy_n(w.begin(), n, v->pszText);
        v->pszText[n] = u'\0';
      });
    case TVM_SETITEMA:
    case TVM_SETITEMW: {
      if (!lparam) return FALSE;
      // The handle lies at the same place in both forms of the record, so it can be read before
      // they are told apart.
      const HTREEITEM h = reinterpret_cast<const TVITEMA*>(lparam)->hItem;
      Item* item = ItemOf(*t, h);
      if (!item || item == &t->root) return FALSE;
      if (message == TVM_SETITEMA) {
        ApplyItem(item, *reinterpret_cast<const TVITEMA*>(lparam), [](LPSTR s) { return std::string(s); });
      } else {
        ApplyItem(item, *reinterpret_cast<const TVITEMW*>(lparam), [](LPWSTR s) { return NarrowOf(s); });
      }
      // Setting the state can take the drop highlight off the item. The pointer has to follow,
      // since PaintRow hides the selection as long as drop is set.
      if (t->drop == item && !(item->state & TVIS_DROPHILITED)) t->drop = nullptr;
      UpdateScroll(hwnd, *t);
      Redraw(hwnd);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Item* item = ItemOf(*t, reinterpret_cast<HTREEITEM>(wparam));
      return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lparam)) : 0;
    }
    case TVM_EDITLABELA:
      return reinterpret_cast<LRESULT>(BeginEdit(hwnd, *t, ItemOf(*t, reinterpret_cast<HTREEITEM>(lparam))));
    case TVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW:
      EndEdit(hwnd, *t, wparam != 0);
      return TRUE;
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lparam);
      if (!info) return 0;
      const Hit hit = HitTest(hwnd, *t, info->pt);
      info->flags = hit.flags;
      info->hItem = hit.item ? hit.item->handle : nullptr;
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      Item* item = ItemOf(*t, reinterpret_cast<HTREEITEM>(lparam));
      if (!item || item == &t->root) return FALSE;
      ShowItem(hwnd, *t, item);
      return TRUE;
    }
    case TVM_CREATEDRAGIMAGE: {
      Item* item = ItemOf(*t, reinterpret_cast<HTREEITEM>(lparam));
      return item && item != &t->root ? reinterpret_cast<LRESULT>(DragImage(hwnd, *t, item)) : 0;
    }
    case TVM_SORTCHILDREN: {
      Item* item = lparam ? ItemOf(*t, reinterpret_cast<HTREEITEM>(lparam)) : &t->root;
      if (!item) return FALSE;
      // Sorts the direct children only, by the bytes of their stored text; equal texts keep their
      // order. The items themselves do not move in memory, so the caret and the handles stay good.
      std::stable_sort(item->children.begin(), item->children.end(),
                       [](const Item* a, const Item* b) { return a->text < b->text; });
      Redraw(hwnd);
      return TRUE;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      Redraw(hwnd);
      NMHDR hdr{};
      winplat::ui::Notify(hwnd, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
      return 0;
    }
    case WM_COMMAND:
      // Leaving the edit by a click elsewhere keeps the text. Once EndEdit has cleared t->edit,
      // later messages from the dying control are ignored here.
      if (t->edit && reinterpret_cast<HWND>(lparam) == t->edit && HIWORD(wparam) == EN_KILLFOCUS) EndEdit(hwnd, *t, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      HideTip(hwnd, *t);
      KillTimer(hwnd, kEditTimer);
      // An open edit is ended before the hit test, because the new text can change the width of
      // the label being hit.
      if (t->editing) EndEdit(hwnd, *t, false);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const Hit hit = HitTest(hwnd, *t, p);
      // A button acts on the press, without capture and without a press on record, so its release
      // sends no click.
      if (message == WM_LBUTTONDOWN && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, *t, hit.item, TVE_TOGGLE, true);
        return 0;
      }
      t->pressed = (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? hit.item : nullptr;
      t->press_active = true;
      // Noted at the press, before the release can move the caret. A click that selects an item
      // therefore does not start editing it as well; only a later click on the label does.
      t->press_was_caret = t->pressed && t->pressed == t->caret && (hit.flags & TVHT_ONITEMLABEL);
      t->right_press = message == WM_RBUTTONDOWN;
      t->press_at = p;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (t->pressed && GetCapture() == hwnd) {
        // The pointer has to move by more than the metric: with 4, a move of 5 pixels begins the
        // drag and one of 4 does not.
        if (std::abs(p.x - t->press_at.x) > GetSystemMetrics(SM_CXDRAG) ||
            std::abs(p.y - t->press_at.y) > GetSystemMetrics(SM_CYDRAG)) {
          Item* item = t->pressed;
          const bool right = t->right_press;
          // Cleared before the parent is told, so the release that ends the drag is not taken for
          // a click. The notification names the point of the press, not the present one.
          t->pressed = nullptr;
          t->press_active = false;
          ReleaseCapture();
          if (!(Style(hwnd) & TVS_DISABLEDRAGDROP)) {
            NotifyTree(hwnd, *t, right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, 0,
                       nullptr, item, t->press_at);
          }
        }
        return 0;
      }
      TrackHover(hwnd, *t, p);
      return 0;
    }
    case WM_MOUSELEAVE: MouseLeft(hwnd, *t); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const bool right = message == WM_RBUTTONUP;
      // Copied before the capture is released, because WM_CAPTURECHANGED clears both fields.
      Item* item = t->pressed;
      const bool pressed_here = t->press_active;
      t->pressed = nullptr;
      t->press_active = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      // True for a press on a button, after a drag and after a double click: their release is no
      // click of its own.
      if (!pressed_here) return 0;
      NMHDR hdr{};
      if (winplat::ui::Notify(hwnd, right ? NM_RCLICK : NM_CLICK, &hdr)) return 0;
      if (right) {
        // A context menu is placed in screen coordinates, while the mouse message gives those of
        // the client area.
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        winplat::ui::Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        return 0;
      }
      if (!item || !ItemOf(*t, item->handle)) return 0;
      if (item != t->caret) {
        Select(hwnd, *t, item, TVC_BYMOUSE, true);
      } else if (t->press_was_caret && (Style(hwnd) & TVS_EDITLABELS)) {
        // A click on the caret item's label edits it, unless it turns out a double click.
        t->edit_candidate = item;
        // The wait has the length of a double click, and the second press stops this timer before
        // the edit opens.
        SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      KillTimer(hwnd, kEditTimer);
      // The release that follows the second press would otherwise send another NM_CLICK.
      t->press_active = false;
      t->edit_candidate = nullptr;
      NMHDR hdr{};
      if (winplat::ui::Notify(hwnd, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, &hdr)) return 0;
      const Hit hit = HitTest(hwnd, *t, p);
      if (message == WM_LBUTTONDBLCLK && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
        Expand(hwnd, *t, hit.item, TVE_TOGGLE, true);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      t->pressed = nullptr;
      t->press_active = false;
      return 0;
    case WM_TIMER:
      if (wparam == kEditTimer) {
        // One shot is wanted, so the timer is stopped first. The caret may have moved during the
        // wait, and then no edit begins.
        KillTimer(hwnd, kEditTimer);
        Item* item = t->edit_candidate;
        t->edit_candidate = nullptr;
        if (item && item == t->caret) BeginEdit(hwnd, *t, item);
      } else if (wparam == kTipTimer) {
        ShowTip(hwnd, *t);
      } else if (wparam == kTipHideTimer) {
        HideTip(hwnd, *t);
      }
      return 0;
    case WM_KEYDOWN:
      HideTip(hwnd, *t);
      KeyDown(hwnd, *t, static_cast<int>(wparam));
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_VSCROLL: {
      const int page = VisibleRows(hwnd, *t);
      int top = t->top;
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          top -= page;
          break;
        case SB_PAGEDOWN:
          top += page;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // The thumb position comes as 16 bits, so dragging reaches rows up to 65535.
          top = HIWORD(wparam);
          break;
        case SB_TOP:
          top = 0;
          break;
        case SB_BOTTOM:
          // One past the last row on purpose; ScrollTo brings it back to the last top that fills
          // the window.
          top = static_cast<int>(Rows(*t).size());
          break;
        default:
          return 0;
      }
      ScrollTo(hwnd, *t, top);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Each wheel message moves three rows whatever the size of its turn; only the sign is used,
      // and turning away from the user scrolls up.
      ScrollTo(hwnd, *t, t->top + (static_cast<short>(HIWORD(wparam)) > 0 ? -3 : 3));
      return 0;
    case WM_SIZE:
      // A taller window shows more rows, so top may have to go back to leave no gap at the bottom.
      UpdateScroll(hwnd, *t);
      return 0;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *t, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterTreeViewClass() {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  // CS_DBLCLKS is what makes the double click messages arrive that open items and stop a waiting
  // label edit.
  RegisterSystemClass(WC_TREEVIEWA, CS_DBLCLKS, TreeProc, arrow, nullptr);
  // The tip class is registered along with the tree because ShowTip creates its window by that
  // name.
  RegisterSystemClass(kTipClass, 0, TipProc, arrow, nullptr);
}

}  // namespace winplat::ui
