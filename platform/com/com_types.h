// Basic types of the component layer: result codes with the platform's numeric values, GUIDs
// and the scalar types that interfaces pass.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win/win_types.h"

using SCODE = HRESULT;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using FLOAT = float;
using DOUBLE = double;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// All 16 bits are set, so a bitwise NOT turns it into VARIANT_FALSE. Comparing with 1 or with a
// C++ true, which promotes to 1, does not match it.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Only the sign decides, so S_FALSE (1) also counts as success; code that needs S_OK itself must
// compare with it.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Failure codes have the top bit set and exceed the positive range of a signed 32-bit result.
// Taking them unsigned and casting keeps the bits: 0x80004005 becomes -2147467259.
constexpr HRESULT MakeHresult(std::uint32_t value) { return static_cast<HRESULT>(value); }
// A system error code as a result: facility 7 with the severity bit.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  // Zero stays S_OK and a value that is already negative passes unchanged, so converting twice
  // does no harm. Otherwise the low 16 bits are kept: 2 becomes 0x80070002.
  return static_cast<HRESULT>(code) <= 0 ? static_cast<HRESULT>(code) : MakeHresult((code & 0xFFFF) | 0x80070000u);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
// This and the next three equal HRESULT_FROM_WIN32 of the system codes 5, 6, 14 and 87, so a
// converted system error compares equal to them.
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
constexpr HRESULT E_HANDLE = MakeHresult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = MakeHresult(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003);
// Automation callers also put this code in a VT_ERROR variant to stand for an optional argument
// they leave out.
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802B);

// Storage errors use facility 3, so they differ from converted system errors with the same low
// word: STG_E_FILENOTFOUND is 0x80030002, while HRESULT_FROM_WIN32(2) is 0x80070002.
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHresult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001E);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHresult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070);
constexpr HRESULT STG_E_INVALIDNAME = MakeHresult(0x800300FC);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHresult(0x800300FF);

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
// The fields add up to 4 + 2 + 2 + 8 = 16 bytes, which leaves no room for padding. The comparison
// below relies on this, since padding bytes could make equal GUIDs differ.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFCATID = const CATID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
// IID, CLSID and CATID are aliases of one type, so this operator serves them all, and the compiler
// does not notice when one kind is passed for another.
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};
