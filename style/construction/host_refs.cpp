/*
 * Turns the host's raw data-processor calls into value-returning methods on the reference classes,
 * so that callers get vectors, strings and pairs instead of filling buffers themselves. Data
 * starts at the application object, whose media data yields the video and music handles; from
 * those come slices, timed series and audio info, each wrapped in a reference of its own. Methods
 * of these classes first test the held pointer and give a neutral result, or do nothing, when
 * there is no object. The selection made by SelectSource or SelectSong lives in the host object,
 * so it must be made before reading what depends on it.
 */
#include "style/construction/host_refs.h"

#include <cstring>

#include "platform/com/com_ptr.h"

namespace {

// One holder for the whole process, constructed on the first call. Setter and getter both go
// through here, so they work on the same factory.
HostFactory& ProcessFactory() {
  static HostFactory factory;
  return factory;
}

// A list getter pair: the count, then a buffer of that many items filled by the host.
template <typename Item, typename Fill>
std::vector<Item> ReadList(int count, Fill fill) {
  // A zero or negative count returns before the host is called, so the fill never sees an empty
  // buffer and the cast below never turns a negative number into a huge size.
  if (count <= 0) return {};
  // The items start as zero, so any that the host leaves unwritten read as 0.
  std::vector<Item> items(static_cast<std::size_t>(count));
  fill(items.data());
  return items;
}

// The count is in pairs, not floats: for 3 pairs the host fills 6 floats, and (f0, f1), (f2, f3),
// (f4, f5) come back.
template <typename Fill>
std::vector<TimePair> ReadPairs(int count, Fill fill) {
  const std::vector<float> flat = ReadList<float>(count > 0 ? 2 * count : 0, fill);
  std::vector<TimePair> pairs;
  pairs.reserve(flat.size() / 2);
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) pairs.emplace_back(flat[i], flat[i + 1]);
  return pairs;
}

// A name getter pair: the length without terminator, then length + 1 bytes filled.
template <typename Fill>
std::string ReadName(int length, Fill fill) {
  // Only a negative length is refused. Length 0 still calls the host with a one-byte buffer, which
  // has room for the terminator.
  if (length < 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  fill(buffer.data());
  // The string ends at the first zero byte, so a name shorter than announced carries no trailing
  // zeros, and the search stays inside the buffer even if no terminator was written.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

void SetHostFactory(HostHandle handle) { ProcessFactory().Reset(handle); }

// Gives the object the shared holder has now; a later SetHostFactory changes what this returns.
IPLInterfaceObjectFactory* GetHostFactory() { return ProcessFactory().Get(); }

// Without a slice the time is -1, not 0 as in the other float getters, so it differs from a slice
// at the very start.
float SliceRef::GetTime() const { return Get() ? Get()->GetTime() : -1.0f; }

float SliceRef::GetLookupTime() const { return Get() ? Get()->GetLookupTime() : -1.0f; }

std::vector<std::uint16_t> SliceRef::GetHistogram() const {
  ISlice* slice = Get();
  if (!slice) return {};
  return ReadList<std::uint16_t>(slice->GetHistogramSize(), [&](std::uint16_t* bins) { slice->GetHistogram(bins); });
}

std::vector<float> SliceRef::GetFeatureList(int kind) const {
  ISlice* slice = Get();
  if (!slice) return {};
  return ReadList<float>(slice->GetFeatureListSize(kind), [&](float* values) { slice->GetFeatureList(kind, values); });
}

std::vector<float> SliceRef::GetFeatureVector() const {
  ISlice* slice = Get();
  if (!slice) return {};
  return ReadList<float>(slice->GetFeatureVectorSize(), [&](float* values) { slice->GetFeatureVector(values); });
}

void SliceRef::SetFirstTarget(float value) const {
  if (ISlice* slice = Get()) slice->SetFirstTarget(value);
}

void SliceRef::SetSecondTarget(float value) const {
  if (ISlice* slice = Get()) slice->SetSecondTarget(value);
}

// The host's call returns an int, unlike the other two target setters; it is dropped here.
void SliceRef::SetThirdTarget(float value) const {
  if (ISlice* slice = Get()) slice->SetThirdTarget(value);
}

void SliceRef::SetRange(float start, float end) const {
  if (ISlice* slice = Get()) slice->SetRange(start, end);
}

float TimedDataRef::GetValueAt(float time) const { return Get() ? Get()->GetValueAt(time) : 0.0f; }

int TimedDataRef::GetCount() const { return Get() ? Get()->GetCount() : 0; }

std::pair<float, float> TimedDataRef::GetEvent(int index) const {
  std::pair<float, float> event{0.0f, 0.0f};
  if (ITimedData* series = Get()) series->GetEvent(index, &event.first, &event.second);
  return event;
}

std::vector<float> TimedDataRef::GetTimes() const {
  ITimedData* series = Get();
  if (!series) return {};
  return ReadList<float>(series->GetCount(), [&](float* times) { series->GetTimes(times); });
}

std::vector<float> TimedDataRef::GetValues() const {
  ITimedData* series = Get();
  if (!series) return {};
  return ReadList<float>(series->GetCount(), [&](float* values) { series->GetValues(values); });
}

// Numbers 1 to 6 choose the host's six range getters at positions 3 to 8. Any other number, like a
// missing object, gives (0, 0).
TimePair AudioInfoRef::GetRange(int which) const {
  TimePair range{0.0f, 0.0f};
  IAudioInfo* info = Get();
  if (!info) return range;
  switch (which) {
    case 1: info->GetRange1(&range.first, &range.second); break;
    case 2: info->GetRange2(&range.first, &range.second); break;
    case 3: info->GetRange3(&range.first, &range.second); break;
    case 4: info->GetRange4(&range.first, &range.second); break;
    case 5: info->GetRange5(&range.first, &range.second); break;
    case 6: info->GetRange6(&range.first, &range.second); break;
    default: break;
  }
  return range;
}

void VideoDataRef::Prepare() const {
  if (IVideoData* video = Get()) video->Prepare();
}

// Const only for the reference: the call changes the host object's current source, which every
// later getter without an index then reads.
void VideoDataRef::SelectSource(int index) const {
  if (IVideoData* video = Get()) video->SelectSource(index);
}

int VideoDataRef::GetSourceCount() const { return Get() ? Get()->GetSourceCount() : 0; }

int VideoDataRef::GetPictureCount() const { return Get() ? Get()->GetPictureCount() : 0; }

std::string VideoDataRef::GetName() const {
  IVideoData* video = Get();
  if (!video) return {};
  return ReadName(video->GetNameLength(), [&](char* name) { video->GetName(name); });
}

std::vector<SliceRef> VideoDataRef::GetSlices() const {
  IVideoData* video = Get();
  if (!video) return {};
  // The host passes ownership of these slices along with the handles, so each handle goes into
  // exactly one SliceRef below.
  const std::vector<HostHandle> handles =
      ReadList<HostHandle>(video->GetSliceCount(), [&](HostHandle* out) { video->GetSlices(out); });
  std::vector<SliceRef> slices;
  slices.reserve(handles.size());
  for (HostHandle handle : handles) slices.emplace_back(handle);
  return slices;
}

std::vector<float> VideoDataRef::GetShotBounds() const {
  IVideoData* video = Get();
  if (!video) return {};
  return ReadList<float>(video->GetShotBoundCount(), [&](float* times) { video->GetShotBounds(times); });
}

float VideoDataRef::GetVideoLength() const { return Get() ? Get()->GetVideoLength() : 0.0f; }

float VideoDataRef::GetSourceValue(int index) const { return Get() ? Get()->GetSourceValue(index) : 0.0f; }

std::int32_t VideoDataRef::GetSourceTag() const { return Get() ? Get()->GetSourceTag() : 0; }

// False means a picture or no video data at all; callers that must tell them apart have to check
// the reference first.
bool VideoDataRef::IsVideo(int index) const { return Get() && Get()->IsVideo(index) == 1; }

std::vector<TimePair> VideoDataRef::GetHighlights() const {
  IVideoData* video = Get();
  if (!video) return {};
  return ReadPairs(video->GetHighlightCount(), [&](float* pairs) { video->GetHighlights(pairs); });
}

std::vector<TimePair> VideoDataRef::GetRanges() const {
  IVideoData* video = Get();
  if (!video) return {};
  return ReadPairs(video->GetRangeCount(), [&](float* pairs) { video->GetRanges(pairs); });
}

float VideoDataRef::GetSpanStart() const { return Get() ? Get()->GetSpanStart() : 0.0f; }

float VideoDataRef::GetSpanEnd() const { return Get() ? Get()->GetSpanEnd() : 0.0f; }

float MusicDataRef::GetDuration() const { return Get() ? Get()->GetDuration() : 0.0f; }

int MusicDataRef::GetSongCount() const { return Get() ? Get()->GetSongCount() : 0; }

void MusicDataRef::SelectSong(int index) const {
  if (IMusicData* music = Get()) music->SelectSong(index);
}

std::int32_t MusicDataRef::GetSongTag() const { return Get() ? Get()->GetSongTag() : 0; }

// Takes the song number directly, so unlike GetSongTag it doesn't depend on SelectSong.
std::string MusicDataRef::GetSongName(int song) const {
  IMusicData* music = Get();
  if (!music) return {};
  return ReadName(music->GetSongNameLength(song), [&](char* name) { music->GetSongName(song, name); });
}

namespace {

// Shared body of the four series getters, which differ only in the member function they pass. The
// call through the member pointer is still virtual and reaches the host's own table position.
template <typename Getter>
TimedDataRef SeriesOf(IMusicData* music, Getter getter, float start, float end) {
  if (!music) return {};
  // Starts at 0 so that a host call that writes nothing yields a reference built from a null
  // handle, not from a stray address.
  HostHandle handle = 0;
  (music->*getter)(start, end, &handle);
  return TimedDataRef(handle);
}

}  // namespace

TimedDataRef MusicDataRef::GetTempo(float start, float end) const {
  return SeriesOf(Get(), &IMusicData::GetTempo, start, end);
}

TimedDataRef MusicDataRef::GetEventSeries(float start, float end) const {
  return SeriesOf(Get(), &IMusicData::GetEvents, start, end);
}

TimedDataRef MusicDataRef::GetHitSeries(float start, float end) const {
  return SeriesOf(Get(), &IMusicData::GetHits, start, end);
}

TimedDataRef MusicDataRef::GetLoudness(float start, float end) const {
  return SeriesOf(Get(), &IMusicData::GetLoudness, start, end);
}

AudioInfoRef MusicDataRef::GetAudioInfo() const {
  IMusicData* music = Get();
  if (!music) return {};
  HostHandle handle = 0;
  music->GetAudioInfo(&handle);
  return AudioInfoRef(handle);
}

// The first value is the negative peak, the second the positive one; both are 0 without music
// data.
std::pair<std::int16_t, std::int16_t> MusicDataRef::GetPeaks(int song) const {
  std::pair<std::int16_t, std::int16_t> peaks{0, 0};
  if (IMusicData* music = Get()) music->GetPeaks(song, &peaks.first, &peaks.second);
  return peaks;
}

// Goes to the host's SetFixedDuration at position 32, not to SetProductionDuration or
// SetDurationWithoutSongs, which are separate operations.
void MusicDataRef::SetTargetDuration(float seconds) const {
  if (IMusicData* music = Get()) music->SetFixedDuration(seconds);
}

void MusicDataRef::PrepareA() const {
  if (IMusicData* music = Get()) music->PrepareA();
}

void MusicDataRef::PrepareB() const {
  if (IMusicData* music = Get()) music->PrepareB();
}

void MusicDataRef::PrepareC() const {
  if (IMusicData* music = Get()) music->PrepareC();
}

namespace {

// A handle of the application's media data, or 0 when a call fails or gives nothing.
HostHandle MediaDataHandle(IPLAppInfo* app, HRESULT (IPLMediaData::*getter)(HostHandle*)) {
  if (!app) return 0;
  winplat::ComPtr<IPLMediaData> media;
  // Success alone isn't enough: a call may succeed and still hand back no object, and the member
  // call below needs one.
  if (FAILED(app->GetMediaData(media.Put())) || !media) return 0;
  HostHandle handle = 0;
  // Whatever a failed getter left in the handle is discarded, so callers wrap either a handle from
  // a successful call or 0.
  if (FAILED((media.Get()->*getter)(&handle))) return 0;
  return handle;
}

}  // namespace

VideoDataRef GetVideoDataPtr(IPLAppInfo* app) {
  return VideoDataRef(MediaDataHandle(app, &IPLMediaData::GetVideoDPHandle));
}

MusicDataRef GetMusicDataPtr(IPLAppInfo* app) {
  return MusicDataRef(MediaDataHandle(app, &IPLMediaData::GetMusicDPHandle));
}

ULONG GetPreferenceSeed(IPLAppInfo* app) {
  if (!app) return 0;
  winplat::ComPtr<IPLUserPreferences> preferences;
  // The preferences are another interface of the application object itself, reached by query and
  // not through the media data.
  if (FAILED(app->QueryInterface(IID_IPLUserPreferences, preferences.PutVoid())) || !preferences) return 0;
  ULONG seed = 0;
  // A result of 0 can mean a stored seed of 0 or any failure on the way; the two look the same to
  // the caller.
  if (FAILED(preferences->GetSeed(&seed))) return 0;
  return seed;
}
