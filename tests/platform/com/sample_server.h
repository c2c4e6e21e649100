// The sample server that the component layer's tests register, create and unload: one class
// with one dual interface, ISampleThing, in a type library, in one component category.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_SampleThing{0x5A3E1D20, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
inline constexpr IID IID_ISampleThing{0x5A3E1D21, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
inline constexpr GUID LIBID_SampleLib{0x5A3E1D22, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
inline constexpr CATID CATID_SampleThings{0x5A3E1D23, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
// A class the registry names with the sample server's module but that the server lacks.
inline constexpr CLSID CLSID_SampleMissing{
    0x5A3E1D2F, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};

inline constexpr DISPID DISPID_SampleName = 1;
inline constexpr DISPID DISPID_SampleCount = 2;
inline constexpr DISPID DISPID_SampleScale = 0x60020004;

struct ISampleThing : IDispatch {
  static constexpr const IID& kIid = IID_ISampleThing;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  // Negative counts are refused with E_INVALIDARG.
  virtual HRESULT put_Count(LONG count) = 0;
  // Multiplies the count by factor, adds *carry, sets *carry to the count before and answers
  // the new count.
  virtual HRESULT Scale(double factor, LONG* carry, LONG* result) = 0;
};
