/*
 * Keeps a tree view and the effect store pointing at each other: an item's parameter is its node,
 * and the node's view_item is its item. Insertions run through a cursor, whose stack holds the
 * parents and whose last item becomes the next parent on a push. Groups may be shown without their
 * children, and a flag on the node records when these have been inserted. Code that removes items
 * must also clear the nodes' side of the binding, or later insertions take those nodes as shown.
 */
#include "engine/editor/tree_binding.h"

#include <iterator>

#include "engine/store/fx_tree.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

HTREEITEM ItemOf(const FxNode* node) { return static_cast<HTREEITEM>(node->view_item); }

HTREEITEM ParentItem(HWND tree, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

// Where a node's item goes among the items under parent: after the item of its nearest earlier
// sibling shown there, else first. So the view keeps the store's order also where some of a
// group's children were shown before the group was filled (an item dropped into it).
HTREEITEM InsertAfter(HWND tree, HTREEITEM parent, FxNode* node) {
  if (!node) return TVI_LAST;
  // The control reports no parent for a top-level item, while the cursor names that level
  // TVI_ROOT; the two are matched here.
  const HTREEITEM shown_under = parent == TVI_ROOT ? nullptr : parent;
  for (FxNode* s = FxNodePrevSibling(node); s; s = FxNodePrevSibling(s))
    if (s->view_item && ParentItem(tree, ItemOf(s)) == shown_under) return ItemOf(s);
  return TVI_FIRST;
}

}  // namespace

const char* TreeNodeText(const FxNode* node) {
  const char* name = FxNodeName(node);
  return name ? name : kTreeNoName;
}

void TreeNodeImages(const FxNode* node, int* normal, int* selected) {
  if (node->kind == FX_NODE_GROUP) {
    *normal = (node->flags & FX_NODE_ANCHOR) ? TREE_IMAGE_GROUP_ANCHOR : TREE_IMAGE_GROUP;
    *selected = TREE_IMAGE_GROUP_SELECTED;
  } else if (node->flags & FX_NODE_ANCHOR) {
    // An effect flagged both ways is shown as the anchor it is for its group.
    *normal = TREE_IMAGE_EFFECT_ANCHOR;
    *selected = TREE_IMAGE_EFFECT_ANCHOR_SELECTED;
  } else if (node->flags & FX_NODE_DELTA) {
    *normal = TREE_IMAGE_EFFECT_DELTA;
    *selected = TREE_IMAGE_EFFECT_DELTA_SELECTED;
  } else {
    *normal = TREE_IMAGE_EFFECT;
    *selected = TREE_IMAGE_EFFECT_SELECTED;
  }
}

// Walks the store's subtree, not the control's items, so it also works once the items are gone.
// The filled flag is cleared along with the item, otherwise a group shown again would count as
// complete while having no child items.
void TreeForgetItems(FxNode* node) {
  node->view_item = nullptr;
  node->flags &= static_cast<std::uint8_t>(~FX_NODE_VIEW_FILLED);
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) TreeForgetItems(c);
}

void TreeInsertCursorInit(EditorContext*, HWND window, int id, TreeInsertCursor* cursor) {
  *cursor = {};
  cursor->tree = id ? GetDlgItem(window, id) : window;
  cursor->depth = 1;
  cursor->parents[0] = TVI_ROOT;
}

void TreeInsertCursorDone(EditorContext*, TreeInsertCursor* cursor) { *cursor = {}; }

int TreeCursorPush(TreeInsertCursor* cursor) {
  if (cursor->depth >= kTreeCursorDepth) return 0;
  // The bottom entry is set up by the init, so depth is at least 1 in use: with depth 1 the last
  // item goes into parents[1] and depth becomes 2. A push before anything was inserted would store
  // a null parent.
  cursor->parents[cursor->depth++] = cursor->last;
  return 1;
}

int TreeCursorPop(TreeInsertCursor* cursor) {
  if (cursor->depth <= 1) return 0;
  // Undoes the push: from depth 2 it goes back to 1, and parents[1] is the last item again, so a
  // following insertion lands beside it.
  cursor->last = cursor->parents[--cursor->depth];
  return 1;
}

HTREEITEM TreeInsertItem(EditorContext*, TreeInsertCursor* cursor, const char* label, FxNode* node) {
  // An emptied cursor has depth 0 and no parent to read.
  if (!cursor->depth) return nullptr;
  const HTREEITEM parent = cursor->parents[cursor->depth - 1];
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = InsertAfter(cursor->tree, parent, node);
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(label ? label : "");
  if (node) {
    insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    TreeNodeImages(node, &insert.item.iImage, &insert.item.iSelectedImage);
  }
  // The control asks its owner whether the item has children whenever it needs to know, so a group
  // can show its expand button before any child item exists.
  insert.item.cChildren = I_CHILDRENCALLBACK;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  const auto item =
      reinterpret_cast<HTREEITEM>(SendMessageA(cursor->tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  // A refused insertion leaves last as it was, so a push after it would use the earlier item.
  if (item) cursor->last = item;
  return item;
}

// Depth counts the levels below the node: 0 inserts the node alone, 1 also its direct children,
// which stay unfilled themselves. Nodes that already have an item are not inserted twice, so a
// call on a partly shown group adds just what is missing.
int TreeInsertNode(EditorContext* context, TreeInsertCursor* cursor, FxNode* node, int depth) {
  if (node->view_item) {
    // The existing item has to become the last one, because the push below turns the last item
    // into the children's parent.
    cursor->last = ItemOf(node);
  } else {
    HTREEITEM item = TreeInsertItem(context, cursor, TreeNodeText(node), node);
    if (!item) return 0;
    node->view_item = item;
  }
  if (depth < 1 || node->kind == FX_NODE_EFFECT) return 1;
  if (!TreeCursorPush(cursor)) return 0;
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) {
    if (!TreeInsertNode(context, cursor, c, depth - 1)) {
      // The pop keeps the stack balanced for the caller. Children inserted so far stay, but the
      // group is not marked filled, so a later attempt goes through it again.
      TreeCursorPop(cursor);
      return 0;
    }
  }
  TreeCursorPop(cursor);
  node->flags |= FX_NODE_VIEW_FILLED;
  return 1;
}

int TreeInsertNodeUnderParent(EditorContext* context, FxTree*, FxNode* node, TreeInsertCursor* cursor) {
  // Discards whatever the caller had pushed and replaces the bottom entry, which keeps pointing at
  // this parent afterwards. The default depth of 20 takes at most 20 pushes, to a stack depth of
  // 21 out of 32.
  cursor->depth = 1;
  // A parent without an item also leads to the root level, so ancestors need their items first if
  // the node is to appear in its place.
  cursor->parents[0] = node->parent && node->parent->view_item ? ItemOf(node->parent) : TVI_ROOT;
  return TreeInsertNode(context, cursor, node, kTreeInsertDepth);
}

void TreeEnsureNodeItem(EditorContext* context, TreeInsertCursor* cursor, FxNode* node) {
  if (!node || node->view_item) return;
  // The chain of ancestors, filled from the topmost one without its children shown.
  FxNode* chain[kTreeCursorDepth * 2];
  int count = 0;
  // Collected from the nearest ancestor upwards, so the loop below runs backwards to start at the
  // top.
  for (FxNode* a = node->parent; a && count < static_cast<int>(std::size(chain)); a = a->parent) chain[count++] = a;
  for (int i = count - 1; i >= 0; --i) {
    FxNode* a = chain[i];
    // This inserts the ancestor's descendants too and marks it filled, in which case the next line
    // skips it.
    if (!a->view_item) TreeInsertNodeUnderParent(context, nullptr, a, cursor);
    if (a->flags & FX_NODE_VIEW_FILLED) continue;
    cursor->depth = 1;
    cursor->parents[0] = ItemOf(a);
    // Depth 0 gives each child an item, among them the next ancestor in the chain, and leaves the
    // children's own groups to be filled later.
    for (FxNode* c = FxNodeFirstChild(a); c; c = FxNodeNextSibling(c)) TreeInsertNode(context, cursor, c, 0);
    a->flags |= FX_NODE_VIEW_FILLED;
  }
  // Reached without an item by a node that has no parent, as no ancestor's filling could have
  // inserted it.
  if (!node->view_item) TreeInsertNodeUnderParent(context, nullptr, node, cursor);
}

HTREEITEM TreeHitTest(EditorContext*, TreeInsertCursor* cursor, int x, int y) {
  // The hit test wants the tree's client coordinates, which the border moves off its window
  // rectangle.
  TVHITTESTINFO hit{};
  POINT origin{0, 0};
  ClientToScreen(cursor->tree, &origin);
  // With the client area's corner at screen (100, 50), the screen point (130, 90) becomes (30,
  // 40).
  hit.pt = {x - origin.x, y - origin.y};
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(cursor->tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // The control also returns an item for its indent, its button and the space right of its label;
  // those count as a miss here.
  return (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) ? item : nullptr;
}

FxNode* TreeItemNode(EditorContext*, TreeInsertCursor* cursor, HTREEITEM item) {
  if (!item) return nullptr;
  TVITEMA data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (!SendMessageA(cursor->tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
  return reinterpret_cast<FxNode*>(data.lParam);
}

void TreeSelectItem(EditorContext*, TreeInsertCursor* cursor, HTREEITEM item) {
  // A null item is ignored, since the control would take it as a request to clear the selection.
  if (item) SendMessageA(cursor->tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void TreeSetItemText(EditorContext*, TreeInsertCursor* cursor, HTREEITEM item, const char* text) {
  TVITEMA data{};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = const_cast<char*>(text);
  SendMessageA(cursor->tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
}

void TreeDeleteItem(EditorContext*, TreeInsertCursor* cursor, HTREEITEM item) {
  // Removes the item and those below it from the control only; the nodes' view_item and filled
  // flags are not touched here and need TreeForgetItems.
  SendMessageA(cursor->tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void TreeExpandItem(EditorContext*, TreeInsertCursor* cursor, HTREEITEM item, int expand) {
  SendMessageA(cursor->tree, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
}

void TreeRefreshItemImage(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item) {
  FxNode* node = TreeItemNode(context, cursor, item);
  if (!node) return;
  TVITEMA data{};
  data.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  data.hItem = item;
  // Chosen again from the node's present kind and flags, so this is the call to make after an
  // anchor or delta flag has changed.
  TreeNodeImages(node, &data.iImage, &data.iSelectedImage);
  SendMessageA(cursor->tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
}

void TreeDeleteAllItems(EditorContext* context, TreeInsertCursor* cursor) {
  // The nodes shown at the top forget their items with their subtrees' before the items go.
  for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(cursor->tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
       item = reinterpret_cast<HTREEITEM>(
           SendMessageA(cursor->tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    if (FxNode* node = TreeItemNode(context, cursor, item)) TreeForgetItems(node);
  SendMessageA(cursor->tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // The handle died with its item and must not become a parent through a later push.
  cursor->last = nullptr;
}
