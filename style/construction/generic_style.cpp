/*
 * Runs one production for a host: it reads the host's preferences and analysed media, chooses
 * cuts, transitions and effects, and fills a timeline model that is later written out as the
 * host's timeline. Initialize creates the construction objects and has to come first;
 * ConstructPelaro then goes through UpdateStyleData, SetupData and Construct, whose BuildCuts
 * hands one pair of cut lists from step to step. ProcessPelaroTimeLine works only on the model
 * ConstructPelaro left. Both run under a periodic timer that reports the shared progress state to
 * the sink from another thread, so the sink and that state each have a lock.
 */
#include "style/construction/generic_style.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <new>
#include <typeinfo>

#include "platform/com/runtime.h"
#include "platform/des/media_det.h"
#include "platform/des/media_type.h"
#include "platform/win/crt_rand.h"
#include "platform/win/find.h"
#include "platform/win/mm_timer.h"
#include "style/construction/disk_space_error.h"
#include "style/construction/progress.h"
#include "style/timeline/string_util.h"

namespace {

// Copies the text into a new BSTR that the receiver has to free; null means the allocation failed.
// The length is passed explicitly, so the text needs no terminator.
BSTR NewBstr(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

}  // namespace

// Derives every name from the module's path. For "C:\Styles\S00012Foo.dll" the folder is
// "C:\Styles\", the internal name "S00012Foo", the style directory "C:\Styles\S00012Foo\" and both
// default texts "T00012FooText". A path without a slash gives an empty folder, and a name without
// a dot is kept whole.
StyleBase::StyleBase(const std::string& module_path) {
  const std::size_t slash = module_path.find_last_of("\\/");
  const std::size_t folder_end = slash == std::string::npos ? 0 : slash + 1;
  std::string base = module_path.substr(folder_end);
  if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  moduleFolder_ = module_path.substr(0, folder_end);
  const StringUtil strings;
  internalName_ = strings.ToWide(base);
  styleDirectory_ = strings.ToWide(moduleFolder_ + base + "\\");
  // A text style's internal name is the style's with a "T" in front of its digits.
  std::string text_name = base;
  if (!text_name.empty()) text_name[0] = 'T';
  defaultTitleName_ = strings.ToWide(text_name + "Text");
  defaultCreditsName_ = defaultTitleName_;
}

StyleBase::~StyleBase() = default;

// The copy is made under the lock and carries its own reference, so the caller can fire it after
// the lock is gone even if SetSink replaces the member meanwhile.
winplat::ComPtr<IPLStyleEvent> StyleBase::Sink() const {
  std::lock_guard<std::mutex> lock(sinkLock_);
  return sink_;
}

void StyleBase::SetSink(IPLStyleEvent* sink) {
  winplat::ComPtr<IPLStyleEvent> earlier;
  {
    // The lock covers only this inner block, while the variable for the earlier sink is declared
    // outside it and is therefore destroyed after the unlock.
    std::lock_guard<std::mutex> lock(sinkLock_);
    earlier = std::move(sink_);
    sink_ = winplat::ComPtr<IPLStyleEvent>(sink);
  }
  // The earlier sink's last reference may run the host's code: outside the lock.
}

void StyleBase::FireSink(LONG progress, LONG maximum) const {
  if (winplat::ComPtr<IPLStyleEvent> sink = Sink()) sink->Fire(progress, maximum);
}

namespace style {

GenericStyle::GenericStyle(const std::string& module_path) : StyleBase(module_path) {}

GenericStyle::~GenericStyle() = default;

// May be called again: it rebuilds all construction objects and puts the music target, weight and
// shuffle back to their starting values. The cut-point selector doubles as the mark of a complete
// setup, which is why the failure path clears that one and ConstructPelaro tests it.
HRESULT GenericStyle::Initialize() {
  musicTarget_ = kFixedMusicTarget;
  musicDuration_ = 0.0f;
  shuffleLevel_ = 0.0f;
  videoWeight_ = kVideoWeight;
  try {
    // The old objects go first, so that nothing of an earlier make or definition survives.
    cutPointSelector_.reset();
    mediaSelector_.reset();
    transitionSelector_.reset();
    imageComp_.reset();
    flatComp_.reset();
    decayComp_.reset();
    oneOffComp_.reset();
    loudnessComp_.reset();
    globalComp_.reset();
    cutPointSelector_ = std::make_unique<constr::CutPointSelector>();
    mediaSelector_ = std::make_unique<constr::MediaSelector>();
    transitionSelector_ = std::make_unique<constr::TransitionSelector>();
    imageComp_ = std::make_unique<effects::ImageComp>();
    flatComp_ = std::make_unique<effects::FlatComp>();
    decayComp_ = std::make_unique<effects::DecayComp>();
    oneOffComp_ = std::make_unique<effects::OneOffComp>();
    loudnessComp_ = std::make_unique<effects::LoudnessComp>();
    globalComp_ = std::make_unique<effects::GlobalComp>();
    // Comes after the media selector exists, since SetShuffle passes the level on only to a live
    // selector. ConfigureStyle is last because it works on the finished objects and may change
    // what was set before it.
    SetShuffle(static_cast<float>(reportedShuffle_));
    ConfigureStyle();
  } catch (const std::bad_alloc&) {
    // Without all of its objects the style cannot construct: it answers as if never set up.
    cutPointSelector_.reset();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The results of the two refreshes are not passed on: a host that cannot give preferences or
// durations still gets S_OK. The pointer is stored first because both refreshes read it from the
// member.
HRESULT GenericStyle::UpdateStyleData(IPLAppInfo* pAppInfo) {
  if (!pAppInfo) return E_POINTER;
  appInfo_ = pAppInfo;
  ReadUserPreferences();
  RefreshDurations();
  return S_OK;
}

// Needs appInfo_ to be set. The flags are stored as soon as they are read, so they are renewed
// even when the shuffle level cannot be fetched afterwards.
HRESULT GenericStyle::ReadUserPreferences() {
  winplat::ComPtr<IPLUserPreferences> preferences;
  if (const HRESULT hr = appInfo_->QueryInterface(IID_IPLUserPreferences, preferences.PutVoid()); FAILED(hr))
    return hr;
  ULONG flags = 0;
  if (const HRESULT hr = preferences->GetFlags(&flags); FAILED(hr)) return hr;
  preferenceFlags_ = flags;
  if (flags & kUserShuffle) {
    double level = -1.0;
    if (const HRESULT hr = preferences->GetShuffle(&level); FAILED(hr)) return hr;
    // A level of exactly -1 means that none was given, and the current one stays. Other values are
    // clamped: 1.7 becomes 1 and -0.5 becomes 0.
    if (level != -1.0) SetShuffle(static_cast<float>(std::clamp(level, 0.0, 1.0)));
  }
  return S_OK;
}

void GenericStyle::SetShuffle(float level) {
  level = std::clamp(level, 0.0f, 1.0f);
  if (mediaSelector_) mediaSelector_->SetShuffle(level);
  shuffleLevel_ = level;
}

// The locals go in as the widest limits and come back narrowed. If a host call fails on the way,
// the limits stay 5 and 59999 and the default keeps its former value, because ComputeDurations
// changes its outputs only after its last host call.
void GenericStyle::RefreshDurations() {
  float minimum = 5.0f, maximum = 59999.0f, default_duration = defaultDuration_;
  ComputeDurations(appInfo_, &minimum, &maximum, &default_duration);
  minDuration_ = minimum;
  maxDuration_ = maximum;
  defaultDuration_ = default_duration;
}

// The minimum and maximum are read as well as written, so the caller has to fill them with its
// limits first. The default duration is only written, at the end.
HRESULT GenericStyle::ComputeDurations(IPLAppInfo* app, float* minimum, float* maximum, float* default_duration) {
  if (!app) return E_POINTER;
  float video_duration = 0.0f, music_duration = 0.0f;
  if (const HRESULT hr = app->GetRefVideoDuration(&video_duration); FAILED(hr)) return hr;
  if (const HRESULT hr = app->GetRefMusicDuration(&music_duration); FAILED(hr)) return hr;
  winplat::ComPtr<IPLUserPreferences> preferences;
  if (const HRESULT hr = app->QueryInterface(IID_IPLUserPreferences, preferences.PutVoid()); FAILED(hr)) return hr;
  ULONG flags = 0;
  if (const HRESULT hr = preferences->GetFlags(&flags); FAILED(hr)) return hr;
  winplat::ComPtr<IPLMediaList> list;
  if (const HRESULT hr = app->QueryInterface(IID_IPLMediaList, list.PutVoid()); FAILED(hr)) return hr;
  LONG count = 0;
  if (const HRESULT hr = list->GetSourceCount(kMediaListPictures, &count); FAILED(hr)) return hr;
  LONG pictures = count;
  for (LONG i = 0; i < count; ++i) {
    winplat::ComPtr<IPLMediaSource> source;
    if (const HRESULT hr = list->GetSource(kMediaListPictures, i, source.Put()); FAILED(hr)) return hr;
    LONG exclusions = 0;
    if (const HRESULT hr = source->GetCountExclusions(&exclusions); FAILED(hr)) return hr;
    // A picture with at least one exclusion drops out once, however many exclusions it has.
    if (exclusions != 0) --pictures;
  }
  // Before Initialize there is no cut-point selection: the last known average stands.
  if (cutPointSelector_) averageCutLength_ = cutPointSelector_->AverageCutLength();
  // Each remaining picture counts for one average cut and video for its weighted length. With 10
  // pictures of which 2 are excluded, an average cut of 4 s, 60 s of video and a weight of 0.5,
  // this gives 8 * 4 + 60 * 0.5 = 62 s.
  automaticDuration_ = averageCutLength_ * static_cast<float>(pictures) +
                       static_cast<float>(video_duration * videoWeight_);
  // The maximum is lowered by the media and then by the music, unless a flag lifts that cap. With
  // 62 s of media and 40 s of music and neither flag set, 59999 becomes 62 and then 40.
  if (!(flags & kMusicDecidesLength) && *maximum > automaticDuration_) *maximum = automaticDuration_;
  if (music_duration > 0.0f && !(flags & kMusicLongerThanMedia) && *maximum > music_duration)
    *maximum = music_duration;
  // The minimum wins over both caps: 3 s of media with a minimum of 5 gives a maximum of 5. It
  // also keeps the range valid for the clamping below and in SetupData.
  if (*maximum < *minimum) *maximum = *minimum;
  // Music sets the default only when a flag asks for it and there is some; otherwise the automatic
  // duration does, still held within the limits. In the example of 62 s of media and 40 s of music
  // the result is 40 either way.
  float chosen = (flags & (kUserDuration | kMusicDecidesLength)) && music_duration > 0.0f ? music_duration
                                                                                         : automaticDuration_;
  chosen = std::max(chosen, *minimum);
  *default_duration = std::min(chosen, *maximum);
  return S_OK;
}

// Answers from the last refresh without asking the host again; before the first UpdateStyleData
// all three are 0. A null pointer skips that value.
HRESULT GenericStyle::GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur) {
  if (pMinDur) *pMinDur = minDuration_;
  if (pMaxDur) *pMaxDur = maxDuration_;
  if (pDefaultDur) *pDefaultDur = defaultDuration_;
  return S_OK;
}

// Expects UpdateStyleData to have run, because the production's length is taken from the stored
// preference flags, limits and default duration.
HRESULT GenericStyle::SetupData(IPLAppInfo* app) {
  appInfo_ = app;
  winplat::ComPtr<IPLMediaData> media;
  if (const HRESULT hr = app->GetMediaData(media.Put()); FAILED(hr) || !media) return hr;
  // Each handle is held as soon as it is given, so that a later failure releases it.
  HostHandle handle = 0;
  if (const HRESULT hr = media->GetMusicDPHandle(&handle); FAILED(hr)) return hr;
  const MusicDataRef music(handle);
  if (const HRESULT hr = media->GetVideoDPHandle(&handle); FAILED(hr)) return hr;
  const VideoDataRef video(handle);
  if (const HRESULT hr = media->GetInterfaceObjectFactory(&handle); FAILED(hr)) return hr;
  // The members change only when all three handles have been fetched, so a host call that fails
  // earlier leaves the previous references in place.
  try {
    music_ = music;
    video_ = video;
    SetHostFactory(handle);
  } catch (const std::bad_cast&) {
    return E_FAIL;
  }
  winplat::ComPtr<IPLUserPreferences> preferences;
  if (const HRESULT hr = app->QueryInterface(IID_IPLUserPreferences, preferences.PutVoid()); FAILED(hr)) return hr;
  ULONG seed = 0;
  if (const HRESULT hr = preferences->GetSeed(&seed); FAILED(hr)) return hr;
  // Only the last three digits of the seed matter: 1234567 and 567 both start the random sequence
  // from 567000000 % 65535 = 56715, and so repeat the same one.
  seed_ = seed % 1000;
  // 999 * 1000000 stays below 2^32: the product needs no wider type.
  winplat::CrtSrand((seed_ * 1000000u) % 65535u);

  float user_duration = 0.0f;
  // A failure here does not end the setup, unlike the calls above. The result is kept, and the
  // default duration is used instead of the user's.
  const HRESULT user = preferences->GetDuration(&user_duration);
  float target = defaultDuration_;
  // A wish outside the offered range is moved to its nearest end: 200 s with a maximum of 62
  // becomes 62.
  if ((preferenceFlags_ & kUserDuration) && SUCCEEDED(user))
    target = std::min(std::max(user_duration, minDuration_), maxDuration_);
  if (IMusicData* music = music_.Get()) {
    if (music_.GetSongCount() >= 1)
      music->SetProductionDuration(target);
    else
      music->SetDurationWithoutSongs(target);
  }
  ReadUserPreferences();
  return S_OK;
}

// Only an exact S_OK ends with the full report; S_FALSE, which a cancelled make returns, is
// reported as 0 of 0 like a failure. The step has to turn its exceptions into results, since one
// that escaped would skip the kill and leave the timer calling with this object's address. If no
// timer can be created, the step still runs and only the final report is fired.
template <typename Step>
HRESULT GenericStyle::WithProgressTimer(Step step) {
  const MMRESULT timer = timeSetEvent(kProgressPeriod, kProgressResolution, &ProgressTimerProc,
                                      reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  const HRESULT hr = step();
  // The kill waits for a report in progress: none arrives after this.
  if (timer) timeKillEvent(timer);
  if (hr == S_OK)
    FireSink(100, 100);
  else
    FireSink(0, 0);
  return hr;
}

// Runs on the timer's thread. The two numbers are copied together under the lock so that they
// belong to the same report, and the sink is fired after it is released: CancelConstruction takes
// the same lock, and a slow sink would otherwise hold it up.
void GenericStyle::ProgressTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  const auto* self = reinterpret_cast<const GenericStyle*>(user);
  if (!self) return;
  winplat::ComPtr<IPLStyleEvent> sink = self->Sink();
  if (!sink) return;
  LONG progress, maximum;
  {
    ProgressLock lock;
    progress = TheProgressState().progress;
    maximum = TheProgressState().maximum;
  }
  sink->Fire(progress, maximum);
}

// The old model goes before anything that can fail in the setup, and the new one is made only
// after SetupData succeeded. A failed setup therefore leaves no model, and SetTimelineFormat and
// ProcessPelaroTimeLine answer E_POINTER instead of using an earlier make's.
HRESULT GenericStyle::ConstructPelaro(IPLAppInfo* pAppInfo, IAMTimeline*) {
  if (!pAppInfo) return E_POINTER;
  // Without Initialize there are no construction objects to construct with.
  if (!cutPointSelector_) return E_UNEXPECTED;
  timeline_.reset();
  UpdateStyleData(pAppInfo);
  if (const HRESULT hr = SetupData(pAppInfo); FAILED(hr)) return hr;
  timeline_ = std::make_unique<destl::TimeLine>();
  return WithProgressTimer([&]() -> HRESULT {
    try {
      // The status is counted into the style together with the make's counts, so that a make
      // cancelled after the count answers both for itself.
      Construct(appInfo_, music_, video_, preferenceFlags_, &makeStatus_, timeline_.get());
      return S_OK;
    } catch (const CancelException&) {
      // S_FALSE passes a SUCCEEDED test, so a caller must compare with S_OK to tell a cancelled
      // make from a complete one.
      return S_FALSE;
    } catch (const InsufficientDiskSpaceError&) {
      // The host sees a lack of disk space under the memory code. A bad_alloc thrown in the
      // construction goes to the handler below and becomes E_UNEXPECTED.
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  });
}

// The format is stored in the model, and each ConstructPelaro makes a new model, so it has to be
// set after the make and before the timeline is built.
HRESULT GenericStyle::SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) {
  if (!timeline_) return E_POINTER;
  timeline_->SetOutputFormat(videoFormat, audioFormat);
  return S_OK;
}

// The pointer must hold null or a valid timeline on entry. That timeline is released before the
// other arguments are checked, so a call that fails there leaves null and not a stale pointer.
HRESULT GenericStyle::ProcessPelaroTimeLine(IPLAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview) {
  if (!ppTimeline) return E_POINTER;
  if (*ppTimeline) {
    (*ppTimeline)->Release();
    *ppTimeline = nullptr;
  }
  if (!pAppInfo || !pPreview || !timeline_) return E_POINTER;
  // The stored host pointer is good only for the duration of a host call, so it is renewed here
  // and not carried over from the make.
  UpdateStyleData(pAppInfo);
  const bool preview = *pPreview != 0;
  return WithProgressTimer([&]() -> HRESULT {
    try {
      timeline_->Build(ppTimeline, preview);
      // Build gives no result of its own here, so a pointer that is still null is what tells a
      // failure.
      return *ppTimeline ? S_OK : E_FAIL;
    } catch (...) {
      return E_UNEXPECTED;
    }
  });
}

// The value is the one stored by the last make that got as far as CountMakeStatus, or 0 before
// there was one.
HRESULT GenericStyle::GetPostMakeStatus(_PL_PELARO_MAKE_STATUS* pPLStat) {
  if (!pPLStat) return E_POINTER;
  *pPLStat = static_cast<_PL_PELARO_MAKE_STATUS>(makeStatus_);
  return S_OK;
}

HRESULT GenericStyle::SetLocale(ULONG locale) {
  SetLocalizedTextLanguage(static_cast<std::int32_t>(locale));
  return S_OK;
}

HRESULT GenericStyle::GetLocale(ULONG* pLocale) {
  if (!pLocale) return E_POINTER;
  *pLocale = static_cast<ULONG>(GetLocalizedTextLanguage());
  return S_OK;
}

HRESULT GenericStyle::GetLocaleList(ULONG*, UINT*) { return E_NOTIMPL; }

// Each output is optional, and the caller owns the strings it receives. The number is read from at
// most five characters after the first and ends at the first that is not a digit: "S00012Foo"
// gives 12, and a name without digits there gives 0.
HRESULT GenericStyle::GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc,
                                      BSTR* pIconPath, BSTR* pSamplePelaroPath) {
  if (pStyleID) {
    // The module's name is a letter and five digits, then its own words.
    const std::string head = StringUtil().ToNarrow(std::u16string_view(internalName_).substr(0, 6));
    UINT id = 0;
    for (std::size_t i = 1; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
      id = id * 10 + static_cast<UINT>(head[i] - '0');
    *pStyleID = id;
  }
  if (pInternalName) *pInternalName = NewBstr(internalName_);
  if (pLocName) localizedName_.GetText(pLocName);
  if (pLocDesc) localizedDescription_.GetText(pLocDesc);
  // The icon and sample lie in the style's own folder under its own name, as in
  // "C:\Styles\S00012Foo\S00012Foo.bmp". Their existence is not checked.
  const std::u16string beside = StringUtil().ToWide(moduleFolder_) + internalName_ + u"\\" + internalName_;
  if (pIconPath) *pIconPath = NewBstr(beside + u".bmp");
  if (pSamplePelaroPath) *pSamplePelaroPath = NewBstr(beside + u".wmv");
  return S_OK;
}

// The assignments inside the conditions store the string and test the allocation in one go. A null
// argument skips that name.
HRESULT GenericStyle::GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName) {
  if (pTitleIntName && !(*pTitleIntName = NewBstr(defaultTitleName_))) return E_OUTOFMEMORY;
  if (pCreditsIntName && !(*pCreditsIntName = NewBstr(defaultCreditsName_))) return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT GenericStyle::GetCapabilities(ULONG* pCapabilities) {
  if (!pCapabilities) return E_POINTER;
  *pCapabilities = capabilities_;
  return S_OK;
}

// Answers S_FALSE for whatever capability is asked and leaves both parameters untouched.
HRESULT GenericStyle::GetCapabilityParam(_PL_STYLE_CAPABILITY, double*, double*) { return S_FALSE; }

HRESULT GenericStyle::GetDataDllVersion(LONG* pVersion) {
  if (!pVersion) return E_POINTER;
  *pVersion = dataVersion_;
  return S_OK;
}

// Gives the style's own reported level, which a user preference does not change; the level in
// force is AppliedShuffle.
HRESULT GenericStyle::GetShuffle(double* pShuffle) {
  if (!pShuffle) return E_POINTER;
  *pShuffle = reportedShuffle_;
  return S_OK;
}

// There is one place for a sink, so a second Advise replaces the first, and the cookie is always
// 1. UnAdvise with another cookie does nothing and still succeeds.
HRESULT GenericStyle::Advise(IPLStyleEvent* sink, ULONG* dwCookie) {
  SetSink(sink);
  if (dwCookie) *dwCookie = 1;
  return S_OK;
}

HRESULT GenericStyle::UnAdvise(ULONG dwCookie) {
  if (dwCookie == 1) SetSink(nullptr);
  return S_OK;
}

// Raises the flag and returns without waiting for a make in progress to stop.
HRESULT GenericStyle::CancelConstruction() {
  ProgressLock lock;
  TheProgressState().cancel = true;
  return S_OK;
}

// The counts come from the last CountMakeStatus. For an unknown type the value is left as it was.
HRESULT GenericStyle::GetMakeStat(LONG statType, double* pValue, void*) {
  if (!pValue) return E_INVALIDARG;
  switch (statType) {
    case 1: *pValue = effectCount_; return S_OK;
    case 2: *pValue = transitionCount_; return S_OK;
    default: return E_FAIL;
  }
}

// The media is prepared before any step reads it. With the user's music, flags decide which
// preparations run, in a fixed order; without it the music data gets a fixed target length and the
// section list stays empty.
void GenericStyle::Construct(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                             std::uint32_t flags, std::uint32_t* status, destl::TimeLine* model) {
  video.Prepare();
  if (flags & kUseMusic) {
    if (flags & kMusicLongerThanMedia) music.PrepareC();
    if (flags & kPrepareB) music.PrepareB();
    if (flags & kPrepareA) music.PrepareA();
  } else {
    music.SetTargetDuration(musicTarget_);
  }
  std::vector<CutRecord> cut_points, cut_records;
  std::vector<EffectParamPtr> transitions, effects;
  std::vector<EffectSpan> spans;
  std::vector<std::int32_t> cut_indices;
  std::vector<MusicSection> sections;
  // The lists are handed on by pointer and filled in turn; the timeline assembly then reads them
  // all as they stand after the last step.
  BuildCuts(music, video, &cut_points, &cut_records, status, flags, app, &effects, &spans, &cut_indices,
            &transitions);
  if (flags & kUseMusic) constr::MusicSectionComposer().Compose(&sections, flags, music);
  SetProgress(75, 100);
  AssembleTimeline(app, music, video, cut_points, cut_records, transitions, effects, spans, cut_indices, sections,
                   model, flags);
  SetProgress(80, 100);
}

// The order matters. The media selection gives the cuts their sources, which the highlight marks
// compare, and the transition selection may still change both cut lists, so the compositors and
// the status count come after it.
void GenericStyle::BuildCuts(const MusicDataRef& music, const VideoDataRef& video, std::vector<CutRecord>* cut_points,
                             std::vector<CutRecord>* cut_records, std::uint32_t* status, std::uint32_t flags,
                             IPLAppInfo* app, std::vector<EffectParamPtr>* effects, std::vector<EffectSpan>* spans,
                             std::vector<std::int32_t>* cut_indices, std::vector<EffectParamPtr>* transitions) {
  SetProgress(5, 100);
  SelectCutPoints(app, music, video, cut_points, cut_records);
  SetProgress(10, 100);
  SelectMedia(cut_points, cut_records, kVideoWeight, flags);
  SetProgress(70, 100);
  // Sized after the media selection, which can change the number of records, and all false because
  // MarkHighlightCuts only ever sets marks.
  highlightFlags_.assign(cut_records->size(), false);
  MarkHighlightCuts(app, *cut_records, &highlightFlags_);
  const int sources = video.GetSourceCount();
  // Pictures keep -1, since only videos are given a value below. The lower bound of 0 stops a
  // negative count from turning into a huge size.
  sourceValues_.assign(static_cast<std::size_t>(std::max(sources, 0)), -1.0f);
  for (int i = 0; i < sources; ++i)
    if (video.IsVideo(i)) sourceValues_[static_cast<std::size_t>(i)] = video.GetSourceValue(i);
  SelectTransitions(music, video, cut_points, cut_records, transitions);
  ApplyCompositors(app, *cut_points, *cut_records, effects, spans, cut_indices);
  CountMakeStatus(app, music, video, *cut_records, *effects, *transitions, status);
}

// The 0.02 forgives an overshoot of two hundredths of a pass. With 50 s of media, 100.5 s of music
// gives 2.01 - 0.02 = 1.99 and so 2 passes, while 102 s gives 2.02 and so 3.
int GenericStyle::Repetitions(float music_duration, float automatic_duration) {
  // Without media to fill the music with, one pass is all there is; the media selection then
  // finds nothing to place.
  if (!(automatic_duration > 0.0f)) return 1;
  const double passes = std::ceil(static_cast<double>(music_duration) / automatic_duration - 0.02);
  if (!(passes > 1.0)) return 1;
  // A very small automatic duration can give more passes than an int holds, and converting such a
  // value would be undefined.
  return passes < INT_MAX ? static_cast<int>(passes) : INT_MAX;
}

// Each selector gets its data before it is asked for anything. The music's length is kept in a
// member because CountMakeStatus works out the repetitions from it again.
void GenericStyle::SelectCutPoints(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                                   std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records) {
  cutPointSelector_->SetData(music, video);
  musicDuration_ = music.GetDuration();
  const int repetitions = Repetitions(musicDuration_, automaticDuration_);
  mediaSelector_->SetData(app, music, video);
  const int picture_cuts =
      mediaSelector_->CountPictureCuts(musicDuration_, 0.5f, repetitions, kVideoWeight, averageCutLength_);
  cutPointSelector_->ComputeCutPoints(cut_points, static_cast<std::uint32_t>(std::max(picture_cuts, 0)));
  std::vector<float> scales;
  cutPointSelector_->ComputeCutScales(*cut_points, &scales);
  for (std::size_t i = 0; i < cut_points->size(); ++i) {
    const CutRecord& p = (*cut_points)[i];
    const float scale = i < scales.size() ? scales[i] : 1.0f;
    // The record gets a length but no place in a source yet: -1 matches no source index, and the
    // media selection fills it in. A cut point from 10 to 14 with a scale of 0.5 becomes a record
    // from 0 to 2. A missing scale counts as 1.
    cut_records->emplace_back(0.0f, (p.end - p.start) * scale, -1);
  }
}

void GenericStyle::SelectMedia(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records,
                               double weight, std::uint32_t flags) {
  // The flags are this method's own copy, so whatever the selection writes to them does not reach
  // the later steps.
  mediaSelector_->Select(cut_points, cut_records, weight, automaticDuration_, averageCutLength_, &flags);
}

void GenericStyle::SelectTransitions(const MusicDataRef& music, const VideoDataRef& video,
                                     std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records,
                                     std::vector<EffectParamPtr>* transitions) {
  transitionSelector_->SetData(music, video);
  transitionSelector_->Apply(cut_points, cut_records, transitions);
}

// All six compositors get the same cuts and the same three output lists, one after another in the
// order given here. They have to exist, so Initialize must have succeeded.
void GenericStyle::ApplyCompositors(IPLAppInfo* app, const std::vector<CutRecord>& cut_points,
                                    const std::vector<CutRecord>& cut_records, std::vector<EffectParamPtr>* effects,
                                    std::vector<EffectSpan>* spans, std::vector<std::int32_t>* cut_indices) {
  const effects::EffectLists out{effects, spans, cut_indices};
  // The media selection never makes every cut a picture: only picture cuts get pictures.
  imageComp_->SetTreatAllCuts(0);
  for (effects::Compositor* compositor : std::initializer_list<effects::Compositor*>{
           imageComp_.get(), flatComp_.get(), decayComp_.get(), oneOffComp_.get(), loudnessComp_.get(),
           globalComp_.get()})
    compositor->Compose(app, cut_points, cut_records, out);
}

namespace {

// Strict, so ranges that only touch do not overlap: a cut from 2 to 5 meets a highlight from 4 to
// 6 but not one from 5 to 6. A highlight of no length never overlaps.
bool Overlap(const CutRecord& cut, const TimePair& highlight) {
  return std::max(cut.start, highlight.first) < std::min(cut.end, highlight.second);
}

}  // namespace

void GenericStyle::MarkHighlightCuts(IPLAppInfo* app, const std::vector<CutRecord>& cut_records,
                                     std::vector<bool>* flags) {
  const VideoDataRef video = GetVideoDataPtr(app);
  const int sources = video.GetSourceCount();
  for (int i = 0; i < sources; ++i) {
    if (!video.IsVideo(i)) continue;
    // The highlights are those of the selected source, so the selection has to come before they
    // are read.
    video.SelectSource(i);
    const std::vector<TimePair> highlights = video.GetHighlights();
    for (std::size_t j = 0; j < cut_records.size() && j < flags->size(); ++j) {
      const CutRecord& cut = cut_records[j];
      if (cut.source != i) continue;
      for (const TimePair& h : highlights) {
        // The small slack absorbs rounding at the ends of a cut that was fitted to its highlight.
        // This test also catches a highlight of no length inside the cut, which Overlap does not.
        const bool inside = cut.start - 0.0001f <= h.first && cut.end + 0.0001f >= h.second;
        if (inside || Overlap(cut, h)) (*flags)[j] = true;
      }
    }
  }
}

void GenericStyle::CountMakeStatus(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                                   const std::vector<CutRecord>& cut_records,
                                   const std::vector<EffectParamPtr>& effects,
                                   const std::vector<EffectParamPtr>& transitions, std::uint32_t* status) {
  *status = 0;
  const int repetitions = Repetitions(musicDuration_, automaticDuration_);
  std::size_t highlights = 0, covered = 0;
  int used = 0;
  const int sources = video.GetSourceCount();
  for (int i = 0; i < sources; ++i) {
    if (video.IsVideo(i)) {
      video.SelectSource(i);
      const std::vector<TimePair> marked = video.GetHighlights();
      highlights += marked.size();
      for (const CutRecord& cut : cut_records)
        if (cut.source == i)
          covered += static_cast<std::size_t>(
              std::count_if(marked.begin(), marked.end(), [&](const TimePair& h) { return Overlap(cut, h); }));
    } else if (std::any_of(cut_records.begin(), cut_records.end(),
                           [i](const CutRecord& cut) { return cut.source == i; })) {
      // A picture counts once however many cuts show it, so the total can be compared with the
      // number of pictures.
      ++used;
    }
  }
  if (covered != highlights) *status |= PL_MAKE_NOT_ALL_HL;
  if (used != video.GetPictureCount()) *status |= PL_MAKE_NOT_ALL_IMAGES;
  if (repetitions > 1) *status |= PL_MAKE_HAD2REPEAT;
  LONG music_files = 0;
  winplat::ComPtr<IPLMediaList> list;
  // More songs than listed music files means that some were repeated: 2 files and 3 songs set the
  // flag. Without files, or when the list cannot be read, it stays clear.
  if (app && SUCCEEDED(app->QueryInterface(IID_IPLMediaList, list.PutVoid())) &&
      SUCCEEDED(list->GetSourceCount(kMediaListMusic, &music_files)) && music_files != 0 &&
      music_files < music.GetSongCount())
    *status |= PL_MAKE_HAD2REPEATMUSIC;
  effectCount_ = static_cast<int>(effects.size());
  transitionCount_ = static_cast<int>(transitions.size());
}

// The directory already ends in a backslash, so the relative part must not begin with one.
std::u16string GenericStyle::StyleDataPath(std::u16string_view relative) const {
  return styleDirectory_ + std::u16string(relative);
}

void GenericStyle::ListStockVideos(std::vector<std::u16string>* files, std::vector<float>* lengths) {
  files->clear();
  lengths->clear();
  const StringUtil strings;
  const std::u16string folder = StyleDataPath(u"StockVideo\\");
  WIN32_FIND_DATAA found{};
  // A missing folder or one without matches gives an invalid handle, and both lists stay empty.
  // The first entry comes with the handle itself, hence the loop that tests at its end.
  if (HANDLE find = FindFirstFileA((strings.ToNarrow(folder) + "*.wmv").c_str(), &found);
      find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        files->push_back(folder + strings.ToWide(found.cFileName));
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (const std::u16string& file : *files) {
    winplat::ComPtr<IMediaDet> detector;
    if (FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IMediaDet,
                                detector.PutVoid())))
      continue;
    BSTR name = NewBstr(file);
    const HRESULT opened = detector->put_Filename(name);
    // Freed before the result is looked at, so that the skip below cannot leak it.
    SysFreeString(name);
    LONG streams = 0;
    if (FAILED(opened) || FAILED(detector->get_OutputStreams(&streams))) continue;
    // The detector answers for its current stream, so each stream is selected before its type and
    // length are read. Only the first video stream counts; the search ends there even if its
    // length cannot be read.
    for (LONG s = 0; s < streams; ++s) {
      GUID type{};
      if (FAILED(detector->put_CurrentStream(s)) || FAILED(detector->get_StreamType(&type)) ||
          !IsEqualGUID(type, MEDIATYPE_Video))
        continue;
      double seconds = 0.0;
      if (SUCCEEDED(detector->get_StreamLength(&seconds))) lengths->push_back(static_cast<float>(seconds));
      break;
    }
  }
}

}  // namespace style
