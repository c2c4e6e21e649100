#include "engine/interface/store_exports.h"

#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/dir_scan.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"
#include "engine/core/foundation/wildcard.h"
#include "engine/core/settings/fx_blob.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/fx_handle.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/orv_exports.h"
#include "engine/store/desc_reader.h"
#include "engine/store/registry_values.h"

namespace {

// The interface's pools are made of 1024-byte puddles.
constexpr std::uint32_t kRecordPuddle = 1024;
// A node's path of letters and digits, with its terminating zero.
constexpr std::size_t kNodePathBuffer = 512;

// The registry values that name the store of each type, tried in order until one gives a
// tree.
constexpr const char* kStoreValues[kStoreTypeCount][2] = {
    {"store", nullptr},
    {"SettingsPath", nullptr},
    {"namestore", "SettingsPath"},
};

// The language slots in the order names are taken.
constexpr int kNameSlots[FX_LANG_SLOTS] = {FX_LANG_GER, FX_LANG_ENG, FX_LANG_ITA, FX_LANG_FRA, FX_LANG_NONE};

std::uint32_t g_type = STORE_TYPE_STORE;
FxTree* g_trees[kStoreTypeCount] = {};
// The listed effects of the type-0 tree.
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

FxTree* NewStoreTree() {
  FxTree* tree = FxTreeCreate();
  if (!tree) return nullptr;
  FxNodeData root{};
  root.texts[FX_LANG_GER].label = "root";
  root.kind = FX_NODE_GROUP;
  FxNode* node = FxNodeNew(tree, &root);
  if (!node) {
    FxTreeFree(tree);
    return nullptr;
  }
  FxNodeAppend(tree, node, nullptr);
  return tree;
}

void ReadFolder(const char* folder, FxTree* tree) {
  DirScan* scan = DirScanOpen(folder);
  if (!scan) return;
  DirEntry entry{};
  entry.size = sizeof entry;
  while (DirScanNext(scan, &entry)) {
    if (entry.directory) continue;
    // A file whose full path does not fit is not read: a cut path could name another file.
    char file[kStoreFilePathBuffer];
    const std::size_t length = std::strlen(folder);
    if (length >= sizeof file) continue;
    std::memcpy(file, folder, length + 1);
    if (!PathJoin(file, entry.name, sizeof file)) continue;
    DescReadFile(nullptr, file, tree);
  }
  DirScanClose(scan);
}

// The search of one language slot.
struct StoreSearch {
  const char* pattern;
  const char* leaf;  // null when the path's last component is not used
  int slot;
  FxNode* leaf_match;  // the first candidate of the slot whose path did not match
  std::size_t length;
  char path[kNodePathBuffer];
};

bool AsciiLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

FxNode* StoreFindInSubtree(FxNode* group, StoreSearch* search) {
  for (FxNode* child = FxNodeFirstChild(group); child; child = FxNodeNextSibling(child)) {
    const char* label = child->texts[search->slot].label;
    if (!label) continue;
    const std::size_t label_length = std::strlen(label);
    if (search->length + 1 + label_length + 1 > sizeof search->path) continue;
    const std::size_t mark = search->length;
    search->path[search->length++] = '/';
    for (const char* c = label; *c; ++c)
      if (AsciiLetterOrDigit(static_cast<unsigned char>(*c))) search->path[search->length++] = *c;
    search->path[search->length] = '\0';

    if (!search->leaf || CompareNoCase(label, search->leaf) == 0) {
      if (WildcardMatchList(search->pattern, search->path, 0)) return child;
      if (search->leaf && !search->leaf_match) search->leaf_match = child;
    }
    if (child->kind == FX_NODE_GROUP) {
      if (FxNode* found = StoreFindInSubtree(child, search)) return found;
    }
    search->length = mark;
    search->path[mark] = '\0';
  }
  return nullptr;
}

// The label a listed effect is named by, or null.
const char* EntryName(const FxNode* node) {
  for (int slot : kNameSlots)
    if (node->texts[slot].label) return node->texts[slot].label;
  return nullptr;
}

}  // namespace

FxTree* StoreLoadPath(const char* path) {
  if (!path) return nullptr;
  const int attributes = FileGetAttributes(path);
  if (attributes < 0) return nullptr;
  FxTree* tree = NewStoreTree();
  if (!tree) return nullptr;
  if (attributes & FILE_WORD_DIRECTORY)
    ReadFolder(path, tree);
  else
    DescReadFile(nullptr, path, tree);
  return tree;
}

std::uint32_t StoreType() { return g_type; }

void StoreSetType(std::uint32_t type) { g_type = type < kStoreTypeCount ? type : STORE_TYPE_STORE; }

FxTree* StoreLoad() {
  FxTree*& tree = g_trees[g_type];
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

int StoreCount() { return g_type == STORE_TYPE_STORE && g_trees[STORE_TYPE_STORE] ? g_table_count : 0; }

FxNode* StoreEntry(int index) { return index >= 0 && index < StoreCount() ? g_table[index] : nullptr; }

FxNode* StoreFindByName(const char* path) {
  FxTree* tree = g_trees[g_type];
  if (!tree || !tree->root || !path) return nullptr;

  char pattern[1 + kStoreLookupChars + 1];
  pattern[0] = '*';
  std::size_t n = 0;
  while (n < kStoreLookupChars && path[n]) {
    pattern[1 + n] = path[n];
    ++n;
  }
  pattern[1 + n] = '\0';

  const char* leaf = PathFilePart(pattern);
  if (!*leaf || leaf == pattern || HasWildcard(leaf)) leaf = nullptr;

  StoreSearch search{};
  search.pattern = pattern;
  search.leaf = leaf;
  for (int slot : kNameSlots) {
    search.slot = slot;
    search.leaf_match = nullptr;
    search.length = 0;
    search.path[0] = '\0';
    if (FxNode* found = StoreFindInSubtree(tree->root, &search)) return found;
    if (search.leaf_match) return search.leaf_match;
  }
  return nullptr;
}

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
  for (FxTree*& tree : g_trees) {
    if (tree) FxTreeFree(tree);
    tree = nullptr;
  }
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
  // The same path in the same store names the same effect: nothing changes. A path that found
  // nothing was forgotten, so it is looked up again.
  const bool same = path && handle->effect_store_type == StoreType() &&
                    std::strcmp(path, handle->effect_path) == 0;
  if (!same) {
    handle->stored_size = 0;
    std::size_t n = 0;
    if (path) {
      while (n < sizeof handle->effect_path - 1 && path[n]) {
        handle->effect_path[n] = path[n];
        ++n;
      }
    }
    handle->effect_path[n] = '\0';
    handle->effect_store_type = StoreType();
    ++handle->change_counter;
    StoreLoad();
    const int size = FxRecordFromNode(StoreFindByName(path), handle->record, sizeof handle->record);
    if (size > 0) {
      handle->stored_size = static_cast<std::uint32_t>(size);
    } else {
      handle->effect_path[0] = '\0';
      std::memset(handle->record, 0, sizeof handle->record);
    }
  }
  handle->obtained = 1;
  return 1;
}
