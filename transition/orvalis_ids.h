// The transition module's identities: its classes, its interface with the dispatch ids of its
// members, its type library and the transform categories its transition belongs to.
#pragma once

#include "platform/dxt/transform.h"

inline constexpr CLSID CLSID_DXTOrvalis{0x9E3AF716, 0x40AE, 0x4537, {0x9F, 0x4F, 0x28, 0x09, 0xED, 0x6C, 0xAB, 0xFD}};
inline constexpr CLSID CLSID_DXTOrvalisPropPage{
    0x6B1DD6AB, 0x7C52, 0x468C, {0xA2, 0x8B, 0xE3, 0x12, 0x67, 0x81, 0x25, 0x06}};
inline constexpr IID IID_IDXTOrvalis{0xB1C9A486, 0x9134, 0x4EC9, {0xBA, 0xAE, 0x83, 0xDC, 0xB3, 0x98, 0x9B, 0x18}};
inline constexpr GUID LIBID_OrvalisLib{0x94161297, 0x8FF4, 0x450C, {0x9B, 0xAD, 0xAE, 0x98, 0x69, 0x80, 0xB4, 0xB8}};

// The transform categories: image transforms, and two-dimensional ones.
inline constexpr CATID CATID_DXImageTransform{
    0xC501EDBE, 0x9E70, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr CATID CATID_DX2DTransform{
    0xACAC94FC, 0xE5CF, 0x11D1, {0x90, 0x66, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

inline constexpr DISPID DISPID_Orvalis_FX = 10004;
inline constexpr DISPID DISPID_Orvalis_FxName = 10005;
inline constexpr DISPID DISPID_Orvalis_GetFX = 0x60030002;
inline constexpr DISPID DISPID_Orvalis_GetType = 0x60030003;

// The transition's own interface, after IDXEffect's members.
struct IDXTOrvalis : IDXEffect {
  static constexpr const IID& kIid = IID_IDXTOrvalis;
  // The effect as a record of the engine (at most 4096 bytes).
  virtual HRESULT put_FX(ULONG size, BYTE* data) = 0;
  // The effect by its path in the engine's effect store.
  virtual HRESULT put_FxName(BSTR path) = 0;
  // The record rendered next: *size gives the buffer's room and gets the record's size.
  virtual HRESULT get_FX(ULONG* size, BYTE* buffer) = 0;
  // 1 once a host has read the host information block, else 0.
  virtual HRESULT get_Type(ULONG* type) = 0;
};
