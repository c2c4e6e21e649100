// Names an effect store to the engine the way an installer does: in the engine's machine-wide
// registry key, the store's folder as "store" (the store hosts list) and "namestore" (the
// store hosts find effects in by path), and as "SearchPath", since the store's pictures are
// named relative to its folder.
#pragma once

#include <string>

// Makes registry_file (a file-system path in an existing folder) the registry of this process,
// a fresh one holding only those values for store_folder. It must run before the engine is
// loaded, which reads its paths when it starts. True, or false with the reason in error.
bool StoreRegistryPrepare(const std::string& store_folder, const std::string& registry_file, std::string* error);
