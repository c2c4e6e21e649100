// The merge of equally named siblings: after a read of several sections (a settings file
// with installed packages) a group named like an earlier sibling group joins it, and an
// effect named like an earlier sibling effect replaces that one's settings, labels and flags
// while the earlier node keeps its place.
#include <algorithm>
#include <cstring>
#include <cstdint>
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

// The siblings of one parent by the keys of their labels: each distinct key gets a number
// and the places of its siblings in order. A sibling leaves the index once the pass has
// visited it or merged it away; the lists skip such places lazily, each place once.
class SiblingIndex {
 public:
  explicit SiblingIndex(FxNode* parent) {
    std::unordered_map<std::string, std::uint32_t> numbers;
    for (FxNode* c = FxNodeFirstChild(parent); c; c = FxNodeNextSibling(c)) {
      const auto place = static_cast<std::uint32_t>(order_.size());
      order_.push_back(c);
      key_start_.push_back(static_cast<std::uint32_t>(keys_.size()));
      for (int slot = 0; slot < FX_LANG_SLOTS; ++slot) {
        if (!c->texts[slot].label) continue;
        const auto [it, added] = numbers.try_emplace(NameKey(c, slot), static_cast<std::uint32_t>(places_.size()));
        if (added) places_.emplace_back();
        places_[it->second].push_back(place);
        keys_.push_back(it->second);
      }
    }
    key_start_.push_back(static_cast<std::uint32_t>(keys_.size()));
    next_.assign(places_.size(), 0);
    dropped_.assign(order_.size(), false);
  }
  std::size_t size() const { return order_.size(); }
  FxNode* at(std::size_t place) const { return order_[place]; }
  bool dropped(std::size_t place) const { return dropped_[place]; }
  void Drop(std::size_t place) { dropped_[place] = true; }

  // The place of the first sibling still indexed that shares a key with the one at place, or
  // size().
  std::size_t FirstNamedLike(std::size_t place) {
    std::size_t first = order_.size();
    for (std::uint32_t k = key_start_[place]; k < key_start_[place + 1]; ++k) {
      const std::uint32_t key = keys_[k];
      const std::vector<std::uint32_t>& list = places_[key];
      std::size_t& next = next_[key];
      while (next < list.size() && dropped_[list[next]]) ++next;
      if (next < list.size()) first = std::min<std::size_t>(first, list[next]);
    }
    return first;
  }

 private:
  std::vector<FxNode*> order_;
  std::vector<std::uint32_t> key_start_;             // per place: its first entry in keys_
  std::vector<std::uint32_t> keys_;                  // the key numbers of every place, in order
  std::vector<std::vector<std::uint32_t>> places_;   // per key: the places that have it, ascending
  std::vector<std::size_t> next_;                    // per key: where its list's search resumes
  std::vector<bool> dropped_;
};

// One pass over the siblings: each one that is still there takes in the first later sibling
// named like it, then the pass goes down into the groups. Each sibling is looked up by its
// keys among the siblings not yet visited, so the pass stays close to linear in the number of
// siblings. Whether anything merged.
bool MergePass(FxTree* tree, FxNode* node) {
  bool merged = false;
  SiblingIndex index(node);
  for (std::size_t place = 0; place < index.size(); ++place) {
    if (index.dropped(place)) continue;
    index.Drop(place);
    // The sibling's labels are those the index holds: a sibling changes only when it is
    // visited, and later ones are not visited yet.
    const std::size_t later = index.FirstNamedLike(place);
    if (later == index.size()) continue;
    index.Drop(later);
    MergeInto(tree, index.at(place), index.at(later));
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
