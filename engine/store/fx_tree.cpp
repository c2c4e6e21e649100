// The tree and its nodes: creation, filling, linking, copying and freeing.
#include "engine/store/fx_tree.h"

#include <cstring>

#include "engine/core/foundation/sys_heap.h"

namespace {

// The cast holds only because link is the first member of FxNode.
FxNode* NodeOf(ListNode* link) { return reinterpret_cast<FxNode*>(link); }

FxSettings* SettingsAlloc(FxTree* tree) {
  return static_cast<FxSettings*>(PoolAlloc(tree->pool, sizeof(FxSettings), MEM_ZERO));
}

void SettingsFree(FxTree* tree, FxSettings* settings) {
  if (settings) PoolFree(tree->pool, settings, sizeof(FxSettings));
}

}  // namespace

int FxTreeModuleInit() { return 1; }

// The tree record is allocated from the Pool it points to, so deleting that Pool releases the
// record too and the tree pointer is dead afterwards. The new tree has no root until FxNodeAppend
// is called without a parent.
FxTree* FxTreeCreate() {
  Pool* pool = PoolCreate(nullptr, kFxTreePuddleSize, 0);
  if (!pool) return nullptr;
  auto* tree = static_cast<FxTree*>(PoolAlloc(pool, sizeof(FxTree), MEM_ZERO));
  if (!tree) {
    PoolDelete(pool);
    return nullptr;
  }
  tree->pool = pool;
  return tree;
}

void FxTreeFree(FxTree* tree) {
  if (tree) PoolDelete(tree->pool);
}

char* FxTreeStringDup(FxTree* tree, const char* text) {
  if (!text) return nullptr;
  const std::size_t length = std::strlen(text);
  // Keeps length + 1 from wrapping to a small number when it is narrowed to 32 bits.
  if (length >= 0xFFFFFFF0u) return nullptr;
  auto* copy = static_cast<char*>(PoolAllocSized(tree->pool, static_cast<std::uint32_t>(length + 1), 0));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void FxTreeStringFree(FxTree* tree, char* text) {
  if (text) PoolFreeSized(tree->pool, text);
}

// The data may point at the node's own strings and settings, as FxNodeDataOf returns them, because
// copies are made first and the replaced blocks are released only at the end. It returns 0 when no
// settings record can be allocated.
int FxNodeSetData(FxTree* tree, FxNode* node, const FxNodeData* data) {
  // The new settings record comes first: when it cannot be had, the node stays as it was
  // rather than becoming an effect without settings.
  FxSettings* new_settings = nullptr;
  const bool effect = data->kind == FX_NODE_EFFECT;
  // An effect without a record needs one even when no settings are given, as when a group is
  // turned into an effect; it then gets the defaults.
  if (effect && (data->settings || !node->settings)) {
    new_settings = SettingsAlloc(tree);
    if (!new_settings) return 0;
    if (data->settings)
      FxSettingsCopy(new_settings, data->settings);
    else
      FxSettingsSetDefaults(new_settings);
  }

  // Holds the old strings until the end: the label of a slot at slot * 2 and its comment one
  // further, so slot 4 uses entries 8 and 9. Places that were not replaced stay null and are
  // skipped on release.
  char* replaced[FX_LANG_SLOTS * 2] = {};
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    char** places[2] = {&node->texts[slot].label, &node->texts[slot].comment};
    const char* given[2] = {data->texts[slot].label, data->texts[slot].comment};
    for (int i = 0; i < 2; ++i) {
      if (!given[i]) continue;
      replaced[slot * 2 + i] = *places[i];
      *places[i] = FxTreeStringDup(tree, given[i]);
    }
  }
  node->kind = data->kind;
  node->flags = data->flags;

  FxSettings* old_settings = nullptr;
  if (!effect) {
    old_settings = node->settings;
    node->settings = nullptr;
  } else if (new_settings) {
    old_settings = node->settings;
    node->settings = new_settings;
  }
  for (char* s : replaced) FxTreeStringFree(tree, s);
  SettingsFree(tree, old_settings);
  return 1;
}

// The result borrows the node's pointers and is valid only while the node keeps those strings and
// settings.
FxNodeData FxNodeDataOf(const FxNode* node) {
  FxNodeData data{};
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    data.texts[slot].label = node->texts[slot].label;
    data.texts[slot].comment = node->texts[slot].comment;
  }
  data.kind = node->kind;
  data.flags = node->flags;
  data.settings = node->settings;
  return data;
}

// The zeroed record is already an unlinked group, since FX_NODE_GROUP is 0, so null data gives an
// empty group. The node belongs to no list until FxNodeAppend links it.
FxNode* FxNodeNew(FxTree* tree, const FxNodeData* data) {
  auto* node = static_cast<FxNode*>(PoolAlloc(tree->pool, sizeof(FxNode), MEM_ZERO));
  if (!node) return nullptr;
  ListInit(&node->children);
  if (data && !FxNodeSetData(tree, node, data)) {
    FxNodeFree(tree, node);
    return nullptr;
  }
  return node;
}

// The node must not be in a list when it is given. A root that is replaced here is not freed.
void FxNodeAppend(FxTree* tree, FxNode* node, FxNode* parent) {
  if (!parent) {
    tree->root = node;
    node->parent = nullptr;
    return;
  }
  ListAddTail(&parent->children, &node->link);
  node->parent = parent;
}

// Releases this node alone: it neither unlinks it nor touches its children, so both must be dealt
// with before the call. FxNodeRemove and FxNodeFreeSubtree do that.
void FxNodeFree(FxTree* tree, FxNode* node) {
  if (!node) return;
  for (FxNodeText& t : node->texts) {
    FxTreeStringFree(tree, t.label);
    FxTreeStringFree(tree, t.comment);
  }
  if (node->kind == FX_NODE_EFFECT) SettingsFree(tree, node->settings);
  if (tree->root == node) tree->root = nullptr;
  PoolFree(tree->pool, node, sizeof(FxNode));
}

void FxNodeFreeSubtree(FxTree* tree, FxNode* node) {
  if (!node) return;
  // Each child is unlinked before it is freed, so the list never leads to released memory.
  while (ListNode* first = ListFirst(&node->children)) {
    ListRemove(first);
    FxNodeFreeSubtree(tree, NodeOf(first));
  }
  FxNodeFree(tree, node);
}

void FxNodeRemove(FxTree* tree, FxNode* node) {
  if (!node) return;
  // A null next marks a node that is in no list, such as the root or a fresh copy; unlinking it
  // would follow null pointers.
  if (node->link.next) {
    ListRemove(&node->link);
    node->link.next = node->link.prev = nullptr;
  }
  node->parent = nullptr;
  FxNodeFreeSubtree(tree, node);
}

// Copies the node with its whole subtree and returns it unlinked, for the caller to append. If a
// descendant cannot be copied, the partial copy is freed.
FxNode* FxNodeClone(FxTree* tree, FxNode* node) {
  const FxNodeData data = FxNodeDataOf(node);
  FxNode* copy = FxNodeNew(tree, &data);
  if (!copy) return nullptr;
  // A copy is not shown anywhere yet.
  copy->flags &= static_cast<std::uint8_t>(~FX_NODE_VIEW_FILLED);
  if (!FxNodeCopyChildren(tree, node, copy)) {
    FxNodeFreeSubtree(tree, copy);
    return nullptr;
  }
  return copy;
}

// With source and target the same group holding A and B, last is B, so the result is A, B, A', B'
// and the walk stops before A'. On failure the copies already appended stay in target.
int FxNodeCopyChildren(FxTree* tree, FxNode* source, FxNode* target) {
  // The copies may land among the source's own children: only the children there are now
  // are copied.
  FxNode* last = source->children.tailPred->prev ? NodeOf(source->children.tailPred) : nullptr;
  for (FxNode* child = FxNodeFirstChild(source); child; child = FxNodeNextSibling(child)) {
    FxNode* copy = FxNodeClone(tree, child);
    if (!copy) return 0;
    FxNodeAppend(tree, copy, target);
    if (child == last) break;
  }
  return 1;
}

std::uint8_t FxNodeKind(const FxNode* node) { return node->kind; }

FxNode* FxNodeFirstChild(FxNode* node) {
  ListNode* first = ListFirst(&node->children);
  return first ? NodeOf(first) : nullptr;
}

// The root and unlinked nodes have null links and so no siblings.
FxNode* FxNodeNextSibling(FxNode* node) {
  if (!node->link.next) return nullptr;
  ListNode* next = ListNextNode(&node->link);
  return next ? NodeOf(next) : nullptr;
}

FxNode* FxNodePrevSibling(FxNode* node) {
  // The first sibling's prev is the list header, whose own prev is null; that must not be taken
  // for a node.
  if (!node->link.prev || !node->link.prev->prev) return nullptr;
  return NodeOf(node->link.prev);
}

const char* FxNodeName(const FxNode* node) {
  if (node->texts[FX_LANG_GER].label) return node->texts[FX_LANG_GER].label;
  return node->texts[FX_LANG_ENG].label;
}

int FxNodeCountEffects(FxNode* node) {
  if (node->kind == FX_NODE_EFFECT) return 1;
  int count = 0;
  for (FxNode* child = FxNodeFirstChild(node); child; child = FxNodeNextSibling(child))
    count += FxNodeCountEffects(child);
  return count;
}

// The group itself counts, so a root holding two groups without subgroups gives 3.
int FxNodeCountGroups(FxNode* node) {
  if (node->kind == FX_NODE_EFFECT) return 0;
  int count = 1;
  for (FxNode* child = FxNodeFirstChild(node); child; child = FxNodeNextSibling(child))
    count += FxNodeCountGroups(child);
  return count;
}

void FxTreeIterInit(FxTreeIter* iter) { *iter = FxTreeIter{}; }
void FxTreeIterSetTree(FxTreeIter* iter, FxTree* tree) { iter->tree = tree; }
void FxTreeIterSetStop(FxTreeIter* iter, FxNode* stop) { iter->stop = stop; }
// The walk goes on after this node, which is not itself returned; null makes it begin at the
// tree's root.
void FxTreeIterSetCurrent(FxTreeIter* iter, FxNode* node) { iter->current = node; }
FxNode* FxTreeIterCurrent(const FxTreeIter* iter) { return iter->current; }

// Visits a group before its children and does not return the starting node. For a root holding
// group G with E1 and E2, then E3, the calls give G, E1, E2, E3 and null. The end clears current,
// so a further call starts again from the root if a tree is set.
FxNode* FxTreeIterNext(FxTreeIter* iter) {
  FxNode* node = iter->current ? iter->current : (iter->tree ? iter->tree->root : nullptr);
  if (!node) return nullptr;
  if (node->kind == FX_NODE_GROUP) {
    if (FxNode* first = FxNodeFirstChild(node)) {
      if (first == iter->stop) {
        iter->current = nullptr;
        return nullptr;
      }
      iter->current = first;
      return first;
    }
  }
  // Climbs until some ancestor has a next sibling. Reaching stop ends the climb, so starting at a
  // group with stop set to that same group keeps the walk inside it.
  while (node->parent) {
    if (node == iter->stop) break;
    if (FxNode* next = FxNodeNextSibling(node)) {
      iter->current = next;
      return next;
    }
    node = node->parent;
  }
  iter->current = nullptr;
  return nullptr;
}
