/*
 * Keeps caller-owned nodes in a height-balanced search tree, linking and unlinking them without
 * allocating or freeing memory. Insertion and removal change one link, then climb the parent links
 * adjusting balances until a subtree's height is unchanged, calling AvlRebalance where a balance
 * reaches 2 or -2. The header node stands for every missing child and for the root's parent, so
 * link tests compare with its address and not with null. Callers must set a node's key before
 * inserting it and keep its order unchanged while it is linked.
 */
#include "engine/core/foundation/avl_tree.h"

namespace {

// The link that points at n: its parent's child link, or the header's root link.
AvlNode** PlaceOf(AvlTree* tree, AvlNode* n) {
  AvlNode* p = n->parent;
  if (p == &tree->header) return &tree->header.right;
  return p->left == n ? &p->left : &p->right;
}

AvlNode* Leftmost(AvlTree* tree, AvlNode* n) {
  while (n->left != &tree->header) n = n->left;
  return n;
}

AvlNode* Rightmost(AvlTree* tree, AvlNode* n) {
  while (n->right != &tree->header) n = n->right;
  return n;
}

void SetParent(AvlTree* tree, AvlNode* child, AvlNode* parent) {
  // The header may arrive here as a missing child; its own parent link has to go on pointing at
  // itself.
  if (child != &tree->header) child->parent = parent;
}

// Unlinks a node that has at most one child and rebalances above it.
void RemoveSimple(AvlTree* tree, AvlNode* n) {
  AvlNode* const h = &tree->header;
  // For a leaf this is the header, and storing it in the parent's link marks that side as empty.
  AvlNode* child = n->left != h ? n->left : n->right;
  AvlNode* p = n->parent;
  SetParent(tree, child, p);
  if (p == h) {
    h->right = child;
    return;
  }
  if (p->left == n) {
    p->left = child;
    // Losing a level on the left tilts the parent to the right, hence plus one; the other branch
    // mirrors this.
    p->balance = static_cast<std::int8_t>(p->balance + 1);
  } else {
    p->right = child;
    p->balance = static_cast<std::int8_t>(p->balance - 1);
  }
  for (;;) {
    if (p->balance == 1 || p->balance == -1) return;  // the subtree kept its height
    if (p->balance != 0) {
      AvlNode** place = PlaceOf(tree, p);
      AvlRebalance(tree, place);
      // The rotation put a new root in the same link, so p is read again from there. A nonzero
      // balance on it means that the height did not change and the climb can stop.
      p = *place;
      if (p->balance != 0) return;
    }
    // The subtree under p lost one level: tell its parent.
    AvlNode* below = p;
    p = p->parent;
    if (p == h) return;
    p->balance = static_cast<std::int8_t>(p->balance + (p->left == below ? 1 : -1));
  }
}

}  // namespace

void AvlInit(AvlTree* tree, AvlCompareFn compare) {
  AvlNode* h = &tree->header;
  h->left = h->right = h->parent = h;
  h->balance = 0;
  h->key = nullptr;
  tree->compare = compare;
}

AvlNode* AvlInsert(AvlTree* tree, AvlNode* node, AvlNode* start) {
  AvlNode* const h = &tree->header;
  node->left = node->right = node->parent = h;
  node->balance = 0;
  if (h->right == h) {
    h->right = node;
    return nullptr;
  }
  AvlNode* cur = start ? start : h->right;
  for (;;) {
    const int c = tree->compare(tree, cur->key, node->key);
    if (c == 0) return cur;
    // A reference to the link itself, so that the store below attaches the node. A positive result
    // means that cur's key is the larger and the new node belongs on its left.
    AvlNode*& link = c > 0 ? cur->left : cur->right;
    if (link == h) {
      link = node;
      node->parent = cur;
      cur->balance = static_cast<std::int8_t>(cur->balance + (c > 0 ? -1 : 1));
      break;
    }
    cur = link;
  }
  // Walk up while subtrees grow.
  AvlNode* p = cur;
  // Zero means that the new node filled the shorter side of cur, so its height is as before and no
  // ancestor needs a change.
  if (p->balance == 0) return nullptr;
  for (;;) {
    AvlNode* below = p;
    p = p->parent;
    if (p == h) return nullptr;
    p->balance = static_cast<std::int8_t>(p->balance + (p->left == below ? -1 : 1));
    if (p->balance == 0) return nullptr;
    if (p->balance == 2 || p->balance == -2) {
      // One rotation is enough after an insertion: it brings this subtree back to the height it
      // had before, so the ancestors' balances still hold.
      AvlRebalance(tree, PlaceOf(tree, p));
      return nullptr;
    }
  }
}

void AvlRemove(AvlTree* tree, AvlNode* node) {
  AvlNode* const h = &tree->header;
  if (node->left != h && node->right != h) {
    // The in-order neighbour from the taller side, or the successor when both are level. It has at
    // most one child, as RemoveSimple requires.
    AvlNode* r = node->balance < 0 ? Rightmost(tree, node->left) : Leftmost(tree, node->right);
    RemoveSimple(tree, r);
    // Rebalancing may have moved node: it takes r wherever it is now.
    *PlaceOf(tree, node) = r;
    // The links and balance are copied only after RemoveSimple has updated them. If r was a direct
    // child of node, node's link already leads to r's former child, so r cannot end up pointing at
    // itself.
    r->parent = node->parent;
    r->left = node->left;
    r->right = node->right;
    r->balance = node->balance;
    SetParent(tree, r->left, r);
    SetParent(tree, r->right, r);
  } else {
    RemoveSimple(tree, node);
  }
  node->left = node->right = node->parent = h;
  node->balance = 0;
}

AvlNode* AvlNext(AvlTree* tree, AvlNode* node) {
  AvlNode* const h = &tree->header;
  if (node->right != h) return Leftmost(tree, node->right);
  while (node->parent != h && node->parent->right == node) node = node->parent;
  // The climb passes every parent whose right side is finished; the first one reached from its
  // left child is next in order.
  return node->parent == h ? nullptr : node->parent;
}

AvlNode* AvlWalk(AvlTree* tree, AvlNode* node) {
  if (node) return AvlNext(tree, node);
  AvlNode* root = AvlRoot(tree);
  return root ? Leftmost(tree, root) : nullptr;
}

void AvlRebalance(AvlTree* tree, AvlNode** place) {
  AvlNode* n = *place;
  AvlNode* top;
  if (n->balance > 0) {
    AvlNode* c = n->right;
    // A level child occurs only after a removal, since a child that has just grown leans to one
    // side.
    if (c->balance >= 0) {  // single left rotation
      n->right = c->left;
      SetParent(tree, c->left, n);
      c->left = n;
      c->parent = n->parent;
      n->parent = c;
      if (c->balance == 1) {
        n->balance = 0;
        c->balance = 0;
      } else {
        // With c level, the subtree keeps its height. If n's left side has height k, both of c's
        // sides have k + 1; afterwards n has k and k + 1, and c has k + 2 and k + 1.
        n->balance = 1;
        c->balance = -1;
      }
      top = c;
    } else {  // right-left double rotation through c's left child
      AvlNode* g = c->left;
      n->right = g->left;
      SetParent(tree, g->left, n);
      c->left = g->right;
      SetParent(tree, g->right, c);
      g->left = n;
      g->right = c;
      g->parent = n->parent;
      n->parent = g;
      c->parent = g;
      // g's left part went to n and its right part to c. If g leaned right, the part given to n is
      // the shorter one, leaving n at -1; if g leaned left, c becomes 1 instead.
      n->balance = static_cast<std::int8_t>(g->balance == 1 ? -1 : 0);
      c->balance = static_cast<std::int8_t>(g->balance == -1 ? 1 : 0);
      g->balance = 0;
      top = g;
    }
  } else {
    AvlNode* c = n->left;
    if (c->balance <= 0) {  // single right rotation
      n->left = c->right;
      SetParent(tree, c->right, n);
      c->right = n;
      c->parent = n->parent;
      n->parent = c;
      if (c->balance == -1) {
        n->balance = 0;
        c->balance = 0;
      } else {
        n->balance = -1;
        c->balance = 1;
      }
      top = c;
    } else {  // left-right double rotation through c's right child
      AvlNode* g = c->right;
      n->left = g->right;
      SetParent(tree, g->right, n);
      c->right = g->left;
      SetParent(tree, g->left, c);
      g->right = n;
      g->left = c;
      g->parent = n->parent;
      n->parent = g;
      c->parent = g;
      // Mirrored, n receives g's right part, so a g that leaned left leaves n at 1.
      n->balance = static_cast<std::int8_t>(g->balance == -1 ? 1 : 0);
      c->balance = static_cast<std::int8_t>(g->balance == 1 ? -1 : 0);
      g->balance = 0;
      top = g;
    }
  }
  *place = top;
}
