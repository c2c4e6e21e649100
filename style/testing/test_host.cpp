/*
 * Plays the host for a style under test, answering from one constant Fixture. TestHost owns the
 * video data, music data and factory; the app info shares them and passes them on through the
 * media data, as handles to the same objects. Interface calls report to one shared HostLog, whose
 * plans can fail a call, make it answer null or run a hook. Objects are reference counted and also
 * tallied by Kind, so a test can compare LiveObjects before and after to find handles that were
 * not released.
 */
#include "style/testing/test_host.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/com/server.h"

namespace testhost {

namespace {

// No fixture makes a series or slice list longer than this: a malformed grid or rate gives a
// long answer, not an endless one.
constexpr std::size_t kMaxItems = 1 << 16;

// A function-local static exists from its first use on, so an object made during static
// initialization can already be counted. The counters are atomic because objects may come and go
// on several threads.
std::array<std::atomic<int>, static_cast<std::size_t>(Kind::kCount)>& LiveCounters() {
  static std::array<std::atomic<int>, static_cast<std::size_t>(Kind::kCount)> counters{};
  return counters;
}

// Ties the tally to an object's lifetime by being its member. Copying is forbidden because a copy
// would lower the counter on destruction without having raised it.
class Counted {
 public:
  explicit Counted(Kind kind) : kind_(kind) { ++LiveCounters()[static_cast<std::size_t>(kind_)]; }
  ~Counted() { --LiveCounters()[static_cast<std::size_t>(kind_)]; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  Kind kind_;
};

// The %g form keeps six significant digits, and tests that compare details must expect it: 4 gives
// "4", 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

template <typename T>
HostHandle HandleOf(T* object) {
  // DataObject passes its Interface pointer, so the number stands for the address of the interface
  // and must be turned back into that type, not into the concrete class.
  return static_cast<HostHandle>(reinterpret_cast<std::uintptr_t>(object));
}

// A data object of the host: counted while alive, freed with the release of its last handle.
template <typename Interface>
class DataObject : public Interface {
 public:
  // The count starts at zero: a new object belongs to nobody until NewHandle, NewPointer or Hold
  // is called, and one of these must come before the first Drop.
  DataObject(Kind kind, const char* name, std::shared_ptr<HostLog> log)
      : log_(std::move(log)), name_(name), counted_(kind) {}

  // A new handle (or pointer) of the object, for a receiver that releases it.
  HostHandle NewHandle() { return HandleOf(NewPointer()); }
  // Adds one reference that the receiver gives back with Release. Relaxed order is enough, since
  // raising the count publishes no other data.
  Interface* NewPointer() {
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  // The log entry comes first because Drop may delete the object along with log_ and name_. A hook
  // planned for this call therefore still runs while the object is alive.
  void Release() override {
    log_->Enter(name_ + "::Release");
    Drop();
  }
  // A hold of the host's own, kept out of the log.
  void Hold() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Drop() {
    // fetch_sub returns the count before the change, so 1 marks the last reference. The acquire
    // and release order makes the other threads' writes visible to the thread that deletes.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 protected:
  // Virtual so that the delete in Drop destroys the derived class, and protected so that outside
  // code has to go through the count.
  virtual ~DataObject() = default;
  HostLog::Outcome Enter(const char* method, std::string detail = {}) {
    // Builds the operation name that plans and queries must match exactly, such as
    // "IVideoData::GetSlices".
    return log_->Enter(name_ + "::" + method, std::move(detail));
  }
  const std::shared_ptr<HostLog>& Log() const { return log_; }

 private:
  std::shared_ptr<HostLog> log_;
  std::string name_;
  Counted counted_;
  std::atomic<int> refs_{0};
};

template <typename T>
void CopyOut(const std::vector<T>& items, T* out) {
  // Skips memcpy for an empty list, whose data pointer may be null; the caller's buffer may then
  // be null as well. Otherwise the buffer must hold as many items as the matching count getter
  // reported.
  if (!items.empty()) std::memcpy(out, items.data(), items.size() * sizeof(T));
}

// Writes two floats a pair, so three pairs need room for six.
void CopyPairs(const std::vector<Pair>& pairs, float* out) {
  for (const Pair& pair : pairs) {
    *out++ = pair.first;
    *out++ = pair.second;
  }
}

// A series of times with one value for each; both vectors must have the same length and the times
// must not decrease. An empty series is valid and is what the factory hands out.
class TestTimedData final : public DataObject<ITimedData> {
 public:
  enum class Shape { kStep, kLinear };

  TestTimedData(std::shared_ptr<HostLog> log, std::vector<float> times, std::vector<float> values, Shape shape)
      : DataObject(Kind::kTimedData, "ITimedData", std::move(log)),
        times_(std::move(times)),
        values_(std::move(values)),
        shape_(shape) {}

  // Before the first time, or for NaN, the first value holds; after the last, the last one. With
  // times 0 and 2 and values 1 and 3, time 0.5 gives 1 as a step and 1.5 as a line.
  float GetValueAt(float time) override {
    Enter("GetValueAt");
    if (times_.empty()) return 0.0f;
    if (!(time > times_.front())) return values_.front();
    for (std::size_t i = 1; i < times_.size(); ++i) {
      // Strictly less, so a time that falls exactly on an event already takes that event's value.
      // Of two events at the same time, the later one wins.
      if (time < times_[i]) {
        if (shape_ == Shape::kStep || !(times_[i] > times_[i - 1])) return values_[i - 1];
        return values_[i - 1] + (values_[i] - values_[i - 1]) * (time - times_[i - 1]) / (times_[i] - times_[i - 1]);
      }
    }
    return values_.back();
  }
  void GetEvent(int index, float* time, float* value) override {
    Enter("GetEvent");
    // An index outside the series answers time 0 and value 0 instead of reading past the vectors.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < times_.size();
    *time = inside ? times_[static_cast<std::size_t>(index)] : 0.0f;
    *value = inside ? values_[static_cast<std::size_t>(index)] : 0.0f;
  }
  int GetCount() override {
    Enter("GetCount");
    return static_cast<int>(times_.size());
  }
  void GetTimes(float* times) override {
    Enter("GetTimes");
    CopyOut(times_, times);
  }
  void GetValues(float* values) override {
    Enter("GetValues");
    CopyOut(values_, values);
  }

 private:
  std::vector<float> times_;
  std::vector<float> values_;
  Shape shape_;
};

// Serves two uses: a slice analysed from a video, with its features and histogram, and a blank
// query slice to which the style writes its targets. Both keep their numbers in features_, so the
// getters need not tell them apart.
class TestSlice final : public DataObject<ISlice> {
 public:
  // An analysed slice of a video.
  TestSlice(std::shared_ptr<HostLog> log, float time, std::vector<float> features, std::vector<std::uint16_t> histogram)
      : DataObject(Kind::kSlice, "ISlice", std::move(log)),
        time_(time),
        features_(std::move(features)),
        histogram_(std::move(histogram)) {}
  // A query slice of the factory: its feature vector is its three targets, -1 until set.
  explicit TestSlice(std::shared_ptr<HostLog> log)
      : DataObject(Kind::kSlice, "ISlice", std::move(log)), time_(-1.0f), features_{-1.0f, -1.0f, -1.0f} {}

  float GetTime() override {
    Enter("GetTime");
    return time_;
  }
  float GetLookupTime() override {
    Enter("GetLookupTime");
    return time_;
  }
  int GetHistogramSize() override {
    Enter("GetHistogramSize");
    return static_cast<int>(histogram_.size());
  }
  void GetHistogram(std::uint16_t* bins) override {
    Enter("GetHistogram");
    CopyOut(histogram_, bins);
  }
  int GetFeatureListSize(int kind) override {
    Enter("GetFeatureListSize", Number(kind));
    // Kinds 1 and 2 name the same list, and other kinds are empty. GetFeatureList tests the same
    // two kinds, so the size told here matches what it writes.
    return kind == 1 || kind == 2 ? static_cast<int>(features_.size()) : 0;
  }
  int GetFeatureVectorSize() override {
    Enter("GetFeatureVectorSize");
    return static_cast<int>(features_.size());
  }
  void GetFeatureList(int kind, float* values) override {
    Enter("GetFeatureList", Number(kind));
    if (kind == 1 || kind == 2) CopyOut(features_, values);
  }
  void GetFeatureVector(float* values) override {
    Enter("GetFeatureVector");
    CopyOut(features_, values);
  }
  void SetFirstTarget(float value) override {
    Enter("SetFirstTarget", Number(value));
    SetTarget(0, value);
  }
  void SetSecondTarget(float value) override {
    Enter("SetSecondTarget", Number(value));
    SetTarget(1, value);
  }
  int SetThirdTarget(float value) override {
    Enter("SetThirdTarget", Number(value));
    SetTarget(2, value);
    return 0;
  }
  // The range is recorded in the log and not stored, so no getter changes after it.
  void SetRange(float start, float end) override { Enter("SetRange", Number(start) + "," + Number(end)); }

 private:
  void SetTarget(std::size_t which, float value) {
    // The bound matters for an analysed slice with fewer than three features, where a target
    // without a slot is dropped. With enough features, the setters overwrite the analysed values.
    if (which < features_.size()) features_[which] = value;
  }

  float time_;
  std::vector<float> features_;
  std::vector<std::uint16_t> histogram_;
};

// Hands out the six moments of Fixture::SongRanges in their order. The two results are one moment
// on two clocks, the song's and the production's: a fade-in of 1 s in a song that starts at 120
// answers 1 and 121 from GetRange3.
class TestAudioInfo final : public DataObject<IAudioInfo> {
 public:
  TestAudioInfo(std::shared_ptr<HostLog> log, const std::array<Pair, 6>& ranges)
      : DataObject(Kind::kAudioInfo, "IAudioInfo", std::move(log)), ranges_(ranges) {}

  void GetRange1(float* start, float* end) override { Range(0, start, end); }
  void GetRange2(float* start, float* end) override { Range(1, start, end); }
  void GetRange3(float* start, float* end) override { Range(2, start, end); }
  void GetRange4(float* start, float* end) override { Range(3, start, end); }
  void GetRange5(float* start, float* end) override { Range(4, start, end); }
  void GetRange6(float* start, float* end) override { Range(5, start, end); }

 private:
  void Range(std::size_t which, float* start, float* end) {
    // The six getters share the operation name "IAudioInfo::GetRange" and differ in the detail, 1
    // to 6. A plan's call number therefore counts across them all.
    Enter("GetRange", Number(static_cast<double>(which + 1)));
    *start = ranges_[which].first;
    *end = ranges_[which].second;
  }

  std::array<Pair, 6> ranges_;
};

}  // namespace

// Works like a cursor: SelectSource picks the source that the getters without an index describe.
// The handles TestHost gives out lead to one object, so a selection made through one is seen
// through the others. With nothing selected or an index out of range, counts and values are zero
// and the list getters write nothing.
class TestVideoData final : public DataObject<IVideoData> {
 public:
  // Without a fixture the object has no sources, as a factory's new video data.
  TestVideoData(std::shared_ptr<HostLog> log, std::shared_ptr<const Fixture> fixture)
      : DataObject(Kind::kVideoData, "IVideoData", std::move(log)), fixture_(std::move(fixture)) {}

  void SelectSource(int index) override {
    Enter("SelectSource", Number(index));
    // Stored unchecked; At tests it on each later use, so a bad index shows up as empty answers
    // and not as a failure here.
    current_ = index;
  }
  int GetSourceCount() override {
    Enter("GetSourceCount");
    return fixture_ ? static_cast<int>(fixture_->sources.size()) : 0;
  }
  int GetPictureCount() override {
    Enter("GetPictureCount");
    return fixture_ ? fixture_->PictureCount() : 0;
  }
  int GetNameLength() override {
    Enter("GetNameLength");
    return Current() ? static_cast<int>(Current()->name.size()) : 0;
  }
  // Writes the terminating zero too, which GetNameLength leaves out: "video0.avi" reports 10 and
  // needs 11 bytes. Without a source, a single zero byte is written.
  void GetName(char* name) override {
    Enter("GetName");
    const std::string text = Current() ? Current()->name : std::string();
    std::memcpy(name, text.c_str(), text.size() + 1);
  }
  int GetSliceCount() override {
    Enter("GetSliceCount");
    return static_cast<int>(SliceTimes().size());
  }
  // The caller provides GetSliceCount slots. Each call creates new slices with one reference
  // apiece, which the caller must release; calling twice gives two separate sets.
  void GetSlices(HostHandle* slices) override {
    const HostLog::Outcome outcome = Enter("GetSlices");
    const VisualSource* source = Current();
    // SliceTimes is empty without a current source, so the loop body can use source without a null
    // test.
    for (float time : SliceTimes()) {
      // A planned null result still fills the slots, with zero handles, so the count told before
      // remains true.
      if (outcome.null) {
        *slices++ = 0;
        continue;
      }
      auto* slice = new TestSlice(Log(), time, source->features ? source->features(time) : std::vector<float>{},
                                  source->histogram ? source->histogram(time) : std::vector<std::uint16_t>{});
      *slices++ = slice->NewHandle();
    }
  }
  int GetShotBoundCount() override { return CountOf("GetShotBoundCount", &VisualSource::shotBounds); }
  void GetShotBounds(float* times) override {
    Enter("GetShotBounds");
    if (Current()) CopyOut(Current()->shotBounds, times);
  }
  float GetVideoLength() override {
    Enter("GetVideoLength");
    return fixture_ ? fixture_->VideoLength() : 0.0f;
  }
  // Takes its own index and leaves the selection alone, as IsVideo does.
  float GetSourceValue(int index) override {
    Enter("GetSourceValue", Number(index));
    const VisualSource* source = At(index);
    return source ? source->value : 0.0f;
  }
  std::int32_t GetSourceTag() override {
    Enter("GetSourceTag");
    return Current() ? Current()->tag : 0;
  }
  std::uint8_t IsVideo(int index) override {
    Enter("IsVideo", Number(index));
    const VisualSource* source = At(index);
    return source && source->video ? 1 : 0;
  }
  int GetHighlightCount() override { return CountOf("GetHighlightCount", &VisualSource::highlights); }
  void GetHighlights(float* pairs) override { PairsOf("GetHighlights", &VisualSource::highlights, pairs); }
  int GetRangeCount() override { return CountOf("GetRangeCount", &VisualSource::ranges); }
  void GetRanges(float* pairs) override { PairsOf("GetRanges", &VisualSource::ranges, pairs); }
  float GetSpanStart() override {
    Enter("GetSpanStart");
    return Current() ? Current()->spanStart : 0.0f;
  }
  float GetSpanEnd() override {
    Enter("GetSpanEnd");
    return Current() ? Current()->spanEnd : 0.0f;
  }
  std::uint8_t GetSourceFlag() override {
    Enter("GetSourceFlag");
    return Current() ? Current()->flag : 0;
  }
  void Prepare() override { Enter("Prepare"); }

 private:
  const VisualSource* At(int index) const {
    if (!fixture_ || index < 0 || static_cast<std::size_t>(index) >= fixture_->sources.size()) return nullptr;
    return &fixture_->sources[static_cast<std::size_t>(index)];
  }
  const VisualSource* Current() const { return At(current_); }

  // A list getter pair of the current source: the count, and the pairs filled in.
  template <typename List>
  int CountOf(const char* method, List VisualSource::*list) {
    Enter(method);
    // The member pointer picks the list, so one body serves shot bounds, highlights and ranges.
    return Current() ? static_cast<int>((Current()->*list).size()) : 0;
  }
  void PairsOf(const char* method, std::vector<Pair> VisualSource::*list, float* pairs) {
    Enter(method);
    if (Current()) CopyPairs(Current()->*list, pairs);
  }

  // The count and the list both come from here, which keeps GetSliceCount and GetSlices in step.
  // Pictures have no slices, and the negated test also turns away a NaN rate.
  std::vector<float> SliceTimes() const {
    std::vector<float> times;
    const VisualSource* source = Current();
    if (!source || !source->video || !(source->slicesPerSecond > 0.0f)) return times;
    for (std::size_t k = 0; times.size() < kMaxItems; ++k) {
      // Computed from k instead of adding a step each time, so rounding errors do not pile up. The
      // end is exclusive: a span from 0 to 2.5 at one slice a second gives 0, 1 and 2.
      const float t = source->spanStart + static_cast<float>(k) / source->slicesPerSecond;
      if (!(t < source->spanEnd)) break;
      times.push_back(t);
    }
    return times;
  }

  std::shared_ptr<const Fixture> fixture_;
  int current_ = -1;
};

// Lays the fixture's songs end to end on the production and answers in production time. SelectSong
// sets the song for GetSongTag and GetAudioInfo, while the name and peak getters take an index of
// their own.
class TestMusicData final : public DataObject<IMusicData> {
 public:
  TestMusicData(std::shared_ptr<HostLog> log, std::shared_ptr<const Fixture> fixture)
      : DataObject(Kind::kMusicData, "IMusicData", std::move(log)), fixture_(std::move(fixture)) {}

  float GetDuration() override {
    Enter("GetDuration");
    if (!fixture_) return 0.0f;
    // Without a song (and without a duration of the fixture's own) the production lasts as long
    // as the style last asked.
    if (fixture_->songs.empty() && !fixture_->musicDuration && targetWithoutSongs_) return *targetWithoutSongs_;
    return fixture_->MusicDuration();
  }
  // Recorded in the log without any effect on GetDuration, unlike SetFixedDuration and
  // SetDurationWithoutSongs.
  void SetProductionDuration(float seconds) override { Enter("SetProductionDuration", Number(seconds)); }
  void SelectSong(int index) override {
    Enter("SelectSong", Number(index));
    current_ = index;
  }
  int GetSongCount() override {
    Enter("GetSongCount");
    return fixture_ ? static_cast<int>(fixture_->songs.size()) : 0;
  }
  std::int32_t GetSongTag() override {
    Enter("GetSongTag");
    return At(current_) ? At(current_)->tag : 0;
  }
  int GetSongNameLength(int song) override {
    Enter("GetSongNameLength", Number(song));
    return At(song) ? static_cast<int>(At(song)->name.size()) : 0;
  }
  void GetSongName(int song, char* name) override {
    Enter("GetSongName", Number(song));
    const std::string text = At(song) ? At(song)->name : std::string();
    std::memcpy(name, text.c_str(), text.size() + 1);
  }
  // One step at the start of each song: 120 s at 100 bpm followed by a song at 90 bpm gives times
  // 0 and 120. The asked range goes to the log but does not shorten the series; GetLoudness treats
  // it the same way.
  void GetTempo(float start, float end, HostHandle* series) override {
    std::vector<float> times, values;
    float song_start = 0.0f;
    for (const Song& song : Songs()) {
      times.push_back(song_start);
      values.push_back(song.grid.bpm);
      song_start += song.length;
    }
    *series = Series("GetTempo", start, end, std::move(times), std::move(values), TestTimedData::Shape::kStep);
  }
  void GetEvents(float start, float end, HostHandle* series) override {
    std::vector<float> times, values;
    Beats(start, end, false, &times, &values);
    *series = Series("GetEvents", start, end, std::move(times), std::move(values), TestTimedData::Shape::kStep);
  }
  // Takes the first beat of each bar, where GetEvents takes the others as well; both limit their
  // beats to the asked range.
  void GetHits(float start, float end, HostHandle* series) override {
    std::vector<float> times, values;
    Beats(start, end, true, &times, &values);
    *series = Series("GetHits", start, end, std::move(times), std::move(values), TestTimedData::Shape::kStep);
  }
  void GetLoudness(float start, float end, HostHandle* series) override {
    std::vector<float> times, values;
    float song_start = 0.0f;
    for (const Song& song : Songs()) {
      for (const Pair& point : song.loudness.points) {
        // Shifts the song's own time to the production's. Where one song's last point and the next
        // one's first share a time, the value jumps there: an end at 0.3 and a start at 0.2 give
        // 0.2 at the join.
        times.push_back(song_start + point.first);
        values.push_back(point.second);
      }
      song_start += song.length;
    }
    *series = Series("GetLoudness", start, end, std::move(times), std::move(values), TestTimedData::Shape::kLinear);
  }
  void GetAudioInfo(HostHandle* info) override {
    const HostLog::Outcome outcome = Enter("GetAudioInfo");
    // Without a selected song the handle is zero, so callers have to test it. A song that is found
    // implies a fixture, which makes the use of fixture_ below valid.
    if (outcome.null || !At(current_)) {
      *info = 0;
      return;
    }
    *info = (new TestAudioInfo(Log(), fixture_->SongRanges(static_cast<std::size_t>(current_))))->NewHandle();
  }
  void GetPeaks(int song, std::int16_t* negative, std::int16_t* positive) override {
    Enter("GetPeaks", Number(song));
    *negative = At(song) ? At(song)->negativePeak : 0;
    *positive = At(song) ? At(song)->positivePeak : 0;
  }
  // Shares one target with SetDurationWithoutSongs; the later call of the two wins.
  void SetFixedDuration(float seconds) override {
    Enter("SetFixedDuration", Number(seconds));
    targetWithoutSongs_ = seconds;
  }
  void PrepareA() override { Enter("PrepareA"); }
  void PrepareB() override { Enter("PrepareB"); }
  void PrepareC() override { Enter("PrepareC"); }
  void SetDurationWithoutSongs(float seconds) override {
    Enter("SetDurationWithoutSongs", Number(seconds));
    targetWithoutSongs_ = seconds;
  }

 private:
  const std::vector<Song>& Songs() const {
    // A static empty list lets the function return a reference even without a fixture.
    static const std::vector<Song> none;
    return fixture_ ? fixture_->songs : none;
  }
  const Song* At(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Songs().size()) return nullptr;
    return &Songs()[static_cast<std::size_t>(index)];
  }

  // The beats (or only the bars' first beats) of every song within [start, end].
  void Beats(float start, float end, bool bars_only, std::vector<float>* times, std::vector<float>* values) const {
    float song_start = 0.0f;
    for (const Song& song : Songs()) {
      const BeatGrid& grid = song.grid;
      // A tempo of zero, below zero, infinite or NaN gives the song no beats, but its length still
      // moves the start of the next one.
      if (grid.bpm > 0.0f && std::isfinite(grid.bpm)) {
        const float period = 60.0f / grid.bpm;
        for (std::size_t k = 0; times->size() < kMaxItems; ++k) {
          // At 120 bpm the period is 0.5 s, so a song starting at 10 has beats at 10, 10.5, 11 and
          // so on. Multiplying by k avoids the drift of repeated addition.
          const float t = song_start + grid.offset + static_cast<float>(k) * period;
          if (!(t < song_start + song.length)) break;
          // With a meter of 4, beats 0, 4 and 8 open a bar. A meter of 1 or less makes each beat a
          // bar and keeps the remainder from dividing by zero.
          const bool bar = grid.meter <= 1 || k % static_cast<std::size_t>(grid.meter) == 0;
          // Both ends of the asked range are included. Skipped beats still advance k, so the place
          // in the bar is counted from the song's start and not from the range's.
          if (t < start || t > end || (bars_only && !bar)) continue;
          times->push_back(t);
          values->push_back(bar ? grid.accent : grid.beat);
        }
      }
      song_start += song.length;
    }
  }

  HostHandle Series(const char* method, float start, float end, std::vector<float> times, std::vector<float> values,
                    TestTimedData::Shape shape) {
    // The log sees the call after the series has been computed but before an object is made, so a
    // planned null allocates nothing to release.
    if (Enter(method, Number(start) + "," + Number(end)).null) return 0;
    return (new TestTimedData(Log(), std::move(times), std::move(values), shape))->NewHandle();
  }

  std::shared_ptr<const Fixture> fixture_;
  int current_ = -1;
  // The duration the style set for a production without songs; songs keep their own length.
  std::optional<float> targetWithoutSongs_;
};

// Makes empty objects for the style and returns them as pointers with one reference, not as
// handles. These methods have no HRESULT, so a FailCall plan changes nothing here; NullResult and
// hooks do take effect.
class TestFactory final : public DataObject<IPLInterfaceObjectFactory> {
 public:
  explicit TestFactory(std::shared_ptr<HostLog> log)
      : DataObject(Kind::kFactory, "IPLInterfaceObjectFactory", std::move(log)) {}

  IVideoData* CreateVideoData() override {
    if (Enter("CreateVideoData").null) return nullptr;
    return (new TestVideoData(Log(), nullptr))->NewPointer();
  }
  IMusicData* CreateMusicData() override {
    if (Enter("CreateMusicData").null) return nullptr;
    return (new TestMusicData(Log(), nullptr))->NewPointer();
  }
  ISlice* CreateSlice() override {
    if (Enter("CreateSlice").null) return nullptr;
    return (new TestSlice(Log()))->NewPointer();
  }
  ITimedData* CreateTimedData() override {
    if (Enter("CreateTimedData").null) return nullptr;
    // With no events, GetCount answers 0 and GetValueAt answers 0 for any time.
    return (new TestTimedData(Log(), {}, {}, TestTimedData::Shape::kStep))->NewPointer();
  }
};

namespace {

// The reference count of a component object of the host.
class ComCount {
 public:
  explicit ComCount(Kind kind) : counted_(kind) {}
  // Returns the new count, as AddRef does in COM, by adding one to the old value fetch_add gives.
  // Objects start at zero, so whoever creates one must add the first reference.
  ULONG Add() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Returns what is left; the owning class deletes itself at zero. Dropping below zero would wrap
  // around, as ULONG is unsigned.
  ULONG Drop() { return refs_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  Counted counted_;
  std::atomic<ULONG> refs_{0};
};

// Each byte becomes one UTF-16 unit, so names in a fixture must be ASCII.
std::u16string Utf16OfAscii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// What a planned outcome makes a method answer: true with the failure, or with S_OK and
// nothing written, when a plan decides the answer.
template <typename T>
bool AnsweredByPlan(const HostLog::Outcome& outcome, T* out, HRESULT* result) {
  // Tested before null, so a call with both kinds of plan fails. The output is left untouched in
  // that case, while a null plan sets it to zero and reports success.
  if (FAILED(outcome.result)) {
    *result = outcome.result;
    return true;
  }
  if (!outcome.null) return false;
  *out = {};
  *result = S_OK;
  return true;
}

// Gives out handles to the three data objects it was made with and holds no data of its own.
// Several may exist at once, all leading to the same video data, music data and factory.
class TestMediaData final : public IPLMediaData {
 public:
  TestMediaData(std::shared_ptr<HostLog> log, TestVideoData* video, TestMusicData* music, TestFactory* factory)
      : log_(std::move(log)), count_(Kind::kMediaData), video_(video), music_(music), factory_(factory) {
    // The members are plain pointers, so these holds keep the objects alive even if a style keeps
    // the media data longer than the TestHost. The destructor gives back the same three.
    video_->Hold();
    music_->Hold();
    factory_->Hold();
  }
  ~TestMediaData() {
    factory_->Drop();
    music_->Drop();
    video_->Drop();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPLMediaData, this}}, iid, out);
  }
  ULONG AddRef() override { return count_.Add(); }
  ULONG Release() override {
    // Kept in a local variable because no member may be read once the object has deleted itself.
    const ULONG left = count_.Drop();
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetVideoDPHandle(HostHandle* handle) override { return Give("GetVideoDPHandle", video_, handle); }
  HRESULT GetMusicDPHandle(HostHandle* handle) override { return Give("GetMusicDPHandle", music_, handle); }
  HRESULT GetInterfaceObjectFactory(HostHandle* handle) override {
    return Give("GetInterfaceObjectFactory", factory_, handle);
  }

 private:
  template <typename T>
  HRESULT Give(const char* method, T* object, HostHandle* handle) {
    // A null pointer is turned away before the log is entered, so such a call is neither counted
    // nor matched by a plan.
    if (!handle) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter(std::string("IPLMediaData::") + method);
    // A planned answer returns before NewHandle, which leaves no reference behind. On the normal
    // path the caller owns the handle and must release it.
    if (HRESULT planned; AnsweredByPlan(outcome, handle, &planned)) return planned;
    *handle = object->NewHandle();
    return S_OK;
  }

  std::shared_ptr<HostLog> log_;
  ComCount count_;
  TestVideoData* video_;
  TestMusicData* music_;
  TestFactory* factory_;
};

// One media file as COM shows it, with three interfaces on one object and one count. It copies
// what it needs from the fixture, so it stays usable after the list that made it is gone.
class TestMediaSource final : public IPLMediaSource, public IPLMediaSource2, public IPLPictureState {
 public:
  TestMediaSource(std::shared_ptr<HostLog> log, _PL_SOURCE_TYPE type, std::string name, LONG exclusions,
                  LONG has_sync, double rotation, std::optional<LONG> state, std::vector<std::array<float, 4>> rects)
      : log_(std::move(log)),
        count_(Kind::kMediaSource),
        type_(type),
        name_(std::move(name)),
        exclusions_(exclusions),
        hasSync_(has_sync),
        rotation_(rotation),
        state_(state),
        rects_(std::move(rects)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The picture state is offered only when the fixture sets one; otherwise its id goes to the
    // list below, which does not contain it. That lets a test play a host without the interface.
    if (state_ && IsEqualIID(iid, IID_IPLPictureState))
      return winplat::QueryInterfaceFrom({{&IID_IPLPictureState, static_cast<IPLPictureState*>(this)}}, iid, out);
    // The casts matter: each base has its own address within the object, and a caller must get the
    // one that belongs to the interface asked for.
    return winplat::QueryInterfaceFrom({{&IID_IPLMediaSource, static_cast<IPLMediaSource*>(this)},
                                        {&IID_IPLMediaSource2, static_cast<IPLMediaSource2*>(this)}},
                                       iid, out);
  }
  ULONG AddRef() override { return count_.Add(); }
  ULONG Release() override {
    const ULONG left = count_.Drop();
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetType(_PL_SOURCE_TYPE* type) override { return Answer("IPLMediaSource::GetType", type, type_); }
  HRESULT GetName(BSTR* pName, BSTR* pDescName) override {
    // The name is required, the second text optional. Both are new BSTRs with the same content,
    // which the caller frees under the usual COM rule.
    if (!pName) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter("IPLMediaSource::GetName");
    if (HRESULT planned; AnsweredByPlan(outcome, pName, &planned)) return planned;
    *pName = winplat::BstrFromText(Utf16OfAscii(name_));
    if (pDescName) *pDescName = winplat::BstrFromText(Utf16OfAscii(name_));
    return S_OK;
  }
  HRESULT GetCountExclusions(LONG* count) override {
    return Answer("IPLMediaSource::GetCountExclusions", count, exclusions_);
  }
  HRESULT GetHasSync(LONG* has_sync) override { return Answer("IPLMediaSource::GetHasSync", has_sync, hasSync_); }
  HRESULT GetRotation(double* degrees) override { return Answer("IPLMediaSource2::GetRotation", degrees, rotation_); }
  HRESULT GetRectCount(LONG* count, LONG) override {
    // The count is a size_t and is converted to LONG in Answer.
    return Answer("IPLPictureState::GetRectCount", count, rects_.size());
  }
  HRESULT GetRect(LONG index, float* x0, float* y0, float* x1, float* y1, double* value, LONG) override {
    if (!x0 || !y0 || !x1 || !y1 || !value) return E_POINTER;
    // The outcome is not used: a plan for this call can run a hook, but cannot make it fail or
    // answer null.
    log_->Enter("IPLPictureState::GetRect", Number(index));
    // The outputs stay unwritten for a bad index, including any index when the source has no
    // rectangles.
    if (index < 0 || static_cast<std::size_t>(index) >= rects_.size()) return E_INVALIDARG;
    const std::array<float, 4>& rect = rects_[static_cast<std::size_t>(index)];
    *x0 = rect[0];
    *y0 = rect[1];
    *x1 = rect[2];
    *y1 = rect[3];
    *value = 0.0;
    return S_OK;
  }
  HRESULT GetState(LONG* state) override { return Answer("IPLPictureState::GetState", state, state_.value_or(0)); }

 private:
  template <typename T, typename V>
  HRESULT Answer(const char* op, T* out, V value) {
    // Shared path of the simple getters: pointer test, log entry, planned answer, then the value.
    // Keeping this order means that a call with a null pointer leaves no trace in the log.
    if (!out) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter(op);
    if (HRESULT planned; AnsweredByPlan(outcome, out, &planned)) return planned;
    *out = static_cast<T>(value);
    return S_OK;
  }

  std::shared_ptr<HostLog> log_;
  ComCount count_;
  _PL_SOURCE_TYPE type_;
  std::string name_;
  LONG exclusions_;
  LONG hasSync_;
  double rotation_;
  std::optional<LONG> state_;
  std::vector<std::array<float, 4>> rects_;
};

// The entry object of the host: app info, user preferences and media list are three interfaces of
// one object, reached from one another by QueryInterface. The media list reads from the same
// fixture as the video and music data, so both views describe the same sources.
class TestAppInfo final : public IPLAppInfo, public IPLUserPreferences, public IPLMediaList {
 public:
  TestAppInfo(std::shared_ptr<HostLog> log, std::shared_ptr<const Fixture> fixture, TestVideoData* video,
              TestMusicData* music, TestFactory* factory)
      : log_(std::move(log)),
        fixture_(std::move(fixture)),
        count_(Kind::kAppInfo),
        video_(video),
        music_(music),
        factory_(factory) {
    // Held for the same reason as in TestMediaData: the app info may be released after the
    // TestHost is destroyed.
    video_->Hold();
    music_->Hold();
    factory_->Hold();
  }
  ~TestAppInfo() {
    factory_->Drop();
    music_->Drop();
    video_->Drop();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPLAppInfo, static_cast<IPLAppInfo*>(this)},
                                        {&IID_IPLUserPreferences, static_cast<IPLUserPreferences*>(this)},
                                        {&IID_IPLMediaList, static_cast<IPLMediaList*>(this)}},
                                       iid, out);
  }
  ULONG AddRef() override { return count_.Add(); }
  ULONG Release() override {
    const ULONG left = count_.Drop();
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetRefMusicDuration(float* seconds) override {
    return Answer("IPLAppInfo::GetRefMusicDuration", seconds, fixture_->refMusicDuration);
  }
  HRESULT GetRefVideoDuration(float* seconds) override {
    return Answer("IPLAppInfo::GetRefVideoDuration", seconds, fixture_->refVideoDuration);
  }
  // Each successful call makes a new media data object, so two results differ as pointers although
  // they lead to the same data. The reference added here belongs to the caller.
  HRESULT GetMediaData(IPLMediaData** data) override {
    if (!data) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter("IPLAppInfo::GetMediaData");
    if (HRESULT planned; AnsweredByPlan(outcome, data, &planned)) return planned;
    *data = new TestMediaData(log_, video_, music_, factory_);
    (*data)->AddRef();
    return S_OK;
  }

  HRESULT GetDuration(float* seconds) override {
    return Answer("IPLUserPreferences::GetDuration", seconds, fixture_->preferences.duration);
  }
  HRESULT GetShuffle(double* level) override {
    return Answer("IPLUserPreferences::GetShuffle", level, fixture_->preferences.shuffle);
  }
  HRESULT GetSeed(ULONG* seed) override { return Answer("IPLUserPreferences::GetSeed", seed, fixture_->preferences.seed); }
  HRESULT GetFlags(ULONG* flags) override {
    return Answer("IPLUserPreferences::GetFlags", flags, fixture_->preferences.flags);
  }

  HRESULT GetSourceCount(LONG type, LONG* count) override {
    if (!count) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter("IPLMediaList::GetSourceCount", Number(type));
    if (HRESULT planned; AnsweredByPlan(outcome, count, &planned)) return planned;
    *count = static_cast<LONG>(Listed(type).size());
    return S_OK;
  }
  // Creates a new source object on each success. The index is a position within the type: with a
  // video, a picture and a video as sources, picture 0 is the second source.
  HRESULT GetSource(LONG type, LONG index, IPLMediaSource** source) override {
    if (!source) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter("IPLMediaList::GetSource", Number(type) + "," + Number(index));
    // Comes before the range test, so a plan decides the answer even for an index that does not
    // exist.
    if (HRESULT planned; AnsweredByPlan(outcome, source, &planned)) return planned;
    const std::vector<const void*> listed = Listed(type);
    if (index < 0 || static_cast<std::size_t>(index) >= listed.size()) return E_INVALIDARG;
    TestMediaSource* made;
    // The entries are untyped pointers, so this test must agree with Listed: songs for the music
    // type, visual sources for the others. A mismatch would read one as the other.
    if (type == kMediaListMusic) {
      const auto* song = static_cast<const Song*>(listed[static_cast<std::size_t>(index)]);
      made = new TestMediaSource(log_, PL_SOURCE_TYPE_MUSIC, song->name, 0, 0, 0.0, std::nullopt, {});
    } else {
      const auto* visual = static_cast<const VisualSource*>(listed[static_cast<std::size_t>(index)]);
      made = new TestMediaSource(log_, visual->video ? PL_SOURCE_TYPE_VIDEO : PL_SOURCE_TYPE_IMAGE, visual->name,
                                 visual->exclusions, visual->hasSync, visual->rotation, visual->pictureState,
                                 visual->pictureRects);
    }
    *source = made;
    made->AddRef();
    return S_OK;
  }

 private:
  template <typename T, typename V>
  HRESULT Answer(const char* op, T* out, V value) {
    if (!out) return E_POINTER;
    const HostLog::Outcome outcome = log_->Enter(op);
    if (HRESULT planned; AnsweredByPlan(outcome, out, &planned)) return planned;
    *out = static_cast<T>(value);
    return S_OK;
  }

  // The entries of a media list: songs, pictures, or videos and pictures.
  std::vector<const void*> Listed(LONG type) const {
    std::vector<const void*> listed;
    if (type == kMediaListMusic) {
      // An unset file count becomes INT_MAX and thus the number of songs; a negative one becomes
      // 0. With 3 songs and a count of 2, the first two are listed. The pointers refer into the
      // constant fixture and stay valid while it is held.
      const std::size_t files = std::min<std::size_t>(
          fixture_->songs.size(), static_cast<std::size_t>(std::max(fixture_->musicFiles.value_or(INT_MAX), 0)));
      for (std::size_t i = 0; i < files; ++i) listed.push_back(&fixture_->songs[i]);
    } else if (type == kMediaListPictures || type == kMediaListVisual) {
      for (const VisualSource& source : fixture_->sources)
        if (type == kMediaListVisual || !source.video) listed.push_back(&source);
    }
    return listed;
  }

  std::shared_ptr<HostLog> log_;
  std::shared_ptr<const Fixture> fixture_;
  ComCount count_;
  TestVideoData* video_;
  TestMusicData* music_;
  TestFactory* factory_;
};

// Receives the progress events of the style and keeps them in order of arrival. The mutex allows
// events to come from one thread while the test reads from another.
class TestStyleEvent final : public IPLStyleEvent {
 public:
  explicit TestStyleEvent(std::shared_ptr<HostLog> log) : log_(std::move(log)), count_(Kind::kStyleEvent) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    return winplat::QueryInterfaceFrom({{&IID_IPLStyleEvent, this}}, iid, out);
  }
  ULONG AddRef() override { return count_.Add(); }
  ULONG Release() override {
    const ULONG left = count_.Drop();
    if (left == 0) delete this;
    return left;
  }
  HRESULT Fire(LONG eventID, LONG progress) override {
    // Entered before the lock is taken, so a hook on this call may itself ask for Fired without a
    // deadlock. It does not yet see the current event.
    const HostLog::Outcome outcome = log_->Enter("IPLStyleEvent::Fire", Number(eventID) + "," + Number(progress));
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored even when a plan makes the call fail, so a test can still see what the style sent.
    fired_.emplace_back(eventID, progress);
    return outcome.result;
  }
  std::vector<std::pair<LONG, LONG>> Fired() const {
    // The copy is made under the lock, so the caller can walk through it while more events arrive.
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
  }

 private:
  std::shared_ptr<HostLog> log_;
  ComCount count_;
  mutable std::mutex mutex_;
  std::vector<std::pair<LONG, LONG>> fired_;
};

}  // namespace

// Counts objects of all hosts in the process, not of one. The counters are read one after another,
// so the sum is exact only while no other thread creates or releases objects.
int LiveObjects() {
  int total = 0;
  for (const std::atomic<int>& count : LiveCounters()) total += count.load();
  return total;
}

int LiveObjects(Kind kind) { return LiveCounters()[static_cast<std::size_t>(kind)].load(); }

// Counts the call, records it and merges the plans that match it. Numbering starts at 1 for each
// operation and runs from the log's creation, not from when a plan was added: a plan for call 2
// does nothing if two calls have already been made.
HostLog::Outcome HostLog::Enter(std::string_view op, std::string detail) {
  Outcome outcome;
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto count = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == op; });
    // The first call of an operation adds its entry; insert returns a valid iterator where the old
    // one could have been invalidated by growth.
    if (count == counts_.end()) count = counts_.insert(counts_.end(), {std::string(op), 0});
    const int number = ++count->second;
    // Recording affects this list alone; counts and plans go on working without it.
    if (recording_) calls_.push_back({std::string(op), std::move(detail)});
    for (const Plan& plan : plans_) {
      // A call number of 0 matches each call of the operation.
      if (plan.op != op || (plan.nth != 0 && plan.nth != number)) continue;
      if (plan.hook) hooks.push_back(plan.hook);
      // Matching plans add up: the last failure in order of adding wins, and one null plan is
      // enough to make the answer null.
      if (FAILED(plan.result)) outcome.result = plan.result;
      outcome.null = outcome.null || plan.null;
    }
  }
  // Hooks run on copies and after the mutex is released. A hook can therefore call back into the
  // log or the host, or add plans, which would deadlock or disturb the loop above if it ran
  // inside.
  for (const auto& hook : hooks) hook();
  return outcome;
}

// Plans stay in force for the life of the log; nothing removes one after it has matched.
void HostLog::FailCall(std::string op, HRESULT result, int nth) {
  std::lock_guard<std::mutex> lock(mutex_);
  plans_.push_back({std::move(op), nth, result, false, nullptr});
}

void HostLog::NullResult(std::string op, int nth) {
  std::lock_guard<std::mutex> lock(mutex_);
  plans_.push_back({std::move(op), nth, S_OK, true, nullptr});
}

void HostLog::OnCall(std::string op, int nth, std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  plans_.push_back({std::move(op), nth, S_OK, false, std::move(hook)});
}

// Entries made before recording is switched off are kept.
void HostLog::SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = on;
}

// Operations in the order they were entered, with hooks' own calls after the call that triggered
// them.
std::vector<std::string> HostLog::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ops;
  ops.reserve(calls_.size());
  for (const Entry& entry : calls_) ops.push_back(entry.op);
  return ops;
}

// One entry for each recorded call of the operation, empty text included, so the size of the
// result equals the number of such calls.
std::vector<std::string> HostLog::Details(std::string_view op) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> details;
  for (const Entry& entry : calls_)
    if (entry.op == op) details.push_back(entry.detail);
  return details;
}

// Reads the counters instead of the recorded list, so it stays right while recording is off. An
// operation that was not called gives 0.
int HostLog::CallCount(std::string_view op) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [name, count] : counts_)
    if (name == op) return count;
  return 0;
}

TestHost::TestHost(Fixture fixture)
    : fixture_(std::make_shared<const Fixture>(std::move(fixture))), log_(std::make_shared<HostLog>()) {
  // The data objects are created with a count of zero, and each Hold is the host's own reference.
  // Without it, a style that releases its last handle would delete an object the host still points
  // to.
  video_ = new TestVideoData(log_, fixture_);
  video_->Hold();
  music_ = new TestMusicData(log_, fixture_);
  music_->Hold();
  factory_ = new TestFactory(log_);
  factory_->Hold();
  auto* app = new TestAppInfo(log_, fixture_, video_, music_, factory_);
  app_ = winplat::ComPtr<IPLAppInfo>(app);
  sink_ = winplat::ComPtr<IPLStyleEvent>(new TestStyleEvent(log_));
}

// Gives up the host's references and no more. Objects a style still holds live on with their
// shared log and fixture, and remain visible in LiveObjects as a leak.
TestHost::~TestHost() {
  sink_.Reset();
  app_.Reset();
  factory_->Drop();
  music_->Drop();
  video_->Drop();
}

// Each call adds a reference that the receiver must release, and the release appears in the log as
// "IVideoData::Release".
HostHandle TestHost::VideoHandle() { return video_->NewHandle(); }

HostHandle TestHost::MusicHandle() { return music_->NewHandle(); }

HostHandle TestHost::FactoryHandle() { return factory_->NewHandle(); }

std::vector<std::pair<LONG, LONG>> TestHost::Fired() const {
  // The cast is valid because the constructor puts a TestStyleEvent into sink_.
  return static_cast<TestStyleEvent*>(sink_.Get())->Fired();
}

}  // namespace testhost
