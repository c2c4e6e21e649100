/*
 * Reads on/off switches from the machine's registry; a closed key, a missing value and a value of
 * the wrong size all read as off.
 */
#include "style/timeline/style_registry_key.h"

#include "platform/win/error.h"

void StyleRegistryKey::Open() {
  // Without this, a second Open would leak the first handle.
  Close();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\pelaro Labs\\030625\\STY040419", 0, KEY_READ, &key) ==
      ERROR_SUCCESS)
    key_ = key;
}

bool StyleRegistryKey::IsFlagSet(const char* value_name) const {
  if (!key_) return false;
  BYTE data[4];
  DWORD size = sizeof data;
  if (RegQueryValueExA(key_, value_name, nullptr, nullptr, data, &size) != ERROR_SUCCESS || size != sizeof data)
    return false;
  return data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
}

void StyleRegistryKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}
