// Tab controls: one row of tabs with text and an image of an image list, the current tab,
// the display area below them (TCM_ADJUSTRECT), and the selection notifications. A row wider
// than the control scrolls: two arrows at its right end move it by a tab, and it follows the
// selection.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/control_internal.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/rect.h"
#include "platform/ui/system_metrics.h"

namespace {

using winplat::ui::ControlOf;

// The row starts 2 pixels down because DrawTab raises the selected tab by 2, which brings it
// exactly to the top edge of the control.
constexpr int kRowTop = 2;
constexpr int kPadding = 6;
constexpr int kImageGap = 3;
constexpr int kMargin = 4;  // edge and gap around the display area

// One tab as the messages set it. An image of -1 means none: TabWidth and DrawTab then leave out
// both the picture and its gap.
struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

// The state behind one tab window. sel is an index into tabs, or -1 when nothing is selected, and
// inserting or deleting tabs shifts it so that it stays on the same tab. The image list is only
// stored here; this code never destroys it.
struct TabControl : winplat::ui::ControlBase {
  std::vector<Tab> tabs;
  int sel = -1;
  // Follows sel in Choose and TCM_SETCURSEL. While it is -1, TCM_GETCURFOCUS answers sel instead.
  int focus = -1;
  int first = 0;               // the first tab shown while the row scrolls
  bool arrow_pressed = false;  // the press was on the arrows, not on a tab
  HIMAGELIST images = nullptr;
};

// Keeps only the height of the images. TabWidth and DrawTab use it as the width too, so the layout
// takes the images to be square. Without a list the size is 0.
int ImageSize(const TabControl& t) {
  int w = 0;
  int h = 0;
  if (t.images) ImageList_GetIconSize(t.images, &w, &h);
  return h;
}

// The taller of text line and image, plus 6. With a line of 13 and images of 16 a tab is 22 high.
int TabHeight(const TabControl& t) {
  return std::max(winplat::ui::LineHeight(winplat::ui::FontOf(t)), ImageSize(t)) + 6;
}

// Where the body under the row begins. Without tabs there is no row, so the body takes the whole
// client area; with tabs 22 high it starts at 2 + 22 = 24.
int BodyTop(const TabControl& t) { return t.tabs.empty() ? 0 : kRowTop + TabHeight(t); }

// The index must be valid. A text 40 wide with a 16 pixel image gives 2 * 6 + 40 + 16 + 3 = 71;
// without an image it gives 52.
int TabWidth(const TabControl& t, int index) {
  const Tab& tab = t.tabs[static_cast<std::size_t>(index)];
  int width = 2 * kPadding + winplat::ui::TextSize(winplat::ui::FontOf(t), tab.text).cx;
  if (t.images && tab.image >= 0) width += ImageSize(t) + kImageGap;
  return width;
}

// From the row's start to the end of the tab, with the row unscrolled.
int RowEnd(const TabControl& t, int index) {
  // The 2 pixels before the first tab leave room for the selected tab's overhang on the left.
  int x = 2;
  for (int i = 0; i <= index; ++i) x += TabWidth(t, i);
  return x;
}

int ArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

int ClientWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return client.right;
}

// The row scrolls when its tabs (the selected one standing out by 2 at each side) are wider
// than the control.
bool Scrolls(HWND hwnd, const TabControl& t) {
  // The added 2 is the overhang on the right: tabs that end at 199 in a client width of 200
  // already scroll, since 201 > 200. RowEnd gives the unscrolled width, so the answer does not
  // depend on t.first.
  return !t.tabs.empty() && RowEnd(t, static_cast<int>(t.tabs.size()) - 1) + 2 > ClientWidth(hwnd);
}

// Where the tabs may show: left of the arrows while the row scrolls.
int Room(HWND hwnd, const TabControl& t) { return ClientWidth(hwnd) - (Scrolls(hwnd, t) ? 2 * ArrowWidth() : 0); }

// Brings the stored first tab into range at the time of use, because deleting tabs can leave
// t.first past the end and a wider window can end the scrolling. Layout code should call this and
// not read t.first directly.
int First(HWND hwnd, const TabControl& t) {
  return Scrolls(hwnd, t) ? std::clamp(t.first, 0, static_cast<int>(t.tabs.size()) - 1) : 0;
}

// Shifts the row so that the first tab shown starts at x = 2. With widths 50, 60 and 70 and first
// = 1, RowEnd(0) is 52 and the shift 50, so tab 1 lies at 2 to 62 and tab 0 at -48 to 2, out of
// sight.
RECT ItemRect(HWND hwnd, const TabControl& t, int index) {
  const int first = First(hwnd, t);
  const int shift = first > 0 ? RowEnd(t, first - 1) - 2 : 0;
  const int right = RowEnd(t, index) - shift;
  return RECT{right - TabWidth(t, index), kRowTop, right, kRowTop + TabHeight(t)};
}

// The two arrows: left and right, at the right end of the row.
RECT ArrowRect(HWND hwnd, const TabControl& t, int which) {
  // Makes sense only while the row scrolls, as Room leaves space for the arrows only then. In a
  // client width of 200 Room is 168, so the arrows lie at 168 to 184 and 184 to 200.
  const int left = Room(hwnd, t) + which * ArrowWidth();
  return RECT{left, kRowTop, left + ArrowWidth(), BodyTop(t)};
}

// Whether the row can move on to show later tabs.
bool MoreOnTheRight(HWND hwnd, const TabControl& t) {
  // Needs at least one tab. The callers ask only after Scrolls has said yes, which rules out an
  // empty row.
  return ItemRect(hwnd, t, static_cast<int>(t.tabs.size()) - 1).right > Room(hwnd, t);
}

// The row scrolls so that the tab shows whole, as far as the room allows.
void ShowTab(HWND hwnd, TabControl& t, int index) {
  if (index < 0 || !Scrolls(hwnd, t)) return;
  // First moves back if the tab lies to the left of those shown, then forward one tab at a time
  // until its right edge fits. The loop stops at the tab itself, so one wider than the room shows
  // from its start.
  t.first = std::min(First(hwnd, t), index);
  while (t.first < index && ItemRect(hwnd, t, index).right > Room(hwnd, t)) ++t.first;
}

int HitTab(HWND hwnd, const TabControl& t, POINT p) {
  // Points over the arrows never hit a tab, even where a cut-off tab would reach below them.
  if (p.x >= Room(hwnd, t)) return -1;
  for (int i = First(hwnd, t); i < static_cast<int>(t.tabs.size()); ++i) {
    RECT r = ItemRect(hwnd, t, i);
    // The selected tab is hit where it is drawn, 2 pixels beyond its plain rectangle. Where it
    // overlaps a neighbour, the lower index is found first and wins.
    if (i == t.sel) InflateRect(&r, 2, 2);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

void Redraw(HWND hwnd) { winplat::ui::InvalidateWindow(hwnd, nullptr, true, false, false); }

// The user picks a tab: the parent may keep the old one.
void Choose(HWND hwnd, TabControl& t, int index) {
  // A missed click and the left arrow key on the first tab both arrive here as a negative index,
  // and picking the current tab again changes nothing, so none of these notifies the parent.
  if (index < 0 || index == t.sel) return;
  NMHDR hdr{};
  // A nonzero answer from the parent keeps the old tab. The new selection is stored before
  // TCN_SELCHANGE goes out, so a parent that asks for TCM_GETCURSEL in its handler gets the new
  // index.
  if (winplat::ui::Notify(hwnd, TCN_SELCHANGING, &hdr)) return;
  t.sel = index;
  t.focus = index;
  ShowTab(hwnd, t, index);
  Redraw(hwnd);
  winplat::ui::Notify(hwnd, TCN_SELCHANGE, &hdr);
}

void DrawTab(HWND hwnd, HDC dc, const TabControl& t, int index, bool focused) {
  const Tab& tab = t.tabs[static_cast<std::size_t>(index)];
  RECT r = ItemRect(hwnd, t, index);
  const bool selected = index == t.sel;
  if (selected) {
    // The selected tab grows over its neighbours and 1 pixel down over the body's raised edge, so
    // tab and body look joined. That works only because Paint draws the body and the other tabs
    // before it.
    r.left -= 2;
    r.right += 2;
    r.top -= 2;
    r.bottom += 1;
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  // The side lines start 2 pixels below the top and the top line stops 2 short of each side; the
  // single corner pixel joins them on the left, which makes the corners look rounded.
  const RECT left{r.left, r.top + 2, r.left + 1, r.bottom};
  const RECT top{r.left + 2, r.top, r.right - 2, r.top + 1};
  const RECT corner{r.left + 1, r.top + 1, r.left + 2, r.top + 2};
  const RECT right{r.right - 1, r.top + 2, r.right, r.bottom};
  const RECT right_inner{r.right - 2, r.top + 1, r.right - 1, r.bottom};
  FillRect(dc, &left, GetSysColorBrush(COLOR_3DHILIGHT));
  FillRect(dc, &top, GetSysColorBrush(COLOR_3DHILIGHT));
  FillRect(dc, &corner, GetSysColorBrush(COLOR_3DHILIGHT));
  FillRect(dc, &right, GetSysColorBrush(COLOR_3DDKSHADOW));
  FillRect(dc, &right_inner, GetSysColorBrush(COLOR_3DSHADOW));
  int x = r.left + kPadding;
  if (t.images && tab.image >= 0) {
    ImageList_Draw(t.images, tab.image, dc, x, r.top + (r.bottom - r.top - ImageSize(t)) / 2, ILD_TRANSPARENT);
    x += ImageSize(t) + kImageGap;
  }
  RECT text{x, r.top, r.right - kPadding + 2, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, tab.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (selected && focused) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

// Draws from back to front: the parent's background, the body, the arrows, the plain tabs and last
// the selected tab. The font is selected for the whole pass and the old one put back at the end.
void Paint(HWND hwnd, TabControl& t, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, winplat::ui::ParentBrush(hwnd, dc, WM_CTLCOLORDLG));
  const HGDIOBJ old = SelectObject(dc, winplat::ui::FontOf(t));
  RECT body{0, BodyTop(t), client.right, client.bottom};
  FillRect(dc, &body, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  const bool focused = GetFocus() == hwnd;
  if (Scrolls(hwnd, t)) {
    // The arrows, and no tab over them.
    RECT left = ArrowRect(hwnd, t, 0);
    RECT right = ArrowRect(hwnd, t, 1);
    // Square arrows, in the middle of the row's height.
    const int side = std::min<int>(ArrowWidth(), left.bottom - left.top);
    // With a row from 2 to 24 and a side of 16 the offset is (22 - 16) / 2 = 3, so both arrows run
    // from 5 to 21. The bottoms are derived from the new top, so this line has to come first.
    left.top = right.top = left.top + (left.bottom - left.top - side) / 2;
    left.bottom = right.bottom = left.top + side;
    DrawFrameControl(dc, &left, DFC_SCROLL, DFCS_SCROLLLEFT | (First(hwnd, t) > 0 ? 0 : DFCS_INACTIVE));
    DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT | (MoreOnTheRight(hwnd, t) ? 0 : DFCS_INACTIVE));
    // Keeps a tab that is cut off at the end of the room from painting over the arrows. It comes
    // after the arrows because it would clip them as well.
    ExcludeClipRect(dc, Room(hwnd, t), 0, client.right, BodyTop(t));
  }
  for (int i = First(hwnd, t); i < static_cast<int>(t.tabs.size()); ++i) {
    if (i != t.sel) DrawTab(hwnd, dc, t, i, focused);
  }
  // Comes last because the selected tab overlaps its neighbours. First is never negative, so the
  // test also skips a selection of -1, and a selected tab scrolled off to the left.
  if (t.sel >= First(hwnd, t)) DrawTab(hwnd, dc, t, t.sel, focused);
  SelectObject(dc, old);
}

// Copies only the fields named in the mask, so a new tab keeps its defaults and TCM_SETITEMA
// leaves the other fields alone. A null text pointer becomes an empty text.
void FromItem(Tab& tab, const TCITEMA& item) {
  if (item.mask & TCIF_TEXT) tab.text = item.pszText ? item.pszText : "";
  if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
  if (item.mask & TCIF_PARAM) tab.param = item.lParam;
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  TabControl* t = ControlOf<TabControl>(hwnd);
  if (!t) return 0;
  LRESULT result = 0;
  if (winplat::ui::FontMessage(hwnd, *t, message, wparam, lparam, &result)) return result;
  // WPARAM is unsigned, so an index of -1 arrives as a huge value and fails this one comparison.
  const auto valid = [&](WPARAM i) { return i < t->tabs.size(); };
  switch (message) {
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
      const HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lparam);
      Redraw(hwnd);
      // The previous list goes back to the caller, who is the one left with a handle to it.
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(t->tabs.size());
    case TCM_INSERTITEMA: {
      const auto* item = reinterpret_cast<const TCITEMA*>(lparam);
      if (!item) return -1;
      Tab tab;
      FromItem(tab, *item);
      // With 3 tabs an index of 10 becomes 3: the tab is appended, and 3 is the answer.
      const int index = std::min(static_cast<int>(wparam), static_cast<int>(t->tabs.size()));
      t->tabs.insert(t->tabs.begin() + index, std::move(tab));
      // With nothing selected, tab 0 becomes the current one. Otherwise the index moves along with
      // its tab: with tab 1 selected, inserting at 0 makes it 2. The parent gets no selection
      // notification for either.
      if (t->sel < 0) {
        t->sel = 0;
      } else if (t->sel >= index) {
        ++t->sel;
      }
      Redraw(hwnd);
      return index;
    }
    case TCM_SETITEMA:
      if (!valid(wparam) || !lparam) return FALSE;
      FromItem(t->tabs[wparam], *reinterpret_cast<const TCITEMA*>(lparam));
      Redraw(hwnd);
      return TRUE;
    case TCM_GETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lparam);
      if (!valid(wparam) || !item) return FALSE;
      const Tab& tab = t->tabs[wparam];
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // One place is kept for the terminator: with cchTextMax 5 the text "General" is copied as
        // "Gene".
        const std::size_t n = std::min<std::size_t>(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(tab.text.begin(), n, item->pszText);
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
      if (item->mask & TCIF_PARAM) item->lParam = tab.param;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!valid(wparam)) return FALSE;
      t->tabs.erase(t->tabs.begin() + static_cast<std::ptrdiff_t>(wparam));
      // Deleting the current tab leaves no selection and picks no neighbour; the parent has to
      // select another one. Deleting a tab before it moves the index down by one.
      if (t->sel == static_cast<int>(wparam)) {
        t->sel = -1;
      } else if (t->sel > static_cast<int>(wparam)) {
        --t->sel;
      }
      Redraw(hwnd);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t->tabs.clear();
      t->sel = -1;
      Redraw(hwnd);
      return TRUE;
    case TCM_GETITEMRECT:
      if (!valid(wparam) || !lparam) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = ItemRect(hwnd, *t, static_cast<int>(wparam));
      return TRUE;
    case TCM_GETCURSEL:
      return t->sel;
    case TCM_SETCURSEL: {
      const int old = t->sel;
      // Unlike Choose, this sets the tab without asking or telling the parent. An index out of
      // range changes nothing and answers -1.
      if (!valid(wparam)) return -1;
      t->sel = static_cast<int>(wparam);
      t->focus = t->sel;
      ShowTab(hwnd, *t, t->sel);
      Redraw(hwnd);
      return old;
    }
    case TCM_GETCURFOCUS:
      return t->focus >= 0 ? t->focus : t->sel;
    case TCM_SETCURFOCUS:
      // Moving the focus goes through Choose, so it selects the tab with both notifications. An
      // invalid index becomes -1, which Choose ignores.
      Choose(hwnd, *t, valid(wparam) ? static_cast<int>(wparam) : -1);
      return 0;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
      const int i = HitTab(hwnd, *t, info->pt);
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lparam);
      // The two directions are exact opposites. With tabs 22 high the top inset is 24 + 4 = 28, so
      // for wparam 0 a window rectangle 0,0,200,100 becomes the display area 4,28,196,96, and a
      // nonzero wparam turns that back.
      const int top = BodyTop(*t) + kMargin;
      if (wparam) {
        r->left -= kMargin;
        r->top -= top;
        r->right += kMargin;
        r->bottom += kMargin;
      } else {
        r->left += kMargin;
        r->top += top;
        r->right -= kMargin;
        r->bottom -= kMargin;
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // The arrows are tested before the tabs, and only inside the row's height. A press there
      // scrolls the view but leaves selection and focus alone.
      if (Scrolls(hwnd, *t) && p.x >= Room(hwnd, *t) && p.y < BodyTop(*t)) {
        const RECT left = ArrowRect(hwnd, *t, 0);
        if (PtInRect(&left, p)) {
          t->first = std::max(First(hwnd, *t) - 1, 0);
        } else if (MoreOnTheRight(hwnd, *t)) {
          t->first = First(hwnd, *t) + 1;
        }
        // Remembered even when the row could not move, so that the release in WM_LBUTTONUP sends
        // no NM_CLICK for a press on the arrows.
        t->arrow_pressed = true;
        Redraw(hwnd);
        return 0;
      }
      t->arrow_pressed = false;
      const int i = HitTab(hwnd, *t, p);
      // The focus is taken before the selection changes, so the parent's handlers already see the
      // tab control focused. A press beside the tabs takes no focus.
      if (i >= 0 && !(GetWindowLongA(hwnd, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(hwnd);
      Choose(hwnd, *t, i);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (t->arrow_pressed) {
        t->arrow_pressed = false;
        return 0;
      }
      NMHDR hdr{};
      winplat::ui::Notify(hwnd, NM_CLICK, &hdr);
      return 0;
    }
    case WM_KEYDOWN:
      // On the first tab sel - 1 is -1, which Choose ignores, so only the right side needs a bound
      // of its own. The key still goes on to DefWindowProcA.
      if (wparam == static_cast<WPARAM>(VK_LEFT)) Choose(hwnd, *t, t->sel - 1);
      if (wparam == static_cast<WPARAM>(VK_RIGHT) && t->sel + 1 < static_cast<int>(t->tabs.size())) {
        Choose(hwnd, *t, t->sel + 1);
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw(hwnd);
      return 0;
    default:
      return winplat::ui::ControlDefault(hwnd, message, wparam, lparam, [&](HDC dc) { Paint(hwnd, *t, dc); });
  }
}

}  // namespace

namespace winplat::ui {

void RegisterTabClass() {
  // The arrows, the room and the body depend on the client size, so the class asks for a full
  // repaint whenever the width or the height changes.
  RegisterSystemClass(WC_TABCONTROLA, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, TabProc, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace winplat::ui
