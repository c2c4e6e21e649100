/*
 * Stores a timeline as nested lists of values: compositions hold tracks, tracks hold clips, and
 * each level can carry effects. The Add methods that take an object store a copy, and the Get
 * methods copy an element out by an index counted from 1, so changing either copy leaves the model
 * as it was. AddNewTrack instead returns a reference to the stored track, to be filled in place.
 * Emptiness is judged from the bottom up, from tracks through compositions to a whole side.
 */
#include "style/timeline/timeline_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "style/timeline/string_util.h"

namespace destl {

namespace {

// Element i (from 1) of a list copied into out; false for an index outside 1..count.
template <typename T>
bool CopyOut(const std::list<T>& list, T& out, unsigned index) {
  // Index 0 must be refused before the subtraction below, where the unsigned value would wrap
  // round. On false, out keeps its old content.
  if (index < 1 || index > list.size()) return false;
  out = *std::next(list.begin(), index - 1);
  return true;
}

}  // namespace

TLObject::~TLObject() = default;
Group::~Group() = default;

// The effect owns its parameters alone, so a copy gets its own clone and either one can be changed
// or destroyed without touching the other. No parameters stay no parameters.
VideoEffect::VideoEffect(const VideoEffect& other)
    : TLObject(),
      start(other.start),
      end(other.end),
      param(other.param ? other.param->Clone() : nullptr),
      swapInputs(other.swapInputs) {}

VideoEffect& VideoEffect::operator=(const VideoEffect& other) {
  if (this == &other) return *this;
  start = other.start;
  end = other.end;
  param.reset(other.param ? other.param->Clone() : nullptr);
  swapInputs = other.swapInputs;
  return *this;
}

bool VideoEffect::SetParam(const EffectParam& p) {
  // The clone is made before the old parameters are released, so p may even be this effect's own.
  param.reset(p.Clone());
  return true;
}

// A null name becomes an empty one, which Track::AddClip refuses.
SrcClip::SrcClip(const OLECHAR* name) : mediaName(name ? name : u"") {}

SrcClip::SrcClip(const char* name) : mediaName(name ? StringUtil().ToWide(name) : u"") {}

SrcClip::SrcClip(const OLECHAR* name, float media_start, float media_stop, float timeline_start,
                 float timeline_stop)
    : SrcClip(name) {
  SetTimes(media_start, media_stop, timeline_start, timeline_stop);
}

SrcClip::SrcClip(const char* name, float media_start, float media_stop, float timeline_start, float timeline_stop)
    : SrcClip(name) {
  SetTimes(media_start, media_stop, timeline_start, timeline_stop);
}

void SrcClip::SetTimes(float media_start, float media_stop, float timeline_start, float timeline_stop) {
  SetMediaTimes(media_start, media_stop);
  SetTimelineTimes(timeline_start, timeline_stop);
}

// An empty name comes back as null, not as an empty BSTR.
BSTR SrcClip::GetMediaName() const { return mediaName.empty() ? nullptr : winplat::BstrFromText(mediaName); }

// Takes ownership of name: the text is copied first, then the BSTR is freed, so the caller must
// neither use nor free it afterwards. Null clears the name.
void SrcClip::SetMediaName(BSTR name) {
  mediaName = name ? std::u16string(winplat::BstrView(name)) : std::u16string();
  SysFreeString(name);
}

bool SrcClip::AddEffect(const VideoEffect& effect) {
  effects.push_back(effect);
  return true;
}

bool SrcClip::GetEffect(VideoEffect& out, unsigned index) const { return CopyOut(effects, out, index); }

// orderIndex outranks time: a clip with index 1 at 9 seconds sorts before one with index 2 at 3
// seconds. A NaN start would break the strict ordering that sorting needs; AddClip refuses such
// times.
bool SrcClip::operator<(const SrcClip& other) const {
  if (orderIndex != other.orderIndex) return orderIndex < other.orderIndex;
  return timelineStart < other.timelineStart;
}

Track::Track(const Track& other)
    : TLObject(),
      marks(other.marks),
      clips(other.clips),
      effects(other.effects),
      clipsSorted(other.clipsSorted),
      kind(other.kind),
      volume(other.volume) {}

Track& Track::operator=(const Track& other) {
  if (this == &other) return *this;
  marks = other.marks;
  clips = other.clips;
  effects = other.effects;
  // The flag may travel with the clips because copying a list keeps its order.
  clipsSorted = other.clipsSorted;
  kind = other.kind;
  volume = other.volume;
  return *this;
}

bool Track::AddClip(const SrcClip& clip) {
  // A clip that takes no time on the timeline cannot be played, and its fades would run
  // backwards; nor can one whose times are not all finite numbers, which would be written at
  // the far ends of the timeline's range.
  const bool finite = std::isfinite(clip.timelineStart) && std::isfinite(clip.timelineStop) &&
                      std::isfinite(clip.mediaStart) && std::isfinite(clip.mediaStop);
  // The media times need only be finite; their order is not checked. A refused clip leaves the
  // track unchanged, and the return value is the only sign of it.
  if (clip.mediaName.empty() || !finite || !(clip.timelineStop > clip.timelineStart)) return false;
  clips.push_back(clip);
  return true;
}

bool Track::AddEffect(const VideoEffect& effect) {
  effects.push_back(effect);
  return true;
}

bool Track::GetClip(SrcClip& out, unsigned index) const { return CopyOut(clips, out, index); }

bool Track::GetEffect(VideoEffect& out, unsigned index) const { return CopyOut(effects, out, index); }

void Track::Clear() {
  marks.clear();
  clips.clear();
  effects.clear();
}

void Track::SortClips() {
  if (clipsSorted) return;
  // Being stable, the sort leaves clips with equal orderIndex and timelineStart in the order they
  // were added.
  clips.sort();  // std::list::sort is a stable merge sort
  clipsSorted = true;
}

bool Composition::AddEffect(const VideoEffect& effect) {
  effects.push_back(effect);
  return true;
}

bool Composition::GetTrack(Track& out, unsigned index) const { return CopyOut(tracks, out, index); }

bool Composition::GetEffect(VideoEffect& out, unsigned index) const { return CopyOut(effects, out, index); }

// No tracks at all counts as empty, since all_of is true for an empty list, but a single effect
// makes the composition count as filled even when its tracks are all empty.
bool Composition::IsEmpty() const {
  return effects.empty() && std::all_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.IsEmpty(); });
}

void Composition::RemoveEmptyTracks() {
  tracks.remove_if([](const Track& t) { return t.IsEmpty(); });
}

// The reference stays valid while other tracks are added or removed, because a list does not move
// its elements. It ends with the track itself, so calling RemoveEmptyTracks before the new track
// is filled can leave it dangling.
Track& Composition::AddNewTrack(std::int32_t kind) {
  Track& track = tracks.emplace_back();
  track.SetKind(kind);
  return track;
}

// Both groups exist from construction on, so a new timeline has no null group.
TimeLine::TimeLine() : videoGroup(std::make_unique<VideoGroup>()), audioGroup(std::make_unique<AudioGroup>()) {}

// The composition is copied as it stands, so tracks added to the caller's object later do not
// reach the timeline.
bool TimeLine::AddVideoComposition(const Composition& composition) {
  videoCompositions.push_back(composition);
  return true;
}

bool TimeLine::AddAudioComposition(const Composition& composition) {
  audioCompositions.push_back(composition);
  return true;
}

bool TimeLine::GetVideoComposition(Composition& out, unsigned index) const {
  return CopyOut(videoCompositions, out, index);
}

bool TimeLine::GetAudioComposition(Composition& out, unsigned index) const {
  return CopyOut(audioCompositions, out, index);
}

// True also when no composition was added; compositions that are all empty do not fill the side.
bool TimeLine::IsVideoSideEmpty() const {
  return std::all_of(videoCompositions.begin(), videoCompositions.end(),
                     [](const Composition& c) { return c.IsEmpty(); });
}

bool TimeLine::IsAudioSideEmpty() const {
  return std::all_of(audioCompositions.begin(), audioCompositions.end(),
                     [](const Composition& c) { return c.IsEmpty(); });
}

}  // namespace destl
