/*
 * Checks the store folder, points the process at an emptied registry file through an environment
 * variable, then writes the folder's Windows path under three value names, stopping at the first
 * failure.
 */
#include "tools/orv-render/store_registry.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

constexpr const char* kEngineKey = "SOFTWARE\\Kelvane\\Orvalis\\PlugIn\\1.0";

}  // namespace

bool StoreRegistryPrepare(const std::string& store_folder, const std::string& registry_file, std::string* error) {
  std::string folder;
  std::error_code ec;
  // Checked before anything is removed, so a wrong store folder leaves an existing registry file
  // alone.
  if (!std::filesystem::is_directory(store_folder, ec) || !SampleWindowsPath(store_folder, &folder)) {
    *error = store_folder + ": no such folder";
    return false;
  }
  const std::string file = std::filesystem::absolute(registry_file, ec).string();
  // A file that is not there is no error to remove, so a first run passes too.
  std::filesystem::remove(file, ec);
  if (ec || setenv("ORV_REGISTRY", file.c_str(), 1) != 0) {
    *error = registry_file + ": cannot be made the registry";
    return false;
  }
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEngineKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                nullptr, &key, nullptr);
  for (const char* value : {"store", "namestore", "SearchPath"}) {
    if (status != ERROR_SUCCESS) break;
    // The size counts the terminating null, which REG_SZ data includes: a folder of 10 characters
    // is stored as 11 bytes.
    status = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>(folder.size() + 1));
  }
  if (key) RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    *error = registry_file + ": the store cannot be named in it (error " + std::to_string(status) + ")";
    return false;
  }
  return true;
}
