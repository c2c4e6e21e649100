// VARIANT: a typed value in the platform's 24-byte layout. The types this layer handles are
// VT_EMPTY, VT_NULL, VT_I4, VT_UI4, VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_UNKNOWN and
// VT_DISPATCH, and references (VT_BYREF) to VT_UI1, VT_I4 and VT_UI4 values; any other type
// is refused with DISP_E_BADVARTYPE.
#pragma once

#include <cstddef>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IDispatch;
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_PTR = 26;
constexpr VARTYPE VT_BYREF = 0x4000;

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    ULONG ulVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    BYTE* pbVal;
    LONG* plVal;
    ULONG* pulVal;
    // The platform's largest member, a record reference, fixes the size.
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecord;
  };
};
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8);

using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the value owns (the text of a VT_BSTR, a reference of an interface) and leaves
// VT_EMPTY. References (VT_BYREF) own nothing.
HRESULT VariantClear(VARIANT* v);
// dest := a copy of src: texts are copied, interfaces get a reference. dest is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// dest := src converted to vt; dest may be src. References are read through. Numbers convert
// with rounding half to even; out of range: DISP_E_OVERFLOW. Texts are read and written
// without regard to the locale ("1.5", "-3", "True"/"False"); unreadable text:
// DISP_E_TYPEMISMATCH. VT_BOOL becomes "True"/"False" with VARIANT_ALPHABOOL, else "-1"/"0".
// Interfaces convert between VT_UNKNOWN and VT_DISPATCH only (DISP_E_TYPEMISMATCH when the
// object has no IDispatch). On failure dest is left as it was.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
