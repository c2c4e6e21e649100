// The registry: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE kept in one text
// file (see registry_file.h for where it lives and how it is written, registry_text.h for its
// format). Calls answer the system's error codes; names of keys and values compare without
// case (ASCII and Latin-1 letters) and keep the case they were created with. Narrow calls
// take and give Windows-1252 text, wide calls UTF-16; sizes of text data count the bytes of
// that form, terminating zeros included. Subkeys are listed in name order, values in the
// order they were first set. Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000000)));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001)));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000002)));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = 0x00020019;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM GENERIC_ALL = 0x10000000;
constexpr REGSAM GENERIC_WRITE = 0x40000000;
constexpr REGSAM GENERIC_READ = 0x80000000;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key. An empty or null subkey gives a new handle to hKey itself (hKey
// itself for a root). The handle's rights follow samDesired: reading values needs
// KEY_QUERY_VALUE, listing subkeys KEY_ENUMERATE_SUB_KEYS, changing values KEY_SET_VALUE and
// making subkeys KEY_CREATE_SUB_KEY; otherwise ERROR_ACCESS_DENIED. ulOptions must be 0.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens a key, making it and the keys above it when missing; *lpdwDisposition (when given)
// says REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Keys have no class and no security
// here: lpClass and lpSecurityAttributes are accepted and not kept. Only non-volatile keys
// are kept (other options: ERROR_NOT_SUPPORTED).
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);

// Closing a root key does nothing; a closed or unknown handle is ERROR_INVALID_HANDLE. A
// handle whose key was deleted answers ERROR_KEY_DELETED.
LONG RegCloseKey(HKEY hKey);

// Reads a value (null or empty name: the key's default value). *lpType gets its type when
// asked. With lpData null, *lpcbData gets the size. When the data do not fit in *lpcbData
// bytes: ERROR_MORE_DATA, *lpcbData gets the size needed and lpData is left untouched. A
// missing value is ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData);
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData);

// Sets a value and writes the file. Text types are kept as text: REG_SZ and REG_EXPAND_SZ
// end at their first zero (a missing terminator is added), REG_MULTI_SZ gets its closing
// zeros; other types keep their bytes exactly. Value names have no control characters.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some); an empty subkey
// names hKey's own key. The roots cannot be deleted.
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// The dwIndex-th subkey in name order; ERROR_NO_MORE_ITEMS past the last. *lpcchName holds
// the buffer's size in characters and gets the name's length without its zero;
// ERROR_MORE_DATA when the name does not fit. The class is always empty; the time is the
// last change of the registry file.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPSTR lpClass,
                   DWORD* lpcchClass, FILETIME* lpftLastWriteTime);

// The dwIndex-th value in the order the values were first set; ERROR_NO_MORE_ITEMS past the
// last. A name that does not fit is ERROR_MORE_DATA with nothing written; data that do not
// fit are ERROR_MORE_DATA with the name, the type and the size needed written.
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                   DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

// Counts and largest sizes of a key's subkeys and values (names in characters without their
// zero, data in bytes of the narrow form). Classes are empty and there is no security
// descriptor (both sizes 0).
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved, DWORD* lpcSubKeys,
                      DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                      DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                      FILETIME* lpftLastWriteTime);

namespace winplat {

// The registry file in use now (empty when no home folder can be found).
std::string RegistryFilePath();
// Why the registry file was refused as malformed ("<file>: line 3: ..."), empty when it
// was not.
std::string RegistryFileProblem();
// A key and everything below it (every key when hKey is null) in the file format, UTF-8.
LONG RegistryExport(HKEY hKey, std::string* text);
// Merges a text in the file format into the registry with one write. On malformed text,
// ERROR_BADDB with *problem saying where and why.
LONG RegistryImport(std::string_view text, std::string* problem);

}  // namespace winplat
