// The transform interfaces: an image transform takes N inputs and one output (IDXTransform),
// reports a generation id that moves whenever it or what it reads changes (IDXBaseObject),
// may run as a timed effect (IDXEffect) and may tell which input a point of its output
// shows (IDXSurfacePick).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/dxt/dxt_types.h"

inline constexpr IID IID_IDXBaseObject{0x17B59B2B, 0x9CC8, 0x11D1, {0x90, 0x53, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXTransform{0x30A5FB78, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXSurfacePick{0x30A5FB79, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXEffect{0xE31FB81B, 0x1335, 0x11D1, {0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};

// Misc flags of a transform: the low word holds options a host may set, the high word
// capabilities.
constexpr DWORD DXTMF_BLEND_WITH_OUTPUT = 0x00000001;
constexpr DWORD DXTMF_DITHER_OUTPUT = 0x00000002;
constexpr DWORD DXTMF_OPTION_MASK = 0x0000FFFF;
constexpr DWORD DXTMF_VALID_OPTIONS = DXTMF_BLEND_WITH_OUTPUT | DXTMF_DITHER_OUTPUT;
constexpr DWORD DXTMF_BLEND_SUPPORTED = 0x00010000;
constexpr DWORD DXTMF_DITHER_SUPPORTED = 0x00020000;
constexpr DWORD DXTMF_INPLACE_OPERATION = 0x01000000;
constexpr DWORD DXTMF_BOUNDS_SUPPORTED = 0x02000000;
constexpr DWORD DXTMF_PLACEMENT_SUPPORTED = 0x04000000;
constexpr DWORD DXTMF_QUALITY_SUPPORTED = 0x08000000;
constexpr DWORD DXTMF_OPAQUE_RESULT = 0x10000000;

// GetInOutInfo flags of an input.
constexpr DWORD DXINOUTF_OPTIONAL = 0x1;

// The dispatch ids of IDXEffect's members.
constexpr DISPID DISPID_DXE_CAPABILITIES = 10000;
constexpr DISPID DISPID_DXE_PROGRESS = 10001;
constexpr DISPID DISPID_DXE_STEPRESOLUTION = 10002;
constexpr DISPID DISPID_DXE_DURATION = 10003;

struct IDXBaseObject : IUnknown {
  static constexpr const IID& kIid = IID_IDXBaseObject;
  virtual HRESULT GetGenerationId(ULONG* id) = 0;
  // Moves the generation id on; with refresh, the object also renews what it derived from
  // the objects it holds.
  virtual HRESULT IncrementGenerationId(BOOL refresh) = 0;
  virtual HRESULT GetObjectSize(ULONG* size) = 0;
};

struct IDXTransform : IDXBaseObject {
  static constexpr const IID& kIid = IID_IDXTransform;
  // Binds the inputs and the output; no inputs and no outputs drop every binding.
  virtual HRESULT Setup(IUnknown* const* inputs, ULONG input_count, IUnknown* const* outputs, ULONG output_count,
                        DWORD flags) = 0;
  // Computes the output, or the part of it inside clip, placed with its top-left corner on
  // placement of the output (both optional).
  virtual HRESULT Execute(const GUID* request, const DXBNDS* clip, const DXVEC* placement) = 0;
  virtual HRESULT MapBoundsIn2Out(const DXBNDS* input_bounds, ULONG count, ULONG output_index,
                                  DXBNDS* output_bounds) = 0;
  virtual HRESULT MapBoundsOut2In(ULONG output_index, const DXBNDS* output_bounds, ULONG input_index,
                                  DXBNDS* input_bounds) = 0;
  virtual HRESULT SetMiscFlags(DWORD flags) = 0;
  virtual HRESULT GetMiscFlags(DWORD* flags) = 0;
  virtual HRESULT GetInOutInfo(BOOL is_output, ULONG index, DWORD* flags, GUID* ids, ULONG* id_count,
                               IUnknown** current) = 0;
  virtual HRESULT SetQuality(float quality) = 0;
  virtual HRESULT GetQuality(float* quality) = 0;
};

struct IDXSurfacePick : IUnknown {
  static constexpr const IID& kIid = IID_IDXSurfacePick;
  // S_OK with the input and its point that the output point shows; S_FALSE when none does.
  virtual HRESULT PointPick(const DXVEC* point, ULONG* input_index, DXVEC* input_point) = 0;
};

struct IDXEffect : IDispatch {
  static constexpr const IID& kIid = IID_IDXEffect;
  virtual HRESULT get_Capabilities(LONG* capabilities) = 0;
  virtual HRESULT get_Progress(float* progress) = 0;
  virtual HRESULT put_Progress(float progress) = 0;
  virtual HRESULT get_StepResolution(float* resolution) = 0;
  virtual HRESULT get_Duration(float* duration) = 0;
  virtual HRESULT put_Duration(float duration) = 0;
};
