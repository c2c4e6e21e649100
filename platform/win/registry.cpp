/*
 * Implements the registry calls on a tree of keys that a StoreFile loads and saves. The A and W
 * entry points convert names to UTF-8 and pass them to shared functions, which take the one
 * registry mutex, resolve the handle and, where the operation calls for it, check its access
 * rights. Reads then refresh the store and look at its tree, while changes run as a callback
 * inside the store's Update. Handles hold key names, not pointers into the tree, so each call
 * finds its key anew and reports ERROR_KEY_DELETED when it has gone.
 */
#include "platform/win/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/registry_encoding.h"
#include "platform/win/registry_file.h"
#include "platform/win/registry_text.h"
#include "platform/win/registry_tree.h"

using namespace winplat::reg;

namespace {

// Handles are table slots with a generation count, so a closed handle is refused even after
// its slot is reused. The generation sits in the upper half and stays below 2^31, which keeps
// every handle apart from the sign-extended root keys.
struct OpenKey {
  int root = 0;
  // The path below the root, one name per level. It is never empty for an open handle, since
  // opening a predefined key with no subkey path hands back that key itself.
  std::vector<std::string> names;
  REGSAM access = 0;
  // Starts at 1 and never becomes 0, so the upper half of a table handle is never zero.
  DWORD generation = 1;
  bool open = false;
};

// The mutex guards the other members. Functions that take a Registry& expect the caller to hold it
// already, and since it is not recursive they must not lock it again.
struct Registry {
  std::mutex mutex;
  StoreFile store;
  // Indexed by slot and never shortened; closed entries stay in place so that their generation is
  // remembered.
  std::vector<OpenKey> handles;
  std::vector<size_t> free_slots;
};

// Never destroyed: modules may still read the registry from their own finalisers.
Registry& TheRegistry() {
  // The first call constructs the registry, and the language makes that construction thread-safe,
  // so no lock is needed to get here.
  static Registry* registry = new Registry;
  return *registry;
}

// What a key handle stands for, copied out of the table: NewHandle may grow the table and move its
// entries, which would leave a reference dangling.
struct Target {
  int root = 0;
  std::vector<std::string> names;
  REGSAM access = 0;
  bool is_root = false;
};

// Gives -1 for everything but the three roots kept here; Resolve then treats the value as a table
// handle.
int RootOf(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kClassesRoot;
  if (key == HKEY_CURRENT_USER) return kCurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
  return -1;
}

// Turns a key into its root, path and rights. Predefined keys carry full access and need no table
// entry. The target is written only on success.
LONG Resolve(const Registry& reg, HKEY key, Target* target) {
  if (const int root = RootOf(key); root >= 0) {
    *target = Target{root, {}, KEY_ALL_ACCESS, true};
    return ERROR_SUCCESS;
  }
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  // The low half is the slot plus one, so a null key has 0 here and is refused. For example,
  // 0x0000000200000003 is slot 2 in its second generation.
  const std::uintptr_t low = value & 0xFFFFFFFFu;
  const std::uintptr_t generation = value >> 32;
  // The range test must come before the table is indexed, since the value comes straight from the
  // caller.
  if (low == 0 || low > reg.handles.size()) return ERROR_INVALID_HANDLE;
  const OpenKey& h = reg.handles[low - 1];
  if (!h.open || h.generation != generation) return ERROR_INVALID_HANDLE;
  *target = Target{h.root, h.names, h.access, false};
  return ERROR_SUCCESS;
}

// Reduces the requested access to the specific bits that the later checks test. Generic requests
// are expanded here, because a stored GENERIC_READ would not match a test for KEY_QUERY_VALUE.
REGSAM Rights(REGSAM desired) {
  REGSAM rights = desired & KEY_ALL_ACCESS;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= KEY_ALL_ACCESS;
  if (desired & GENERIC_READ) rights |= KEY_READ;
  if (desired & GENERIC_WRITE) rights |= KEY_WRITE;
  return rights;
}

HKEY NewHandle(Registry& reg, int root, std::vector<std::string> names, REGSAM access) {
  size_t slot;
  if (!reg.free_slots.empty()) {
    slot = reg.free_slots.back();
    reg.free_slots.pop_back();
  } else {
    slot = reg.handles.size();
    reg.handles.emplace_back();
  }
  // A reused slot keeps the generation that RegCloseKey moved on, and that is what tells the new
  // handle from the old one.
  OpenKey& h = reg.handles[slot];
  h.root = root;
  h.names = std::move(names);
  h.access = access;
  h.open = true;
  // Slot 0 in generation 1 gives 0x0000000100000001.
  const std::uintptr_t value = (static_cast<std::uintptr_t>(h.generation) << 32) | (slot + 1);
  return reinterpret_cast<HKEY>(value);
}

// Null and empty text become the same name: a null value name means the value with the empty name,
// and a null subkey path means the key itself.
std::string Narrow(LPCSTR text) { return text ? winplat::Cp1252ToUtf8(text) : std::string(); }
std::string Wide(LPCWSTR text) { return text ? Utf8FromUtf16(text) : std::string(); }

// Which family of calls is asking; it decides how text data is encoded and how its bytes are
// counted.
enum class Form { kNarrow, kWide };

// The value's data as the caller's form of the calls sees it.
std::string DataFor(const Value& v, Form form) {
  // Data of the other types goes out byte for byte, the same for both forms.
  if (!IsTextType(v.type)) return v.data;
  if (form == Form::kNarrow) return Cp1252FromUtf8(v.data);
  const std::u16string wide = Utf16FromUtf8(v.data);
  // Two bytes per UTF-16 unit, low byte first: the euro sign, 0x20AC, goes out as AC 20.
  std::string bytes(wide.size() * 2, '\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
  }
  return bytes;
}

// Hands a value's bytes to a caller's buffer by the size rule of the value calls: without a
// buffer only the size is told; a buffer too small gets ERROR_MORE_DATA and the size needed.
LONG CopyValueOut(const std::string& bytes, BYTE* data, DWORD* size) {
  // Callers must have refused a buffer without a size, because size is read whenever data is set.
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data) {
    // Nothing is copied in part: 10 bytes for a buffer of 4 leave the buffer alone and set the
    // size to 10.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
  }
  // With neither buffer nor size the call still succeeds, which lets a caller test whether a value
  // exists.
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG OpenKeyImpl(HKEY key, const std::string& sub, DWORD options, REGSAM desired, PHKEY result) {
  if (!result || options != 0) return ERROR_INVALID_PARAMETER;
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target parent;
  if (LONG r = Resolve(reg, key, &parent); r != ERROR_SUCCESS) return r;
  std::vector<std::string> names;
  if (!SplitKeyPath(sub, &names)) return ERROR_INVALID_PARAMETER;
  if (LONG r = reg.store.Refresh(); r != ERROR_SUCCESS) return r;
  const Key* k = FindKey(reg.store.tree(), parent.root, parent.names);
  // The handle is valid, but its key may have been deleted since it was opened; that differs from
  // a missing subkey, which gets ERROR_FILE_NOT_FOUND below.
  if (!k) return ERROR_KEY_DELETED;
  // A predefined key is returned as it is and uses no slot, which is why RegCloseKey accepts it
  // and does nothing. The same request on an opened key makes a second handle with its own rights.
  if (names.empty() && parent.is_root) {
    *result = key;
    return ERROR_SUCCESS;
  }
  std::vector<std::string> full = parent.names;
  for (const std::string& n : names) {
    if (!(k = k->FindSubkey(n))) return ERROR_FILE_NOT_FOUND;
    // Keeps the stored spelling of the name, not the caller's.
    full.push_back(k->name());
  }
  *result = NewHandle(reg, parent.root, std::move(full), Rights(desired));
  return ERROR_SUCCESS;
}

LONG CreateKeyImpl(HKEY key, const std::string& sub, DWORD options, REGSAM desired, PHKEY result,
                   DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_NOT_SUPPORTED;
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target parent;
  if (LONG r = Resolve(reg, key, &parent); r != ERROR_SUCCESS) return r;
  std::vector<std::string> names;
  // The limit applies to the whole path below the root, so the depth of the parent counts too.
  if (!SplitKeyPath(sub, &names) || parent.names.size() + names.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  if (LONG r = reg.store.Refresh(); r != ERROR_SUCCESS) return r;
  const Key* k = FindKey(reg.store.tree(), parent.root, parent.names);
  if (!k) return ERROR_KEY_DELETED;
  std::vector<std::string> full = parent.names;
  // Tries to open the path first, so a key that already exists needs no create right and causes no
  // update of the store. A missing name leaves k null, which starts the creation below.
  for (const std::string& n : names) {
    if (!(k = k->FindSubkey(n))) break;
    full.push_back(k->name());
  }
  bool created = false;
  if (!k) {
    if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    const LONG r = reg.store.Update([&](Tree* tree, bool* changed) -> LONG {
      Key* at = FindKey(tree, parent.root, parent.names);
      if (!at) return ERROR_KEY_DELETED;
      // The search above may have added the names it found, so the path is collected again from
      // the parent.
      full = parent.names;
      for (const std::string& n : names) {
        at = at->AddSubkey(n, &created);
        full.push_back(at->name());
      }
      *changed = created;
      return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
  }
  // An existing key is a success too; the disposition is how the caller tells the two cases apart.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = names.empty() && parent.is_root ? key : NewHandle(reg, parent.root, std::move(full), Rights(desired));
  return ERROR_SUCCESS;
}

LONG QueryValueImpl(HKEY key, const std::string& name, Form form, DWORD* reserved, DWORD* type, BYTE* data,
                    DWORD* size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target t;
  if (LONG r = Resolve(reg, key, &t); r != ERROR_SUCCESS) return r;
  // The rights were fixed when the handle was opened and are checked before the store is
  // refreshed.
  if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (LONG r = reg.store.Refresh(); r != ERROR_SUCCESS) return r;
  const Key* k = FindKey(reg.store.tree(), t.root, t.names);
  if (!k) return ERROR_KEY_DELETED;
  const Value* v = k->FindValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Written before the copy, so the caller learns the type even when the buffer is too small.
  if (type) *type = v->type;
  return CopyValueOut(DataFor(*v, form), data, size);
}

// Changes the values of an open key with set-value access, under the lock; edit says whether
// the store changed.
template <class Edit>
LONG EditValues(HKEY key, Edit edit) {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target t;
  if (LONG r = Resolve(reg, key, &t); r != ERROR_SUCCESS) return r;
  if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // The key is looked up in the tree that Update passes in, since that is the one that may be
  // changed; a key found in store.tree() is read-only.
  return reg.store.Update([&](Tree* tree, bool* changed) -> LONG {
    Key* k = FindKey(tree, t.root, t.names);
    if (!k) return ERROR_KEY_DELETED;
    return edit(k, changed);
  });
}

// Arguments are checked and the data converted before EditValues takes the lock, so refused input
// never reaches the store.
LONG SetValueImpl(HKEY key, const std::string& name, Form form, DWORD type, const BYTE* data, DWORD size) {
  if ((!data && size) || !IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
  // Refused before the file text is made: it could not be written anyway.
  if (size > kMaxFileBytes) return ERROR_NOT_ENOUGH_MEMORY;
  // Null data with size 0 is allowed and stores an empty value.
  std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  if (IsTextType(type)) {
    if (form == Form::kNarrow) {
      bytes = winplat::Cp1252ToUtf8(bytes);
    } else {
      // An odd number of bytes cannot be a sequence of UTF-16 units.
      if (size % 2) return ERROR_INVALID_PARAMETER;
      // The units are put together byte by byte because the caller's buffer need not be aligned
      // for char16_t.
      std::u16string wide(size / 2, u'\0');
      for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
      bytes = Utf8FromUtf16(wide);
    }
    // Runs after either conversion, on UTF-8, so the narrow and wide calls store text by the same
    // rule.
    bytes = NormalizeText(type, std::move(bytes));
  }
  // The callback moves bytes into the tree, so it can serve for one run only.
  return EditValues(key, [&](Key* k, bool* changed) -> LONG {
    *changed = k->SetValue(name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

LONG DeleteValueImpl(HKEY key, const std::string& name) {
  return EditValues(key, [&](Key* k, bool* changed) -> LONG {
    if (!k->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
    *changed = true;
    return ERROR_SUCCESS;
  });
}

// Deletes the key at sub below the handle, or the handle's own key when sub is empty. As on the
// platform, the access the handle was opened with plays no part.
LONG DeleteKeyImpl(HKEY key, const std::string& sub) {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target t;
  if (LONG r = Resolve(reg, key, &t); r != ERROR_SUCCESS) return r;
  std::vector<std::string> names;
  if (!SplitKeyPath(sub, &names)) return ERROR_INVALID_PARAMETER;
  // Both paths are empty only for a predefined key, which cannot be deleted. This also guarantees
  // that path.back() below has an element.
  if (t.names.empty() && names.empty()) return ERROR_ACCESS_DENIED;
  return reg.store.Update([&](Tree* tree, bool* changed) -> LONG {
    // Checked on its own so that a handle whose key is gone gets ERROR_KEY_DELETED, not the answer
    // for a missing subkey.
    Key* parent = FindKey(tree, t.root, t.names);
    if (!parent) return ERROR_KEY_DELETED;
    // The two paths are joined and the last name split off, because a key is removed through its
    // parent. A handle on A\B with sub "C" removes C from A\B; with an empty sub it removes B from
    // A.
    std::vector<std::string> path = t.names;
    path.insert(path.end(), names.begin(), names.end());
    const std::string last = path.back();
    path.pop_back();
    if (!(parent = FindKey(tree, t.root, path))) return ERROR_FILE_NOT_FOUND;
    const Key* doomed = parent->FindSubkey(last);
    if (!doomed) return ERROR_FILE_NOT_FOUND;
    // A key that still has subkeys is refused, so a caller must delete a branch from its leaves
    // up.
    if (!doomed->subkeys().empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubkey(last);
    *changed = true;
    return ERROR_SUCCESS;
  });
}

// Runs a read of the key under the registry's lock, once the key is known to exist.
template <typename Read>
LONG ReadKey(HKEY key, REGSAM needed, Read read) {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target t;
  if (LONG r = Resolve(reg, key, &t); r != ERROR_SUCCESS) return r;
  // Every needed bit must be present, as RegistryExport asks for two rights at once.
  if ((t.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (LONG r = reg.store.Refresh(); r != ERROR_SUCCESS) return r;
  const Key* k = FindKey(reg.store.tree(), t.root, t.names);
  if (!k) return ERROR_KEY_DELETED;
  // The key and store are passed by reference and hold good only under the lock, so read must copy
  // out what it wants to keep.
  return read(*k, reg.store, t);
}

// An empty class: the store keeps none.
LONG EmptyClass(LPSTR cls, DWORD* length) {
  // A caller that passes no class buffer gets its length left unchanged.
  if (!cls) return ERROR_SUCCESS;
  if (!length) return ERROR_INVALID_PARAMETER;
  // Even an empty class needs room for its terminator.
  if (*length < 1) return ERROR_MORE_DATA;
  cls[0] = '\0';
  *length = 0;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return OpenKeyImpl(hKey, Narrow(lpSubKey), ulOptions, samDesired, phkResult);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return OpenKeyImpl(hKey, Wide(lpSubKey), ulOptions, samDesired, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions, REGSAM samDesired, const void*,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
  // Creating requires a path, though it may be empty; RegOpenKeyExA takes null as the key itself.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return CreateKeyImpl(hKey, Narrow(lpSubKey), dwOptions, samDesired, phkResult, lpdwDisposition);
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired, const void*,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return CreateKeyImpl(hKey, Wide(lpSubKey), dwOptions, samDesired, phkResult, lpdwDisposition);
}

LONG RegCloseKey(HKEY hKey) {
  // Predefined keys own no slot, so closing them succeeds without the lock and they stay usable.
  if (RootOf(hKey) >= 0) return ERROR_SUCCESS;
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  Target t;
  if (LONG r = Resolve(reg, hKey, &t); r != ERROR_SUCCESS) return r;
  // Resolve has already shown that the low half lies within the table, so this index is valid.
  const size_t slot = (reinterpret_cast<std::uintptr_t>(hKey) & 0xFFFFFFFFu) - 1;
  OpenKey& h = reg.handles[slot];
  h.open = false;
  h.names.clear();
  // Moving the generation on is what makes copies of the closed handle fail. It goes from
  // 0x7FFFFFFF back to 1, skipping 0.
  h.generation = h.generation >= 0x7FFFFFFF ? 1 : h.generation + 1;
  reg.free_slots.push_back(slot);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
  return QueryValueImpl(hKey, Narrow(lpValueName), Form::kNarrow, lpReserved, lpType, lpData, lpcbData);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
  return QueryValueImpl(hKey, Wide(lpValueName), Form::kWide, lpReserved, lpType, lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return SetValueImpl(hKey, Narrow(lpValueName), Form::kNarrow, dwType, lpData, cbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  return SetValueImpl(hKey, Wide(lpValueName), Form::kWide, dwType, lpData, cbData);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) { return DeleteValueImpl(hKey, Narrow(lpValueName)); }

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return DeleteValueImpl(hKey, Wide(lpValueName)); }

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKeyImpl(hKey, Narrow(lpSubKey));
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKeyImpl(hKey, Wide(lpSubKey));
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved, LPSTR lpClass,
                   DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const Key& k, const StoreFile& store, const Target&) -> LONG {
    // The index counts in the list as it stands at this call, so adding or deleting keys between
    // calls can shift it.
    if (dwIndex >= k.subkeys().size()) return ERROR_NO_MORE_ITEMS;
    const std::string name = Cp1252FromUtf8(k.subkeys()[dwIndex].name());
    // The size passed in includes the terminator and the one handed back does not: "abc" needs 4
    // and reports 3. When the name does not fit, the size is left unchanged.
    if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
    // Comes before the name is copied, so a bad class buffer leaves the name buffer untouched.
    if (LONG r = EmptyClass(lpClass, lpcchClass); r != ERROR_SUCCESS) return r;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    // The time comes from the store and not from the key, so every key reports the same one.
    if (lpftLastWriteTime) *lpftLastWriteTime = store.FileTime();
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                   DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Key& k, const StoreFile&, const Target&) -> LONG {
    if (dwIndex >= k.values().size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.values()[dwIndex];
    const std::string name = Cp1252FromUtf8(v.name);
    if (name.size() >= *lpcchValueName) return ERROR_MORE_DATA;
    std::memcpy(lpValueName, name.c_str(), name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(name.size());
    if (lpType) *lpType = v.type;
    // The name and type are already written here, so ERROR_MORE_DATA at this point concerns the
    // data alone; a name that is too long returns earlier, without touching lpcbData.
    return CopyValueOut(DataFor(v, Form::kNarrow), lpData, lpcbData);
  });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved, DWORD* lpcSubKeys,
                      DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                      DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                      FILETIME* lpftLastWriteTime) {
  if (lpReserved) return ERROR_INVALID_PARAMETER;
  return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Key& k, const StoreFile& store, const Target&) -> LONG {
    if (LONG r = EmptyClass(lpClass, lpcchClass); r != ERROR_SUCCESS) return r;
    size_t longest_key = 0, longest_name = 0, largest_data = 0;
    // Lengths are in code page 1252 characters without a terminator, so a name buffer for the
    // enumeration calls needs one more.
    for (const Key& s : k.subkeys()) longest_key = std::max(longest_key, Cp1252Length(s.name()));
    for (const Value& v : k.values()) {
      longest_name = std::max(longest_name, Cp1252Length(v.name));
      // Text is measured as the narrow calls would deliver it, other data as stored.
      largest_data = std::max(largest_data, IsTextType(v.type) ? Cp1252Length(v.data) : v.data.size());
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(k.subkeys().size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(longest_key);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(k.values().size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(longest_name);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(largest_data);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = store.FileTime();
    return ERROR_SUCCESS;
  });
}

namespace winplat {

std::string RegistryFilePath() { return ResolveStorePath().file; }

std::string RegistryFileProblem() {
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  // The result is dropped because the store's problem text, read next, is the answer; the refresh
  // only brings it up to date.
  reg.store.Refresh();
  return reg.store.problem();
}

LONG RegistryExport(HKEY hKey, std::string* text) {
  // A null key stands for the whole tree and has no rights to check; another key must allow both
  // reading values and listing subkeys.
  if (!hKey) {
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.mutex);
    if (LONG r = reg.store.Refresh(); r != ERROR_SUCCESS) return r;
    *text = FormatTree(reg.store.tree());
    return ERROR_SUCCESS;
  }
  return ReadKey(hKey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                 [&](const Key& key, const StoreFile& store, const Target& t) -> LONG {
                   // The full name as stored, whatever case the handle was opened with.
                   const Key* k = &store.tree().roots[t.root];
                   std::string path = k->name();
                   for (const std::string& n : t.names) {
                     // Cannot give null: ReadKey found this same path in the same tree, and the
                     // lock is still held.
                     k = k->FindSubkey(n);
                     path += '\\' + k->name();
                   }
                   *text = FormatKey(key, path);
                   return ERROR_SUCCESS;
                 });
}

// Parses the text into a separate tree before taking the lock, so text with an error changes
// nothing. The problem is written only for refused text; a failure of the update is told by the
// code alone.
LONG RegistryImport(std::string_view text, std::string* problem) {
  if (text.size() > kMaxFileBytes) {
    *problem = "the text is larger than 64 MiB";
    return ERROR_BADDB;
  }
  Tree incoming;
  ParseProblem where;
  if (!ParseText(text, &incoming, &where)) {
    *problem = "line " + std::to_string(where.line) + ": " + where.what;
    return ERROR_BADDB;
  }
  Registry& reg = TheRegistry();
  std::lock_guard lock(reg.mutex);
  return reg.store.Update([&](Tree* tree, bool* changed) -> LONG {
    // The parsed tree has the same fixed roots in the same order, so they are merged pair by pair.
    for (int r = 0; r < kRootCount; ++r) MergeKey(&tree->roots[r], incoming.roots[r]);
    *changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace winplat
