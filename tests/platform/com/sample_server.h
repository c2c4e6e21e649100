// The sample server that the component layer's tests register, create and unload: one class
// with one interface, ISampleThing.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_SampleThing{0x5A3E1D20, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
inline constexpr IID IID_ISampleThing{0x5A3E1D21, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};
// A class the registry names with the sample server's module but that the server lacks.
inline constexpr CLSID CLSID_SampleMissing{0x5A3E1D2F, 0x7C41, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0x3C, 0x90}};

struct ISampleThing : IUnknown {
  static constexpr const IID& kIid = IID_ISampleThing;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT put_Count(LONG count) = 0;
};
