/*
 * Builds keyframe lists, writes each as one node property, and reads a timeline's frame size. Both
 * Add functions let NewKey deal with the time and then set one member of the key's union. The
 * Write function used later must read that same member, so a list has to be filled and written as
 * one type. The three writers share WriteList, telling it how to read, begin and add a key.
 */
#include "style/timeline/keyframes.h"

#include <cstring>

#include "style/timeline/units.h"

namespace {

// The key at seconds, which starts the list afresh at 0.
Keyframe& NewKey(KeyframeList& list, float seconds, BYTE interpolate) {
  // A new key starts with time 0 and no interpolation, so a key at 0 seconds ignores the caller's
  // flag. Adding keys at 0, 2 and again 0 seconds leaves only the last.
  Keyframe key;
  if (seconds == 0.0f) {
    list.clear();
  } else {
    key.time = SecondsToRefTime(seconds);
    key.interpolate = interpolate;
  }
  list.push_back(key);
  // The reference is good only until the list grows again, so callers set the value at once.
  return list.back();
}

// Nothing for an empty list (false) or a single key holding the default (true); otherwise the
// first key begins the property and every further key is added to it.
template <typename List, typename Value, typename ValueOf, typename Begin, typename Add>
bool WriteList(const List& list, const Value& default_value, ValueOf value_of, Begin begin, Add add) {
  if (list.empty()) return false;
  // With a default of 0, a lone key of 0 is left out, but keys of 0 and 1 are both written.
  if (list.size() == 1 && value_of(list[0]) == default_value) return true;
  begin(list[0]);
  for (std::size_t i = 1; i < list.size(); ++i) add(list[i]);
  return true;
}

}  // namespace

void AddLongKeyframe(KeyframeList& list, LONG value, float seconds, BYTE interpolate) {
  NewKey(list, seconds, interpolate).long_value = value;
}

void AddFloatKeyframe(KeyframeList& list, float value, float seconds, BYTE interpolate) {
  NewKey(list, seconds, interpolate).float_value = value;
}

bool WriteKeyframes(destl::ParamProperties& properties, std::u16string_view name, const TextKeyframeList& list,
                    std::u16string_view default_text) {
  return WriteList(
      list, default_text, [](const TextKeyframe& key) -> std::u16string_view { return key.text; },
      [&](const TextKeyframe& key) { properties.BeginText(name, key.text.c_str()); },
      [&](const TextKeyframe& key) { properties.AddTextKey(key.time, key.text.c_str(), key.interpolate); });
}

bool WriteLongKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                        LONG default_value) {
  return WriteList(
      list, default_value, [](const Keyframe& key) { return key.long_value; },
      [&](const Keyframe& key) { properties.BeginLong(name, key.long_value); },
      [&](const Keyframe& key) { properties.AddLongKey(key.time, key.long_value, key.interpolate); });
}

bool WriteFloatKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                         float default_value) {
  return WriteList(
      list, default_value, [](const Keyframe& key) { return key.float_value; },
      [&](const Keyframe& key) { properties.BeginFloat(name, key.float_value); },
      [&](const Keyframe& key) { properties.AddFloatKey(key.time, key.float_value, key.interpolate); });
}

HRESULT GetGroupFrameSize(IAMTimeline* timeline, LONG* width, LONG* height) {
  if (!timeline) return E_POINTER;
  winplat::ComPtr<IAMTimelineObj> group_node;
  HRESULT hr = timeline->GetGroup(group_node.Put(), 0);
  if (FAILED(hr)) return hr;
  winplat::ComPtr<IAMTimelineGroup> group;
  hr = group_node.As(&group);
  if (FAILED(hr)) return hr;
  AM_MEDIA_TYPE type{};
  hr = group->GetMediaType(&type);
  if (FAILED(hr)) return hr;
  // A block too small for a video format (an audio group's) is read as none at all.
  if (type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    // Copying the header out avoids relying on the alignment of the format block.
    VIDEOINFOHEADER video;
    std::memcpy(&video, type.pbFormat, sizeof video);
    *width = video.bmiHeader.biWidth;
    *height = video.bmiHeader.biHeight;
  } else {
    hr = E_POINTER;
  }
  // Reached with or without a video size, since the format block has to be released either way.
  FreeMediaType(type);
  return hr;
}
