/*
 * Builds effect trees from files and finds nodes in them by path. StoreLoadPath makes a tree with
 * one root group and lets the description reader fill it from one file or from each file of a
 * folder. StoreFindInTree turns the wanted path into a wildcard pattern and walks the tree once
 * for each language slot until one gives a node. The walk shares one StoreSearch record, whose
 * path buffer grows on the way down and is cut back on the way up.
 */
#include "engine/store/store_lookup.h"

#include <cstring>

#include "engine/core/foundation/compare_no_case.h"
#include "engine/core/foundation/dir_scan.h"
#include "engine/core/foundation/files.h"
#include "engine/core/foundation/paths.h"
#include "engine/core/foundation/wildcard.h"
#include "engine/store/desc_reader.h"
#include "engine/store/settings_file.h"

namespace {

// A node's path of letters and digits, with its terminating zero.
constexpr std::size_t kNodePathBuffer = 512;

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
    // The editor's backup and clipboard may lie beside its settings file in the folder.
    if (entry.directory || SettingsIsWorkingFile(entry.name)) continue;
    // A file whose full path does not fit is not read: a cut path could name another file.
    char file[kStoreFilePathBuffer];
    const std::size_t length = std::strlen(folder);
    if (length >= sizeof file) continue;
    // PathJoin extends the buffer in place, so the folder is copied in afresh for each entry.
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

// Walks depth first, testing a node before its children. Labels "Wipes 1" and "Star-Left" give the
// path "/Wipes1/StarLeft"; the root's own label is not part of it.
FxNode* StoreFindInSubtree(FxNode* group, StoreSearch* search) {
  for (FxNode* child = FxNodeFirstChild(group); child; child = FxNodeNextSibling(child)) {
    const char* label = child->texts[search->slot].label;
    if (!label) continue;
    const std::size_t label_length = std::strlen(label);
    // Room is asked for the '/', the whole label and the zero, though fewer characters may be
    // copied. A node that does not fit is passed over with everything below it, as is one without
    // a label in this slot.
    if (search->length + 1 + label_length + 1 > sizeof search->path) continue;
    const std::size_t mark = search->length;
    search->path[search->length++] = '/';
    for (const char* c = label; *c; ++c)
      if (AsciiLetterOrDigit(static_cast<unsigned char>(*c))) search->path[search->length++] = *c;
    search->path[search->length] = '\0';

    if (!search->leaf || CompareNoCase(label, search->leaf) == 0) {
      if (WildcardMatchList(search->pattern, search->path, 0)) return child;
      // Only the first candidate is remembered, and the walk goes on, because a later node may
      // still match the full path.
      if (search->leaf && !search->leaf_match) search->leaf_match = child;
    }
    if (child->kind == FX_NODE_GROUP) {
      if (FxNode* found = StoreFindInSubtree(child, search)) return found;
    }
    // Cuts the path back to the parent's, so that the next sibling starts from the same prefix.
    search->length = mark;
    search->path[mark] = '\0';
  }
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

FxNode* StoreFindInTree(FxTree* tree, const char* path) {
  if (!tree || !tree->root || !path) return nullptr;

  char pattern[1 + kStoreLookupChars + 1];
  // The star lets a path begin at any depth: "Wipes/Star" becomes "*Wipes/Star" and matches
  // "/Effects/Wipes/Star".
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
  for (int slot : kStoreNameSlots) {
    search.slot = slot;
    search.leaf_match = nullptr;
    search.length = 0;
    search.path[0] = '\0';
    if (FxNode* found = StoreFindInSubtree(tree->root, &search)) return found;
    if (search.leaf_match) return search.leaf_match;
  }
  return nullptr;
}
