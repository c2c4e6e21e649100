// The effect store as hosts browse it through the exports: which files make up the store,
// when it is loaded, how its effects are numbered and how a path finds an effect.
//
// The machine-wide registry values that name the store depend on the store type a host sets:
// type 0 "store", type 1 "SettingsPath", type 2 "namestore" and then "SettingsPath". Each type
// has a tree of its own, loaded at its first use and kept until the library is detached, so
// a host that sets a type after another host has used the store still gets the store of its
// type. Only the tree of type 0 is numbered for listing: its first 256 effects in depth-first
// order.
//
// Everything here is called with the engine lock held, except StoreExportsFree at detach.
#pragma once

#include <cstdint>

#include "engine/store/fx_tree.h"

constexpr std::uint32_t STORE_TYPE_STORE = 0;     // "store"; listed
constexpr std::uint32_t STORE_TYPE_SETTINGS = 1;  // "SettingsPath"
constexpr std::uint32_t STORE_TYPE_NAMES = 2;     // "namestore", then "SettingsPath"
constexpr std::uint32_t kStoreTypeCount = 3;

// The listed effects of a type-0 store, at most.
constexpr int kStoreTableSize = 256;
// The longest registry value read as a store path, and the longest path of a file of a store
// folder, both with their terminating zero.
constexpr std::uint32_t kStorePathBuffer = 2048;
constexpr std::uint32_t kStoreFilePathBuffer = 1024;
// Of a path looked up by name, at most this many characters are used.
constexpr std::uint32_t kStoreLookupChars = 254;

// A tree of a file or a folder (every file in it, not its sub-folders, in directory order)
// under a root group labelled "root"; files that fail to read leave what the reader kept.
// Null when the path does not exist or memory runs out.
FxTree* StoreLoadPath(const char* path);

// The store type set last (0 until a host sets one).
std::uint32_t StoreType();
// Sets the store type: 0, 1 or 2; anything else counts as 0.
void StoreSetType(std::uint32_t type);
// The tree of the current type, loaded when it is not yet: null when no value of the type
// names a store that can be read; the next call tries again.
FxTree* StoreLoad();
// The listed effects: their number (0 unless the current type is 0 and its store is loaded)
// and the one at an index, null outside 0..count-1.
int StoreCount();
FxNode* StoreEntry(int index);

// The node a path names in the loaded store of the current type, or null. Labels of the
// language slots are tried in the order German, English, Italian, French, then the slot
// without keyword. A node matches when its path of letters and digits (each label reduced to
// its ASCII letters and digits, '/' before each) matches "*" followed by the given path as a
// ';'-separated wildcard list. When the last component of the path (after '/', '\' or ':')
// holds no wildcard, only nodes labelled exactly so (ignoring case) are candidates, and the
// first candidate of a slot stands in when none of them matches the path.
FxNode* StoreFindByName(const char* path);

// Encodes a node's effective settings (resolved on the defaults) into a record buffer of
// size bytes: the record's size, or -1 when there is no node, encoding fails or the record
// does not fit.
int FxRecordFromNode(FxNode* node, void* buffer, std::uint32_t size);

// Frees every loaded store and forgets the type (library detach).
void StoreExportsFree();
