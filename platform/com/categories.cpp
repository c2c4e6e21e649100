/*
 * Registers and removes component categories by turning each call into edits under
 * HKEY_CLASSES_ROOT. The exported function hands out a static class factory, whose CreateInstance
 * in turn hands out a static manager. The manager's class methods differ only in the list name
 * they pass to the two shared helpers, while category descriptions are written and deleted
 * directly. The registry is the only state, and a batch stops at its first failure without undoing
 * the entries already handled.
 */
#include "platform/com/categories.h"

#include <string>

#include "platform/com/guid.h"
#include "platform/com/registrar.h"
#include "platform/com/server.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/registry_encoding.h"

namespace {

// Success is code 0 and comes out as S_OK, so a registry call's code can be returned directly;
// code 5 becomes 0x80070005.
HRESULT Result(LONG code) { return HRESULT_FROM_WIN32(static_cast<DWORD>(code)); }

std::string ClassListKey(REFCLSID clsid, const char* list) {
  return "CLSID\\" + winplat::GuidText(clsid) + "\\" + list;
}

// Creating a key that exists just opens it, so repeated categories and repeated registration
// succeed. A null array is accepted only with a count of zero.
HRESULT AddToList(REFCLSID clsid, const char* list, ULONG count, const CATID* catids) {
  if (count && !catids) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    HKEY key = nullptr;
    const LONG r =
        RegCreateKeyExA(HKEY_CLASSES_ROOT, (ClassListKey(clsid, list) + "\\" + winplat::GuidText(catids[i])).c_str(), 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return Result(r);
    // The subkey's existence is the whole entry; no value is written before the handle is closed.
    RegCloseKey(key);
  }
  return S_OK;
}

HRESULT RemoveFromList(REFCLSID clsid, const char* list, ULONG count, const CATID* catids) {
  if (count && !catids) return E_POINTER;
  const std::string list_key = ClassListKey(clsid, list);
  for (ULONG i = 0; i < count; ++i) {
    const LONG r = winplat::DeleteRegistryTree(HKEY_CLASSES_ROOT, list_key + "\\" + winplat::GuidText(catids[i]));
    // An entry that is already gone counts as removed, so the loop goes on to the remaining
    // categories.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Result(r);
  }
  // This runs even for a count of zero, and its code decides the answer once the loop is through.
  return Result(winplat::DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, list_key));
}

// One manager serves the whole process; it keeps no state of its own.
class CategoriesManager final : public ICatRegister {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_ICatRegister, this}}, iid, out);
  }
  // The object is static and is not freed by its count, so fixed numbers are enough; Release does
  // not report zero.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override {
    if (count && !infos) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
      HKEY key = nullptr;
      LONG r =
          RegCreateKeyExA(HKEY_CLASSES_ROOT, ("Component Categories\\" + winplat::GuidText(infos[i].catid)).c_str(), 0,
                          nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      if (r != ERROR_SUCCESS) return Result(r);
      // The description ends at its first zero or at the end of its field, whichever comes first.
      const std::u16string_view field(infos[i].szDescription, std::size(infos[i].szDescription));
      // With no zero in the field, find gives npos and all 128 characters are taken. The copy
      // supplies the terminator that such a field lacks.
      const std::u16string description(field.substr(0, field.find(u'\0')));
      const std::u16string name = winplat::reg::Utf16FromUtf8(winplat::RegistryHexName(infos[i].lcid));
      // The size is in bytes and includes the terminator: five characters give (5 + 1) * 2 = 12.
      r = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(description.c_str()),
                         static_cast<DWORD>((description.size() + 1) * sizeof(char16_t)));
      // The key is closed before the write's code is tested, so a failed write does not leak the
      // handle.
      RegCloseKey(key);
      if (r != ERROR_SUCCESS) return Result(r);
    }
    return S_OK;
  }
  HRESULT UnRegisterCategories(ULONG count, CATID* catids) override {
    if (count && !catids) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
      const LONG r =
          winplat::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Component Categories\\" + winplat::GuidText(catids[i]));
      if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Result(r);
    }
    return S_OK;
  }
  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return AddToList(clsid, "Implemented Categories", count, catids);
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return RemoveFromList(clsid, "Implemented Categories", count, catids);
  }
  HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return AddToList(clsid, "Required Categories", count, catids);
  }
  HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return RemoveFromList(clsid, "Required Categories", count, catids);
  }
};

// The manager's class factory, likewise without state.
class CategoriesFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IClassFactory, this}}, iid, out);
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation would need an object for each outer one, but all callers share the single
    // manager below.
    if (outer) return CLASS_E_NOAGGREGATION;
    static CategoriesManager manager;
    return manager.QueryInterface(iid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

namespace winplat {

HRESULT CategoriesManagerClassObject(REFIID iid, void** out) {
  static CategoriesFactory factory;
  return factory.QueryInterface(iid, out);
}

}  // namespace winplat
