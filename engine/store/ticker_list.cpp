/*
 * Runs registered callbacks in list order on each tick. The list and its nodes are zeroed pool
 * memory, so a new node starts unlinked and unpaused. Freeing a node does not unlink it, so
 * removal comes first.
 */
#include "engine/store/ticker_list.h"

#include "engine/core/foundation/sys_heap.h"

TickerList* TickerListCreate(Pool* pool) {
  auto* list = static_cast<TickerList*>(PoolAlloc(pool, sizeof(TickerList), MEM_ZERO));
  if (!list) return nullptr;
  list->pool = pool;
  ListInit(&list->nodes);
  return list;
}

void TickerListFree(TickerList*) {}

TickerNode* TickerNodeCreate(TickerList* list, TickerCallback callback, void* user) {
  auto* node = static_cast<TickerNode*>(PoolAlloc(list->pool, sizeof(TickerNode), MEM_ZERO));
  if (!node) return nullptr;
  node->owner = list;
  node->callback = callback;
  node->user = user;
  return node;
}

void TickerNodeFree(TickerList* list, TickerNode* node) {
  if (node) PoolFree(list->pool, node, sizeof(TickerNode));
}

void TickerListAdd(TickerList* list, TickerNode* node) { ListAddTail(&list->nodes, &node->links); }

void TickerNodeRemove(TickerNode* node) {
  if (!node || !node->links.next) return;
  ListRemove(&node->links);
  // Null links mark the node as unlinked, so a second removal returns early.
  node->links = {};
}

namespace {

// The cast holds only while links is the first member of TickerNode.
TickerNode* NodeOf(ListNode* n) { return reinterpret_cast<TickerNode*>(n); }

}  // namespace

void TickerListTick(TickerList* list) {
  for (ListNode* n = ListFirst(&list->nodes); n;) {
    // The callback may take its own node out of the list.
    ListNode* next = ListNextNode(n);
    TickerNode* node = NodeOf(n);
    if (node->paused == 0) node->callback(node, node->user, list->ticks);
    n = next;
  }
  ++list->ticks;
}

// Pauses nest: after two calls a node needs two resumes.
void TickerListPauseAll(TickerList* list) {
  for (ListNode* n = ListFirst(&list->nodes); n; n = ListNextNode(n)) ++NodeOf(n)->paused;
}

void TickerListResumeAll(TickerList* list) {
  // A node added during a pause is still at 0; the check keeps it from wrapping to 65535.
  for (ListNode* n = ListFirst(&list->nodes); n; n = ListNextNode(n))
    if (NodeOf(n)->paused) --NodeOf(n)->paused;
}
