// AVL trees whose header is itself a node. Every missing child link and the root's parent
// link point at the header; the header's right link holds the root (the header itself when
// the tree is empty) and its left and parent links point at itself. Nodes know their parent,
// so walks need no stack. Owners embed an AvlNode at the start of their records and order
// them with their compare function; equal keys are not admitted.
#pragma once

#include <cstdint>

struct AvlTree;

// Negative when the key of the node in the tree is smaller than the other key, 0 when they
// are equal, positive when it is larger.
using AvlCompareFn = int (*)(AvlTree* tree, void* node_key, void* other_key);

struct AvlNode {
  AvlNode* left;   // smaller keys
  AvlNode* right;  // larger keys
  AvlNode* parent;
  std::int8_t balance;  // height of the right subtree minus that of the left: -1, 0, +1
  void* key;            // read only by the owner's compare function
};

struct AvlTree {
  AvlNode header;
  AvlCompareFn compare;
};

// Makes an empty tree.
void AvlInit(AvlTree* tree, AvlCompareFn compare);
// Inserts node (its key set by the caller); null when inserted, else the node already in the
// tree with an equal key (nothing changes). The search starts at start when given (the
// caller guarantees the place lies below it), else at the root.
AvlNode* AvlInsert(AvlTree* tree, AvlNode* node, AvlNode* start);
// Unlinks node and rebalances; the node is then detached (parent at the header, balance 0).
void AvlRemove(AvlTree* tree, AvlNode* node);
// The in-order successor of node; the smallest node when node is null; null after the last.
AvlNode* AvlWalk(AvlTree* tree, AvlNode* node);
// The in-order successor of node; null after the last.
AvlNode* AvlNext(AvlTree* tree, AvlNode* node);
// Rotates at *place, whose balance is +2 or -2, and stores the new subtree root there.
void AvlRebalance(AvlTree* tree, AvlNode** place);
// The root, or null when the tree is empty.
inline AvlNode* AvlRoot(AvlTree* tree) {
  return tree->header.right == &tree->header ? nullptr : tree->header.right;
}
