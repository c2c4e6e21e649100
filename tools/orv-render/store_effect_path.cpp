/*
 * Checks a user's effect path by loading the store and searching it with the path converted to the
 * labels' code page; a store folder that cannot be resolved gives the same note as a missing
 * effect.
 */
#include "tools/orv-render/store_effect_path.h"

#include <filesystem>
#include <system_error>

#include "engine/store/store_lookup.h"
#include "engine/store/store_messages.h"
#include "platform/win/codepage.h"
#include "tools/orv-render/sample_pictures.h"

std::string StorePathNarrow(const std::string& path) {
  std::string narrow;
  return winplat::Utf8ToCp1252(path, &narrow) ? narrow : path;
}

std::string StoreMissingEffectNote(const std::string& store, const std::string& path) {
  std::string folder;
  std::error_code ec;
  bool found = false;
  if (SampleWindowsPath(std::filesystem::absolute(store, ec).string(), &folder)) {
    // The engine reads the store again and reports its faults itself.
    const StoreMessageSink previous = StoreSetMessageSink({[](void*, const char*) {}, nullptr});
    FxTree* tree = StoreLoadPath(folder.c_str());
    // Only whether a match exists is kept, so nothing of the tree is used after it is freed.
    found = StoreFindInTree(tree, StorePathNarrow(path).c_str()) != nullptr;
    if (tree) FxTreeFree(tree);
    StoreSetMessageSink(previous);
  }
  if (found) return {};
  return "no effect \"" + path + "\" in the store " + store + "; the default effect is rendered";
}
