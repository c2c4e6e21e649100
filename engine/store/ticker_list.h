// The list of preview tickers of an editor session. The editor context makes the list; the
// editor's previews add their nodes to it and tick it from the dialog's timer.
//
// Only the editor ticks it, but it lives in the store beside the editor context, which makes
// the list with the session's Pool when it is made (EditorContextCreate) and holds it.
#pragma once

#include <cstdint>

#include "engine/core/foundation/list.h"
#include "engine/core/foundation/pool.h"

struct TickerNode;

// Called on every tick of the list with the node, its user data and the list's tick counter.
using TickerCallback = void (*)(TickerNode* node, void* user, std::uint32_t ticks);

struct TickerList {
  Pool* pool;          // the pool the list and its nodes come from
  ListHeader nodes;    // the ticker nodes
  std::uint32_t ticks;  // incremented after every tick of the list
};

// A new empty list in the pool; null when the pool has no memory. The list and its nodes go
// with the pool.
TickerList* TickerListCreate(Pool* pool);

struct TickerNode {
  ListNode links;         // null while the node is in no list
  TickerList* owner;
  TickerCallback callback;
  void* user;
  std::uint16_t paused;   // the node ticks only while this is 0
};

// The list goes with its pool; nothing to free on its own.
void TickerListFree(TickerList* list);
// A zeroed node of the list's pool with owner, callback and user data, not linked; null when
// the pool has no memory.
TickerNode* TickerNodeCreate(TickerList* list, TickerCallback callback, void* user);
void TickerNodeFree(TickerList* list, TickerNode* node);
void TickerListAdd(TickerList* list, TickerNode* node);
// Unlinks the node from its list; a node in no list stays as it is.
void TickerNodeRemove(TickerNode* node);
// Calls every node whose pause counter is 0, in list order, then counts the tick.
void TickerListTick(TickerList* list);
void TickerListPauseAll(TickerList* list);
void TickerListResumeAll(TickerList* list);
