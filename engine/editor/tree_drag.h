// Moving items of a tree view by dragging. The controller follows the mouse, shows where a
// drop would go (into a group, or before or after an item), scrolls at the edges and, on the
// drop, has the model move first and then copies the view's items to their new place.
//
// Positions: 0 into, 1 after, -1 before. Points are taken in the tree's own client
// coordinates; "into" is the middle half of a group's row, the upper and lower quarters
// place before and after it.
#pragma once

#include <cstdint>

#include "platform/ui/common_controls.h"
#include "platform/ui/image_list.h"

class TreeDragController {
 public:
  virtual ~TreeDragController() = default;

  virtual bool CanDrop(HTREEITEM dragged, HTREEITEM target, int position) = 0;
  // Moves the model before the view changes; false refuses the drop.
  virtual bool MoveNode(HTREEITEM dragged, HTREEITEM target, int position) = 0;
  // A copy of a dragged item was inserted.
  virtual void ItemInserted(HTREEITEM item, LPARAM parameter);
  // The dragged item is about to be deleted.
  virtual void ItemRemoved(HTREEITEM item);

  // For the tree's begin-drag notification (either form): 1 when the drag started.
  int BeginDrag(HWND window, const NMHDR* notification);
  // x and y in the window's client coordinates: 0.
  int DragMove(HWND window, int x, int y);
  // Ends the drag and moves: 1 when an item was moved.
  int Drop(HWND window);
  // Ends the drag without moving and selects the dragged item again: 0.
  int CancelDrag(HWND window);
  // One step of scrolling towards the auto-scroll direction.
  void AutoScroll(HWND window);

  void EndDrag(HWND window);
  void DrawInsertMark(HWND window, HTREEITEM item, int position);
  void MarkItem(HTREEITEM item, bool on);
  void ClearCaretMark();
  void SelectItem(HTREEITEM item, bool make_caret);
  HTREEITEM CopyItem(HTREEITEM parent, HTREEITEM insert_after, HTREEITEM item);
  bool IsInSubtree(HTREEITEM ancestor, HTREEITEM item);
  // The item with its descendants moves in the view: copied as the last child of parent,
  // directly after an item, or as the first child of a sibling's parent; then ItemRemoved and
  // the old item deleted. The copy, or null when it could not be made.
  HTREEITEM MoveItemLast(HTREEITEM parent, HTREEITEM item);
  HTREEITEM MoveItemAfter(HTREEITEM after, HTREEITEM item);
  HTREEITEM MoveItemFirst(HTREEITEM sibling, HTREEITEM item);
  // ItemRemoved, then the item is deleted.
  void RemoveItem(HTREEITEM item);

  bool dragging() const { return dragging_; }
  std::int8_t autoscroll() const { return autoscroll_; }
  HWND tree() const { return tree_; }
  HTREEITEM dragged() const { return dragged_; }
  HTREEITEM drop_highlight() const { return drop_highlight_; }
  HTREEITEM beside_target() const { return beside_target_; }
  int beside_position() const { return beside_position_; }

  // Where a drop at a point of the tree's client area would go, before the validity tests.
  HTREEITEM TargetAt(POINT tree_point, int* position);

 protected:
  HTREEITEM Parent(HTREEITEM item);
  HTREEITEM FirstChild(HTREEITEM item);

 private:
  HTREEITEM FirstVisible();
  HTREEITEM NextVisible(HTREEITEM item);
  HTREEITEM PrevVisible(HTREEITEM item);
  HTREEITEM LastVisible();
  HTREEITEM BottomEdgeItem();
  void SetState(HTREEITEM item, UINT state, UINT mask);
  UINT State(HTREEITEM item, UINT mask);
  RECT TextRect(HTREEITEM item);
  bool Validate(HTREEITEM target, int position);
  void EraseInsertMark();

  HWND tree_ = nullptr;
  HIMAGELIST drag_images_ = nullptr;
  HTREEITEM dragged_ = nullptr;
  HTREEITEM drop_highlight_ = nullptr;
  RECT line_{0, 0, 0, 0};
  HTREEITEM beside_target_ = nullptr;
  int beside_position_ = 0;
  bool dragging_ = false;
  std::int8_t autoscroll_ = 0;
};

// The controller of the effect tree: items carry their FxNode.
class FxTreeDragController : public TreeDragController {
 public:
  bool CanDrop(HTREEITEM dragged, HTREEITEM target, int position) override;
  bool MoveNode(HTREEITEM dragged, HTREEITEM target, int position) override;
  void ItemInserted(HTREEITEM item, LPARAM parameter) override;
};

// The one controller of the process.
FxTreeDragController* EditorTreeDrag();
