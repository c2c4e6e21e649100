// The text object of a style module: titles and closing credits. It reads the style's
// text-style file ("<module>_Title.xml" or "<module>_Credits.xml" in the style's folder),
// merges the host's own settings into that look, and builds a small timeline of one video
// track (leader, background, the text as one effect of the outside text effect class, overlay
// and foreground effects) and, optionally, one audio composition with the style's sound, which
// it writes into a new editing timeline for the host. The object draws nothing itself.
//
// Both style modules serve this same class under their own identities.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/server.h"
#include "style/construction/text_interfaces.h"
#include "style/construction/text_style.h"
#include "style/timeline/localized_text.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/param_table.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/xml_access.h"
#include "style/timeline/xml_effect_specs.h"

class Kelvane_AText final : public IPLText2, public winplat::ObjectRoot {
 public:
  // module_path: the Windows path of the module that serves the class; the style's folder is
  // the folder beside it named after the module, and the text-style files are named after it.
  Kelvane_AText(winplat::ComServer& server, std::string_view module_path);

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  // ---- IPLText ----
  HRESULT SetTextDurations(_PL_TEXT_DURATION durations) override;
  HRESULT GetInfo(BSTR* pInternalName, BSTR* pLocalName, BSTR* pDescription) override;
  HRESULT SetString(BSTR textString) override;
  HRESULT GetString(BSTR* pTextString) override;
  HRESULT SetFont(BSTR textFont) override;
  HRESULT GetFont(BSTR* pTextFont) override;
  HRESULT SetColor(ULONG color) override;
  HRESULT GetColor(ULONG* pColor) override;
  HRESULT SetBkColor(ULONG bkColor) override;
  HRESULT GetBkColor(ULONG* pBkColor) override;
  HRESULT SetImage(BSTR imageFileName) override;
  HRESULT SetVideo(BSTR videoFileName) override;
  HRESULT SetParamType(ULONG dwType) override;
  HRESULT GetParamType(ULONG* pdwType) override;
  HRESULT GetDuration(float* pTextDur) override;
  HRESULT ConstructText() override;
  HRESULT SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) override;
  HRESULT RenderText(IAMTimeline** ppTimeline, LONG bPreview) override;

  // ---- IPLText2 ----
  HRESULT SetLocale(ULONG locale) override;
  HRESULT GetLocale(ULONG* pLocale) override;
  HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) override;

  // The look a render would use: the style file's look (title or credits by the parameter
  // type) with the host's chosen values in place of the style's. E_POINTER for null.
  HRESULT LoadTextStyle(TextStyle* out);

  // Reads the text-style file (relative to the style's folder) into record; false, the record
  // untouched, when there is no such file. Keeps the file's text, foreground and effect
  // background elements for the next render.
  bool ReadTextStyleFile(std::u16string_view name, TextStyle& record);

  // The parts of a render, on the text timeline's video track.
  void AddLeader(TextStyle& look, destl::Track& track);
  void AddBackground(const TextStyle& look, destl::Track& track);
  void AddColorClip(float length, std::uint32_t colour, destl::Track& track, float start);
  void AddPictureBackground(float length, std::u16string_view picture, destl::Track& track, float start,
                            std::uint32_t colour);
  void AddVideoBackground(float length, std::u16string_view video, destl::Track& track, float start);
  void AddTemplateBackground(float length, std::u16string_view name, destl::Track& track, float start,
                             std::uint32_t colour);
  void AddEffectBackground(const TextStyle& look, destl::Track& track);
  void AddTextOverlay(const TextStyle& look, destl::Track& track);
  void AddOverlayTemplate(float length, std::u16string_view name, destl::Track& track, float start);
  void AddForeground(const TextStyle& look, destl::Track& track);
  void AddAudioClip(const TextStyle& look);

  // The style's folder followed by name; the folder alone for an empty name.
  std::u16string StyleDataPath(std::u16string_view name = {}) const;
  // A look's file name: as written when it carries a drive letter, else in the style's folder.
  std::u16string LookFilePath(std::u16string_view name) const;
  // For a final render at 24 to 26 frames per second, the file with "_25" in place of every
  // "_30" of path when there is one; path otherwise.
  std::u16string FrameRateVariant(std::u16string_view path) const;
  // Seconds of the first video stream of the style file name; -1 when it cannot be measured.
  float GetVideoLength(std::u16string_view name) const;
  // Seconds of the overlay animation template name; -1 when it cannot be read.
  float GetOverlayTemplateDuration(std::u16string_view name) const;

  const std::u16string& GetStyleDirectory() const { return styleDirectory; }
  const std::u16string& GetFileStem() const { return fileStem; }
  const TextStyle& Automatic() const { return automatic; }
  const TextStyle& Title() const { return title; }
  const TextStyle& Credits() const { return credits; }
  // The model of the last render; null before the first.
  const std::shared_ptr<destl::TimeLine>& GetTimeline() const { return timeline; }
  const XmlNode& TextElement() const { return textElement; }
  const XmlNode& ForegroundElement() const { return foregroundElement; }
  const XmlNode& BackgroundElement() const { return backgroundElement; }

 private:
  ~Kelvane_AText() override = default;

  // The record the getters answer from.
  const TextStyle& ChosenRecord() const;

  void ReadDurations(XmlNode element, TextStyle& record);
  void ReadAudioClip(XmlNode element, TextStyle& record);
  void ReadLeader(XmlNode element, TextStyle& record);
  void ReadBackground(XmlNode element, TextStyle& record);
  void ReadColourBackground(XmlNode element, TextStyle& record);
  void ReadImageBackground(XmlNode element, TextStyle& record);
  void ReadVideoBackground(XmlNode element, TextStyle& record);
  void ReadTemplateBackground(XmlNode element, TextStyle& record);
  void ReadForeground(XmlNode element, TextStyle& record);
  void ReadText(XmlNode element, TextStyle& record);
  void ReadTextColour(XmlNode element, TextStyle& record);
  void ReadFont(XmlNode element, TextStyle& record);
  void ReadLayout(XmlNode element, TextStyle& record);
  void ReadAnimations(XmlNode element, TextStyle& record);
  void ReadTextEffect(XmlNode element, TextStyle& record);
  void ReadShadowOffsets(XmlNode element, TextStyle& record);
  void ReadAlignment(XmlNode element, TextStyle& record);
  static std::uint32_t ReadRgbAttributes(XmlNode element);

  // Places one effect of param on track from start to end.
  static void PlaceEffect(const MPEffectParam& param, destl::Track& track, float start, float end);

  std::u16string internalName;
  std::u16string fileStem;
  ULONG language = 0;
  LocalizedText localName;
  LocalizedText description;
  LocalizedText titleTexts;
  LocalizedText creditsTexts;
  TextStyle current;
  TextStyle automatic;
  TextStyle title;
  TextStyle credits;
  ULONG paramType = kTextParamString;
  std::shared_ptr<destl::TimeLine> timeline;
  std::vector<std::shared_ptr<MPEffectParam>> foregroundEffects;
  std::shared_ptr<XMLEffectSpecs> effectSpecs;
  XmlNode textElement;
  XmlNode foregroundElement;
  XmlNode backgroundElement;
  std::u16string styleDirectory;
  // Zero until the host gives its formats: a zero rate never picks a frame-rate variant.
  PL_VIDEO_FORMAT videoFormat{};
  PL_AUDIO_FORMAT audioFormat{};
  LONG preview = 0;
};

// The second style module serves the same class.
using Kelvane_BText = Kelvane_AText;

// Seconds of the first video stream of a media file (Windows path); -1 when the media detector
// cannot be made, the file has no video stream or its length cannot be read.
float VideoLengthOf(std::u16string_view path);
// The text effect's keyframe tables of a look, times in seconds from the text's start: its
// opacity for the fade bits, its character height for the zoom bits, the text typed out for
// the typewriter bit, text and background colours changing places for the colour-reverse bit.
std::vector<ParamTable> TextKeyframeTables(const TextStyle& look);
// Whether the file of a Windows path exists (a folder does not count); a path longer than the
// platform's path limit in the ANSI code page counts as missing.
bool WidePathExists(std::u16string_view path);
// The text through EscapeText.
std::u16string EscapeTextString(std::u16string text);
