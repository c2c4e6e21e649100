// The host's interfaces of a text object: the host sets the text, font, colours, background
// and durations it wants, says which of them replace the style's and whether a title or
// closing credits are wanted, and has the object render a timeline. Abstract classes in the
// host's slot order.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/des/timeline.h"
#include "style/construction/text_style.h"
#include "style/timeline/output_format.h"

inline constexpr IID IID_IPLText{0xF7B7F728, 0xB92A, 0x4196, {0x91, 0xB8, 0xBE, 0x3A, 0x2F, 0xA4, 0x2C, 0xA5}};
inline constexpr IID IID_IPLText2{0x45CA8DC3, 0x5317, 0x4A86, {0x85, 0x55, 0x37, 0x88, 0x19, 0xB2, 0xF1, 0xE7}};

// Bits of the parameter-type word: a set bit means the host's own value is used instead of the
// style's.
enum : ULONG {
  kTextParamString = 0x1,          // the host's text instead of the default text
  kTextParamFont = 0x10,           // the host's font
  kTextParamColour = 0x100,        // the host's text colour
  kTextParamBkColour = 0x1000,     // a colour background in the host's colour
  kTextParamImage = 0x2000,        // the host's picture as the background
  kTextParamVideo = 0x4000,        // the host's video as the background
  kTextParamTitle = 0x10000,       // a title; closing credits without it
  kTextParamCredits = 0x20000,     // the getters answer from the credits look
  kTextParamDurations = 0x100000,  // GetDuration answers from the host's durations
  kTextParamNoLeader = 0x400000,   // no leader before a title
  kTextParamAllowed = 0x00537111,
};

struct IPLText : IUnknown {
  static constexpr const IID& kIid = IID_IPLText;
  virtual HRESULT SetTextDurations(_PL_TEXT_DURATION durations) = 0;
  // Each non-null pointer receives a new string.
  virtual HRESULT GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription) = 0;
  virtual HRESULT SetString(BSTR textString) = 0;
  virtual HRESULT GetString(BSTR* pTextString) = 0;
  virtual HRESULT SetFont(BSTR textFont) = 0;
  virtual HRESULT GetFont(BSTR* pTextFont) = 0;
  virtual HRESULT SetColor(ULONG color) = 0;
  virtual HRESULT GetColor(ULONG* pColor) = 0;
  virtual HRESULT SetBkColor(ULONG bkColor) = 0;
  virtual HRESULT GetBkColor(ULONG* pBkColor) = 0;
  virtual HRESULT SetImage(BSTR imageFileName) = 0;
  virtual HRESULT SetVideo(BSTR videoFileName) = 0;
  // E_INVALIDARG, the word unchanged, for a bit outside kTextParamAllowed.
  virtual HRESULT SetParamType(ULONG dwType) = 0;
  virtual HRESULT GetParamType(ULONG* pdwType) = 0;
  // The text's length less its dissolve; E_FAIL when either is negative.
  virtual HRESULT GetDuration(float* pTextDur) = 0;
  virtual HRESULT ConstructText() = 0;
  // E_POINTER before the first render, the formats kept all the same.
  virtual HRESULT SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) = 0;
  // S_FALSE, *ppTimeline untouched, when the text to show is empty.
  virtual HRESULT RenderText(IAMTimeline** ppTimeline, LONG bPreview) = 0;
};

struct IPLText2 : IPLText {
  static constexpr const IID& kIid = IID_IPLText2;
  // Sets the language of every localized text of the module as well.
  virtual HRESULT SetLocale(ULONG locale) = 0;
  virtual HRESULT GetLocale(ULONG* pLocale) = 0;
  virtual HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) = 0;
};
