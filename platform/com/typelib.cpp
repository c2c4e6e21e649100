/*
 * Writes and removes a type library's registry entries under HKEY_CLASSES_ROOT: its own keys under
 * TypeLib, and for each dual interface an Interface key naming the automation proxy and the
 * library. Registration stops at the first failure and leaves what it has written, while removal
 * carries on through its steps and reports the first failure. Both build their paths from the same
 * GuidText and Version text, so a change to that text affects finding entries written earlier.
 */
#include "platform/com/typelib.h"

#include <string>

#include "platform/com/guid.h"
#include "platform/com/registrar.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace {

// The automation marshaler that dual interfaces name as their proxy.
constexpr GUID kAutomationProxy{0x00020424, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Turns a registry code into a failure HRESULT: 5, access denied, becomes 0x80070005.
HRESULT Result(LONG code) { return HRESULT_FROM_WIN32(static_cast<DWORD>(code)); }

std::string Version(const winplat::TypeLibrary& library) {
  return winplat::RegistryHexName(library.major) + "." + winplat::RegistryHexName(library.minor);
}

// Creates the key when it is missing; a null name sets the key's default value.
LONG SetText(const std::string& key, const char* name, const std::string& text) {
  HKEY hkey = nullptr;
  LONG r = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &hkey, nullptr);
  if (r != ERROR_SUCCESS) return r;
  // The size counts the terminating null, so a one-character text is written as 2 bytes.
  r = RegSetValueExA(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>(text.size() + 1));
  RegCloseKey(hkey);
  return r;
}

// Keeps the trailing backslash: C:\lib\a.dll gives C:\lib\, and a path without a backslash gives
// an empty string.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The default value of a key, empty when it has none.
std::string DefaultText(const std::string& key) {
  HKEY hkey = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) return {};
  char text[64] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  // The size passed is one byte short of the zero-filled buffer, so the text stays terminated even
  // when the stored value has no null. A value over 63 bytes fails the query and reads as empty.
  const LONG r = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(hkey);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
}

}  // namespace

namespace winplat {

HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::string& module_path) {
  const std::string libid = GuidText(library.libid);
  const std::string version_key = "TypeLib\\" + libid + "\\" + Version(library);
  LONG r = SetText(version_key, nullptr, library.description);
  if (r == ERROR_SUCCESS) r = SetText(version_key + "\\FLAGS", nullptr, "0");
  if (r == ERROR_SUCCESS) r = SetText(version_key + "\\HELPDIR", nullptr, Folder(module_path));
  if (r == ERROR_SUCCESS)
    r = SetText(version_key + "\\" + RegistryHexName(library.lcid) + "\\win64", nullptr, module_path);
  for (const InterfaceInfo* info : library.interfaces) {
    // After a failure the remaining interfaces are passed over, and r keeps the code to report.
    if (r != ERROR_SUCCESS || !info->dual) continue;
    const std::string key = "Interface\\" + GuidText(*info->iid);
    r = SetText(key, nullptr, info->name);
    if (r == ERROR_SUCCESS) r = SetText(key + "\\ProxyStubClsid", nullptr, GuidText(kAutomationProxy));
    if (r == ERROR_SUCCESS) r = SetText(key + "\\ProxyStubClsid32", nullptr, GuidText(kAutomationProxy));
    if (r == ERROR_SUCCESS) r = SetText(key + "\\TypeLib", nullptr, libid);
    if (r == ERROR_SUCCESS) r = SetText(key + "\\TypeLib", "Version", Version(library));
  }
  return r == ERROR_SUCCESS ? S_OK : Result(r);
}

HRESULT UnregisterTypeLibrary(const TypeLibrary& library) {
  const std::string libid = GuidText(library.libid);
  LONG result = ERROR_SUCCESS;
  // A key that is already gone is no failure, so a partly registered library can still be
  // unregistered with S_OK.
  auto keep_first = [&result](LONG r) {
    if (result == ERROR_SUCCESS && r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) result = r;
  };
  for (const InterfaceInfo* info : library.interfaces) {
    if (!info->dual) continue;
    const std::string key = "Interface\\" + GuidText(*info->iid);
    // Another library may have taken the interface over since.
    if (DefaultText(key + "\\TypeLib") == libid) keep_first(DeleteRegistryTree(HKEY_CLASSES_ROOT, key));
  }
  keep_first(DeleteRegistryTree(HKEY_CLASSES_ROOT, "TypeLib\\" + libid + "\\" + Version(library)));
  // Runs after the version's tree is deleted, and removes the library's key only when no other
  // version is left under it.
  keep_first(DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, "TypeLib\\" + libid));
  // The containers go too when registration left nothing else in them.
  keep_first(DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, "TypeLib"));
  keep_first(DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, "Interface"));
  return result == ERROR_SUCCESS ? S_OK : Result(result);
}

}  // namespace winplat
