// The interfaces a style object answers to its host: IPLStyle (set-up, durations,
// construction, the timeline, status, locale, details, capabilities and the event sink) and
// IPLMakeStat (figures of the last make), with the host's status bits and capability codes.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/des/timeline.h"
#include "style/construction/host_com_interfaces.h"
#include "style/timeline/output_format.h"

// Status bits of a make.
enum _PL_PELARO_MAKE_STATUS : std::uint32_t {
  PL_MAKE_ALL_OK = 1,
  PL_MAKE_NOT_ALL_IMAGES = 2,
  PL_MAKE_NOT_ALL_HL = 4,
  PL_MAKE_HAD2REPEAT = 8,
  PL_MAKE_HAD2REPEATMUSIC = 16,
};

enum _PL_STYLE_CAPABILITY : std::uint32_t {
  PL_STYLE_CAN_RANDOMIZE = 1,
  PL_STYLE_CAN_USE_ALL_SHOTS = 4,
  PL_STYLE_CAN_DO_SMART_JOIN = 8,
  PL_STYLE_CAN_SCALE_MUSIC = 16,
  PL_STYLE_CAN_INTERLEAVE_IMAGES = 64,
  PL_STYLE_CAN_REPEAT_VIDPIX = 512,
  PL_STYLE_CAN_REPEAT_MUSIC = 1024,
};

inline constexpr IID IID_IPLStyle{0x28122E12, 0x6C9A, 0x46DF, {0xBE, 0x10, 0x94, 0x0E, 0x21, 0xA1, 0x22, 0x37}};
inline constexpr IID IID_IPLMakeStat{0xF19E331C, 0x8097, 0x4049, {0x94, 0xD1, 0x6F, 0x97, 0x3A, 0x89, 0xDA, 0x4B}};

struct IPLStyle : IUnknown {
  static constexpr const IID& kIid = IID_IPLStyle;
  virtual HRESULT Initialize() = 0;
  virtual HRESULT UpdateStyleData(IPLAppInfo* pAppInfo) = 0;
  virtual HRESULT GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur) = 0;
  virtual HRESULT ConstructPelaro(IPLAppInfo* pAppInfo, IAMTimeline* pTimeline) = 0;
  virtual HRESULT SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) = 0;
  virtual HRESULT ProcessPelaroTimeLine(IPLAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview) = 0;
  virtual HRESULT GetPostMakeStatus(_PL_PELARO_MAKE_STATUS* pPLStat) = 0;
  virtual HRESULT SetLocale(ULONG locale) = 0;
  virtual HRESULT GetLocale(ULONG* pLocale) = 0;
  virtual HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) = 0;
  virtual HRESULT GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc,
                                  BSTR* pIconPath, BSTR* pSamplePelaroPath) = 0;
  virtual HRESULT GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName) = 0;
  virtual HRESULT GetCapabilities(ULONG* pCapabilities) = 0;
  virtual HRESULT GetCapabilityParam(_PL_STYLE_CAPABILITY capability, double* pParam1, double* pParam2) = 0;
  virtual HRESULT GetDataDllVersion(LONG* pVersion) = 0;
  virtual HRESULT GetShuffle(double* pShuffle) = 0;
  virtual HRESULT Advise(IPLStyleEvent* sink, ULONG* dwCookie) = 0;
  virtual HRESULT UnAdvise(ULONG dwCookie) = 0;
  virtual HRESULT CancelConstruction() = 0;
};

struct IPLMakeStat : IUnknown {
  static constexpr const IID& kIid = IID_IPLMakeStat;
  // Type 1: the effects of the last make; type 2: its transitions.
  virtual HRESULT GetMakeStat(LONG statType, double* pValue, void* pReserved) = 0;
};
