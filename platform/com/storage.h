// Structured storage: IStorage with the platform's slots, and a storage in memory holding
// named streams.
#pragma once

#include "platform/com/stream.h"

inline constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IEnumSTATSTG;
using SNB = OLECHAR**;

struct IStorage : IUnknown {
  static constexpr const IID& kIid = IID_IStorage;
  virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStorage** out) = 0;
  virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                              IStorage** out) = 0;
  virtual HRESULT CopyTo(DWORD exclude_count, const IID* exclude_iids, SNB exclude, IStorage* target) = 0;
  virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR new_name, DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out) = 0;
  virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT RenameElement(LPCOLESTR old_name, LPCOLESTR new_name) = 0;
  virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME* accessed,
                                  const FILETIME* modified) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

namespace winplat {

// A storage in memory with named streams (names of 1 to 31 characters without '\', '/', ':'
// or '!', compared without case; STG_E_INVALIDNAME otherwise). CreateStream fails with
// STG_E_FILEALREADYEXISTS for an existing name unless STGM_CREATE replaces it; OpenStream
// with STG_E_FILENOTFOUND for a missing one. A stream keeps its bytes in the storage while
// either lives. Nested storages, copies, moves and enumeration are not offered
// (STG_E_INVALIDFUNCTION).
HRESULT CreateMemoryStorage(IStorage** out);

}  // namespace winplat
