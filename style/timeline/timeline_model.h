// The styles' own description of a production, before anything reaches the editing timeline:
// a video side and an audio side, each one group of output settings and a list of
// compositions; compositions hold tracks and effects, tracks hold source clips, effects and
// transitions, clips hold effects of their own. Times are seconds.
//
// The model is a value model: every list holds its elements by value, adding copies in,
// reading copies out, and copying a container copies everything below it. Effects own a
// private clone of their parameter set. Indexed getters count from 1 and leave their out
// argument alone for an index outside 1..count.
//
// Its life: filled by the timeline assembly, prepared once (Prepare: clips spread over
// alternating tracks, clip edges marked, transitions told to swap), then written into a new
// editing timeline by every Build.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/des/timeline.h"
#include "style/timeline/build_options.h"
#include "style/timeline/effect_param.h"
#include "style/timeline/output_format.h"
#include "style/timeline/param_properties.h"

namespace destl {

class TLObject {
 public:
  virtual ~TLObject() = 0;
};

// An effect or a transition, by its parameter set, placed from start to end (seconds) on its
// parent.
class VideoEffect : public TLObject {
 public:
  VideoEffect() = default;
  VideoEffect(const VideoEffect& other);
  VideoEffect& operator=(const VideoEffect& other);
  ~VideoEffect() override = default;

  void SetStart(float t) { start = t; }
  void SetEnd(float t) { end = t; }
  float GetStart() const { return start; }
  float GetEnd() const { return end; }
  void SetSwapInputs(bool swap) { swapInputs = swap; }
  bool GetSwapInputs() const { return swapInputs; }
  // Stores a clone of param.
  bool SetParam(const EffectParam& param);
  const EffectParam* GetParam() const { return param.get(); }
  bool operator<(const VideoEffect& other) const { return start < other.start; }

  // Writes the effect as a transition or an effect node of parent (a track or composition).
  HRESULT AddToTimeline(IAMTimeline* timeline, IUnknown* parent, const BuildOptions& options) const;
  // Times the node, names its class and lets the parameter set fill it.
  HRESULT SetTimesAndApply(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                           const BuildOptions& options) const;

  float start = 0.0f;
  float end = 0.0f;
  std::unique_ptr<EffectParam> param;
  bool swapInputs = false;
};

// Clip kinds.
enum : std::int32_t {
  kClipUnset = 0,
  kClipColour = 1,
  kClipVideo = 2,
  kClipMusic = 4,
  kClipSound = 16,  // a video clip's sound on the sync track, and sound-effect clips
};

class SrcClip {
 public:
  SrcClip() = default;
  explicit SrcClip(const OLECHAR* name);
  // The name converted from the ANSI code page.
  explicit SrcClip(const char* name);
  SrcClip(const OLECHAR* name, float media_start, float media_stop, float timeline_start, float timeline_stop);
  SrcClip(const char* name, float media_start, float media_stop, float timeline_start, float timeline_stop);

  void SetMediaTimes(float start, float stop) { mediaStart = start, mediaStop = stop; }
  void SetTimelineTimes(float start, float stop) { timelineStart = start, timelineStop = stop; }
  void SetTimes(float media_start, float media_stop, float timeline_start, float timeline_stop);
  float GetMediaStart() const { return mediaStart; }
  float GetMediaStop() const { return mediaStop; }
  float GetTimelineStart() const { return timelineStart; }
  float GetTimelineStop() const { return timelineStop; }
  void SetMediaStop(float stop) { mediaStop = stop; }
  // A new BSTR, or null for a clip without a name; the caller frees it.
  BSTR GetMediaName() const;
  const std::u16string& MediaName() const { return mediaName; }
  // Takes over name: the clip keeps a copy and frees the argument.
  void SetMediaName(BSTR name);
  void SetColour(std::int32_t value) { colour = value; }
  void SetOrderIndex(std::int32_t index) { orderIndex = index; }
  std::int32_t GetOrderIndex() const { return orderIndex; }
  void SetUserId(std::int32_t id) { userId = id; }
  void SetKind(std::int32_t value) { kind = value; }
  std::int32_t GetKind() const { return kind; }
  void SetSpeedFactor(float factor) { speedFactor = factor; }
  float GetSpeedFactor() const { return speedFactor; }
  void SetGain(float value) { gain = value; }
  float GetGain() const { return gain; }
  void SetFadeInStart(float t) { fadeInStart = t; }
  void SetFadeInEnd(float t) { fadeInEnd = t; }
  void SetFadeOutStart(float t) { fadeOutStart = t; }
  void SetFadeOutEnd(float t) { fadeOutEnd = t; }
  float GetFadeInStart() const { return fadeInStart; }
  float GetFadeInEnd() const { return fadeInEnd; }
  float GetFadeOutStart() const { return fadeOutStart; }
  float GetFadeOutEnd() const { return fadeOutEnd; }

  bool AddEffect(const VideoEffect& effect);
  bool GetEffect(VideoEffect& out, unsigned index) const;
  unsigned GetEffectCount() const { return static_cast<unsigned>(effects.size()); }

  // By order index, then by timeline start.
  bool operator<(const SrcClip& other) const;

  // Writes the clip as a source of track: a colour source for a clip named "Color", else the
  // media file with its window.
  HRESULT AddToTimeline(IAMTimeline* timeline, IAMTimelineTrack* track, const BuildOptions& options) const;
  // Writes the clip's own effects onto track (none for music and sound clips).
  HRESULT AddEffectsToTimeline(IAMTimeline* timeline, IAMTimelineTrack* track, const BuildOptions& options) const;
  // The effect that slows a clip down to fill its place (times in seconds); nothing for a clip
  // that plays at normal speed or faster.
  static HRESULT AddSlowMotionEffect(double media_start, double media_stop, double timeline_start,
                                     double timeline_stop, double units, IAMTimeline* timeline,
                                     IAMTimelineTrack* track);

  std::u16string mediaName;  // empty for no name
  float mediaStart = 0.0f;
  float mediaStop = 0.0f;
  float timelineStart = 0.0f;
  float timelineStop = 0.0f;
  std::int32_t colour = 0;
  std::int32_t orderIndex = -1;
  std::int32_t userId = -1;
  float speedFactor = 1.0f;
  std::int32_t kind = kClipUnset;
  std::list<VideoEffect> effects;
  float fadeInStart = 0.0f;
  float fadeInEnd = 0.0f;
  float fadeOutStart = 0.0f;
  float fadeOutEnd = 0.0f;
  float gain = 1.0f;
};

// Track kinds.
enum : std::int32_t {
  kTrackVideo = 1,
  kTrackMusic = 2,
  kTrackSync = 8,  // the sound of the video clips
  kTrackSound = 16,
};

// A clip boundary recorded by track preparation.
struct BoundaryMark {
  float time;
};

class Track : public TLObject {
 public:
  Track() = default;
  // Copies start with no spill and no volume collector; assignment keeps the target's own.
  Track(const Track& other);
  Track& operator=(const Track& other);
  ~Track() override = default;

  void SetKind(std::int32_t value) { kind = value; }
  std::int32_t GetKind() const { return kind; }
  void SetVolume(double value) { volume = value; }
  // False, adding nothing, for a clip without a name, whose place on the timeline is empty
  // (stop not after start), or with a time that is not a finite number.
  bool AddClip(const SrcClip& clip);
  bool AddEffect(const VideoEffect& effect);
  bool GetClip(SrcClip& out, unsigned index) const;
  bool GetEffect(VideoEffect& out, unsigned index) const;
  unsigned GetClipCount() const { return static_cast<unsigned>(clips.size()); }
  unsigned GetEffectCount() const { return static_cast<unsigned>(effects.size()); }
  bool IsEmpty() const { return clips.empty() && effects.empty(); }
  void Clear();
  void ClearClips() { clips.clear(); }
  // Once: stable sort by SrcClip::operator<.
  void SortClips();

  // One step of the clip-spreading scan (see track_prepare.cpp).
  bool TakeNextClip(bool mode, SrcClip* clip);
  // Marks the free clip edges and tells each effect whether to swap its inputs.
  int Prepare();
  // The audio mixer effect over the track's clips, its "Vol" carrying the fades.
  HRESULT AddVolumeEnvelope(IAMTimeline* timeline, IAMTimelineTrack* track, const BuildOptions& options);
  HRESULT AddToTimeline(IAMTimeline* timeline, IAMTimelineComp* parent, const BuildOptions& options);

  std::vector<SrcClip> spill;
  std::list<BoundaryMark> marks;
  std::list<SrcClip> clips;
  std::list<VideoEffect> effects;
  bool clipsSorted = false;
  std::int32_t kind = kTrackVideo;
  double volume = 1.0;
  std::shared_ptr<ParamProperties> volumeProperties;

 private:
  HRESULT ClipFadeEnvelope(float track_start, float track_stop);
  HRESULT FadePointEnvelope(float track_start, float track_stop);

  // Where the spreading scan stands: the order index and stop time of the last clip it
  // visited. Idle between scans; a copy of the track starts idle.
  std::int32_t scanOrder_ = -1;
  float scanStop_ = -0.1f;
};

// No user id.
inline constexpr std::int32_t kNoUserId = static_cast<std::int32_t>(0x80000000u);

class Composition : public TLObject {
 public:
  Composition() = default;
  Composition(const Composition&) = default;
  Composition& operator=(const Composition&) = default;
  ~Composition() override = default;

  void SetUserId(std::int32_t id) { userId = id; }
  void AddTrack(const Track& track) { tracks.push_back(track); }
  bool AddEffect(const VideoEffect& effect);
  bool GetTrack(Track& out, unsigned index) const;
  bool GetEffect(VideoEffect& out, unsigned index) const;
  unsigned GetTrackCount() const { return static_cast<unsigned>(tracks.size()); }
  unsigned GetEffectCount() const { return static_cast<unsigned>(effects.size()); }
  bool IsEmpty() const;
  void RemoveEmptyTracks();
  // Appends a new empty track of the kind; the reference stays valid while the composition
  // lives.
  Track& AddNewTrack(std::int32_t kind);

  // First-fit placement of clips, in the order given, on new tracks of the kind.
  void DistributeClips(std::span<const SrcClip* const> clips, std::int32_t kind);
  void Prepare();
  // Spreads overlapping clips over alternating tracks.
  void SpreadClips();
  HRESULT AddToTimeline(IAMTimeline* timeline, IAMTimelineComp* parent, const BuildOptions& options);

  std::list<Track> tracks;
  std::list<VideoEffect> effects;
  std::int32_t userId = kNoUserId;
};

class Group : public TLObject {
 public:
  ~Group() override = 0;
};

class AudioGroup : public Group {
 public:
  AudioGroup();
  AudioGroup(const AudioGroup&) = delete;
  AudioGroup& operator=(const AudioGroup&) = delete;
  ~AudioGroup() override;

  void SetSampleRate(std::int32_t rate) { sampleRate = rate; }
  void SetChannels(std::int16_t count) { channels = count; }
  void SetBitsPerSample(std::int16_t bits) { bitsPerSample = bits; }
  // Major type audio, nothing else.
  void ResetMediaType();
  // 16-bit-style PCM of the group's rate, channels and bits.
  void BuildMediaType();

  std::int32_t sampleRate = 44100;
  std::int16_t channels = 2;
  std::int16_t bitsPerSample = 16;
  AM_MEDIA_TYPE mediaType{};
};

class VideoGroup : public Group {
 public:
  VideoGroup();
  VideoGroup(const VideoGroup&) = delete;
  VideoGroup& operator=(const VideoGroup&) = delete;
  ~VideoGroup() override;

  void SetFrameRate(double rate) { frameRate = rate; }
  double GetFrameRate() const { return frameRate; }
  void SetDepth(std::int16_t bits) { depth = bits; }
  // Values above 1000 are stored as 1000.
  void SetWidth(std::int16_t value);
  void SetHeight(std::int16_t value);
  // Major type video, nothing else.
  void ResetMediaType();
  // Uncompressed RGB of the group's depth and size at its frame rate.
  void BuildMediaType();

  std::int32_t bitRate = 0;  // set once from the first frame rate
  double frameRate = 25.0;
  std::int16_t depth = 24;
  std::int16_t width = 320;
  std::int16_t height = 240;
  AM_MEDIA_TYPE mediaType{};
};

class TimeLine {
 public:
  TimeLine();
  TimeLine(const TimeLine&) = delete;
  TimeLine& operator=(const TimeLine&) = delete;
  virtual ~TimeLine() = default;

  bool AddVideoComposition(const Composition& composition);
  bool AddAudioComposition(const Composition& composition);
  bool GetVideoComposition(Composition& out, unsigned index) const;
  bool GetAudioComposition(Composition& out, unsigned index) const;
  unsigned GetVideoCompositionCount() const { return static_cast<unsigned>(videoCompositions.size()); }
  unsigned GetAudioCompositionCount() const { return static_cast<unsigned>(audioCompositions.size()); }
  bool IsVideoSideEmpty() const;
  bool IsAudioSideEmpty() const;
  // Spreads, marks and swaps every composition of both sides; once per model.
  void Prepare();
  // Takes the host's output format into both groups.
  void SetOutputFormat(PL_VIDEO_FORMAT video, PL_AUDIO_FORMAT audio);
  // Writes the model into a new editing timeline, stored in *timeline as soon as it exists.
  HRESULT Build(IAMTimeline** timeline, bool preview_build);
  HRESULT AddVideoGroupToTimeline(IAMTimeline* timeline, IAMTimelineComp** group_comp);
  HRESULT AddAudioGroupToTimeline(IAMTimeline* timeline, IAMTimelineComp** group_comp);

  std::unique_ptr<VideoGroup> videoGroup;
  std::list<Composition> videoCompositions;
  std::unique_ptr<AudioGroup> audioGroup;
  std::list<Composition> audioCompositions;
  bool preview = true;
  std::int32_t aspectCode = -1;
};

}  // namespace destl
