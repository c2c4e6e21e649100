// The plug-in interfaces through which a video host drives an effect's parameters, known by
// their ids and by the methods the host calls, and the parameter record they exchange.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/stream.h"
#include "platform/ui/ui_types.h"

inline constexpr IID IID_IHostEffectPresets{
    0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};
inline constexpr IID IID_IHostEffectInfo{0x709BA0D3, 0xF965, 0x11D1, {0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5}};
inline constexpr IID IID_IHostEffectKeyframes{
    0x8D506FC4, 0x9541, 0x11D2, {0x96, 0x01, 0x00, 0xC0, 0x4F, 0x8E, 0xDC, 0x2D}};
inline constexpr IID IID_IHostEffectParams{
    0x0CC91747, 0xEF4A, 0x11D3, {0x85, 0x58, 0x00, 0x80, 0x29, 0x68, 0x50, 0x2D}};
// Asked of a surface for where the host places it.
inline constexpr IID IID_IHostSurfacePlacement{
    0x709BA0D6, 0xF965, 0x11D1, {0x9A, 0xA9, 0x00, 0xA0, 0xC9, 0x9B, 0x12, 0xC5}};

// The largest parameter record, in bytes.
inline constexpr std::uint32_t kParamRecordMax = 4096;

// A parameter value: a length and that many meaningful bytes. The layout is part of the
// parameters interface, which exchanges records by address.
struct ParamRecord {
  std::uint32_t length;  // 0..4096; 0: empty
  std::uint8_t data[kParamRecordMax];
};
static_assert(sizeof(ParamRecord) == 4100 && offsetof(ParamRecord, data) == 4);

// The host's information block, copied out byte by byte; the values mean what the host
// makes of them.
struct HostInfoBlock {
  std::uint32_t first;
  std::uint32_t reserved_1;
  double second;
  std::uint32_t inputs_required;
  std::uint32_t inputs_at_most;
  std::uint32_t flags;
  std::uint32_t reserved_2;
};
static_assert(sizeof(HostInfoBlock) == 32 && offsetof(HostInfoBlock, second) == 8 &&
              offsetof(HostInfoBlock, inputs_required) == 16 && offsetof(HostInfoBlock, flags) == 24);

struct IHostEffectPresets : IUnknown {
  static constexpr const IID& kIid = IID_IHostEffectPresets;
  virtual HRESULT GetPresetCount(LONG* count) = 0;
  // The preset's name in at most size characters of buffer.
  virtual HRESULT GetPresetName(LONG index, OLECHAR* buffer, LONG size) = 0;
  virtual HRESULT SelectPreset(LONG index) = 0;
};

struct IHostEffectInfo : IUnknown {
  static constexpr const IID& kIid = IID_IHostEffectInfo;
  // At most size bytes of the information block.
  virtual HRESULT GetInfo(BYTE* buffer, ULONG size) = 0;
  virtual HRESULT SetQuality(double quality) = 0;
};

struct IHostEffectKeyframes : IUnknown {
  static constexpr const IID& kIid = IID_IHostEffectKeyframes;
  virtual HRESULT SetKeyframeMode(BOOL on) = 0;
  virtual HRESULT SaveTo(IStream* stream) = 0;
  virtual HRESULT LoadFrom(IStream* stream) = 0;
  virtual HRESULT InterpolateStreams(IStream* out, IStream* a, IStream* b, double position) = 0;
  virtual HRESULT LoadKeyframes(IStream* a, IStream* b) = 0;
  virtual HRESULT SetKeyframePosition(double position) = 0;
  // The host object told after changes (null: none).
  virtual HRESULT SetSink(IUnknown* sink) = 0;
};

struct IHostEffectParams : IUnknown {
  static constexpr const IID& kIid = IID_IHostEffectParams;
  virtual HRESULT GetParams(ParamRecord* record) = 0;
  virtual HRESULT SetParams(const ParamRecord* record) = 0;
  // The window that receives WM_COMMAND (command, 0), posted after changes (null: none).
  virtual HRESULT SetNotifyWindow(HWND window, UINT command) = 0;
};

// A host's change sink, as the effect calls it: its first method after IUnknown's, without
// arguments.
struct IHostChangeSink : IUnknown {
  virtual HRESULT Changed() = 0;
};

// Where a host places a surface: three values, of which the render path passes the second on.
struct SurfacePlacement {
  double values[3];
};

// The member of the placement interface, in its slot after IUnknown's.
struct IHostSurfacePlacement : IUnknown {
  static constexpr const IID& kIid = IID_IHostSurfacePlacement;
  virtual HRESULT GetPlacement(SurfacePlacement* placement) = 0;
};
