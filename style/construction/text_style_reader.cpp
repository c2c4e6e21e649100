// The text-style file reader: one XML file, plain or scrambled, with the root "textstyle" and
// the sections "durations", "audioclip", "leader", "background", "foreground" and "text" in
// any order, becomes one look. Nothing in a present file fails the read: whatever is missing
// or cannot be read keeps its default or the record's earlier value.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "style/construction/text_object.h"
#include "style/timeline/units.h"

namespace {

// Shadow offsets are written in pixels of a 320 x 240 frame.
constexpr float kPerPixelX = 0.003125f;
constexpr float kPerPixelY = 0.004166667f;

constexpr float kTitleLength = 4.5f;
constexpr float kCreditsLength = 7.0f;
constexpr float kFadeLength = 1.5f;

struct Keyword {
  std::u16string_view text;
  std::uint32_t value;
};

constexpr Keyword kShadowKinds[] = {{u"softshadow", kShadowSoft}, {u"hardshadow", kShadowHard}, {u"innershadow", kShadowInner}};
constexpr Keyword kHorizontal[] = {{u"left", 0}, {u"center", 1}, {u"right", 2}};
constexpr Keyword kVertical[] = {{u"top", 0}, {u"center", 1}, {u"bottom", 2}};
constexpr Keyword kAnimations[] = {{u"fadein", kAnimFadeIn},       {u"fadeout", kAnimFadeOut},
                                   {u"zoomin", kAnimZoomIn},       {u"zoomout", kAnimZoomOut},
                                   {u"typewriter", kAnimTypewriter}, {u"colorreverse", kAnimColourReverse}};

// The value of an exact, case-sensitive keyword; false for any other text.
template <std::size_t N>
bool FindKeyword(const Keyword (&table)[N], std::u16string_view text, std::uint32_t* value) {
  for (const Keyword& keyword : table) {
    if (keyword.text == text) {
      *value = keyword.value;
      return true;
    }
  }
  return false;
}

std::u16string Attribute(const XmlNode& element, std::u16string_view name) {
  return element.SelectNode(u"@" + std::u16string(name)).GetText();
}

float FloatAttribute(const XmlNode& element, std::u16string_view name, float default_value) {
  return NarrowToFloat(element.SelectNode(u"@" + std::u16string(name)).GetFloat(default_value));
}

// A length or a fade in seconds: one that is not a number within kLongestFileSeconds of 0
// reads as missing.
float DurationAttribute(const XmlNode& element, std::u16string_view name, float default_value) {
  const double value = element.SelectNode(u"@" + std::u16string(name)).GetDouble(default_value);
  return std::fabs(value) <= kLongestFileSeconds ? static_cast<float>(value) : default_value;
}

// Whether a look may last `length` seconds: at least one of the timeline's 100-ns units, and
// no longer than a style's files may say. A look of no time would lay the text over nothing.
bool IsLookLength(double length) { return length >= 1e-7 && length <= kLongestFileSeconds; }

// A measured length replaces the total duration; a failed measurement, or one that is no
// look's length, keeps the one before.
void TakeMeasuredLength(float length, TextStyle& record) {
  if (IsLookLength(length)) record.durations.ctIntroDuration = length;
}

}  // namespace

bool Kelvane_AText::ReadTextStyleFile(std::u16string_view name, TextStyle& record) {
  const std::u16string path = StyleDataPath(name);
  if (!WidePathExists(path)) return false;
  // The kept elements describe this file alone: a foreground or effect background that an
  // earlier read of the other look kept must not show in this one.
  textElement = XmlNode();
  foregroundElement = XmlNode();
  backgroundElement = XmlNode();
  XmlDocument document(path, u"textstyle");
  const XmlNode& root = document.root;
  ReadDurations(root.SelectNode(u"durations"), record);
  ReadAudioClip(root.SelectNode(u"audioclip"), record);
  ReadLeader(root.SelectNode(u"leader"), record);
  ReadBackground(root.SelectNode(u"background"), record);
  ReadForeground(root.SelectNode(u"foreground"), record);
  ReadText(root.SelectNode(u"text"), record);
  return true;
}

void Kelvane_AText::ReadDurations(XmlNode element, TextStyle& record) {
  _PL_TEXT_DURATION& d = record.durations;
  d.ctLogoFadeIn = kFadeLength;
  d.ctLogoFadeOut = kFadeLength;
  d.ctIntroStart = 0.0f;
  d.ctIntroLogoDuration = 0.0f;
  d.ctIntroDissolveDuration = DurationAttribute(element, u"dissolve", 1.0f);
  // A total that is no look's length (0, negative, not a number) reads as missing: the title or
  // the credits take their kind's length.
  const float kind_length = (paramType & kTextParamTitle) ? kTitleLength : kCreditsLength;
  const double total = element.SelectNode(u"@total").GetDouble(kind_length);
  d.ctIntroDuration = IsLookLength(total) ? static_cast<float>(total) : kind_length;
}

void Kelvane_AText::ReadAudioClip(XmlNode element, TextStyle& record) {
  if (!element.IsValid()) return;
  record.audioFile = Attribute(element, u"value");
  record.audioGain = static_cast<float>(DecibelToGain(FloatAttribute(element, u"gaindb", 0.0f)));
  record.audioFadeIn = DurationAttribute(element, u"fadein", 0.0f);
  record.audioFadeOut = DurationAttribute(element, u"fadeout", 0.0f);
}

void Kelvane_AText::ReadLeader(XmlNode element, TextStyle& record) {
  if (element.IsValid()) record.leader = Attribute(element, u"value");
}

void Kelvane_AText::ReadBackground(XmlNode element, TextStyle& record) {
  if (!element.IsValid()) return;
  const std::u16string type = Attribute(element, u"type");
  // The colour of the clip laid under every kind but the colour background itself.
  if (const XmlNode colour = element.SelectNode(u"@color"); colour.IsValid()) {
    record.backgroundColour = static_cast<std::uint32_t>(colour.GetLong(0)) | 0xFF000000u;
  }
  if (type == u"color") {
    ReadColourBackground(element, record);
  } else if (type == u"video") {
    ReadVideoBackground(element, record);
  } else if (type == u"image") {
    ReadImageBackground(element, record);
  } else if (type == u"vog") {
    ReadTemplateBackground(element, record);
  } else if (type == u"fx") {
    record.backgroundKind = kBackgroundEffects;
    backgroundElement = element;
  }
}

void Kelvane_AText::ReadColourBackground(XmlNode element, TextStyle& record) {
  record.backgroundKind = kBackgroundColour;
  record.backgroundColour = ReadRgbAttributes(element) | 0xFF000000u;
}

void Kelvane_AText::ReadImageBackground(XmlNode element, TextStyle& record) {
  record.backgroundKind = kBackgroundPicture;
  record.backgroundPicture = Attribute(element, u"value");
}

void Kelvane_AText::ReadVideoBackground(XmlNode element, TextStyle& record) {
  record.backgroundKind = kBackgroundVideo;
  record.backgroundVideo = Attribute(element, u"value");
  TakeMeasuredLength(GetVideoLength(record.backgroundVideo), record);
}

void Kelvane_AText::ReadTemplateBackground(XmlNode element, TextStyle& record) {
  record.backgroundKind = kBackgroundTemplate;
  record.backgroundTemplate = Attribute(element, u"value");
  TakeMeasuredLength(GetOverlayTemplateDuration(record.backgroundTemplate), record);
}

void Kelvane_AText::ReadForeground(XmlNode element, TextStyle& record) {
  if (!element.IsValid()) return;
  const std::u16string type = Attribute(element, u"type");
  if (type == u"vog") {
    record.foregroundTemplate = Attribute(element, u"value");
    TakeMeasuredLength(GetOverlayTemplateDuration(record.foregroundTemplate), record);
    foregroundElement = element;
  } else if (type == u"fx") {
    foregroundElement = element;
  }
}

void Kelvane_AText::ReadText(XmlNode element, TextStyle& record) {
  if (const XmlNode child = element.SelectNode(u"color"); child.IsValid()) ReadTextColour(child, record);
  if (const XmlNode child = element.SelectNode(u"font"); child.IsValid()) ReadFont(child, record);
  if (const XmlNode child = element.SelectNode(u"layout"); child.IsValid()) ReadLayout(child, record);
  ReadAnimations(element, record);
  if (const XmlNode child = element.SelectNode(u"effect"); child.IsValid()) ReadTextEffect(child, record);
  if (const XmlNode child = element.SelectNode(u"alignment"); child.IsValid()) ReadAlignment(child, record);
  textElement = element;
}

void Kelvane_AText::ReadTextColour(XmlNode element, TextStyle& record) {
  record.textColour = ReadRgbAttributes(element) & 0xFFFFFFu;
}

void Kelvane_AText::ReadFont(XmlNode element, TextStyle& record) { record.font = Attribute(element, u"value"); }

void Kelvane_AText::ReadLayout(XmlNode element, TextStyle& record) {
  record.x0 = FloatAttribute(element, u"x0", 0.1f);
  record.y0 = FloatAttribute(element, u"y0", 0.1f);
  record.x1 = FloatAttribute(element, u"x1", 0.9f);
  record.y1 = FloatAttribute(element, u"y1", 0.9f);
}

void Kelvane_AText::ReadAnimations(XmlNode element, TextStyle& record) {
  element.SelectNodes(u"anim");
  record.animFlags = 0;
  for (int i = 0; i < element.GetChildCount(); ++i) {
    const XmlNode anim = element.GetChild(i);
    std::uint32_t bit = 0;
    if (!FindKeyword(kAnimations, Attribute(anim, u"type"), &bit)) continue;
    record.animFlags |= bit;
    if (bit == kAnimFadeIn) {
      record.durations.ctLogoFadeIn = DurationAttribute(anim, u"duration", kFadeLength);
      record.fadeInFrom = FloatAttribute(anim, u"initial", 0.0f);
      record.fadeInTo = FloatAttribute(anim, u"final", 1.0f);
    } else if (bit == kAnimFadeOut) {
      record.durations.ctLogoFadeOut = DurationAttribute(anim, u"duration", kFadeLength);
      record.fadeOutFrom = FloatAttribute(anim, u"initial", 1.0f);
      record.fadeOutTo = FloatAttribute(anim, u"final", 0.0f);
    }
  }
}

void Kelvane_AText::ReadTextEffect(XmlNode element, TextStyle& record) {
  std::uint32_t kind = 0;
  if (!FindKeyword(kShadowKinds, Attribute(element, u"type"), &kind)) return;
  record.shadowType = kind;
  ReadShadowOffsets(element, record);
}

void Kelvane_AText::ReadShadowOffsets(XmlNode element, TextStyle& record) {
  record.shadowDx = FloatAttribute(element, u"dx", 0.0f) * kPerPixelX;
  record.shadowDy = FloatAttribute(element, u"dy", 0.0f) * kPerPixelY;
  record.shadowSize = FloatAttribute(element, u"size", 0.0f) * kPerPixelX;
}

void Kelvane_AText::ReadAlignment(XmlNode element, TextStyle& record) {
  FindKeyword(kHorizontal, Attribute(element, u"horizontal"), &record.horizontalAlign);
  FindKeyword(kVertical, Attribute(element, u"vertical"), &record.verticalAlign);
}

std::uint32_t Kelvane_AText::ReadRgbAttributes(XmlNode element) {
  const auto channel = [&](std::u16string_view name) {
    return static_cast<std::uint32_t>(std::clamp(element.SelectNode(u"@" + std::u16string(name)).GetInt(255), 0, 255));
  };
  return channel(u"red") << 16 | channel(u"green") << 8 | channel(u"blue");
}
