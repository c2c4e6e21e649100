/*
 * Looks a transition up by kind number and writes that kind's properties to a timeline object. The
 * constructor takes name and class from a table; SetProperties reads the style text from the same
 * table, then a switch adds the properties of single kinds. The keyframe lists are public fields
 * that can be filled between the two steps. Everything goes into one ParamProperties object, which
 * is committed once at the end.
 */
#include "style/timeline/trans_param.h"

namespace destl {

namespace {

// style_property and style_default are both set or both null in a row; SetProperties tests only
// the first.
struct TransKind {
  const char* name;
  const char16_t* clsid;  // as the timeline carries it, mixed case included
  const char16_t* style_property;
  const char16_t* style_default;
};

// Indexed directly by kind, so the rows must keep the order of TransParam::Kind: kIris is 5 and
// row 5 is IRIS. A row put in the middle would shift the kinds after it to a wrong class.
constexpr TransKind kKinds[] = {
    {"CUT", u"", nullptr, nullptr},
    {"TRANSITION", u"", nullptr, nullptr},
    {"BLINDS", u"{00C429C0-0BA9-11d2-A484-00C04F8EFB69}", nullptr, nullptr},
    {"COMPOSITOR", u"{BB44391D-6ABD-422f-9E2E-385C9DFF51FC}", nullptr, nullptr},
    {"FADE", u"{16B280C5-EE70-11D1-9066-00C04FD9189D}", nullptr, nullptr},
    {"IRIS", u"{3F69F351-0379-11D2-A484-00C04F8EFB69}", u"irisStyle", u"PLUS"},
    {"KEY", u"{C5B19592-145E-11D3-9F04-006008039E37}", nullptr, nullptr},
    {"PIXELATE", u"{4CCEA634-FBE0-11d1-906A-00C04FD9189D}", nullptr, nullptr},
    {"RADIAL_WIPE", u"{424B71AF-0695-11D2-A484-00C04F8EFB69}", u"wipeStyle", u"CLOCK"},
    {"SLIDE", u"{810E402F-056B-11D2-A484-00C04F8EFB69}", u"slideStyle", u"HIDE"},
    {"SPIRAL", u"{ACA97E00-0C7D-11D2-A484-00C04F8EFB69}", nullptr, nullptr},
    {"STRETCH", u"{7658F2A2-0A83-11d2-A484-00C04F8EFB69}", u"stretchStyle", u"SPIN"},
    {"WHEEL", u"{5AE1DAE0-1461-11D2-A484-00C04F8EFB69}", nullptr, nullptr},
    {"WIPE", u"{DE75D012-7A65-11D2-8CEA-00A0C9441E20}", nullptr, nullptr},
    {"ZIGZAG", u"{E6E73D20-0C8A-11D2-A484-00C04F8EFB69}", nullptr, nullptr},
    {"BARN", u"{C3BDF740-0B58-11d2-A484-00C04F8EFB69}", nullptr, nullptr},
    {"INSET", u"{93073C40-0BA5-11D2-A484-00C04F8EFB69}", nullptr, nullptr},
};
constexpr LONG kKindCount = sizeof kKinds / sizeof kKinds[0];

// The geometry lists are made for a 320 x 240 frame.
constexpr LONG kAuthoredWidth = 320;
constexpr LONG kAuthoredHeight = 240;

// A copy of a long list with every value times size / authored, truncated toward zero.
KeyframeList Scaled(const KeyframeList& list, LONG size, LONG authored) {
  // Works on the copy, so a second SetProperties scales from the authored values again. At size
  // 176 for 320, 101 gives 55 and -101 gives -55.
  KeyframeList out = list;
  // The product in 64 bits: large values must not overflow before the division.
  for (Keyframe& key : out)
    key.long_value = static_cast<LONG>(static_cast<long long>(key.long_value) * size / authored);
  return out;
}

}  // namespace

TransParam::TransParam(LONG trans_kind) : kind(trans_kind) {
  is_transition_ = 1;
  if (kind >= 0 && kind < kKindCount) {
    name_ = kKinds[kind].name;
    clsid_ = kKinds[kind].clsid;
  }
}

// The caller owns the new object.
TransParam* TransParam::Clone() const { return new TransParam(*this); }

HRESULT TransParam::SetProperties(IAMTimeline* timeline, IAMTimelineObj* node, BYTE) {
  ParamProperties properties(node);
  // kind is a public field and may have changed since construction, so it is checked again before
  // it indexes the table.
  const bool known = kind >= 0 && kind < kKindCount;
  if (known && kKinds[kind].style_property)
    WriteKeyframes(properties, kKinds[kind].style_property, style_keys, kKinds[kind].style_default);
  switch (kind) {
    case kBlinds:
      WriteLongKeyframes(properties, u"Bands", bands_keys, 10);
      break;
    case kCompositor: {
      LONG width = 0, height = 0;
      // Width and OffsetX follow the frame's width, Height and OffsetY its height. Without a frame
      // size the lists are written as authored.
      const bool sized = SUCCEEDED(GetGroupFrameSize(timeline, &width, &height));
      WriteLongKeyframes(properties, u"Height", sized ? Scaled(height_keys, height, kAuthoredHeight) : height_keys, 0);
      WriteLongKeyframes(properties, u"Width", sized ? Scaled(width_keys, width, kAuthoredWidth) : width_keys, 0);
      WriteLongKeyframes(properties, u"OffsetX", sized ? Scaled(offset_x_keys, width, kAuthoredWidth) : offset_x_keys, 0);
      WriteLongKeyframes(properties, u"OffsetY", sized ? Scaled(offset_y_keys, height, kAuthoredHeight) : offset_y_keys,
                         0);
      break;
    }
    case kFade:
      WriteFloatKeyframes(properties, u"Overlap", overlap_keys, 1.0f);
      break;
    case kKey:
      properties.BeginLong(u"KeyType", key_type);
      if (key_type == 0) properties.BeginLong(u"RGB", key_colour);
      properties.BeginFloat(u"Progress", 1.0f);
      break;
    case kPixelate:
      WriteLongKeyframes(properties, u"MaxSquare", max_square_keys, 50);
      break;
    case kSlide:
      // The same list as for kBlinds, but with a default of 1 instead of 10.
      WriteLongKeyframes(properties, u"Bands", bands_keys, 1);
      break;
    case kSpiral:
    case kZigzag:
      WriteLongKeyframes(properties, u"GridSizeX", grid_size_x_keys, 16);
      WriteLongKeyframes(properties, u"GridSizeY", grid_size_y_keys, 16);
      break;
    case kWheel:
      WriteLongKeyframes(properties, u"Spokes", spokes_keys, 4);
      break;
    default:
      break;
  }
  // Outside the switch, so it also runs for kinds without a case and for a kind beyond the table.
  WriteFloatKeyframes(properties, u"Progress", progress_keys, 0.0f);
  properties.Commit();
  return S_OK;
}

}  // namespace destl
