/*
 * Maps the two key numbers to a root and path and does all registry access through two helpers,
 * QueryValue for reading and WriteValue for writing. Each call opens the key, handles one value
 * and closes it again, so no handle outlives a call. The public functions add the value type and
 * turn failures into a default or a 0.
 */
#include "engine/store/registry_values.h"

#include <cstring>

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

struct EngineKey {
  HKEY root;
  const char* path;
};

// Numbers other than the two keys are refused before the registry is touched, so a read then gives
// its default and a write gives 0.
bool KeyOf(int key, EngineKey* out) {
  switch (key) {
    case REGISTRY_KEY_USER:
      *out = {HKEY_CURRENT_USER, "Software\\Kelvane\\Orvalis\\DirectShowPlugIn\\1.0"};
      return true;
    case REGISTRY_KEY_MACHINE:
      *out = {HKEY_LOCAL_MACHINE, "Software\\Kelvane\\Orvalis\\PlugIn\\1.0"};
      return true;
    default:
      return false;
  }
}

// Reads one value of the wanted type into data (size bytes): the bytes read, or -1.
long QueryValue(int key, const char* name, DWORD wanted, BYTE* data, DWORD size) {
  EngineKey k;
  if (!KeyOf(key, &k)) return -1;
  HKEY h = nullptr;
  if (RegOpenKeyExA(k.root, k.path, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return -1;
  DWORD type = REG_NONE;
  // On entry this holds the room in data, on return the bytes of the value. A value larger than
  // the room makes the query fail, so the caller gets its default and not a cut value.
  DWORD got = size;
  const LONG rc = RegQueryValueExA(h, name, nullptr, &type, data, &got);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != wanted) return -1;
  return static_cast<long>(got);
}

}  // namespace

int RegistryReadDword(int key, const char* name, std::uint32_t* out, std::uint32_t fallback) {
  BYTE data[4];
  // Anything but exactly four bytes counts as not read, which covers the -1 of a failure too.
  if (QueryValue(key, name, REG_DWORD, data, sizeof data) != 4) {
    *out = fallback;
    return 0;
  }
  std::memcpy(out, data, sizeof data);
  return 1;
}

// Writes a value of the engine's key, making the key when it is missing: 1, or 0.
int WriteValue(int key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  EngineKey k;
  if (!KeyOf(key, &k)) return 0;
  HKEY h = nullptr;
  // RegCreateKeyExA opens the key when it exists already, so one call serves both cases.
  if (RegCreateKeyExA(k.root, k.path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  const LONG rc = RegSetValueExA(h, name, 0, type, data, size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int RegistryWriteDword(int key, const char* name, std::uint32_t value) {
  BYTE data[4];
  std::memcpy(data, &value, sizeof data);
  return WriteValue(key, name, REG_DWORD, data, sizeof data);
}

int RegistryWriteString(int key, const char* name, const char* text) {
  if (!text) return 0;
  const std::size_t length = std::strlen(text);
  // The terminating zero is written too, and length + 1 must still fit a DWORD; at 0xFFFFFFFF it
  // would wrap to 0.
  if (length >= 0xFFFFFFFFu) return 0;
  return WriteValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(length + 1));
}

int RegistryReadString(int key, const char* name, char* buffer, std::uint32_t size, const char* fallback) {
  if (size == 0) return 0;
  const long got = QueryValue(key, name, REG_SZ, reinterpret_cast<BYTE*>(buffer), size);
  // A value that exists but is empty counts as read, so it does not bring in the default.
  if (got >= 0) {
    // The text ends at its first zero, and always inside the buffer.
    const std::size_t end = static_cast<std::size_t>(got) < size ? static_cast<std::size_t>(got) : size - 1;
    // The registry may hold a string without its terminating zero. With a size of 4, three bytes
    // "abc" get their zero at index 3; when four bytes were read, the last one is overwritten.
    buffer[end] = '\0';
    return 1;
  }
  const char* text = fallback ? fallback : "";
  const std::size_t n = std::strlen(text) < size - 1 ? std::strlen(text) : size - 1;
  std::memmove(buffer, text, n);
  buffer[n] = '\0';
  return 0;
}
