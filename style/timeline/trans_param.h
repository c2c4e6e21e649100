// The standard transitions of the editing services, each named by its class and given the
// properties of its kind from keyframe lists (a list of one key that holds the default writes
// nothing).
#pragma once

#include "style/timeline/effect_param.h"
#include "style/timeline/keyframes.h"

namespace destl {

class TransParam : public EffectParam {
 public:
  enum Kind : LONG {
    kCut = 0,
    kTransition = 1,
    kBlinds = 2,
    kCompositor = 3,
    kFade = 4,
    kIris = 5,
    kKey = 6,
    kPixelate = 7,
    kRadialWipe = 8,
    kSlide = 9,
    kSpiral = 10,
    kStretch = 11,
    kWheel = 12,
    kWipe = 13,
    kZigzag = 14,
    kBarn = 15,
    kInset = 16,
  };

  // A kind outside 0 to 16 is a transition named "NONE" without a class.
  explicit TransParam(LONG kind);

  TransParam* Clone() const override;
  HRESULT SetProperties(IAMTimeline* timeline, IAMTimelineObj* node, BYTE preview) override;

  LONG kind;
  // The compositor's geometry, for a 320 x 240 frame; written scaled to the output frame.
  KeyframeList height_keys;
  KeyframeList width_keys;
  KeyframeList offset_x_keys;
  KeyframeList offset_y_keys;
  LONG key_type = 0;
  LONG key_colour = 0xFFFFFF;      // "RGB", written for key type 0
  TextKeyframeList style_keys;     // "irisStyle", "wipeStyle", "slideStyle" or "stretchStyle"
  KeyframeList bands_keys;         // long
  KeyframeList overlap_keys;       // float
  KeyframeList max_square_keys;    // long
  KeyframeList spokes_keys;        // long
  KeyframeList grid_size_x_keys;   // long
  KeyframeList grid_size_y_keys;   // long
  KeyframeList progress_keys;      // float
};

}  // namespace destl
