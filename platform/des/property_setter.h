// The property setter of the editing timeline: the named, time-varying properties of one
// timeline object (an effect, a transition, a colour source), each a list of values at times
// measured from the object's start. A value either takes effect at its time (jump) or is
// reached from the previous value by linear interpolation.
#pragma once

#include <cstddef>

#include "platform/com/variant.h"
#include "platform/des/media_type.h"

constexpr DWORD DEXTERF_JUMP = 0;
constexpr DWORD DEXTERF_INTERPOLATE = 1;

struct DEXTER_PARAM {
  BSTR Name;
  DISPID dispID;
  LONG nValues;
};
static_assert(sizeof(DEXTER_PARAM) == 16 && offsetof(DEXTER_PARAM, dispID) == 8);

struct DEXTER_VALUE {
  VARIANT v;
  REFERENCE_TIME rt;  // from the start of the object that owns the property
  DWORD dwInterp;     // DEXTERF_JUMP or DEXTERF_INTERPOLATE
};
static_assert(sizeof(DEXTER_VALUE) == 40 && offsetof(DEXTER_VALUE, rt) == 24 && offsetof(DEXTER_VALUE, dwInterp) == 32);

inline constexpr IID IID_IPropertySetter{0xAE9472BD, 0xB0C3, 0x11D2, {0x8D, 0x24, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20}};
inline constexpr CLSID CLSID_PropertySetter{
    0xADF95821, 0xDED7, 0x11D2, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};

struct IPropertySetter : IUnknown {
  static constexpr const IID& kIid = IID_IPropertySetter;
  virtual HRESULT LoadXML(IUnknown* xml) = 0;
  // The properties as the timeline's XML text ("param" elements, xtl_format.h), terminated,
  // into size bytes; *printed := the bytes written without the terminator. E_OUTOFMEMORY when
  // they do not fit, E_INVALIDARG when a text of them cannot be written as XML.
  virtual HRESULT PrintXML(char* text, int size, int* printed, int indent) = 0;
  virtual HRESULT CloneProps(IPropertySetter** clone, REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
  // Adds the property param.Name with param.nValues values (at least one) of the types VT_I4,
  // VT_UI4, VT_R4, VT_R8, VT_BOOL or VT_BSTR, copied; a property of the same name is replaced
  // in place. E_INVALIDARG for a missing name or no values, DISP_E_BADVARTYPE for another
  // type, E_INVALIDARG for an interpolation code other than jump and interpolate.
  virtual HRESULT AddProp(DEXTER_PARAM param, DEXTER_VALUE* values) = 0;
  // Every property in the order added: *params holds *count records and *values their values
  // one property after the other; both arrays are task memory, freed with FreeProps.
  virtual HRESULT GetProps(LONG* count, DEXTER_PARAM** params, DEXTER_VALUE** values) = 0;
  virtual HRESULT FreeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values) = 0;
  virtual HRESULT ClearProps() = 0;
  virtual HRESULT SaveToBlob(LONG* size, BYTE** blob) = 0;
  virtual HRESULT LoadFromBlob(LONG size, BYTE* blob) = 0;
  virtual HRESULT SetProps(IUnknown* target, REFERENCE_TIME now) = 0;
};
