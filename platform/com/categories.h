// Component categories: the standard categories manager, which keeps category descriptions
// under HKEY_CLASSES_ROOT\Component Categories\{catid} (one value per locale, named by the
// locale in hexadecimal) and a class's categories under the class's key
// HKEY_CLASSES_ROOT\CLSID\{clsid}, in "Implemented Categories" and "Required Categories"
// (one empty subkey per category).
//
// The manager is built into the component layer: CoCreateInstance of
// CLSID_StdComponentCategoriesMgr answers it without the registry.
#pragma once

#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_StdComponentCategoriesMgr{0x0002E005, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICatRegister{0x0002E012, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
  static constexpr const IID& kIid = IID_ICatRegister;
  // Writes each category's description for its locale.
  virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
  // Removes the categories with all their descriptions.
  virtual HRESULT UnRegisterCategories(ULONG count, CATID* catids) = 0;
  virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  // Removes the class's entries for the categories, and the list's key once it is empty.
  virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
};

namespace winplat {

// The manager's class object, for the component layer's built-in classes.
HRESULT CategoriesManagerClassObject(REFIID iid, void** out);

}  // namespace winplat
