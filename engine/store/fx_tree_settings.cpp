// Effective settings of the tree's nodes: anchors, derived effects, default groups, and the
// normalising and refreshing of whole subtrees.
#include "engine/store/fx_tree.h"

namespace {

bool IsEffect(const FxNode* n) { return n->kind == FX_NODE_EFFECT; }
bool IsGroup(const FxNode* n) { return n->kind == FX_NODE_GROUP; }
bool IsAnchorEffect(const FxNode* n) { return IsEffect(n) && (n->flags & FX_NODE_ANCHOR); }

FxNode* FirstChildWhere(FxNode* parent, bool (*test)(const FxNode*)) {
  for (FxNode* c = FxNodeFirstChild(parent); c; c = FxNodeNextSibling(c))
    if (test(c)) return c;
  return nullptr;
}

bool IsAnchorGroup(const FxNode* n) { return IsGroup(n) && (n->flags & FX_NODE_ANCHOR); }
bool IsPlainEffect(const FxNode* n) { return IsEffect(n) && !(n->flags & FX_NODE_DELTA); }

// Searches group for a child that passes test; when there is none, goes on in the group's
// first ANCHOR child group, and so on down.
FxNode* SearchDownAnchorGroups(FxNode* group, bool (*test)(const FxNode*)) {
  // Each level is searched completely before the next one down, so a match directly in the group
  // wins over one in its ANCHOR child group.
  for (FxNode* g = group; g; g = FirstChildWhere(g, IsAnchorGroup))
    if (FxNode* hit = FirstChildWhere(g, test)) return hit;
  return nullptr;
}

// The base a DELTA effect's stored differences are taken against.
void StoreDelta(FxNode* node, const FxSettings* edited) {
  FxSettings defaults;
  FxSettingsInit(&defaults);
  // The record is reset before the differences are written, so edited must not be the node's own
  // settings.
  FxSettingsInit(node->settings);
  const FxNode* anchor = FxNodeFindAnchor(node);
  // Without an anchor the differences are taken against the defaults.
  const FxSettings* base = anchor ? anchor->settings : &defaults;
  FxSettingsApplyChanges(node->settings, base, edited);
}

}  // namespace

// Looks for the nearest ANCHOR effect backwards from the node, itself included, then for the first
// one in each level upwards, and last for the first effect without DELTA. Among siblings A1, D, A2
// with both A's anchors, D gets A1; with only D, A2 the second search gives A2.
FxNode* FxNodeFindAnchor(FxNode* node) {
  if (node->parent && node->link.next) {
    for (FxNode* n = node; n; n = FxNodePrevSibling(n))
      if (IsAnchorEffect(n)) return n;
  }
  for (FxNode* level = node; level; level = level->parent)
    if (FxNode* hit = FirstChildWhere(level, IsAnchorEffect)) return hit;
  for (FxNode* level = node->parent; level; level = level->parent)
    if (FxNode* hit = FirstChildWhere(level, IsPlainEffect)) return hit;
  return nullptr;
}

// Prefers an ANCHOR effect anywhere down the chain of ANCHOR groups over a nearer ordinary effect.
// A group that has children but no effect on that chain borrows the first effect of its closest
// ancestor that has one; an empty group gets null.
FxNode* FxNodeFindGroupEffect(FxNode* group) {
  if (FxNode* hit = SearchDownAnchorGroups(group, IsAnchorEffect)) return hit;
  if (FxNode* hit = SearchDownAnchorGroups(group, IsEffect)) return hit;
  if (!FxNodeFirstChild(group)) return nullptr;
  for (FxNode* level = group; level; level = level->parent)
    if (FxNode* hit = FirstChildWhere(level, IsEffect)) return hit;
  return nullptr;
}

// With merge the node's non-default parts are laid over the caller's settings; without it they are
// replaced. The result is 1 when the record changed, which normalising alone can cause.
int FxNodeResolveSettings(FxNode* node, FxSettings* settings, int merge) {
  FxSettings before;
  FxSettingsCopy(&before, settings);
  while (node) {
    if (IsEffect(node)) {
      if (node->flags & FX_NODE_DELTA) {
        if (!merge) {
          // When no anchor is found, the differences go over what the caller passed in, so the
          // caller must have initialised the record.
          if (const FxNode* anchor = FxNodeFindAnchor(node)) FxSettingsCopy(settings, anchor->settings);
        }
        FxSettingsApplyNonDefault(settings, node->settings);
      } else if (merge) {
        FxSettingsApplyNonDefault(settings, node->settings);
      } else {
        FxSettingsCopy(settings, node->settings);
      }
      break;
    }
    if (!(node->flags & FX_NODE_ANCHOR)) break;
    // This gives an effect or null, so the loop runs at most once more.
    node = FxNodeFindGroupEffect(node);
  }
  FxSettingsNormalize(settings);
  return FxSettingsEqual(&before, settings) ? 0 : 1;
}

void FxNodeStoreSettings(FxNode* node, const FxSettings* edited) {
  if (!IsEffect(node) || !node->settings) return;
  if (node->flags & FX_NODE_DELTA) {
    StoreDelta(node, edited);
    return;
  }
  FxSettingsCopy(node->settings, edited);
  FxSettingsNormalize(node->settings);
}

// Works on copies because the bit is cleared before comparing and both arguments must stay as they
// are.
int FxSettingsSameEffect(const FxSettings* a, const FxSettings* b) {
  FxSettings left;
  FxSettings right;
  FxSettingsCopy(&left, a);
  FxSettingsCopy(&right, b);
  FxSettingsMixer(&left)->alpha_time.flags &= ~WINDOW_REVERSE;
  FxSettingsMixer(&right)->alpha_time.flags &= ~WINDOW_REVERSE;
  return FxSettingsEqual(&left, &right);
}

int FxNodeSettingsEqual(FxNode* node, const FxSettings* settings) {
  FxSettings resolved;
  FxSettingsInit(&resolved);
  FxNodeResolveSettings(node, &resolved, 0);
  return FxSettingsSameEffect(&resolved, settings);
}

void FxTreeNormalizeAll(FxNode* node) {
  if (IsEffect(node)) {
    // A DELTA record holds only differences, not complete settings, so it is left to
    // FxTreeRefreshDerived.
    if (!(node->flags & FX_NODE_DELTA) && node->settings) FxSettingsNormalize(node->settings);
    return;
  }
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) FxTreeNormalizeAll(c);
}

// Resolves each DELTA effect in full and stores it again, which drops parts that now equal its
// anchor's. The scratch record keeps the resolved settings apart from the node's record, which
// StoreDelta resets.
void FxTreeRefreshDerived(FxNode* node, FxSettings* scratch) {
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) {
    if (IsGroup(c)) {
      FxTreeRefreshDerived(c, scratch);
    } else if ((c->flags & FX_NODE_DELTA) && c->settings) {
      FxSettingsInit(scratch);
      FxNodeResolveSettings(c, scratch, 0);
      FxSettingsNormalize(scratch);
      StoreDelta(c, scratch);
    }
  }
}

void FxTreeNormalizeAndRefresh(FxNode* node) {
  // Everything is normalised before any difference is taken, because an anchor may come after the
  // effects that derive from it.
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) FxTreeNormalizeAll(c);
  FxSettings scratch;
  FxTreeRefreshDerived(node, &scratch);
}
