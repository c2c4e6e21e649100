// The text timeline: one video composition of one track holding, in this order, an optional
// leader video, the background, the text effect, an optional overlay animation in front and
// the style's foreground effects; and, when the style has a sound, one audio composition. A
// transition among the look's effects blends the track with nothing: it fades the look in
// from nothing, or out into nothing where it ends with the track's last clip.
//
// With S the leader's length (0 without one) and T the look's total length, the look itself
// (background, text, front) runs from S to S + T, after the leader, so that a leader never
// hides part of the text; the sound runs from 0 to T.
#include <algorithm>
#include <cstdint>

#include "platform/ui/gdi.h"
#include "style/construction/text_object.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/object_probe.h"
#include "style/timeline/param_table.h"
#include "style/timeline/string_util.h"
#include "style/timeline/style_registry_key.h"
#include "style/timeline/units.h"

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Every row of the typewriter holds the text typed so far, so one row a character would grow
// with the square of the text: the rows of a long text, and everything made of them, would
// take gigabytes. They hold at most this many units together.
constexpr std::uint64_t kTypedUnits = std::uint64_t{4} << 20;

// The characters each step of the typewriter adds: one, unless the rows of a text that long
// would hold more than kTypedUnits; then the fewest that keep them within it.
std::size_t TypewriterStep(std::size_t length) {
  const std::uint64_t n = length;
  // Steps of c characters make ceil(n / c) rows of c, 2c, ... characters, the last one n.
  const auto units = [n](std::uint64_t c) {
    const std::uint64_t rows = (n + c - 1) / c;
    return c * (rows - 1) * rows / 2 + n;
  };
  // Fewer characters a step than n^2 / (2 kTypedUnits) always hold more than kTypedUnits.
  std::uint64_t step = std::clamp<std::uint64_t>(n / 2 * n / kTypedUnits, 1, std::max<std::uint64_t>(n, 1));
  while (step < n && units(step) > kTypedUnits) ++step;
  return static_cast<std::size_t>(step);
}

}  // namespace

HRESULT Kelvane_AText::RenderText(IAMTimeline** ppTimeline, LONG bPreview) {
  preview = bPreview;
  // The host's kept formats are not applied: the text timeline has the model's own output
  // format, and the kept frame rate only picks frame-rate variants of the style's videos.
  timeline = std::make_shared<destl::TimeLine>();
  TextStyle look;
  LoadTextStyle(&look);
  if (look.text.empty()) return S_FALSE;

  destl::Composition composition;
  destl::Track track;
  foregroundEffects.clear();
  AddLeader(look, track);
  AddBackground(look, track);
  AddTextOverlay(look, track);
  if (!look.foregroundTemplate.empty()) {
    AddOverlayTemplate(look.durations.ctIntroDuration, look.foregroundTemplate, track, look.leaderLength);
  }
  AddForeground(look, track);
  composition.AddTrack(track);
  timeline->AddVideoComposition(composition);
  AddAudioClip(look);
  timeline->Prepare();
  if (!ppTimeline) return E_POINTER;
  // What the build meets on the way is its own business: the host gets whatever timeline it
  // made.
  timeline->Build(ppTimeline, bPreview != 0);
  return S_OK;
}

void Kelvane_AText::PlaceEffect(const MPEffectParam& param, destl::Track& track, float start, float end) {
  destl::VideoEffect effect;
  effect.SetStart(start);
  effect.SetEnd(end);
  effect.SetParam(param);
  track.AddEffect(effect);
}

void Kelvane_AText::AddLeader(TextStyle& look, destl::Track& track) {
  if (!(paramType & kTextParamTitle) || look.leader.empty()) return;
  const std::u16string path = FrameRateVariant(LookFilePath(look.leader));
  if (!WidePathExists(path)) return;
  // The file that is placed is the one measured; a leader that cannot be measured, or that
  // claims to last longer than a style's files may say, is left out rather than placed with a
  // length it does not have.
  const float length = VideoLengthOf(path);
  if (!(length > 0.0f && length <= kLongestFileSeconds)) return;
  look.leaderLength = length;
  destl::SrcClip clip(path.c_str(), 0.0f, length, 0.0f, length);
  clip.SetKind(destl::kClipVideo);
  track.AddClip(clip);
}

void Kelvane_AText::AddBackground(const TextStyle& look, destl::Track& track) {
  const float length = look.durations.ctIntroDuration;
  const float start = look.leaderLength;
  switch (look.backgroundKind) {
    case kBackgroundColour:
      AddColorClip(length, look.backgroundColour, track, start);
      break;
    case kBackgroundPicture:
      AddPictureBackground(length, look.backgroundPicture, track, start, look.backgroundColour);
      break;
    case kBackgroundVideo:
      AddVideoBackground(length, look.backgroundVideo, track, start);
      break;
    case kBackgroundTemplate:
      AddTemplateBackground(length, look.backgroundTemplate, track, start, look.backgroundColour);
      break;
    case kBackgroundEffects:
      AddEffectBackground(look, track);
      break;
    default:
      break;
  }
}

void Kelvane_AText::AddColorClip(float length, std::uint32_t colour, destl::Track& track, float start) {
  destl::SrcClip clip(u"Color", 0.0f, length, start, start + length);
  clip.SetKind(destl::kClipColour);
  clip.SetColour(static_cast<std::int32_t>(colour));
  track.AddClip(clip);
}

void Kelvane_AText::AddPictureBackground(float length, std::u16string_view picture, destl::Track& track, float start,
                                         std::uint32_t colour) {
  AddColorClip(length, colour, track, start);
  if (picture.empty()) return;
  const std::u16string path = LookFilePath(picture);
  if (!WidePathExists(path)) return;
  MPEffectParam effect(CLSID_PictureEffect, 0, 0, 0);
  effect.SetWideText("PictureFile", path);
  effect.SetText("ResizeMode", "zoomfill");
  PlaceEffect(effect, track, start, start + length);
}

void Kelvane_AText::AddVideoBackground(float length, std::u16string_view video, destl::Track& track, float start) {
  const std::u16string path = FrameRateVariant(LookFilePath(video));
  if (!WidePathExists(path)) {
    AddColorClip(length, 0, track, start);
    return;
  }
  destl::SrcClip clip(path.c_str(), 0.0f, length, start, start + length);
  clip.SetKind(destl::kClipVideo);
  track.AddClip(clip);
}

void Kelvane_AText::AddTemplateBackground(float length, std::u16string_view name, destl::Track& track, float start,
                                          std::uint32_t colour) {
  AddColorClip(length, colour, track, start);
  AddOverlayTemplate(length, name, track, start);
}

void Kelvane_AText::AddEffectBackground(const TextStyle& look, destl::Track& track) {
  const float length = look.durations.ctIntroDuration;
  const float start = look.leaderLength;
  AddColorClip(length, look.backgroundColour, track, start);
  if (!backgroundElement.IsValid()) return;
  if (const std::shared_ptr<MPEffectParam> stack = effectSpecs->BuildStack(backgroundElement, nullptr)) {
    PlaceEffect(*stack, track, start, start + length);
  }
  backgroundElement = XmlNode();
}

void Kelvane_AText::AddOverlayTemplate(float length, std::u16string_view name, destl::Track& track, float start) {
  MPEffectParam effect(CLSID_VogEffect, MPEffectParam::kEffect);
  effect.SetWideText("VogFile", name);
  effect.SetWideText("VogPath", styleDirectory);
  PlaceEffect(effect, track, start, start + length);
}

void Kelvane_AText::AddForeground(const TextStyle& look, destl::Track& track) {
  if (foregroundElement.IsValid()) {
    if (std::shared_ptr<MPEffectParam> stack = effectSpecs->BuildStack(foregroundElement, nullptr)) {
      foregroundEffects.push_back(std::move(stack));
    }
    foregroundElement = XmlNode();
  }
  const float start = look.leaderLength;
  for (const std::shared_ptr<MPEffectParam>& effect : foregroundEffects) {
    PlaceEffect(*effect, track, start, start + look.durations.ctIntroDuration);
  }
}

void Kelvane_AText::AddTextOverlay(const TextStyle& look, destl::Track& track) {
  MPEffectParam text(CLSID_TextEffect, MPEffectParam::kEffect);
  if (HasDispatchMember(CLSID_TextEffect, winplat::BstrFromText(u"AutoResize"))) text.SetLong("AutoResize", 0);
  text.SetLong("Normalised", 1);
  text.SetWideText("FontSetting", look.font);
  text.SetLong("TextColor", static_cast<LONG>(look.textColour));
  text.SetWideText("TextString", EscapeTextString(look.text));
  text.SetFloat("LayoutX0", look.x0);
  text.SetFloat("LayoutX1", look.x1);
  text.SetFloat("LayoutY0", look.y0);
  text.SetFloat("LayoutY1", look.y1);
  text.SetLong("HorizAlign", static_cast<LONG>(look.horizontalAlign));
  text.SetLong("VertAlign", static_cast<LONG>(look.verticalAlign));
  text.SetLong("ShadowType", static_cast<LONG>(look.shadowType));
  text.SetFloat("HorizShadow", look.shadowDx);
  text.SetFloat("VertShadow", look.shadowDy);
  text.SetFloat("ShadowSize", look.shadowSize);
  for (const ParamTable& table : TextKeyframeTables(look)) text.AddKeyframes(table);
  if (look.backgroundKind == kBackgroundColour && (look.animFlags & kAnimColourReverse)) text.SetLong("BkgndMode", 2);

  // Only the text element's "param" children are parameters of the effect; its other children
  // (colour, font, layout, animations, shadow, alignment) were read into the look.
  if (textElement.IsValid()) {
    XmlNode params = textElement;
    params.SelectNodes(u"param");
    effectSpecs->ParseParams(params, text);
    textElement = XmlNode();
  }
  PlaceEffect(text, track, look.leaderLength, look.leaderLength + look.durations.ctIntroDuration);
}

std::vector<ParamTable> TextKeyframeTables(const TextStyle& look) {
  std::vector<ParamTable> tables;
  const double total = look.durations.ctIntroDuration;
  const double fade_in = look.durations.ctLogoFadeIn;
  const double fade_out = look.durations.ctLogoFadeOut;
  // The text is fully in between a and b; the fades take at most the first 40 and the last 40
  // per cent of it.
  double a = std::min(fade_in, 0.4 * total);
  double b = std::max(total - fade_out, 0.6 * total);
  const auto add = [&tables](ParamTable& table) {
    table.times_in_seconds = 1;
    tables.push_back(std::move(table));
  };

  if (look.animFlags & (kAnimFadeIn | kAnimFadeOut)) {
    ParamTable fade("TextFade", 'f', nullptr);
    double first = (look.animFlags & kAnimFadeIn) ? look.fadeInFrom : look.fadeInTo;
    double last = (look.animFlags & kAnimFadeOut) ? look.fadeOutTo : look.fadeOutFrom;
    if (a < 0.001) {
      a = 0.0;
      first = look.fadeInTo;
    }
    if (b + 0.001 > total) {
      b = total;
      last = look.fadeOutFrom;
    }
    fade.AddKey(0.0f, first);
    if (a > 0.0) fade.AddInterpolatedKey(static_cast<float>(a), look.fadeInTo);
    if (b < total) fade.AddInterpolatedKey(static_cast<float>(b), look.fadeOutFrom);
    fade.AddInterpolatedKey(static_cast<float>(total), last);
    add(fade);
  }
  if (look.animFlags & (kAnimZoomIn | kAnimZoomOut)) {
    ParamTable zoom("CharHeight", 'f', nullptr);
    LOGFONTA font{};
    ParseLogFont(&font, look.font);
    const double height = static_cast<float>(font.lfHeight);
    zoom.AddKey(0.0f, (look.animFlags & kAnimZoomIn) ? -1.0 : height);
    zoom.AddInterpolatedKey(static_cast<float>(a), height);
    zoom.AddInterpolatedKey(static_cast<float>(b), height);
    zoom.AddInterpolatedKey(static_cast<float>(total), (look.animFlags & kAnimZoomOut) ? -1.0 : height);
    add(zoom);
  }
  if (look.animFlags & kAnimTypewriter) {
    ParamTable typed("TextString", 'S', nullptr);
    // Typing ends before the fade-out and the dissolve; with no time left for it the text
    // stands whole from the start rather than being typed at times before the text begins.
    const float span = std::max(0.0f, look.durations.ctIntroDuration - look.durations.ctLogoFadeOut -
                                          look.durations.ctIntroDissolveDuration);
    const std::size_t length = look.text.size();
    const std::size_t count = length + 1;
    const std::size_t step = TypewriterStep(length);
    typed.AddKey(0.0f, u"");
    for (std::size_t i = 0; i < length;) {
      i = std::min(i + step, length);
      // A step never shows half of a character written as a surrogate pair: the character
      // appears whole one step later.
      const bool splits_pair = i < length && IsHighSurrogate(look.text[i - 1]) && IsLowSurrogate(look.text[i]);
      typed.AddKey(static_cast<float>(i) * span / static_cast<float>(count),
                   EscapeTextString(look.text.substr(0, splits_pair ? i - 1 : i)));
    }
    add(typed);
  }
  if (look.animFlags & kAnimColourReverse) {
    ParamTable colours('l', "TextColorR", "TextColorG", "TextColorB", "BkgndColorR", "BkgndColorG", "BkgndColorB",
                       nullptr);
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<LONG>((colour >> shift) & 0xFF); };
    const std::uint32_t fg = look.textColour, bg = look.backgroundColour;
    colours.AddKey(0.0f, channel(fg, 16), channel(fg, 8), channel(fg, 0), channel(bg, 16), channel(bg, 8),
                   channel(bg, 0));
    colours.AddInterpolatedKey(static_cast<float>(a), channel(fg, 16), channel(fg, 8), channel(fg, 0),
                               channel(bg, 16), channel(bg, 8), channel(bg, 0));
    colours.AddInterpolatedKey(static_cast<float>(b), channel(bg, 16), channel(bg, 8), channel(bg, 0),
                               channel(fg, 16), channel(fg, 8), channel(fg, 0));
    add(colours);
  }
  return tables;
}

void Kelvane_AText::AddAudioClip(const TextStyle& look) {
  StyleRegistryKey key;
  key.Open();
  if (key.IsFlagSet(kSoundEffectsDisable) || look.audioFile.empty()) return;
  const std::u16string path = StyleDataPath(look.audioFile);
  if (!WidePathExists(path)) return;
  const float total = look.durations.ctIntroDuration;
  destl::Composition composition;
  destl::SrcClip clip(path.c_str());
  clip.SetKind(destl::kClipSound);
  clip.SetTimes(0.0f, total, 0.0f, total);
  clip.SetFadeInStart(0.0f);
  clip.SetFadeInEnd(look.audioFadeIn);
  clip.SetFadeOutStart(total - look.audioFadeOut);
  clip.SetFadeOutEnd(total);
  clip.SetGain(look.audioGain);
  composition.AddNewTrack(destl::kTrackSound).AddClip(clip);
  timeline->AddAudioComposition(composition);
}
