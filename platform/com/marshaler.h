// The free-threaded marshaler: an object that aggregates it answers IMarshal, which tells a
// host that the object may be called directly from any thread. Marshaling an interface puts
// the object's own pointer into a stream; unmarshaling in the same process takes it out again.
#pragma once

#include "platform/com/stream.h"

inline constexpr IID IID_IMarshal{0x00000003, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CLSID CLSID_InProcFreeMarshaler{0x0000033A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr DWORD MSHCTX_INPROC = 3;
constexpr DWORD MSHLFLAGS_NORMAL = 0;
constexpr DWORD MSHLFLAGS_TABLESTRONG = 1;
constexpr DWORD MSHLFLAGS_TABLEWEAK = 2;

struct IMarshal : IUnknown {
  static constexpr const IID& kIid = IID_IMarshal;
  virtual HRESULT GetUnmarshalClass(REFIID iid, void* object, DWORD context, void* reserved, DWORD flags,
                                    CLSID* clsid) = 0;
  virtual HRESULT GetMarshalSizeMax(REFIID iid, void* object, DWORD context, void* reserved, DWORD flags,
                                    DWORD* size) = 0;
  virtual HRESULT MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD context, void* reserved,
                                   DWORD flags) = 0;
  virtual HRESULT UnmarshalInterface(IStream* stream, REFIID iid, void** out) = 0;
  virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
  virtual HRESULT DisconnectObject(DWORD reserved) = 0;
};

// The marshaler's inner unknown for outer, which keeps it and hands its IMarshal out from its
// own QueryInterface; IMarshal's own AddRef, Release and QueryInterface go to outer.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** inner);
