// Shared references to the host's data-processor objects.
//
// A reference holds one host object in shared ownership: copies share it, and the last copy
// to go releases it through the object's own Release. An empty reference holds nothing. The
// references of the four kinds the host's factory makes (video, music, slice, timed data)
// create their object through the process-wide factory the first time they are used empty.
// Every getter answers a fixed default when there is no object to ask: empty lists and names,
// 0 for numbers, -1.0 for slice times, (0, 0) for ranges and peaks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "style/construction/host_com_interfaces.h"

using TimePair = std::pair<float, float>;

template <typename T>
void ReleaseHostObject(T* object) {
  if (object) object->Release();
}

template <typename T>
class HostRef {
 public:
  HostRef() = default;
  explicit HostRef(HostHandle handle) { Reset(handle); }

  // Takes over the object behind handle (none for 0); the earlier object is released when no
  // copy holds it any more.
  void Reset(HostHandle handle) { Take(reinterpret_cast<T*>(static_cast<std::uintptr_t>(handle))); }
  T* Get() const { return held_.get(); }
  T* Held() const { return held_.get(); }

 protected:
  void Take(T* object) const {
    if (object)
      held_.reset(object, &ReleaseHostObject<T>);
    else
      held_.reset();
  }

  // Mutable: a creatable reference makes its object on first use, also through const access.
  mutable std::shared_ptr<T> held_;
};

// The held object, without creating one.
template <typename T>
T* HostRefGetPointer(const HostRef<T>& ref) {
  return ref.Held();
}

class HostFactory : public HostRef<IPLInterfaceObjectFactory> {
 public:
  using HostRef::HostRef;
};

// The process-wide factory: empty at load, replaced at every make, released at unload.
void SetHostFactory(HostHandle handle);
IPLInterfaceObjectFactory* GetHostFactory();

template <typename T, T* (IPLInterfaceObjectFactory::*Make)()>
class CreatableHostRef : public HostRef<T> {
 public:
  using HostRef<T>::HostRef;

  // Replaces the held object by a new one of the process-wide factory; empty when there is no
  // factory or it makes none.
  void Create() const {
    IPLInterfaceObjectFactory* factory = GetHostFactory();
    this->Take(factory ? (factory->*Make)() : nullptr);
  }
  T* Get() const {
    if (!this->held_) Create();
    return this->held_.get();
  }
};

class SliceRef : public CreatableHostRef<ISlice, &IPLInterfaceObjectFactory::CreateSlice> {
 public:
  using CreatableHostRef::CreatableHostRef;

  float GetTime() const;
  float GetLookupTime() const;
  std::vector<std::uint16_t> GetHistogram() const;
  std::vector<float> GetFeatureList(int kind) const;
  std::vector<float> GetFeatureVector() const;
  void SetFirstTarget(float value) const;
  void SetSecondTarget(float value) const;
  void SetThirdTarget(float value) const;
  void SetRange(float start, float end) const;
};

class TimedDataRef : public CreatableHostRef<ITimedData, &IPLInterfaceObjectFactory::CreateTimedData> {
 public:
  using CreatableHostRef::CreatableHostRef;

  float GetValueAt(float time) const;
  int GetCount() const;
  // Event `index`: its time, then its value.
  std::pair<float, float> GetEvent(int index) const;
  std::vector<float> GetTimes() const;
  std::vector<float> GetValues() const;
};

class AudioInfoRef : public HostRef<IAudioInfo> {
 public:
  using HostRef::HostRef;

  // Range 1 to 6 of the song.
  TimePair GetRange(int which) const;
};

class VideoDataRef : public CreatableHostRef<IVideoData, &IPLInterfaceObjectFactory::CreateVideoData> {
 public:
  using CreatableHostRef::CreatableHostRef;

  void Prepare() const;
  void SelectSource(int index) const;
  int GetSourceCount() const;
  int GetPictureCount() const;
  // Of the current source.
  std::string GetName() const;
  std::vector<SliceRef> GetSlices() const;
  std::vector<float> GetShotBounds() const;
  float GetVideoLength() const;
  float GetSourceValue(int index) const;
  std::int32_t GetSourceTag() const;
  bool IsVideo(int index) const;
  std::vector<TimePair> GetHighlights() const;
  std::vector<TimePair> GetRanges() const;
  float GetSpanStart() const;
  float GetSpanEnd() const;
};

class MusicDataRef : public CreatableHostRef<IMusicData, &IPLInterfaceObjectFactory::CreateMusicData> {
 public:
  using CreatableHostRef::CreatableHostRef;

  float GetDuration() const;
  int GetSongCount() const;
  void SelectSong(int index) const;
  std::int32_t GetSongTag() const;
  std::string GetSongName(int song) const;
  TimedDataRef GetTempo(float start, float end) const;
  TimedDataRef GetEventSeries(float start, float end) const;
  // The further event series from which the music hits are picked.
  TimedDataRef GetHitSeries(float start, float end) const;
  TimedDataRef GetLoudness(float start, float end) const;
  AudioInfoRef GetAudioInfo() const;
  // The song's negative peak, then its positive peak.
  std::pair<std::int16_t, std::int16_t> GetPeaks(int song) const;
  void SetTargetDuration(float seconds) const;
  void PrepareA() const;
  void PrepareB() const;
  void PrepareC() const;
};

// References taken afresh from an application info: empty when a call fails or gives nothing.
VideoDataRef GetVideoDataPtr(IPLAppInfo* app);
MusicDataRef GetMusicDataPtr(IPLAppInfo* app);
// The user's random seed; 0 when the preferences cannot be read.
ULONG GetPreferenceSeed(IPLAppInfo* app);
