// The volume of an audio track: one audio mixer effect over the track's clips whose "Vol"
// property fades each clip in and out. Sync-audio tracks fade every clip by rule of thumb;
// music and sound-effect tracks follow the fade points their clips carry.
#include <algorithm>
#include <cmath>

#include "platform/com/com_ptr.h"
#include "style/timeline/timeline_model.h"
#include "style/timeline/units.h"

namespace destl {

namespace {

// Seconds.
constexpr float kMinFade = 0.15f;
constexpr float kMaxFade = 5.0f;
constexpr float kFadePointTolerance = 0.001f;
constexpr float kPlateauTolerance = 0.0001f;
// The level returns to 0 this long after the track's last clip.
constexpr float kTail = 1.0f;

// A clip's speed factor as a divisor: a factor of 0, below 0 or not a number would make the
// level infinite or not a number, so such a clip plays at its track's level.
float SpeedOf(const SrcClip& clip) {
  return std::isfinite(clip.speedFactor) && clip.speedFactor > 0.0f ? clip.speedFactor : 1.0f;
}

// One value of "Vol", seconds from the track's start.
void Key(ParamProperties& properties, float seconds, double value, bool interpolate) {
  properties.AddDoubleKey(SecondsToRefTime(seconds), value, interpolate ? 1 : 0);
}

}  // namespace

HRESULT Track::AddVolumeEnvelope(IAMTimeline* timeline, IAMTimelineTrack* track, const BuildOptions&) {
  if (!timeline || !track) return E_POINTER;
  SortClips();
  if (clips.empty()) return S_OK;
  const float track_start = clips.front().timelineStart;
  const float track_stop = clips.back().timelineStop;

  winplat::ComPtr<IAMTimelineObj> node;
  const HRESULT hr = timeline->CreateEmptyNode(node.Put(), TIMELINE_MAJOR_TYPE_EFFECT);
  if (FAILED(hr) || !node) return FAILED(hr) ? hr : E_FAIL;
  node->SetStartStop(SecondsToRefTime(track_start), SecondsToRefTime(track_stop));
  node->SetSubObjectGUID(CLSID_AudMixer);
  winplat::ComPtr<IAMTimelineEffectable> effectable;
  if (SUCCEEDED(track->QueryInterface(IID_IAMTimelineEffectable, effectable.PutVoid())) && effectable)
    effectable->EffectInsBefore(node.Get(), -1);

  volumeProperties = std::make_shared<ParamProperties>(node.Get());
  const HRESULT result = (kind & (kTrackMusic | kTrackSound)) ? FadePointEnvelope(track_start, track_stop)
                                                               : ClipFadeEnvelope(track_start, track_stop);
  volumeProperties->Commit();
  return result;
}

HRESULT Track::ClipFadeEnvelope(float track_start, float track_stop) {
  volumeProperties->BeginDouble(u"Vol", 0.0);
  float prev_end = 0.0f;
  for (const SrcClip& clip : clips) {
    float s = clip.timelineStart - track_start;
    const float e = clip.timelineStop - track_start;
    if (s < prev_end) s = prev_end;
    const float length = e - s;
    // A clip that lies wholly under the one before has nothing left to fade.
    if (!(length > 0.0f)) continue;

    float fade_in = std::min(0.1f * length, kMaxFade);
    if (fade_in <= kMinFade) fade_in = length > kMinFade ? kMinFade : length;
    float in_end = s + fade_in;

    const float speed = SpeedOf(clip);
    // Slowed clips fade out over a longer part of their length.
    const float factor = speed == 1.0f ? 0.1f : 0.1f * speed;
    float fade_out = factor * length;
    if (fade_out > kMinFade) {
      fade_out = std::min(fade_out, kMaxFade);
    } else {
      fade_out = length > kMinFade ? kMinFade : length;
    }
    float out_start = e - fade_out;
    if (out_start < in_end) in_end = out_start = s + 0.5f * length;

    const double level = volume / speed;
    if (s > prev_end) Key(*volumeProperties, s, 0.0, false);
    Key(*volumeProperties, in_end, level, true);
    if (std::fabs(out_start - in_end) > kPlateauTolerance) Key(*volumeProperties, out_start, level, false);
    Key(*volumeProperties, e, 0.0, true);
    prev_end = e;
  }
  Key(*volumeProperties, track_stop - track_start + kTail, 0.0, false);
  return S_OK;
}

HRESULT Track::FadePointEnvelope(float track_start, float track_stop) {
  float prev_end = 0.0f;
  bool started = false;
  for (const SrcClip& clip : clips) {
    float s = clip.timelineStart - track_start;
    float e = clip.timelineStop - track_start;
    if (prev_end - s > kFadePointTolerance) s = prev_end;
    float fis = s + clip.fadeInStart;
    float fie = s + clip.fadeInEnd;
    float fos = s + clip.fadeOutStart;
    float foe = s + clip.fadeOutEnd;
    if (e < s) {
      e = fis = fie = fos = foe = s;
    } else {
      fis = std::clamp(fis, s, e);
      fie = std::clamp(fie, fis, e);
      foe = std::clamp(foe, fie, e);
      fos = std::clamp(fos, fie, foe);
    }
    const double level = volume / SpeedOf(clip);
    const double peak = clip.gain * level;
    const bool gap_before = fis - prev_end > kFadePointTolerance;
    const bool has_fade_in = fie - fis > kFadePointTolerance;
    const bool has_hold = fos - fie > kFadePointTolerance;
    const bool has_fade_out = foe - fos > kFadePointTolerance;
    const bool active = peak > 0.0 && (has_fade_in || has_hold || has_fade_out);
    if (!started) volumeProperties->BeginDouble(u"Vol", gap_before || has_fade_in || !active ? 0.0 : peak);
    if (active) {
      if (gap_before && has_fade_in) Key(*volumeProperties, fis, 0.0, false);
      if (started || gap_before || has_fade_in) Key(*volumeProperties, fie, peak, has_fade_in);
      if (has_hold && has_fade_out) Key(*volumeProperties, fos, peak, false);
      Key(*volumeProperties, foe, 0.0, has_fade_out);
    }
    started = true;
    prev_end = e;
  }
  if (started) Key(*volumeProperties, track_stop - track_start + kTail, 0.0, false);
  return S_OK;
}

}  // namespace destl
