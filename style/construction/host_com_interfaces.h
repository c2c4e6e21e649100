// The host application's component interfaces that the style calls: application info, media
// data, media sources and lists, user preferences, picture state and the style event sink.
// Each is an abstract class in the host's slot order; slots the style never calls answer
// E_NOTIMPL and only hold their place.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/typelib.h"
#include "platform/com/unknown.h"
#include "style/construction/host_data_processors.h"

enum _PL_SOURCE_TYPE : std::int32_t {
  PL_SOURCE_TYPE_VIDEO = 1,
  PL_SOURCE_TYPE_IMAGE = 2,
  PL_SOURCE_TYPE_MUSIC = 4,
  PL_SOURCE_TYPE_AUDIO = 8,
  PL_SOURCE_TYPE_UNKNOWN = 16,
};

struct _PL_TIME_RANGE {
  float ctStart;
  float ctEnd;
};

// The media lists' type argument.
constexpr LONG kMediaListPictures = 2;
constexpr LONG kMediaListVisual = 3;  // videos and pictures, in the video data's source order
constexpr LONG kMediaListMusic = 4;

inline constexpr IID IID_IPLAppInfo{0x0A849838, 0x8CB2, 0x43E2, {0x89, 0xF7, 0x48, 0x2F, 0xEE, 0x1A, 0x87, 0xAA}};
inline constexpr IID IID_IPLMediaData{0x4FA19B92, 0x4649, 0x4F45, {0xB9, 0xDA, 0x91, 0x12, 0x70, 0x79, 0x53, 0x56}};
inline constexpr IID IID_IPLMediaSource{0xEE83A5C6, 0xEAE2, 0x4D64, {0x8D, 0x3F, 0xA1, 0x49, 0x43, 0xB0, 0x67, 0x77}};
inline constexpr IID IID_IPLMediaSource2{0xEE83A5C7, 0xEAE2, 0x4D64, {0x8D, 0x3F, 0xA1, 0x49, 0x43, 0xB0, 0x67, 0x77}};
inline constexpr IID IID_IPLPictureState{0x82706419, 0x1F40, 0x41DB, {0x8C, 0x01, 0x34, 0xB6, 0x35, 0x2C, 0xCB, 0x99}};
inline constexpr IID IID_IPLUserPreferences{0x0BB6A045, 0x6B58, 0x41F1, {0xBA, 0xD2, 0x9D, 0x73, 0xFB, 0x74, 0xE5, 0x06}};
inline constexpr IID IID_IPLMediaList{0xB0440532, 0xA8C6, 0x48B3, {0x89, 0xAF, 0xCC, 0x80, 0x8A, 0x68, 0x15, 0x0A}};
inline constexpr IID IID_IPLStyleEvent{0xBD15D0EC, 0x941D, 0x4F3F, {0xB2, 0x83, 0xED, 0xDA, 0xE0, 0x2E, 0x89, 0x83}};

// Slots First..Last of an interface that the style never calls: one overload per slot, each a
// virtual function of its own, declared in slot order.
template <int Slot>
struct HostSlot {};

template <typename Base, int First, int Last>
struct UnusedHostSlots : UnusedHostSlots<Base, First, Last - 1> {
  using UnusedHostSlots<Base, First, Last - 1>::Unused;
  virtual HRESULT Unused(HostSlot<Last>) { return E_NOTIMPL; }
};

template <typename Base, int First>
struct UnusedHostSlots<Base, First, First> : Base {
  virtual HRESULT Unused(HostSlot<First>) { return E_NOTIMPL; }
};

struct IPLMediaData : IUnknown {
  static constexpr const IID& kIid = IID_IPLMediaData;
  // Each gives the raw object as a handle; the caller releases the object.
  virtual HRESULT GetVideoDPHandle(HostHandle* handle) = 0;
  virtual HRESULT GetMusicDPHandle(HostHandle* handle) = 0;
  virtual HRESULT GetInterfaceObjectFactory(HostHandle* handle) = 0;
};

struct IPLAppInfo : IUnknown {
  static constexpr const IID& kIid = IID_IPLAppInfo;
  virtual HRESULT GetRefMusicDuration(float* seconds) = 0;
  virtual HRESULT GetRefVideoDuration(float* seconds) = 0;
  virtual HRESULT GetMediaData(IPLMediaData** data) = 0;
};

// The host's media source has more operations than the style calls; the four it calls keep
// their order, and the name is the sixth of the source's own.
struct IPLMediaSource : IUnknown {
  static constexpr const IID& kIid = IID_IPLMediaSource;
  virtual HRESULT GetType(_PL_SOURCE_TYPE* type) = 0;  // 3
  virtual HRESULT Unused4() { return E_NOTIMPL; }
  virtual HRESULT Unused5() { return E_NOTIMPL; }
  virtual HRESULT Unused6() { return E_NOTIMPL; }
  virtual HRESULT Unused7() { return E_NOTIMPL; }
  // pDescName may be null.
  virtual HRESULT GetName(BSTR* pName, BSTR* pDescName) = 0;  // 8
  virtual HRESULT GetCountExclusions(LONG* count) = 0;         // 9
  virtual HRESULT GetHasSync(LONG* has_sync) = 0;              // 10
};

// The media source as the style modules' type library declares it.
inline constexpr winplat::MethodSlot kMediaSourceMethods[] = {
    {"GetType", 3}, {"GetName", 8}, {"GetCountExclusions", 9}, {"GetHasSync", 10}};
inline const winplat::InterfaceInfo kMediaSourceInfo{
    &IID_IPLMediaSource, "IPLMediaSource", "IPLMediaSource Interface", false, nullptr, {}, kMediaSourceMethods};

struct IPLMediaSource2 : UnusedHostSlots<IUnknown, 3, 32> {
  static constexpr const IID& kIid = IID_IPLMediaSource2;
  virtual HRESULT GetRotation(double* degrees) = 0;  // 33
};

struct IPLPictureState : UnusedHostSlots<IUnknown, 3, 37> {
  static constexpr const IID& kIid = IID_IPLPictureState;
  virtual HRESULT GetRectCount(LONG* count, LONG state) = 0;  // 38
  virtual HRESULT GetRect(LONG index, float* x0, float* y0, float* x1, float* y1, double* value,
                          LONG state) = 0;  // 39
  virtual HRESULT Unused40() { return E_NOTIMPL; }
  virtual HRESULT Unused41() { return E_NOTIMPL; }
  virtual HRESULT GetState(LONG* state) = 0;  // 42
};

struct IPLUserPreferences : UnusedHostSlots<IUnknown, 3, 5> {
  static constexpr const IID& kIid = IID_IPLUserPreferences;
  virtual HRESULT GetDuration(float* seconds) = 0;  // 6
  virtual HRESULT Unused7() { return E_NOTIMPL; }
  virtual HRESULT Unused8() { return E_NOTIMPL; }
  virtual HRESULT Unused9() { return E_NOTIMPL; }
  virtual HRESULT GetShuffle(double* level) = 0;  // 10: -1.0 when not set
  virtual HRESULT Unused11() { return E_NOTIMPL; }
  virtual HRESULT GetSeed(ULONG* seed) = 0;  // 12
  virtual HRESULT Unused13() { return E_NOTIMPL; }
  virtual HRESULT Unused14() { return E_NOTIMPL; }
  virtual HRESULT Unused15() { return E_NOTIMPL; }
  virtual HRESULT Unused16() { return E_NOTIMPL; }
  virtual HRESULT GetFlags(ULONG* flags) = 0;  // 17
};

struct IPLMediaList : IUnknown {
  static constexpr const IID& kIid = IID_IPLMediaList;
  virtual HRESULT GetSourceCount(LONG type, LONG* count) = 0;                   // 3
  virtual HRESULT GetSource(LONG type, LONG index, IPLMediaSource** source) = 0;  // 4
};

struct IPLStyleEvent : IUnknown {
  static constexpr const IID& kIid = IID_IPLStyleEvent;
  virtual HRESULT Fire(LONG eventID, LONG progress) = 0;
};
