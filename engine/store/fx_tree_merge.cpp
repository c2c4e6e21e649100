// The merge of equally named siblings: after a read of several sections (a settings file
// with installed packages) a group named like an earlier sibling group joins it, and an
// effect named like an earlier sibling effect replaces that one's settings, labels and flags
// while the earlier node keeps its place.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/store/fx_tree.h"

namespace {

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

// Two siblings are named alike when they are of one kind and some language slot holds the
// same label (without regard to case) in both. The key of one such label: kind, slot and the
// label upper-cased as CompareNoCase compares it.
std::string NameKey(const FxNode* node, int slot) {
  const char* label = node->texts[slot].label;
  std::string key;
  key.reserve(std::strlen(label) + 2);
  key.push_back(static_cast<char>('0' + node->kind));
  key.push_back(static_cast<char>('0' + slot));
  for (const char* c = label; *c; ++c) key.push_back(static_cast<char>(kUpperCaseTable[static_cast<unsigned char>(*c)]));
  return key;
}

// The siblings not yet visited by a pass, by the keys of their labels, each key with the
// places of its siblings in order.
class SiblingIndex {
 public:
  explicit SiblingIndex(FxNode* parent) {
    for (FxNode* c = FxNodeFirstChild(parent); c; c = FxNodeNextSibling(c)) {
      const std::size_t place = order_.size();
      order_.push_back(c);
      ForEachKey(c, [&](std::string&& key) { places_[std::move(key)].insert(place); });
    }
  }
  std::size_t size() const { return order_.size(); }
  FxNode* at(std::size_t place) const { return order_[place]; }

  void Drop(std::size_t place) {
    ForEachKey(order_[place], [&](std::string&& key) {
      const auto found = places_.find(key);
      found->second.erase(place);
      if (found->second.empty()) places_.erase(found);
    });
  }
  // The place of the first sibling still indexed that is named like the node, or size().
  std::size_t FirstNamedLike(const FxNode* node) const {
    std::size_t first = order_.size();
    ForEachKey(node, [&](std::string&& key) {
      const auto found = places_.find(key);
      if (found != places_.end()) first = std::min(first, *found->second.begin());
    });
    return first;
  }

 private:
  template <class Fn>
  static void ForEachKey(const FxNode* node, Fn&& fn) {
    for (int slot = 0; slot < FX_LANG_SLOTS; ++slot)
      if (node->texts[slot].label) fn(NameKey(node, slot));
  }

  std::vector<FxNode*> order_;
  std::unordered_map<std::string, std::set<std::size_t>> places_;
};

// One pass over the siblings: each one that is still there takes in the first later sibling
// named like it, then the pass goes down into the groups. Each sibling is looked up by name
// in the index of those after it, so the pass stays close to linear in the number of
// siblings. Whether anything merged.
bool MergePass(FxTree* tree, FxNode* node) {
  bool merged = false;
  SiblingIndex index(node);
  std::vector<bool> gone(index.size(), false);
  for (std::size_t place = 0; place < index.size(); ++place) {
    if (gone[place]) continue;
    FxNode* a = index.at(place);
    index.Drop(place);
    const std::size_t later = index.FirstNamedLike(a);
    if (later == index.size()) continue;
    index.Drop(later);
    gone[later] = true;
    MergeInto(tree, a, index.at(later));
    merged = true;
  }
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c))
    if (c->kind == FX_NODE_GROUP && MergePass(tree, c)) merged = true;
  return merged;
}

}  // namespace

void FxTreeMergeGroups(FxTree* tree, FxNode* node) {
  // A merge gives the earlier sibling the later one's labels, which may name it like another
  // sibling: passes repeat until none merges.
  while (MergePass(tree, node)) {
  }
}
