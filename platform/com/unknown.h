// IUnknown and IClassFactory. Interfaces are abstract classes whose virtual functions are in
// the platform's slot order, so a pointer to one is a pointer to its table of functions. Each
// carries its id as kIid.
#pragma once

#include "platform/com/com_types.h"

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  static constexpr const IID& kIid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  static constexpr const IID& kIid = IID_IClassFactory;
  // A new object of the class answering iid; with an outer object only IID_IUnknown may be
  // asked for (CLASS_E_NOAGGREGATION where the class cannot be aggregated).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  // Keeps the server loaded (TRUE) or drops such a hold (FALSE).
  virtual HRESULT LockServer(BOOL lock) = 0;
};

using LPUNKNOWN = IUnknown*;
using LPCLASSFACTORY = IClassFactory*;
