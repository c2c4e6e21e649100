/*
 * Keeps a process-wide registry of resource tables by module and loads strings, icons and bitmaps
 * from them. ModuleResources objects add and withdraw tables, and the loaders find entries through
 * Lookup, which scans a module's tables under the registry's lock. Resource handles are plain
 * pointers: an HRSRC is the table entry and an HGLOBAL its data, so they hold only while the
 * owning module stays loaded. Shared icons are cached in a second map under the same lock.
 */
#include "platform/ui/resources.h"

#include <sys/auxv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"

namespace {

struct Table {
  const winplat::ResourceEntry* entries;
  std::size_t count;
};

struct Registry {
  std::mutex lock;
  std::map<HMODULE, std::vector<Table>> tables;
  // Shared icons by module, name and size; they live as long as the process.
  std::map<std::tuple<HMODULE, std::string, int, int>, HICON> shared_icons;
};

// The registry is never deleted, so static ModuleResources objects can still withdraw their tables
// during exit, whatever the order of static destruction.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

// A name as a comparable key: "#123" and MAKEINTRESOURCE(123) are one name; strings compare
// without case.
std::string Key(LPCSTR name) {
  // A numeric name is not a real pointer, so this test must come before name is dereferenced.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  if (name[0] == '#' && name[1]) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(name + 1, &end, 10);
    // "#0123" becomes "#123", while "#12a" and "#70000" are not 16-bit numbers and stay ordinary
    // strings.
    if (*end == '\0' && v < 0x10000) return "#" + std::to_string(v);
  }
  std::string s(name);
  for (char& c : s) c = static_cast<char>(winplat::FoldLatin1(static_cast<unsigned char>(c)));
  return s;
}

// The program's own module: the one that holds its program headers.
HMODULE ProgramModule() {
  return winplat::ModuleOfAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
}

const winplat::ResourceEntry* Lookup(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!module) module = ProgramModule();
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string type_key = Key(type);
  const std::string name_key = Key(name);
  Registry& r = TheRegistry();
  // The returned pointer outlives the lock because it points into the module's own table, not into
  // the vector, which may grow or shrink later.
  std::lock_guard<std::mutex> g(r.lock);
  bool type_seen = false;
  const auto it = r.tables.find(module);
  if (it != r.tables.end()) {
    for (const Table& t : it->second) {
      for (std::size_t i = 0; i < t.count; ++i) {
        // Tables are searched in the order they were registered, and the first match wins when a
        // type and name occur twice.
        if (Key(t.entries[i].type) != type_key) continue;
        type_seen = true;
        if (Key(t.entries[i].name) == name_key) return &t.entries[i];
      }
    }
  }
  // A type found under other names gives the name error; a type not found at all, or a module
  // without tables, gives the type error.
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HICON IconFrom(HMODULE module, LPCSTR name, int cx, int cy) {
  const winplat::ResourceEntry* e = Lookup(module, name, RT_GROUP_ICON);
  return e ? GdiIconFromPng(e->data, e->size, cx, cy) : nullptr;
}

// The icon is made with the lock released, since Lookup takes the same non-recursive mutex. When
// two threads make the same icon at once, emplace keeps the first and both get that handle. A
// failure is not cached, so a later call tries again.
HICON SharedIcon(HMODULE module, LPCSTR name, int cx, int cy) {
  const auto key = std::make_tuple(module, Key(name), cx, cy);
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> g(r.lock);
    const auto it = r.shared_icons.find(key);
    if (it != r.shared_icons.end()) return it->second;
  }
  // A null module means the system's icons here, whereas Lookup takes it as the program.
  const HICON icon = module ? IconFrom(module, name, cx, cy)
                            : winplat::ui::SystemIcon(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)));
  if (!icon) return nullptr;
  std::lock_guard<std::mutex> g(r.lock);
  return r.shared_icons.emplace(key, icon).first->second;
}

}  // namespace

namespace winplat {

// The module is found from the object's own address, so the object must be a static of that
// module; one on the stack or heap would not lie inside it.
ModuleResources::ModuleResources(const ResourceEntry* entries, std::size_t count)
    : module_(ModuleOfAddress(this)), entries_(entries) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.tables[module_].push_back(Table{entries, count});
}

ModuleResources::~ModuleResources() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  auto& list = r.tables[module_];
  // The table is recognized by its address, so other tables of the same module stay registered.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Table& t) { return t.entries == entries_; }),
             list.end());
}

}  // namespace winplat

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return reinterpret_cast<HRSRC>(const_cast<winplat::ResourceEntry*>(Lookup(module, name, type)));
}

// The module is not needed, because the handle already points to the entry.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<void*>(reinterpret_cast<const winplat::ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? reinterpret_cast<const winplat::ResourceEntry*>(resource)->size : 0;
}

// The data belongs to the module's table, so there is nothing to free; on the platform FALSE is
// the answer for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Emptying the buffer first leaves a valid empty string when the lookup fails.
  buffer[0] = '\0';
  const winplat::ResourceEntry* e = Lookup(module, MAKEINTRESOURCEA(static_cast<WORD>(id)), RT_STRING);
  if (!e) return 0;
  const char* text = static_cast<const char*>(e->data);
  // strnlen keeps the read within the entry even without a terminating zero, and size - 1 leaves
  // room for one: "Cancel" into a buffer of 4 gives "Can" and the answer 3.
  const int n = std::min(static_cast<int>(strnlen(text, e->size)), size - 1);
  std::memcpy(buffer, text, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = u'\0';
  const winplat::ResourceEntry* e = Lookup(module, MAKEINTRESOURCEA(static_cast<WORD>(id)), RT_STRING);
  if (!e) return 0;
  const std::string text(static_cast<const char*>(e->data), strnlen(static_cast<const char*>(e->data), e->size));
  int n = 0;
  // Every code page 1252 character fits one UTF-16 unit, so n counts both; byte 0x80, the euro
  // sign, becomes U+20AC.
  for (unsigned char c : text) {
    if (n == size - 1) break;
    buffer[n++] = static_cast<char16_t>(winplat::Cp1252ToUnicode(c));
  }
  buffer[n] = u'\0';
  return n;
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return SharedIcon(module, name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A bitmap keeps its stored size: cx, cy and flags play no part.
  if (type == IMAGE_BITMAP) return LoadBitmapA(module, name);
  if (type != IMAGE_ICON) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only a zero dimension is replaced: with a system size of 32, a request for 16 x 0 becomes 16 x
  // 32.
  if (flags & LR_DEFAULTSIZE) {
    if (!cx) cx = GetSystemMetrics(SM_CXICON);
    if (!cy) cy = GetSystemMetrics(SM_CYICON);
  }
  if (!module) {
    // The system's icons are drawn at the system's size and shared.
    return LoadIconA(nullptr, name);
  }
  if (flags & LR_SHARED) return SharedIcon(module, name, cx, cy);
  return IconFrom(module, name, cx, cy);
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  const winplat::ResourceEntry* e = Lookup(module, name, RT_BITMAP);
  return e ? GdiBitmapFromPng(e->data, e->size) : nullptr;
}
