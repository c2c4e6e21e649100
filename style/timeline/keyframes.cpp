#include "style/timeline/keyframes.h"

#include <cstring>

#include "style/timeline/units.h"

namespace {

// The key at seconds, which starts the list afresh at 0.
Keyframe& NewKey(KeyframeList& list, float seconds, BYTE interpolate) {
  Keyframe key;
  if (seconds == 0.0f) {
    list.clear();
  } else {
    key.time = SecondsToRefTime(seconds);
    key.interpolate = interpolate;
  }
  list.push_back(key);
  return list.back();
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
  if (list.empty()) return false;
  if (list.size() == 1 && list[0].text == default_text) return true;
  properties.BeginText(name, list[0].text.c_str());
  for (std::size_t i = 1; i < list.size(); ++i)
    properties.AddTextKey(list[i].time, list[i].text.c_str(), list[i].interpolate);
  return true;
}

bool WriteLongKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                        LONG default_value) {
  if (list.empty()) return false;
  if (list.size() == 1 && list[0].long_value == default_value) return true;
  properties.BeginLong(name, list[0].long_value);
  for (std::size_t i = 1; i < list.size(); ++i)
    properties.AddLongKey(list[i].time, list[i].long_value, list[i].interpolate);
  return true;
}

bool WriteFloatKeyframes(destl::ParamProperties& properties, std::u16string_view name, const KeyframeList& list,
                         float default_value) {
  if (list.empty()) return false;
  if (list.size() == 1 && list[0].float_value == default_value) return true;
  properties.BeginFloat(name, list[0].float_value);
  for (std::size_t i = 1; i < list.size(); ++i)
    properties.AddFloatKey(list[i].time, list[i].float_value, list[i].interpolate);
  return true;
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
    VIDEOINFOHEADER video;
    std::memcpy(&video, type.pbFormat, sizeof video);
    *width = video.bmiHeader.biWidth;
    *height = video.bmiHeader.biHeight;
  } else {
    hr = E_POINTER;
  }
  FreeMediaType(type);
  return hr;
}
