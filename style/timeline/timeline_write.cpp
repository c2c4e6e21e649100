// Writing a prepared model into a new editing timeline: one group per side that holds
// anything, below each its compositions, tracks, sources, effects, transitions, the tracks'
// volume envelopes and the slow-motion effect of slowed video clips. Only the timeline and
// its groups report failure; a node below them that cannot be written is left out, with
// whatever it would have held.
#include <algorithm>
#include <cmath>

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/units.h"

namespace destl {

namespace {

using winplat::ComPtr;

constexpr double kPreviewFps = 12.0;
constexpr int kPreviewBuffering = 300;
constexpr double kUnitsPerSecond = 10000000.0;
// A media window shorter than one output frame becomes this long (seconds).
constexpr float kShortWindow = 0.001f;
// The typed effect, whose "EffectType" 17 plays its source slowed by "SloMoFactor".
constexpr const char16_t* kTypedEffectText = u"{AA478751-468A-41ab-9D97-263B6580FE8C}";
constexpr LONG kSlowMotionType = 17;
constexpr LONG kSlowMotionPriority = 10000;

HRESULT NewNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type, ComPtr<IAMTimelineObj>* node) {
  const HRESULT hr = timeline->CreateEmptyNode(node->Put(), type);
  if (SUCCEEDED(hr) && !*node) return E_FAIL;
  return hr;
}

HRESULT SetClassText(IAMTimelineObj* node, const std::u16string& text) {
  BSTR clsid = winplat::BstrFromText(text);
  const HRESULT hr = node->SetSubObjectGUIDB(clsid);
  SysFreeString(clsid);
  return hr;
}

// The timeline's first group.
HRESULT FirstGroup(IAMTimeline* timeline, ComPtr<IAMTimelineGroup>* group) {
  LONG count = 0;
  HRESULT hr = timeline->GetGroupCount(&count);
  if (FAILED(hr)) return hr;
  ComPtr<IAMTimelineObj> node;
  hr = timeline->GetGroup(node.Put(), 0);
  if (FAILED(hr)) return hr;
  if (!node) return E_FAIL;
  return node.As(group);
}

// Clip edges this close count as touching (seconds).
constexpr float kTouching = 0.001f;

// Seconds of footage a clip plays in a second of the timeline.
float Pace(const SrcClip& clip) {
  const float length = clip.timelineStop - clip.timelineStart;
  return length > 0.0f ? (clip.mediaStop - clip.mediaStart) / length : 1.0f;
}

// The clips of a picture track as they are written. A clip shorter than `frame` seconds shows
// for no frame of the output, or stretches a moment of footage over one; it is written joined
// to a clip it touches: the clip after it starts that much earlier, as far back into its
// footage at its own pace (a colour clip's footage is its length); where its footage does not
// reach back so far, or none follows, the clip before it runs on. A clip that touches no other
// stays as it is, and so does one that stops before it starts.
std::list<SrcClip> WithoutSlivers(std::list<SrcClip> clips, double frame) {
  for (auto it = clips.begin(); it != clips.end();) {
    const float length = it->timelineStop - it->timelineStart;
    if (!(length >= 0.0f && length < frame)) {
      ++it;
      continue;
    }
    const auto touching = [&](auto touches) {
      return std::find_if(clips.begin(), clips.end(), [&](const SrcClip& c) { return &c != &*it && touches(c); });
    };
    const auto next =
        touching([&](const SrcClip& c) { return std::fabs(c.timelineStart - it->timelineStop) < kTouching; });
    const auto previous =
        touching([&](const SrcClip& c) { return std::fabs(c.timelineStop - it->timelineStart) < kTouching; });
    bool joined = false;
    if (next != clips.end()) {
      if (next->mediaName == u"Color") {
        next->mediaStop += length;
        joined = true;
      } else if (const float back = length * Pace(*next); next->mediaStart - back >= 0.0f) {
        next->mediaStart -= back;
        joined = true;
      }
      if (joined) next->timelineStart = it->timelineStart;
    }
    if (!joined && previous != clips.end()) {
      previous->mediaStop += previous->mediaName == u"Color" ? length : length * Pace(*previous);
      previous->timelineStop = it->timelineStop;
      joined = true;
    }
    it = joined ? clips.erase(it) : std::next(it);
  }
  return clips;
}

}  // namespace

HRESULT TimeLine::Build(IAMTimeline** timeline, bool preview_build) {
  if (!timeline) return E_POINTER;
  HRESULT hr =
      CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline, reinterpret_cast<void**>(timeline));
  if (FAILED(hr)) return hr;
  preview = preview_build;
  const BuildOptions options{preview, preview ? -1 : aspectCode};
  using AddGroup = HRESULT (TimeLine::*)(IAMTimeline*, IAMTimelineComp**);
  const auto write_side = [&](std::list<Composition>& compositions, AddGroup add_group) {
    ComPtr<IAMTimelineComp> group;
    hr = (this->*add_group)(*timeline, group.Put());
    if (FAILED(hr) || !group) return;
    for (Composition& composition : compositions)
      if (!composition.IsEmpty()) composition.AddToTimeline(*timeline, group.Get(), options);
  };
  // The audio side is written even when the video group could not be.
  if (!IsVideoSideEmpty()) write_side(videoCompositions, &TimeLine::AddVideoGroupToTimeline);
  if (!IsAudioSideEmpty()) write_side(audioCompositions, &TimeLine::AddAudioGroupToTimeline);
  return hr;
}

namespace {

// A new group node, given its output settings by configure (which answers the media type),
// handed out as a composition and added to the timeline; the answer of adding it.
template <typename Configure>
HRESULT AddGroupNode(IAMTimeline* timeline, IAMTimelineComp** group_comp, Configure configure) {
  if (!timeline || !group_comp) return E_POINTER;
  ComPtr<IAMTimelineObj> node;
  HRESULT hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_GROUP, &node);
  if (FAILED(hr)) return hr;
  ComPtr<IAMTimelineGroup> group;
  hr = node.As(&group);
  if (FAILED(hr)) return hr;
  group->SetMediaType(configure(group.Get()));
  node->QueryInterface(IID_IAMTimelineComp, reinterpret_cast<void**>(group_comp));
  return timeline->AddGroup(node.Get());
}

}  // namespace

HRESULT TimeLine::AddVideoGroupToTimeline(IAMTimeline* timeline, IAMTimelineComp** group_comp) {
  return AddGroupNode(timeline, group_comp, [&](IAMTimelineGroup* group) {
    if (preview) {
      // The model keeps the preview rate, and its media type, until the next output format.
      videoGroup->ResetMediaType();
      videoGroup->SetFrameRate(kPreviewFps);
      videoGroup->BuildMediaType();
      group->SetPreviewMode(TRUE);
      group->SetOutputBuffering(kPreviewBuffering);
      group->SetOutputFPS(kPreviewFps);
      timeline->SetDefaultFPS(kPreviewFps);
    } else {
      group->SetPreviewMode(FALSE);
      group->SetOutputFPS(videoGroup->frameRate);
      timeline->SetDefaultFPS(videoGroup->frameRate);
    }
    return &videoGroup->mediaType;
  });
}

HRESULT TimeLine::AddAudioGroupToTimeline(IAMTimeline* timeline, IAMTimelineComp** group_comp) {
  return AddGroupNode(timeline, group_comp, [&](IAMTimelineGroup* group) {
    if (preview) {
      group->SetPreviewMode(TRUE);
      group->SetOutputBuffering(kPreviewBuffering);
      group->SetOutputFPS(kPreviewFps);
    } else {
      group->SetPreviewMode(FALSE);
      group->SetOutputFPS(videoGroup->frameRate);
    }
    return &audioGroup->mediaType;
  });
}

HRESULT Composition::AddToTimeline(IAMTimeline* timeline, IAMTimelineComp* parent, const BuildOptions& options) {
  if (!timeline || !parent) return E_POINTER;
  ComPtr<IAMTimelineObj> node;
  HRESULT hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_COMPOSITE, &node);
  if (FAILED(hr)) return hr;
  if (userId != kNoUserId) node->SetUserID(userId);
  hr = parent->VTrackInsBefore(node.Get(), -1);
  if (FAILED(hr)) return hr;
  ComPtr<IAMTimelineComp> comp;
  hr = node.As(&comp);
  if (FAILED(hr)) return hr;
  for (Track& track : tracks)
    if (!track.IsEmpty()) track.AddToTimeline(timeline, comp.Get(), options);
  for (const VideoEffect& effect : effects) effect.AddToTimeline(timeline, comp.Get(), options);
  return S_OK;
}

HRESULT Track::AddToTimeline(IAMTimeline* timeline, IAMTimelineComp* parent, const BuildOptions& options) {
  if (!timeline || !parent) return E_POINTER;
  ComPtr<IAMTimelineObj> node;
  HRESULT hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_TRACK, &node);
  if (FAILED(hr)) return hr;
  hr = parent->VTrackInsBefore(node.Get(), -1);
  if (FAILED(hr)) return hr;
  ComPtr<IAMTimelineTrack> track;
  hr = node.As(&track);
  if (FAILED(hr)) return hr;
  // A picture track is written at the output's frame rate: no clip of it shorter than a frame.
  double fps = 0.0;
  ComPtr<IAMTimelineGroup> group;
  if ((kind & kTrackVideo) && SUCCEEDED(FirstGroup(timeline, &group))) group->GetOutputFPS(&fps);
  const std::list<SrcClip> written = fps > 0.0 ? WithoutSlivers(clips, 1.0 / fps) : clips;
  for (const SrcClip& clip : written) clip.AddToTimeline(timeline, track.Get(), options);
  // Every source is on the track before the first clip effect is placed.
  for (const SrcClip& clip : written) clip.AddEffectsToTimeline(timeline, track.Get(), options);
  if (!(kind & kTrackVideo)) AddVolumeEnvelope(timeline, track.Get(), options);
  for (const VideoEffect& effect : effects) effect.AddToTimeline(timeline, track.Get(), options);
  return S_OK;
}

HRESULT SrcClip::AddToTimeline(IAMTimeline* timeline, IAMTimelineTrack* track, const BuildOptions& options) const {
  if (!timeline || !track) return E_POINTER;
  ComPtr<IAMTimelineObj> node;
  HRESULT hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE, &node);
  if (FAILED(hr)) return hr;
  hr = node->SetStartStop(SecondsToRefTime(timelineStart), SecondsToRefTime(timelineStop));
  if (FAILED(hr)) return hr;
  ComPtr<IAMTimelineSrc> source;
  hr = node.As(&source);
  if (FAILED(hr)) return hr;
  if (userId > 0 && kind != kClipSound) {
    hr = node->SetUserID(userId);
    if (FAILED(hr)) return hr;
  }

  bool slow_motion = false;
  float media_stop = mediaStop;
  if (mediaName == u"Color") {
    // A colour source takes neither a media name nor media times.
    node->SetSubObjectGUID(CLSID_ColorSource);
    ParamProperties properties(node.Get());
    properties.BeginLong(u"Color", colour);
    properties.Commit();
  } else {
    BSTR name = winplat::BstrFromText(mediaName);
    hr = source->SetMediaName(name);
    SysFreeString(name);
    if (FAILED(hr)) return hr;
    if (kind != kClipMusic && kind != kClipSound) {
      ComPtr<IAMTimelineGroup> group;
      hr = FirstGroup(timeline, &group);
      if (FAILED(hr)) return hr;
      AM_MEDIA_TYPE type{};
      hr = group->GetMediaType(&type);
      if (FAILED(hr)) return hr;
      const bool video = type.majortype == MEDIATYPE_Video;
      const VIDEOINFOHEADER* info = winplat::VideoInfoOf(type);
      // Standard-definition output (PAL or NTSC lines) shows slowed clips through the
      // slow-motion effect.
      const bool standard_definition = info && (info->bmiHeader.biHeight == 576 || info->bmiHeader.biHeight == 480);
      FreeMediaType(type);
      if (video) {
        double fps = 0.0;
        hr = group->GetOutputFPS(&fps);
        if (FAILED(hr)) return hr;
        if (fps > 0.0 && mediaStop - mediaStart < 1.0 / fps) media_stop = mediaStart + kShortWindow;
        slow_motion = standard_definition && !options.preview;
      }
    }
    hr = source->SetMediaTimes(SecondsToRefTime(mediaStart), SecondsToRefTime(media_stop));
    if (FAILED(hr)) return hr;
  }
  hr = track->SrcAdd(node.Get());
  if (slow_motion)
    AddSlowMotionEffect(mediaStart, media_stop, timelineStart, timelineStop, kUnitsPerSecond, timeline, track);
  return hr;
}

HRESULT SrcClip::AddEffectsToTimeline(IAMTimeline* timeline, IAMTimelineTrack* track,
                                      const BuildOptions& options) const {
  if (!timeline || !track) return E_POINTER;
  if (kind == kClipMusic || kind == kClipSound) return S_OK;
  for (const VideoEffect& effect : effects) effect.AddToTimeline(timeline, track, options);
  return S_OK;
}

HRESULT SrcClip::AddSlowMotionEffect(double media_start, double media_stop, double timeline_start,
                                     double timeline_stop, double units, IAMTimeline* timeline,
                                     IAMTimelineTrack* track) {
  if (!timeline || !track) return E_POINTER;
  const double media_span = media_stop - media_start;
  const double timeline_span = timeline_stop - timeline_start;
  // Normal speed or faster needs no effect; nor does an empty media window, whose factor
  // would be infinite.
  if (media_span >= 0.99999 * timeline_span || !(media_span > 0.0)) return S_OK;
  ComPtr<IAMTimelineObj> node;
  HRESULT hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, &node);
  if (FAILED(hr)) return hr;
  SetClassText(node.Get(), kTypedEffectText);
  hr = node->SetStartStop(TruncToRefTime(units * timeline_start), TruncToRefTime(units * timeline_stop));
  if (FAILED(hr)) return hr;
  {
    ParamProperties properties(node.Get());
    properties.BeginLong(u"EffectType", kSlowMotionType);
    properties.BeginDouble(u"SloMoFactor", timeline_span / media_span);
    properties.Commit();
  }
  ComPtr<IAMTimelineEffectable> effectable;
  hr = track->QueryInterface(IID_IAMTimelineEffectable, effectable.PutVoid());
  if (FAILED(hr)) return hr;
  return effectable->EffectInsBefore(node.Get(), kSlowMotionPriority);
}

HRESULT VideoEffect::AddToTimeline(IAMTimeline* timeline, IUnknown* parent, const BuildOptions& options) const {
  if (!timeline || !parent) return E_POINTER;
  if (!param) return E_FAIL;
  // The model takes effects whatever their times. One whose times are not numbers would be
  // written at 0 or at the far ends of the timeline's range, and one that ends before it starts
  // cannot be timed once its node is in its parent: it is left out, before any node is made.
  if (!std::isfinite(start) || !std::isfinite(end) || end < start) return E_INVALIDARG;
  ComPtr<IAMTimelineObj> parent_obj;
  if (FAILED(parent->QueryInterface(IID_IAMTimelineObj, parent_obj.PutVoid()))) parent_obj.Reset();
  ComPtr<IAMTimelineObj> node;
  HRESULT hr;
  if (param->IsTransition()) {
    hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION, &node);
    if (FAILED(hr)) return hr;
    ComPtr<IAMTimelineTransable> transable;
    hr = parent->QueryInterface(IID_IAMTimelineTransable, transable.PutVoid());
    if (FAILED(hr)) return hr;
    hr = transable->TransAdd(node.Get());
    if (FAILED(hr)) return hr;
    if (swapInputs) {
      ComPtr<IAMTimelineTrans> trans;
      if (SUCCEEDED(node.As(&trans))) trans->SetSwapInputs(TRUE);
    }
  } else {
    hr = NewNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, &node);
    if (FAILED(hr)) return hr;
    ComPtr<IAMTimelineEffectable> effectable;
    hr = parent->QueryInterface(IID_IAMTimelineEffectable, effectable.PutVoid());
    if (FAILED(hr)) return hr;
    hr = effectable->EffectInsBefore(node.Get(), -1);
    if (FAILED(hr)) return hr;
  }
  return SetTimesAndApply(timeline, parent_obj.Get(), node.Get(), options);
}

HRESULT VideoEffect::SetTimesAndApply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                      const BuildOptions& options) const {
  if (!node || !timeline) return E_POINTER;
  if (!param) return E_FAIL;
  // The node needs a group to belong to; its rate is not used.
  ComPtr<IAMTimelineGroup> group;
  HRESULT hr = FirstGroup(timeline, &group);
  if (FAILED(hr)) return hr;
  double fps = 0.0;
  hr = group->GetOutputFPS(&fps);
  if (FAILED(hr)) return hr;
  hr = node->SetStartStop(SecondsToRefTime(start), SecondsToRefTime(end));
  if (FAILED(hr)) return hr;
  const std::u16string clsid = param->GetClsidString();
  if (!clsid.empty()) {
    hr = SetClassText(node, clsid);
    if (FAILED(hr)) return hr;
  }
  return param->Apply(timeline, parent, node, options);
}

}  // namespace destl
