// The effect store shown in a tree view: every shown node remembers its item, every item
// carries its node as its parameter, and a group's children are inserted when it is first
// expanded (node flag FX_NODE_VIEW_FILLED).
#pragma once

#include <cstdint>

#include "platform/ui/common_controls.h"

struct EditorContext;
struct FxNode;
struct FxTree;

// Image-list indices of the items.
constexpr int TREE_IMAGE_GROUP = 8;
constexpr int TREE_IMAGE_GROUP_SELECTED = 9;
constexpr int TREE_IMAGE_GROUP_ANCHOR = 31;
constexpr int TREE_IMAGE_EFFECT = 10;
constexpr int TREE_IMAGE_EFFECT_SELECTED = 11;
constexpr int TREE_IMAGE_EFFECT_ANCHOR = 33;
constexpr int TREE_IMAGE_EFFECT_ANCHOR_SELECTED = 34;
constexpr int TREE_IMAGE_EFFECT_DELTA = 35;
constexpr int TREE_IMAGE_EFFECT_DELTA_SELECTED = 36;

// The text of an item without a label.
inline constexpr const char* kTreeNoName = "- no name-";

constexpr int kTreeCursorDepth = 32;
// A node and its descendants inserted below the node's parent go this deep.
constexpr int kTreeInsertDepth = 20;

struct TreeInsertCursor {
  HWND tree;
  HTREEITEM last;
  std::uint16_t depth;  // entries on the parent stack
  HTREEITEM parents[kTreeCursorDepth];  // parents[0]: where top-level insertions go (TVI_ROOT)
};

// The cursor on the dialog's tree control of the id (the window itself for id 0).
void TreeInsertCursorInit(EditorContext* context, HWND window, int id, TreeInsertCursor* cursor);
// The cursor holds nothing to release; it is emptied, so that it inserts nothing more.
void TreeInsertCursorDone(EditorContext* context, TreeInsertCursor* cursor);
// The last inserted item becomes the parent of the insertions that follow: 0 when the stack
// is full. Pop goes back to the parent before, which becomes the last item: 0 when only the
// bottom entry is left.
int TreeCursorPush(TreeInsertCursor* cursor);
int TreeCursorPop(TreeInsertCursor* cursor);
// An item with the label for the node (null: an item without node) under the top of the
// stack, after the item of the node's nearest earlier sibling shown there (first when there
// is none; last without node); it becomes the last item. Null when the control refuses it.
HTREEITEM TreeInsertItem(EditorContext* context, TreeInsertCursor* cursor, const char* label, FxNode* node);
// Inserts the node (unless it has an item) and, for groups, its descendants to the depth.
int TreeInsertNode(EditorContext* context, TreeInsertCursor* cursor, FxNode* node, int depth);
// Inserts the node with its subtree under its parent's item (the root level without parent).
int TreeInsertNodeUnderParent(EditorContext* context, FxTree* tree, FxNode* node, TreeInsertCursor* cursor);
// Makes sure the node has an item by filling in its ancestors' children from the top.
void TreeEnsureNodeItem(EditorContext* context, TreeInsertCursor* cursor, FxNode* node);
// The item whose icon or label lies under the screen point; null elsewhere.
HTREEITEM TreeHitTest(EditorContext* context, TreeInsertCursor* cursor, int x, int y);
FxNode* TreeItemNode(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item);
void TreeSelectItem(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item);
void TreeSetItemText(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item, const char* text);
void TreeDeleteItem(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item);
// Deletes every item of the tree control; the nodes shown there forget their items.
void TreeDeleteAllItems(EditorContext* context, TreeInsertCursor* cursor);
void TreeExpandItem(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item, int expand);
void TreeRefreshItemImage(EditorContext* context, TreeInsertCursor* cursor, HTREEITEM item);

// An item's text and images for a node.
const char* TreeNodeText(const FxNode* node);
void TreeNodeImages(const FxNode* node, int* normal, int* selected);
// Clears the item binding of a subtree whose items are gone.
void TreeForgetItems(FxNode* node);
