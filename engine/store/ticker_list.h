// The list of preview tickers of an editor session. The editor context makes the list; the
// editor's previews add their nodes to it and tick it from the dialog's timer.
#pragma once

#include <cstdint>

#include "engine/core/foundation/list.h"
#include "engine/core/foundation/pool.h"

struct TickerList {
  Pool* pool;          // the pool the list and its nodes come from
  ListHeader nodes;    // the ticker nodes
  std::uint32_t ticks;  // incremented after every tick of the list
};

// A new empty list in the pool; null when the pool has no memory. The list and its nodes go
// with the pool.
TickerList* TickerListCreate(Pool* pool);
// Nothing to free: the list and its nodes go with their pool.
void TickerListFree(TickerList* list);
