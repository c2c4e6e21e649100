/*
 * Checks an AVL tree whose nodes live inside the caller's items against a std::set that holds the
 * same keys. CheckTree tests the header's links, lets CheckSubtree compare heights and key bounds,
 * then walks the nodes in order beside the set. The header doubles as end marker: a missing child
 * points at it, and its right link is the root. One test mixes random inserts, refused duplicates
 * and removals; the other works on empty trees and the root.
 */
#include "engine/core/foundation/avl_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

struct Item {
  AvlNode node;
  std::intptr_t value;
};

// Keys are integers carried in the pointer itself and are not dereferenced. Comparing rather than
// subtracting cannot overflow.
int CompareValues(AvlTree*, void* node_key, void* other_key) {
  const auto a = reinterpret_cast<std::intptr_t>(node_key);
  const auto b = reinterpret_cast<std::intptr_t>(other_key);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void* KeyOf(std::intptr_t v) { return reinterpret_cast<void*>(v); }
std::intptr_t ValueOf(AvlNode* n) { return reinterpret_cast<std::intptr_t>(n->key); }

// Checks the subtree's links, balance factors and key order; returns its height.
int CheckSubtree(AvlTree* t, AvlNode* n, AvlNode* parent, std::intptr_t lo, std::intptr_t hi,
                 std::size_t* count) {
  AvlNode* h = &t->header;
  if (n == h) return 0;
  ++*count;
  EXPECT_EQ(n->parent, parent);
  EXPECT_GT(ValueOf(n), lo);
  EXPECT_LT(ValueOf(n), hi);
  // Each level narrows the exclusive bounds by its own key, so a key on the wrong side of a
  // distant ancestor fails too, as does an equal key.
  const int l = CheckSubtree(t, n->left, n, lo, ValueOf(n), count);
  const int r = CheckSubtree(t, n->right, n, ValueOf(n), hi, count);
  // Right height minus left height: a right subtree of height 2 beside a left one of 1 must give
  // +1.
  EXPECT_EQ(n->balance, r - l) << "balance of " << ValueOf(n);
  EXPECT_LE(std::abs(r - l), 1);
  return 1 + std::max(l, r);
}

// The tree holds exactly the model's keys, in order, with every AVL and header rule.
void CheckTree(AvlTree* t, const std::set<std::intptr_t>& model) {
  AvlNode* h = &t->header;
  ASSERT_EQ(h->left, h);
  ASSERT_EQ(h->parent, h);
  ASSERT_EQ(h->balance, 0);
  std::size_t count = 0;
  if (h->right != h) {
    ASSERT_EQ(h->right->parent, h);
    CheckSubtree(t, h->right, h, INTPTR_MIN, INTPTR_MAX, &count);
  }
  ASSERT_EQ(count, model.size());
  auto it = model.begin();
  for (AvlNode* n = AvlWalk(t, nullptr); n; n = AvlNext(t, n), ++it) {
    ASSERT_NE(it, model.end());
    ASSERT_EQ(ValueOf(n), *it);
  }
  ASSERT_EQ(it, model.end());
}

TEST(AvlTree, RandomOperationsAgainstAStdSet) {
  constexpr int kKeys = 600;
  // Sized once and not resized, because the tree links straight to the nodes inside these items.
  std::vector<Item> items(kKeys);
  for (int i = 0; i < kKeys; ++i) items[i].value = i * 3 - 700;  // negative keys too
  AvlTree tree;
  AvlInit(&tree, CompareValues);
  std::set<std::intptr_t> model;
  std::mt19937 rng(12345);

  for (int op = 0; op < 100000; ++op) {
    Item& it = items[rng() % kKeys];
    const bool present = model.count(it.value) != 0;
    if (present && rng() % 2) {
      AvlRemove(&tree, &it.node);
      model.erase(it.value);
      ASSERT_EQ(it.node.parent, &tree.header);
      ASSERT_EQ(it.node.balance, 0);
    } else if (present) {
      // An equal key is refused and the node already there is returned.
      Item twin{};
      twin.value = it.value;
      twin.node.key = KeyOf(it.value);
      ASSERT_EQ(AvlInsert(&tree, &twin.node, nullptr), &it.node);
    } else {
      it.node.key = KeyOf(it.value);
      // Sometimes start below the root, on the side where the key belongs.
      AvlNode* start = nullptr;
      if (AvlNode* root = AvlRoot(&tree); root && rng() % 4 == 0) {
        // A null start means the root. A child that is the header means that side is empty, so the
        // insert then begins at the root.
        AvlNode* side = it.value < ValueOf(root) ? root->left : root->right;
        if (side != &tree.header) start = side;
      }
      ASSERT_EQ(AvlInsert(&tree, &it.node, start), nullptr);
      model.insert(it.value);
    }
    CheckTree(&tree, model);
    // An ASSERT inside CheckTree leaves only CheckTree, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

TEST(AvlTree, EmptyTreesAndRoots) {
  AvlTree tree;
  AvlInit(&tree, CompareValues);
  EXPECT_EQ(AvlWalk(&tree, nullptr), nullptr);
  EXPECT_EQ(AvlRoot(&tree), nullptr);

  Item a{};
  a.value = 5;
  a.node.key = KeyOf(5);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(AvlInsert(&tree, &a.node, nullptr), nullptr);
    EXPECT_EQ(AvlRoot(&tree), &a.node);
    EXPECT_EQ(AvlNext(&tree, &a.node), nullptr);
    AvlRemove(&tree, &a.node);
    EXPECT_EQ(tree.header.right, &tree.header);
    CheckTree(&tree, {});
  }

  // Removing whatever is the root, again and again, keeps the tree valid.
  std::vector<Item> items(64);
  std::set<std::intptr_t> model;
  for (int i = 0; i < 64; ++i) {
    // 37 and 64 share no factor, so the keys are 0 to 63 once each, in the scattered order 0, 37,
    // 10, 47.
    items[i].value = (i * 37) % 64;
    items[i].node.key = KeyOf(items[i].value);
    AvlInsert(&tree, &items[i].node, nullptr);
    model.insert(items[i].value);
  }
  for (int round = 0; round < 200; ++round) {
    AvlNode* root = AvlRoot(&tree);
    AvlRemove(&tree, root);
    model.erase(ValueOf(root));
    CheckTree(&tree, model);
    // Two rounds in three put the root back, so the tree shrinks by one every third round and is
    // empty after round 191.
    if (round % 3 != 2) {
      ASSERT_EQ(AvlInsert(&tree, root, nullptr), nullptr);
      model.insert(ValueOf(root));
      CheckTree(&tree, model);
    }
    if (!AvlRoot(&tree)) break;
  }
}

}  // namespace
