#include "engine/interface/store_exports.h"

#include <cstring>
#include <new>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/settings/fx_blob.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/fx_handle.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/orv_exports.h"
#include "engine/store/registry_values.h"

namespace {

// The interface's pools are made of 1024-byte puddles.
constexpr std::uint32_t kRecordPuddle = 1024;

// The registry values that name the store of each type, tried in order until one gives a
// tree.
constexpr const char* kStoreValues[kStoreTypeCount][2] = {
    {"store", nullptr},
    {"SettingsPath", nullptr},
    {"namestore", "SettingsPath"},
};

std::uint32_t g_type = STORE_TYPE_STORE;
FxTree* g_tree = nullptr;
// The listed effects of a type-0 store.
FxNode* g_table[kStoreTableSize] = {};
int g_table_count = 0;

// Appends an effect to the table: false when the table is full.
bool TableAppend(FxNode* effect) {
  if (g_table_count >= kStoreTableSize) return false;
  g_table[g_table_count++] = effect;
  return true;
}

// Lists a group's effects and those of its sub-groups in tree order: false when the table
// ran full.
bool StoreCollect(FxNode* group) {
  for (FxNode* child = FxNodeFirstChild(group); child; child = FxNodeNextSibling(child)) {
    if (child->kind == FX_NODE_EFFECT) {
      if (!TableAppend(child)) return false;
    } else if (child->kind == FX_NODE_GROUP) {
      if (!StoreCollect(child)) return false;
    }
  }
  return true;
}

// The label a listed effect is named by, or null.
const char* EntryName(const FxNode* node) {
  for (int slot : kStoreNameSlots)
    if (node->texts[slot].label) return node->texts[slot].label;
  return nullptr;
}

}  // namespace

void StoreSetType(std::uint32_t type) {
  if (!g_tree) g_type = type < kStoreTypeCount ? type : STORE_TYPE_STORE;
}

FxTree* StoreLoad() {
  FxTree*& tree = g_tree;
  if (tree) return tree;
  for (const char* value : kStoreValues[g_type]) {
    if (!value) break;
    char path[kStorePathBuffer];
    if (!RegistryReadString(REGISTRY_KEY_MACHINE, value, path, sizeof path, nullptr)) continue;
    tree = StoreLoadPath(path);
    if (tree) break;
  }
  if (tree && g_type == STORE_TYPE_STORE) {
    g_table_count = 0;
    for (FxNode* child = FxNodeFirstChild(tree->root); child; child = FxNodeNextSibling(child)) {
      if (child->kind == FX_NODE_GROUP) {
        if (!StoreCollect(child)) break;
      } else if (child->kind == FX_NODE_EFFECT) {
        if (!TableAppend(child)) break;
      }
    }
  }
  return tree;
}

int StoreCount() { return g_type == STORE_TYPE_STORE && g_tree ? g_table_count : 0; }

FxNode* StoreEntry(int index) { return index >= 0 && index < StoreCount() ? g_table[index] : nullptr; }

FxNode* StoreFindByName(const char* path) { return StoreFindInTree(g_tree, path); }

int FxRecordFromNode(FxNode* node, void* buffer, std::uint32_t size) {
  if (!node || !buffer) return -1;
  Pool* pool = PoolCreate(nullptr, kRecordPuddle, 0);
  if (!pool) return -1;
  int result = -1;
  auto* settings = static_cast<FxSettings*>(PoolAlloc(pool, sizeof(FxSettings), MEM_ZERO));
  if (settings) {
    FxSettingsInit(settings);
    FxNodeResolveSettings(node, settings, 0);
    FxBlobBuffer blob{pool, nullptr, 0};
    if (FxBlobEncode(settings, &blob)) result = FxRecordWriteBlob(buffer, size, &blob);
  }
  PoolDelete(pool);
  return result;
}

void StoreExportsFree() {
  if (g_tree) FxTreeFree(g_tree);
  g_tree = nullptr;
  g_table_count = 0;
  g_type = STORE_TYPE_STORE;
}

// ---- The exports ---------------------------------------------------------------------------
// The FxHandle of the listing exports is not used.

std::int32_t Orv_SetStoreFxType(FxHandle, std::uint32_t type) {
  EngineLockHold lock;
  if (!lock.held()) return 0;
  StoreSetType(type);
  return 1;
}

std::int32_t Orv_GetNumOfStoreFx(FxHandle) {
  EngineLockHold lock;
  if (!lock.held()) return 0;
  StoreLoad();
  return StoreCount();
}

std::int32_t Orv_GetStoreFx(FxHandle, std::int32_t index, void* buffer, std::uint32_t size) {
  EngineLockHold lock;
  if (!lock.held()) return -1;
  StoreLoad();
  return FxRecordFromNode(StoreEntry(index), buffer, size);
}

std::int32_t Orv_GetStoreFxName(FxHandle, std::int32_t index, char* buffer, std::uint32_t size) {
  EngineLockHold lock;
  if (!lock.held()) return 0;
  StoreLoad();
  const FxNode* node = StoreEntry(index);
  if (!node || !buffer) return 0;
  const char* name = EntryName(node);
  if (!name) return 0;
  const std::size_t length = std::strlen(name);
  if (length >= size) return 0;
  std::memcpy(buffer, name, length + 1);
  return 1;
}

std::int32_t Orv_ObtainFxByNameA(FxHandle handle, const char* path) {
  if (!handle) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  // The same path names the same effect: nothing changes (the store, once loaded, stays). A
  // path that found nothing was forgotten, so it is looked up again.
  const bool same = path && handle->effect_path == path;
  if (!same) {
    handle->effect_path.clear();
    handle->stored_size = 0;
    ++handle->change_counter;
    StoreLoad();
    const int size = FxRecordFromNode(StoreFindByName(path), handle->record, sizeof handle->record);
    if (size > 0) {
      handle->stored_size = static_cast<std::uint32_t>(size);
      // Without memory for the path the effect stays, and the path is looked up again.
      try {
        handle->effect_path = path;
      } catch (const std::bad_alloc&) {
      }
    } else {
      std::memset(handle->record, 0, sizeof handle->record);
    }
  }
  handle->obtained = 1;
  return 1;
}
