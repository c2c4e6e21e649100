// Keyframe lists of the effect parameters and their writing as one timeline property each.
// Keys are kept in the order added (callers add them in rising time); a key at 0 seconds
// starts a list afresh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/des/media_type.h"
#include "style/timeline/param_properties.h"

struct Keyframe {
  BYTE interpolate = 0;     // 0 jump, 1 interpolate
  REFERENCE_TIME time = 0;  // from the start of the node
  union {
    LONG long_value = 0;  // in long lists
    float float_value;    // in float lists
  };
};

struct TextKeyframe {
  BYTE interpolate = 0;
  REFERENCE_TIME time = 0;
  std::u16string text;
};

using KeyframeList = std::vector<Keyframe>;
using TextKeyframeList = std::vector<TextKeyframe>;

// Appends a key at seconds; at exactly 0 seconds the list is emptied first and the key jumps.
void AddLongKeyframe(KeyframeList& list, LONG value, float seconds, BYTE interpolate);
void AddFloatKeyframe(KeyframeList& list, float value, float seconds, BYTE interpolate);

// Write a list as the property name: nothing for an empty list (false) or for a single key
// holding the default (true); otherwise the first key's value as the static value and every
// further key with its time and flag (true).
bool WriteKeyframes(destl::ParamProperties& properties, std::u16string_view name, const TextKeyframeList& list,
                    std::u16string_view default_text);
bool WriteLongKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                        LONG default_value);
bool WriteFloatKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                         float default_value);

// The output frame size of the timeline's first group, from its media type's video format
// block. E_POINTER for a null timeline or a group without a video format block; the failing
// call's result when the group cannot be read.
HRESULT GetGroupFrameSize(IAMTimeline* timeline, LONG* width, LONG* height);
