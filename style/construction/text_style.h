// One complete look of a title or of closing credits: the text, its font, colour, layout,
// shadow and animation, the background behind it and what is shown in front, its timing and
// its sound. The text object keeps one record of the host's own values, one template and one
// per text-style file, and renders from a copy.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

// The host's nine durations of a text, in the host's order. The text object reads
// ctIntroDuration (the total length), ctIntroDissolveDuration (the dissolve into what follows),
// ctLogoFadeIn and ctLogoFadeOut (the text's fade lengths); the others are kept and copied.
struct _PL_TEXT_DURATION {
  float ctIntroStart;
  float ctIntroDuration;
  float ctIntroLogoDuration;
  float ctLogoFadeIn;
  float ctIntroDissolveDuration;
  float ctClosingDuration;
  float ctLogoFadeOut;
  float ctClosingLogoDuration;
  float ctClosingDissolveDuration;
};
static_assert(sizeof(_PL_TEXT_DURATION) == 36);

// Animation bits of TextStyle::animFlags.
enum : std::uint32_t {
  kAnimFadeIn = 0x1,
  kAnimFadeOut = 0x2,
  kAnimZoomIn = 0x4,
  kAnimZoomOut = 0x8,
  kAnimTypewriter = 0x10,
  kAnimColourReverse = 0x20,
};

// Kinds of TextStyle::backgroundKind.
enum : std::uint32_t {
  kBackgroundColour = 100,
  kBackgroundPicture = 200,
  kBackgroundVideo = 300,
  kBackgroundTemplate = 400,
  kBackgroundEffects = 500,
};

// Shadow kinds of TextStyle::shadowType.
enum : std::uint32_t {
  kShadowNone = 0,
  kShadowHard = 1,
  kShadowSoft = 2,
  kShadowInner = 3,
};

struct TextStyle {
  std::u16string text;
  // A font description of 14 comma-separated fields (see ParseLogFont).
  std::u16string font;
  std::uint32_t textColour = 0xffffff;  // 0xRRGGBB
  std::uint32_t animFlags = 0;
  // The text's rectangle, fractions of the frame.
  float x0 = 0.1f;
  float x1 = 0.9f;
  float y0 = 0.1f;
  float y1 = 0.9f;
  std::uint32_t horizontalAlign = 1;  // 0 left, 1 centre, 2 right
  std::uint32_t verticalAlign = 1;    // 0 top, 1 centre, 2 bottom
  std::uint32_t shadowType = kShadowNone;
  // Fractions of the frame's width, height and width.
  float shadowDx = 0.0f;
  float shadowDy = 0.0f;
  float shadowSize = 0.0f;
  std::uint32_t backgroundKind = kBackgroundColour;
  // Of the colour background, and of the colour clip laid under the other kinds.
  std::uint32_t backgroundColour = 0xff000000;
  std::u16string backgroundPicture;
  std::u16string backgroundVideo;
  std::u16string backgroundTemplate;
  std::u16string foregroundTemplate;  // an overlay animation shown in front of the text
  std::u16string leader;              // a video shown before a title
  // The length of the leader the last render placed: where background and text begin.
  float leaderLength = 0.0f;
  _PL_TEXT_DURATION durations{};
  // The text's opacity at the start and end of its fades.
  float fadeInFrom = 0.0f;
  float fadeInTo = 1.0f;
  float fadeOutFrom = 1.0f;
  float fadeOutTo = 0.0f;
  std::u16string audioFile;  // relative to the style's folder
  float audioGain = 1.0f;
  float audioFadeIn = 0.0f;
  float audioFadeOut = 0.0f;
};
