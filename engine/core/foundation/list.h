// Intrusive doubly linked lists. A ListHeader is three words that work as two overlapping
// sentinel nodes: the head sentinel {head, tail} and the tail sentinel {tail, tailPred}.
// The middle word is always null, so a forward walk ends at the node whose next is null and
// a backward walk at the node whose prev is null.
//
// The sentinels are read as nodes while their words are written as header fields, so both
// types are declared as aliasing anything: the optimiser must not assume that a write through
// a node leaves the header's words unchanged.
#pragma once

struct [[gnu::may_alias]] ListNode {
  ListNode* next;
  ListNode* prev;
};

struct [[gnu::may_alias]] ListHeader {
  ListNode* head;
  ListNode* tail;  // always null
  ListNode* tailPred;
};

static_assert(sizeof(ListHeader) == 3 * sizeof(ListNode*));

inline ListNode* ListHeadSentinel(ListHeader* h) { return reinterpret_cast<ListNode*>(&h->head); }
inline ListNode* ListTailSentinel(ListHeader* h) { return reinterpret_cast<ListNode*>(&h->tail); }

inline void ListInit(ListHeader* h) {
  h->head = ListTailSentinel(h);
  h->tail = nullptr;
  h->tailPred = ListHeadSentinel(h);
}

inline bool ListIsEmpty(const ListHeader* h) { return h->head->next == nullptr; }

inline void ListAddHead(ListHeader* h, ListNode* n) {
  ListNode* first = h->head;
  n->next = first;
  n->prev = ListHeadSentinel(h);
  first->prev = n;
  h->head = n;
}

inline void ListAddTail(ListHeader* h, ListNode* n) {
  ListNode* last = h->tailPred;
  n->next = ListTailSentinel(h);
  n->prev = last;
  last->next = n;
  h->tailPred = n;
}

inline void ListRemove(ListNode* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
}

inline ListNode* ListRemTail(ListHeader* h) {
  ListNode* last = h->tailPred;
  if (last->prev == nullptr) return nullptr;
  ListRemove(last);
  return last;
}

// The first node, or null when the list is empty.
inline ListNode* ListFirst(ListHeader* h) { return h->head->next ? h->head : nullptr; }
// The node after n, or null when n is the last node.
inline ListNode* ListNextNode(ListNode* n) { return n->next->next ? n->next : nullptr; }
