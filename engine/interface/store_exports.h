// The effect store as hosts browse it through the exports: which files make up the store,
// when it is loaded, how its effects are numbered and how a path finds an effect.
//
// The machine-wide registry values that name the store depend on the store type a host sets:
// type 0 "store", type 1 "SettingsPath", type 2 "namestore" and then "SettingsPath". The
// process has one store, loaded at the first access and kept until the library is detached:
// the type set before that load decides it, and a type set after it changes nothing, so the
// hosts of a process all list and find effects in the same store. Only a store of type 0 is
// numbered for listing: its first 256 effects in depth-first order.
//
// Everything here is called with the engine lock held, except StoreExportsFree at detach.
#pragma once

#include <cstdint>

#include "engine/store/fx_tree.h"
#include "engine/store/store_lookup.h"

constexpr std::uint32_t STORE_TYPE_STORE = 0;     // "store"; listed
constexpr std::uint32_t STORE_TYPE_SETTINGS = 1;  // "SettingsPath"
constexpr std::uint32_t STORE_TYPE_NAMES = 2;     // "namestore", then "SettingsPath"
constexpr std::uint32_t kStoreTypeCount = 3;

// The listed effects of a type-0 store, at most.
constexpr int kStoreTableSize = 256;
// The longest registry value read as a store path, with its terminating zero.
constexpr std::uint32_t kStorePathBuffer = 2048;

// Sets the store type while no store is loaded: 0, 1 or 2; anything else counts as 0. Once a
// store is loaded nothing changes.
void StoreSetType(std::uint32_t type);
// The store, loaded from the values of the store type when it is not yet: null when no value
// of the type names a store that can be read; the next call tries again.
FxTree* StoreLoad();
// The listed effects: their number (0 unless the store is loaded and of type 0) and the one
// at an index, null outside 0..count-1.
int StoreCount();
FxNode* StoreEntry(int index);

// The node a path names in the loaded store (StoreFindInTree), or null.
FxNode* StoreFindByName(const char* path);

// Encodes a node's effective settings (resolved on the defaults) into a record buffer of
// size bytes: the record's size, or -1 when there is no node, encoding fails or the record
// does not fit.
int FxRecordFromNode(FxNode* node, void* buffer, std::uint32_t size);

// Frees the loaded store and forgets the type (library detach).
void StoreExportsFree();
