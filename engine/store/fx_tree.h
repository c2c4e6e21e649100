// The effect tree: groups and effects, each with labels and comments in five language slots.
// An effect carries its FxSettings. Effects can derive from a default effect of their group:
// an ANCHOR effect is that default, a DELTA effect keeps only its differences from it, and an
// ANCHOR group stands for one of its effects.
//
// Every node, string and settings record of a tree comes from the tree's own Pool, so freeing
// the tree frees everything at once. Nodes never move between trees; they are copied. Nothing
// here takes a lock: callers hold the engine lock.
#pragma once

#include <cstdint>

#include "engine/core/foundation/list.h"
#include "engine/core/foundation/pool.h"
#include "engine/core/settings/fx_settings.h"

// Language slots of labels and comments. Slot 1 is the name shown and searched first, slot 0
// the fallback; slot 4 has no keyword in the description format.
constexpr int FX_LANG_ENG = 0;
constexpr int FX_LANG_GER = 1;
constexpr int FX_LANG_ITA = 2;
constexpr int FX_LANG_FRA = 3;
constexpr int FX_LANG_NONE = 4;
constexpr int FX_LANG_SLOTS = 5;

// Node kinds.
constexpr std::uint8_t FX_NODE_GROUP = 0;   // DIR
constexpr std::uint8_t FX_NODE_EFFECT = 1;  // ITEM

// Node flags.
constexpr std::uint8_t FX_NODE_ANCHOR = 0x01;
constexpr std::uint8_t FX_NODE_DELTA = 0x02;
// The node's children are in the editor's tree view; display state of the editor only.
constexpr std::uint8_t FX_NODE_VIEW_FILLED = 0x40;

constexpr std::uint32_t kFxTreePuddleSize = 65536;

struct FxNodeText {
  char* label;    // a sized block of the tree's Pool, or null
  char* comment;
};

struct FxNode {
  ListNode link;  // among the siblings; first, so that list nodes are nodes
  ListHeader children;
  FxNode* parent;  // null for the root and for nodes not linked anywhere
  void* view_item;  // the editor's tree-view item; null in new and copied nodes
  FxNodeText texts[FX_LANG_SLOTS];
  std::uint8_t kind;   // FX_NODE_GROUP or FX_NODE_EFFECT
  std::uint8_t flags;  // FX_NODE_ANCHOR, FX_NODE_DELTA, FX_NODE_VIEW_FILLED
  // Effects only: the full, normalised settings, or for a DELTA effect the defaults
  // overwritten by the parts that differ from its anchor.
  FxSettings* settings;
};

// What fills a node. A null string leaves the node's string of that place as it is.
struct FxNodeDataText {
  const char* label;
  const char* comment;
};
struct FxNodeData {
  FxNodeDataText texts[FX_LANG_SLOTS];
  std::uint8_t kind;
  std::uint8_t flags;
  const FxSettings* settings;  // copied; null keeps an effect's settings (defaults for a new one)
};

struct FxTree {
  Pool* pool;
  FxNode* root;  // a group; never written to a description file
};

// A depth-first walk; all zero after FxTreeIterInit.
struct FxTreeIter {
  FxTree* tree;
  FxNode* current;
  FxNode* stop;
};

// The tree module needs no set-up; 1.
int FxTreeModuleInit();
FxTree* FxTreeCreate();
void FxTreeFree(FxTree* tree);

FxNode* FxNodeNew(FxTree* tree, const FxNodeData* data);
int FxNodeSetData(FxTree* tree, FxNode* node, const FxNodeData* data);
// The node's own texts, kind, flags and settings as data (to copy the node).
FxNodeData FxNodeDataOf(const FxNode* node);
// Appends the node as parent's last child; with no parent the node becomes the root.
void FxNodeAppend(FxTree* tree, FxNode* node, FxNode* parent);
void FxNodeRemove(FxTree* tree, FxNode* node);
void FxNodeFreeSubtree(FxTree* tree, FxNode* node);
void FxNodeFree(FxTree* tree, FxNode* node);
int FxNodeCopyChildren(FxTree* tree, FxNode* source, FxNode* target);
FxNode* FxNodeClone(FxTree* tree, FxNode* node);
std::uint8_t FxNodeKind(const FxNode* node);

// The first child, the next sibling, or null.
FxNode* FxNodeFirstChild(FxNode* node);
FxNode* FxNodeNextSibling(FxNode* node);
FxNode* FxNodePrevSibling(FxNode* node);
// The label of the first slot of the order given that has one, or null.
const char* FxNodeName(const FxNode* node);  // slot 1, then slot 0

int FxNodeCountEffects(FxNode* node);
int FxNodeCountGroups(FxNode* node);

// Settings of the tree (fx_tree_settings.cpp).
int FxNodeResolveSettings(FxNode* node, FxSettings* settings, int merge);
void FxNodeStoreSettings(FxNode* node, const FxSettings* edited);
FxNode* FxNodeFindAnchor(FxNode* node);
FxNode* FxNodeFindGroupEffect(FxNode* group);
// Equal settings as effects of the store: the reverse bit of the mixer's ALPHA_TIME window is
// not compared. The reader sets it on every effect it reads and the editor on the settings
// it opens, while records from a host come without it; it changes no stored value.
int FxSettingsSameEffect(const FxSettings* a, const FxSettings* b);
// The node's effective settings compared with the settings by FxSettingsSameEffect.
int FxNodeSettingsEqual(FxNode* node, const FxSettings* settings);
void FxTreeNormalizeAll(FxNode* node);
void FxTreeNormalizeAndRefresh(FxNode* node);
void FxTreeRefreshDerived(FxNode* node, FxSettings* scratch);

// Searches (fx_tree_search.cpp). Selection flags of FxTreeFindByName: bit 0 effects, bit 1
// groups.
constexpr std::uint32_t FX_FIND_EFFECTS = 1;
constexpr std::uint32_t FX_FIND_GROUPS = 2;
// The first effect whose settings, as the effect resolves them (normalised), equal the record.
FxNode* FxTreeFindBySettings(FxNode* node, const FxSettings* settings);
FxNode* FxTreeFindEqual(FxNode* node, const FxSettings* settings);
FxNode* FxTreeFindByName(FxNode* start, const char* patterns, std::uint32_t flags);

// Merge of equally named siblings (fx_tree_merge.cpp).
void FxTreeMergeGroups(FxTree* tree, FxNode* node);

void FxTreeIterInit(FxTreeIter* iter);
void FxTreeIterSetTree(FxTreeIter* iter, FxTree* tree);
void FxTreeIterSetStop(FxTreeIter* iter, FxNode* stop);
void FxTreeIterSetCurrent(FxTreeIter* iter, FxNode* node);
FxNode* FxTreeIterCurrent(const FxTreeIter* iter);
FxNode* FxTreeIterNext(FxTreeIter* iter);

// A copy of text in the tree's Pool (null for null text or when memory runs out), and its
// release.
char* FxTreeStringDup(FxTree* tree, const char* text);
void FxTreeStringFree(FxTree* tree, char* text);
