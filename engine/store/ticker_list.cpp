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
