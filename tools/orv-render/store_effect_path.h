// Effect paths of a store as the tools take them from a user: typed in UTF-8, looked up among
// labels in the store's code page, and checked before an effect is rendered by one.
#pragma once

#include <string>

// The path in the code page of the store's labels; a path with a character that code page
// lacks is kept as given, and then finds no label with that character.
std::string StorePathNarrow(const std::string& path);

// What a user is told when the path names no effect of the store folder, found as the engine
// finds it (which then renders its default effect without a word); empty when it names one.
std::string StoreMissingEffectNote(const std::string& store, const std::string& path);
