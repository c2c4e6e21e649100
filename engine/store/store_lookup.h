// Effect stores as hosts name them: the tree of a description file or of every file of a
// folder, and the node that a path of labels names in such a tree.
#pragma once

#include <cstdint>

#include "engine/store/fx_tree.h"

// The longest path of a file of a store folder, with its terminating zero.
constexpr std::uint32_t kStoreFilePathBuffer = 1024;
// Of a path looked up by name, at most this many characters are used.
constexpr std::uint32_t kStoreLookupChars = 254;
// The language slots in the order a node's label is taken: German, English, Italian, French,
// then the slot without keyword.
constexpr int kStoreNameSlots[FX_LANG_SLOTS] = {FX_LANG_GER, FX_LANG_ENG, FX_LANG_ITA, FX_LANG_FRA, FX_LANG_NONE};

// A tree of a file or a folder (every file in it but the editor's working files, not its
// sub-folders, in directory order) under a root group labelled "root"; files that fail to read
// leave what the reader kept. Null when the path does not exist or memory runs out.
FxTree* StoreLoadPath(const char* path);

// The node a path names in the tree, or null. Labels of the language slots are tried in the
// order of kStoreNameSlots. A node matches when its path of letters and digits (each label
// reduced to its ASCII letters and digits, '/' before each) matches "*" followed by the given
// path as a ';'-separated wildcard list. When the path has a separator ('/', '\' or ':') and
// its last component is not empty and holds no wildcard, only nodes labelled exactly so
// (ignoring case) are candidates, and the first candidate of a slot stands in when none of
// them matches the path; a path without a separator is matched against every node.
FxNode* StoreFindInTree(FxTree* tree, const char* path);
