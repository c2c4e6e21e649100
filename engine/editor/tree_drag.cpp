/*
 * Runs a drag inside a tree view from the begin notification to the drop, and moves both the item
 * and the node behind it. While the mouse moves, the point is turned into a target and a position:
 * -1 before it, 0 into it, 1 after it. That choice is kept either as the highlighted item or as
 * the item beside an insertion line. A drop first changes the model through a virtual method, and
 * if this agrees, copies the item with its children to the new place and deletes the old one. The
 * derived controller supplies the rules and the relinking for the effect store.
 */
#include "engine/editor/tree_drag.h"

#include <cstdlib>

#include "engine/store/fx_tree.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace {

constexpr int kInsertLineRight = 16000;
constexpr int kItemTextMax = 260;

bool LineEmpty(const RECT& r) { return r.left >= r.right; }

// Null for a missing item, for one the control does not know and for one that carries no node;
// callers treat all three alike.
FxNode* NodeOf(HWND tree, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMA data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
  return reinterpret_cast<FxNode*>(data.lParam);
}

// Links node into a sibling list directly after the list node at.
void LinkAfter(ListNode* at, ListNode* node) {
  // at->next is overwritten last, because the lines before still read it. No link is tested for
  // null, so the node at must already be in a ring.
  node->next = at->next;
  node->prev = at;
  at->next->prev = node;
  at->next = node;
}

void Unlink(FxNode* node) {
  ListRemove(&node->link);
  node->link.next = node->link.prev = nullptr;
}

FxTreeDragController g_controller;

}  // namespace

// Hooks for a model that stores item handles; the base class has none to update.
void TreeDragController::ItemInserted(HTREEITEM, LPARAM) {}
void TreeDragController::ItemRemoved(HTREEITEM) {}

HTREEITEM TreeDragController::Parent(HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeDragController::FirstChild(HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeDragController::FirstVisible() {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
}
HTREEITEM TreeDragController::NextVisible(HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeDragController::PrevVisible(HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_PREVIOUSVISIBLE, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM TreeDragController::LastVisible() {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0));
}

// The first visible item cut by the bottom edge of the client area, or null.
HTREEITEM TreeDragController::BottomEdgeItem() {
  RECT client{};
  GetClientRect(tree_, &client);
  // The margin of 2 makes an item count as cut slightly early: with a client bottom of 200, an
  // item ending at 199 is taken and one ending at 198 is not.
  for (HTREEITEM item = FirstVisible(); item; item = NextVisible(item))
    if (TextRect(item).bottom > client.bottom - 2) return item;
  return nullptr;
}

// Changes just the bits in mask and keeps the item's other state. The null test lets callers pass
// an absent highlight or caret directly.
void TreeDragController::SetState(HTREEITEM item, UINT state, UINT mask) {
  if (!item) return;
  TVITEMA data{};
  data.mask = TVIF_STATE | TVIF_HANDLE;
  data.hItem = item;
  data.state = state;
  data.stateMask = mask;
  SendMessageA(tree_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
}

UINT TreeDragController::State(HTREEITEM item, UINT mask) {
  return static_cast<UINT>(SendMessageA(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

RECT TreeDragController::TextRect(HTREEITEM item) {
  RECT r{};
  // TRUE asks for the label's rectangle alone rather than the whole row.
  TreeView_GetItemRect(tree_, item, &r, TRUE);
  return r;
}

void TreeDragController::MarkItem(HTREEITEM item, bool on) {
  SetState(item, on ? TVIS_CUT | TVIS_BOLD : 0, TVIS_CUT | TVIS_BOLD);
}

void TreeDragController::ClearCaretMark() {
  const auto caret = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  SetState(caret, 0, TVIS_SELECTED | TVIS_FOCUSED);
}

void TreeDragController::SelectItem(HTREEITEM item, bool make_caret) {
  if (make_caret) {
    SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  } else {
    SetState(item, 0, TVIS_SELECTED | TVIS_FOCUSED);
  }
}

// Answers 1 once the drag is running. If the drag image cannot be made, it answers 0 before the
// capture is taken and before dragging_ is set, so no EndDrag is due.
int TreeDragController::BeginDrag(HWND window, const NMHDR* notification) {
  tree_ = notification->hwndFrom;
  drop_highlight_ = nullptr;
  line_ = {0, 0, 0, 0};
  beside_target_ = nullptr;
  beside_position_ = 0;
  // The two forms of the notification share the layout up to the item's handle and the point.
  HTREEITEM item;
  POINT point;
  if (notification->code == TVN_BEGINDRAGW) {
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(notification);
    item = nm->itemNew.hItem;
    point = nm->ptDrag;
  } else {
    const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(notification);
    item = nm->itemNew.hItem;
    point = nm->ptDrag;
  }
  dragged_ = item;
  ClearCaretMark();
  drag_images_ = reinterpret_cast<HIMAGELIST>(SendMessageA(tree_, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
  const RECT text = TextRect(item);
  // The hot spot is the grabbed point relative to the label: a grab at (60, 40) on a label
  // starting at (40, 36) gives (20, 4), so the image does not jump under the mouse.
  if (!drag_images_ || !ImageList_BeginDrag(drag_images_, 0, point.x - text.left, point.y - text.top)) {
    if (drag_images_) ImageList_Destroy(drag_images_);
    drag_images_ = nullptr;
    return 0;
  }
  POINT screen = point;
  ClientToScreen(tree_, &screen);
  // With no window given, the image moves in screen coordinates over the whole desktop; DragMove
  // and EndDrag have to keep to that.
  ImageList_DragEnter(nullptr, screen.x, screen.y);
  // Mouse moves now reach this window even outside the tree, which is how scrolling above and
  // below the tree can be noticed.
  SetCapture(window);
  MarkItem(item, true);
  SetState(item, 0, TVIS_SELECTED | TVIS_FOCUSED);
  dragging_ = true;
  autoscroll_ = 0;
  return 1;
}

// Turns a point in the tree's client area into a target and a position. It also sets the scroll
// direction from points above or below the tree. The result is a candidate only: DragMove still
// passes it to Validate.
HTREEITEM TreeDragController::TargetAt(POINT tree_point, int* position) {
  TVHITTESTINFO hit{};
  hit.pt = tree_point;
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  *position = 0;
  if (item && item == dragged_) return nullptr;
  if (!item || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT))) {
    autoscroll_ = 0;
    RECT client{};
    GetClientRect(tree_, &client);
    if (hit.flags & TVHT_ABOVE) {
      autoscroll_ = -1;
      *position = -1;
      // Above the tree the line goes before the first visible item, while the scroll direction
      // brings earlier ones into view.
      return FirstVisible();
    }
    if (hit.flags & TVHT_BELOW) {
      autoscroll_ = 1;
      return nullptr;
    }
    if (tree_point.x >= 0 && tree_point.x < client.right && tree_point.y >= 0 && tree_point.y < client.bottom) {
      // Empty space inside the tree means after the last item in sight: the one cut by the bottom
      // edge, else the last one of the expanded tree.
      HTREEITEM last = BottomEdgeItem();
      *position = 1;
      return last ? last : LastVisible();
    }
    return nullptr;
  }
  autoscroll_ = 0;
  const RECT text = TextRect(item);
  const int top = text.top;
  const int bottom = text.bottom;
  const int height = bottom - top;
  const int y = tree_point.y;
  // Splits the row in two halves, with the exact middle counting as the upper one.
  const auto half_rule = [&] { return y > (top + bottom) / 2 ? 1 : -1; };
  *position = half_rule();
  HTREEITEM target = item;
  // An item that can take a drop has three zones. For a row from 100 to 116 the middle is 108 and
  // the limit (16 + 1) / 4 = 4, so y from 105 to 111 means into, 104 and less before, 112 and more
  // after.
  if (CanDrop(dragged_, item, 0)) {
    *position = std::abs(y - (top + bottom) / 2) < (height + 1) / 4 ? 0 : half_rule();
    HTREEITEM child = FirstChild(item);
    if (*position == 1 && child && (State(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
      // Just below an open group lies its first child, so a line there means before that child,
      // not after the whole group.
      target = child;
      *position = -1;
    }
  }
  // If the place beside the target is refused, dropping into it is tried before giving up.
  if (*position != 0 && !CanDrop(dragged_, target, *position)) {
    if (CanDrop(dragged_, target, 0)) {
      *position = 0;
    } else {
      return nullptr;
    }
  }
  return target;
}

bool TreeDragController::Validate(HTREEITEM target, int position) {
  if (!target) return false;
  // A node moved below itself would cut its branch off from the tree; the dragged item itself
  // counts as part of its subtree.
  if (IsInSubtree(dragged_, target)) return false;
  // The item is already a child of that parent.
  if (position == 0 && target == Parent(dragged_)) return false;
  return CanDrop(dragged_, target, position);
}

int TreeDragController::DragMove(HWND window, int x, int y) {
  POINT screen{x, y};
  // The mouse point belongs to the capturing window and goes through screen coordinates to reach
  // the tree, which may be another window.
  ClientToScreen(window, &screen);
  ImageList_DragMove(screen.x, screen.y);
  POINT local = screen;
  ScreenToClient(tree_, &local);
  int position = 0;
  HTREEITEM target = TargetAt(local, &position);
  if (target && !Validate(target, position)) target = nullptr;
  HTREEITEM highlight = target && position == 0 ? target : nullptr;
  if (highlight != drop_highlight_) {
    // The drag image is drawn straight over the tree, so it is hidden while the tree repaints, and
    // the repaint is forced before it shows again. Otherwise the image would leave traces.
    ImageList_DragShowNolock(FALSE);
    SetState(drop_highlight_, 0, TVIS_DROPHILITED);
    SetState(highlight, TVIS_DROPHILITED, TVIS_DROPHILITED);
    drop_highlight_ = highlight;
    UpdateWindow(tree_);
    ImageList_DragShowNolock(TRUE);
  }
  DrawInsertMark(window, target, target ? position : 0);
  // Highlight and beside target exclude each other, since one needs position 0 and the other any
  // other position. Drop relies on this when it picks the case.
  beside_target_ = nullptr;
  beside_position_ = 0;
  if (target && position != 0) {
    beside_target_ = target;
    beside_position_ = position;
  }
  return 0;
}

void TreeDragController::EraseInsertMark() {
  if (LineEmpty(line_)) return;
  // Only marks the strip for repainting; callers that need it gone at once follow with
  // UpdateWindow.
  InvalidateRect(tree_, &line_, TRUE);
  line_ = {0, 0, 0, 0};
}

void TreeDragController::DrawInsertMark(HWND, HTREEITEM item, int position) {
  RECT line{0, 0, 0, 0};
  if (item && position) {
    const RECT text = TextRect(item);
    // The line is 3 pixels high and straddles the row's edge: for a row from 100 to 116 it covers
    // 99 to 101 before the item, or 114 to 116 after it.
    const int top = position > 0 ? text.bottom - 2 : text.top - 1;
    line = {0, top, kInsertLineRight, top + 3};
  }
  ImageList_DragShowNolock(FALSE);
  // A line at an unchanged height is painted over in place, without an erase that would flicker.
  if (!LineEmpty(line_) && (LineEmpty(line) || line_.top != line.top)) EraseInsertMark();
  if (!LineEmpty(line)) {
    HDC dc = GetDC(tree_);
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(tree_, dc);
    line_ = line;
  }
  UpdateWindow(tree_);
  ImageList_DragShowNolock(TRUE);
}

// Each call scrolls by one item in the direction TargetAt stored; at either end of the tree there
// is no further item and nothing happens.
void TreeDragController::AutoScroll(HWND) {
  HTREEITEM item = nullptr;
  if (autoscroll_ < 0) {
    if (HTREEITEM first = FirstVisible()) item = PrevVisible(first);
  } else if (autoscroll_ > 0) {
    HTREEITEM edge = BottomEdgeItem();
    item = NextVisible(edge ? edge : LastVisible());
  }
  if (!item) return;
  // The line has to go before the scroll, which would move its pixels away from the rectangle
  // remembered in line_.
  EraseInsertMark();
  ImageList_DragShowNolock(FALSE);
  SendMessageA(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  UpdateWindow(tree_);
  ImageList_DragShowNolock(TRUE);
}

// Undoes everything BeginDrag and DragMove put on screen, for a drop and a cancel alike.
void TreeDragController::EndDrag(HWND) {
  EraseInsertMark();
  ImageList_DragLeave(nullptr);
  ImageList_EndDrag();
  if (drag_images_) ImageList_Destroy(drag_images_);
  drag_images_ = nullptr;
  // Only the item's look is reset. The target fields keep their values, because Drop calls this
  // first and reads them afterwards.
  SetState(drop_highlight_, 0, TVIS_DROPHILITED);
  MarkItem(dragged_, false);
  ReleaseCapture();
  dragging_ = false;
  autoscroll_ = 0;
}

bool TreeDragController::IsInSubtree(HTREEITEM ancestor, HTREEITEM item) {
  for (HTREEITEM i = item; i; i = Parent(i))
    if (i == ancestor) return true;
  return false;
}

// Copies the item and, recursively, its children. The new parent must lie outside the item's own
// subtree, or the walk would run into the copies it is making; Drop checks this beforehand.
HTREEITEM TreeDragController::CopyItem(HTREEITEM parent, HTREEITEM insert_after, HTREEITEM item) {
  char text[kItemTextMax + 1] = "";
  TVINSERTSTRUCTA insert{};
  // One structure serves both for reading the old item and for inserting the new one. The buffer
  // takes up to 260 characters of label and the terminator.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_HANDLE;
  insert.item.hItem = item;
  insert.item.pszText = text;
  insert.item.cchTextMax = sizeof text;
  insert.item.stateMask = ~0u;
  if (!SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&insert.item))) return nullptr;
  insert.hParent = parent;
  insert.hInsertAfter = insert_after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
  // The source is still in the state the drag or selection gave it; the copy starts without those
  // marks but keeps others such as expanded.
  insert.item.state &= ~(TVIS_SELECTED | TVIS_FOCUSED | TVIS_DROPHILITED | TVIS_CUT | TVIS_BOLD);
  insert.item.stateMask = ~0u;
  insert.item.cChildren = I_CHILDRENCALLBACK;
  const auto copy = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!copy) return nullptr;
  // Lets the model switch to the new handle while the old item still exists.
  ItemInserted(copy, insert.item.lParam);
  for (HTREEITEM c = FirstChild(item); c;
       c = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
    CopyItem(copy, TVI_LAST, c);
  return copy;
}

void TreeDragController::RemoveItem(HTREEITEM item) {
  // The hook runs first, while the handle is still valid.
  ItemRemoved(item);
  SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

HTREEITEM TreeDragController::MoveItemLast(HTREEITEM parent, HTREEITEM item) {
  HTREEITEM copy = CopyItem(parent, TVI_LAST, item);
  RemoveItem(item);
  return copy;
}

HTREEITEM TreeDragController::MoveItemAfter(HTREEITEM after, HTREEITEM item) {
  HTREEITEM parent = Parent(after);
  // A top-level item has no parent handle, but an insertion needs TVI_ROOT there. The item may
  // also be its own predecessor: the copy goes behind it and the original is then deleted.
  HTREEITEM copy = CopyItem(parent ? parent : TVI_ROOT, after, item);
  RemoveItem(item);
  return copy;
}

HTREEITEM TreeDragController::MoveItemFirst(HTREEITEM sibling, HTREEITEM item) {
  HTREEITEM parent = Parent(sibling);
  HTREEITEM copy = CopyItem(parent ? parent : TVI_ROOT, TVI_FIRST, item);
  RemoveItem(item);
  return copy;
}

int TreeDragController::Drop(HWND window) {
  // Ends the drag display first; capture and drag image are gone before the model and the items
  // change.
  EndDrag(window);
  HTREEITEM result = nullptr;
  if (drop_highlight_) {
    HTREEITEM target = drop_highlight_;
    // A drop into the dragged item itself or below it is refused before the model moves.
    if (!IsInSubtree(dragged_, target) && CanDrop(dragged_, target, 0) && MoveNode(dragged_, target, 0)) {
      HTREEITEM copy = MoveItemLast(target, dragged_);
      // Selecting an item inside a collapsed group would open that group, so the group itself is
      // selected instead.
      const bool collapsed = !(State(target, TVIS_EXPANDED) & TVIS_EXPANDED);
      result = collapsed && FirstChild(target) ? target : copy;
    }
  } else if (beside_target_) {
    HTREEITEM target = beside_target_;
    const int position = beside_position_;
    if (!IsInSubtree(dragged_, target) && CanDrop(dragged_, target, position) && MoveNode(dragged_, target, position)) {
      if (position > 0) {
        result = MoveItemAfter(target, dragged_);
      } else if (HTREEITEM previous = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_PREVIOUS, reinterpret_cast<LPARAM>(target)))) {
        // The control can insert only after an item or first, so before the target means after its
        // previous sibling, or first if it has none.
        result = MoveItemAfter(previous, dragged_);
      } else {
        result = MoveItemFirst(target, dragged_);
      }
    }
  }
  drop_highlight_ = nullptr;
  beside_target_ = nullptr;
  if (result) SelectItem(result, true);
  return result ? 1 : 0;
}

int TreeDragController::CancelDrag(HWND window) {
  EndDrag(window);
  drop_highlight_ = nullptr;
  beside_target_ = nullptr;
  // BeginDrag took the selection mark off the dragged item; this gives it back.
  SelectItem(dragged_, true);
  return 0;
}

// Nodes without a parent can be neither dragged nor used as a target, not even for a drop into
// them. Going into a target needs a group, while going beside one works for effects too.
bool FxTreeDragController::CanDrop(HTREEITEM dragged, HTREEITEM target, int position) {
  FxNode* from = NodeOf(tree(), dragged);
  FxNode* to = NodeOf(tree(), target);
  if (!from || !to || !from->parent || !to->parent) return false;
  return position != 0 || to->kind == FX_NODE_GROUP;
}

// Relinks the node in the store only; the items follow in Drop after a true result. The node's own
// children hang on it and move along untouched.
bool FxTreeDragController::MoveNode(HTREEITEM dragged, HTREEITEM target, int position) {
  FxNode* node = NodeOf(tree(), dragged);
  FxNode* to = NodeOf(tree(), target);
  if (!node || !to || !node->parent || !to->parent) return false;
  if (position == 0) {
    Unlink(node);
    // The tail matches the view, where MoveItemLast puts the copy last. A group not yet filled
    // keeps its flag clear, so its other children can still be inserted around this one.
    ListAddTail(&to->children, &node->link);
    node->parent = to;
  } else if (position < 0) {
    // If the node already stands directly before the target, the list is right as it is. Otherwise
    // to->link.prev is read after the unlinking, so it names the neighbour that remains.
    if (FxNodePrevSibling(to) != node) {
      Unlink(node);
      LinkAfter(to->link.prev, &node->link);
    }
    node->parent = to->parent;
  } else {
    if (FxNodeNextSibling(to) != node) {
      Unlink(node);
      LinkAfter(&to->link, &node->link);
    }
    node->parent = to->parent;
  }
  return true;
}

void FxTreeDragController::ItemInserted(HTREEITEM item, LPARAM parameter) {
  // Called for each copied item, children included, so no node is left with the handle of an item
  // about to be deleted.
  if (auto* node = reinterpret_cast<FxNode*>(parameter)) node->view_item = item;
}

// One shared controller holds the state of the drag, so only one drag can run at a time.
FxTreeDragController* EditorTreeDrag() { return &g_controller; }
