// Searches of the tree: by settings (the editor finds the node of the current settings) and
// by name patterns (the editor's Find dialog).
#include "engine/core/foundation/wildcard.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/store/fx_tree.h"

namespace {

bool SettingsMatch(FxNode* effect, const FxSettings* settings) {
  if (effect->flags & FX_NODE_DELTA) return FxNodeSettingsEqual(effect, settings) != 0;
  if (!effect->settings) return false;
  // A file of one section keeps its effects' settings as written, values the effect does not
  // use included: they are compared as the effect resolves them, normalised, so that the
  // settings of an effect find it, and the tree itself (and the file it is saved to) keeps them.
  FxSettings stored;
  FxSettingsCopy(&stored, effect->settings);
  FxSettingsNormalize(&stored);
  return FxSettingsSameEffect(&stored, settings);
}

}  // namespace

FxNode* FxTreeFindBySettings(FxNode* node, const FxSettings* settings) {
  if (node->kind == FX_NODE_EFFECT) return SettingsMatch(node, settings) ? node : nullptr;
  for (FxNode* c = FxNodeFirstChild(node); c; c = FxNodeNextSibling(c)) {
    if (c->kind == FX_NODE_GROUP) {
      if (FxNode* hit = FxTreeFindBySettings(c, settings)) return hit;
    } else if (SettingsMatch(c, settings)) {
      return c;
    }
  }
  return nullptr;
}

FxNode* FxTreeFindEqual(FxNode* node, const FxSettings* settings) {
  FxSettings normalized;
  FxSettingsCopy(&normalized, settings);
  FxSettingsNormalize(&normalized);
  return FxTreeFindBySettings(node, &normalized);
}

FxNode* FxTreeFindByName(FxNode* start, const char* patterns, std::uint32_t flags) {
  FxTreeIter iter;
  FxTreeIterInit(&iter);
  FxTreeIterSetCurrent(&iter, start);
  while (FxNode* node = FxTreeIterNext(&iter)) {
    const bool wanted = ((flags & FX_FIND_EFFECTS) && node->kind == FX_NODE_EFFECT) ||
                        ((flags & FX_FIND_GROUPS) && node->kind == FX_NODE_GROUP);
    if (!wanted) continue;
    const char* name = FxNodeName(node);
    if (name && WildcardMatchList(patterns, name, 0)) return node;
  }
  return nullptr;
}
