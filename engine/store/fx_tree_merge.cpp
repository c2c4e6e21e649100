// The merge of equally named siblings: after a read of several sections (a settings file
// with installed packages) a group named like an earlier sibling group joins it, and an
// effect named like an earlier sibling effect replaces that one's settings, labels and flags
// while the earlier node keeps its place.
#include "engine/core/foundation/compare_no_case.h"
#include "engine/store/fx_tree.h"

namespace {

bool SameName(const FxNode* a, const FxNode* b) {
  if (a->kind != b->kind) return false;
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    const char* la = a->texts[slot].label;
    const char* lb = b->texts[slot].label;
    if (la && lb && CompareNoCase(la, lb) == 0) return true;
  }
  return false;
}

void MergeInto(FxTree* tree, FxNode* a, FxNode* b) {
  for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
    if (!b->texts[slot].label) continue;
    FxTreeStringFree(tree, a->texts[slot].label);
    a->texts[slot].label = b->texts[slot].label;
    b->texts[slot].label = nullptr;
  }
  a->flags = b->flags;
  if (a->kind == FX_NODE_GROUP) {
    while (ListNode* first = ListFirst(&b->children)) {
      ListRemove(first);
      FxNode* child = reinterpret_cast<FxNode*>(first);
      ListAddTail(&a->children, first);
      child->parent = a;
    }
  } else {
    FxSettings* old = a->settings;
    a->settings = b->settings;
    b->settings = old;
  }
  FxNodeRemove(tree, b);
}

bool MergePass(FxTree* tree, FxNode* node) {
  bool merged = false;
  for (FxNode* a = FxNodeFirstChild(node); a; a = FxNodeNextSibling(a)) {
    for (FxNode* b = FxNodeNextSibling(a); b; b = FxNodeNextSibling(b)) {
      if (SameName(a, b)) {
        MergeInto(tree, a, b);
        merged = true;
        break;
      }
    }
  }
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c))
    if (c->kind == FX_NODE_GROUP && MergePass(tree, c)) merged = true;
  return merged;
}

}  // namespace

void FxTreeMergeGroups(FxTree* tree, FxNode* node) {
  while (MergePass(tree, node)) {
  }
}
