// The style object: what a host drives to make one production. StyleBase keeps the style's
// identity, durations, host references, event sink and make status; style::GenericStyle
// answers the host's interfaces, owns the construction objects and runs the construction,
// from the host's analysed media to a prepared timeline model. A concrete style adds its
// texts and its definition (ConfigureStyle), and a COM identity around it (style_server.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "style/construction/compositor.h"
#include "style/construction/cut_point_selector.h"
#include "style/construction/cut_record.h"
#include "style/construction/effect_lists.h"
#include "style/construction/host_refs.h"
#include "style/construction/image_comp.h"
#include "style/construction/media_selector.h"
#include "style/construction/music_section.h"
#include "style/construction/style_interfaces.h"
#include "style/construction/transition_selector.h"
#include "style/timeline/localized_text.h"
#include "style/timeline/timeline_model.h"

class StyleBase : public IPLStyle {
 public:
  // The capabilities every style reports.
  static constexpr ULONG kCapabilities = PL_STYLE_CAN_RANDOMIZE | PL_STYLE_CAN_USE_ALL_SHOTS |
                                         PL_STYLE_CAN_DO_SMART_JOIN | PL_STYLE_CAN_SCALE_MUSIC |
                                         PL_STYLE_CAN_INTERLEAVE_IMAGES | PL_STYLE_CAN_REPEAT_VIDPIX |
                                         PL_STYLE_CAN_REPEAT_MUSIC;
  StyleBase(const StyleBase&) = delete;
  StyleBase& operator=(const StyleBase&) = delete;

  const std::u16string& InternalName() const { return internalName_; }
  const std::u16string& StyleDirectory() const { return styleDirectory_; }
  destl::TimeLine* Model() const { return timeline_.get(); }

 protected:
  // module_path: the Windows path of the module the style lives in; its base name is the
  // style's internal name and its folder holds the style's data folder.
  explicit StyleBase(const std::string& module_path);
  virtual ~StyleBase();

  // The current sink with a reference of its own, or null.
  winplat::ComPtr<IPLStyleEvent> Sink() const;
  // Fires the sink, when there is one, outside every lock.
  void FireSink(LONG progress, LONG maximum) const;
  // Keeps sink (null: none), releasing the earlier one.
  void SetSink(IPLStyleEvent* sink);

  int dataVersion_ = 1;
  ULONG capabilities_ = kCapabilities;
  std::u16string defaultTitleName_;
  std::u16string defaultCreditsName_;
  std::u16string internalName_;
  double reportedShuffle_ = 0.0;
  LocalizedText localizedName_;
  LocalizedText localizedDescription_;
  float defaultDuration_ = 0.0f;
  float minDuration_ = 0.0f;
  float maxDuration_ = 0.0f;
  std::uint32_t seed_ = 0;
  std::unique_ptr<destl::TimeLine> timeline_;
  // Kept without a reference of its own: valid only during the host's call.
  IPLAppInfo* appInfo_ = nullptr;
  MusicDataRef music_;
  VideoDataRef video_;
  std::uint32_t preferenceFlags_ = 0;
  std::uint32_t makeStatus_ = 0;
  // Drive, folder and internal name of the module, with a closing backslash.
  std::u16string styleDirectory_;
  // The module's drive and folder, with its closing backslash.
  std::string moduleFolder_;

 private:
  // The sink is read by the progress timer's thread while the host may advise or unadvise
  // on its own: it is only touched under this lock, and never fired while it is held.
  mutable std::mutex sinkLock_;
  winplat::ComPtr<IPLStyleEvent> sink_;
};

namespace style {

class GenericStyle : public StyleBase, public IPLMakeStat {
 public:
  // Preference bits the pipeline reads.
  static constexpr std::uint32_t kUseMusic = 0x1;
  static constexpr std::uint32_t kUserDuration = 0x2;
  static constexpr std::uint32_t kPrepareA = 0x10;
  static constexpr std::uint32_t kPrepareB = 0x20;
  static constexpr std::uint32_t kMusicLongerThanMedia = 0x100;
  static constexpr std::uint32_t kMusicDecidesLength = 0x200;
  static constexpr std::uint32_t kUserShuffle = 0x400;
  // The music target without the user's music.
  static constexpr float kFixedMusicTarget = 99.0f;
  static constexpr double kVideoWeight = 0.5;
  // The progress timer's period and resolution (ms).
  static constexpr unsigned kProgressPeriod = 1000;
  static constexpr unsigned kProgressResolution = 500;

  // IPLStyle.
  HRESULT Initialize() override;
  HRESULT UpdateStyleData(IPLAppInfo* pAppInfo) override;
  HRESULT GetDurations(float* pMinDur, float* pMaxDur, float* pDefaultDur) override;
  HRESULT ConstructPelaro(IPLAppInfo* pAppInfo, IAMTimeline* pTimeline) override;
  HRESULT SetTimelineFormat(PL_VIDEO_FORMAT videoFormat, PL_AUDIO_FORMAT audioFormat) override;
  HRESULT ProcessPelaroTimeLine(IPLAppInfo* pAppInfo, IAMTimeline** ppTimeline, LONG* pPreview) override;
  HRESULT GetPostMakeStatus(_PL_PELARO_MAKE_STATUS* pPLStat) override;
  HRESULT SetLocale(ULONG locale) override;
  HRESULT GetLocale(ULONG* pLocale) override;
  HRESULT GetLocaleList(ULONG* pLocales, UINT* pCount) override;
  HRESULT GetStyleDetails(UINT* pStyleID, BSTR* pInternalName, BSTR* pLocName, BSTR* pLocDesc, BSTR* pIconPath,
                          BSTR* pSamplePelaroPath) override;
  HRESULT GetDefaultText(BSTR* pTitleIntName, BSTR* pCreditsIntName) override;
  HRESULT GetCapabilities(ULONG* pCapabilities) override;
  HRESULT GetCapabilityParam(_PL_STYLE_CAPABILITY capability, double* pParam1, double* pParam2) override;
  HRESULT GetDataDllVersion(LONG* pVersion) override;
  HRESULT GetShuffle(double* pShuffle) override;
  HRESULT Advise(IPLStyleEvent* sink, ULONG* dwCookie) override;
  HRESULT UnAdvise(ULONG dwCookie) override;
  HRESULT CancelConstruction() override;

  // IPLMakeStat.
  HRESULT GetMakeStat(LONG statType, double* pValue, void* pReserved) override;

  ~GenericStyle() override;

  // The construction, step by step.
  virtual HRESULT SetupData(IPLAppInfo* app);
  virtual void SetShuffle(float level);
  // The durations the style offers for the host's media; the first failing host call's
  // result ends it.
  virtual HRESULT ComputeDurations(IPLAppInfo* app, float* minimum, float* maximum, float* default_duration);
  virtual void Construct(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                         std::uint32_t flags, std::uint32_t* status, destl::TimeLine* model);
  // The style's stock videos (StockVideo\*.wmv in its data folder) with their lengths.
  virtual void ListStockVideos(std::vector<std::u16string>* files, std::vector<float>* lengths);
  // The concrete style's definition: configures the construction objects after Initialize.
  virtual void ConfigureStyle() = 0;
  virtual void CopyHighlightFlags(std::vector<bool>* out) const { *out = highlightFlags_; }
  virtual void CopySourceValues(std::vector<float>* out) const { *out = sourceValues_; }
  virtual void BuildCuts(const MusicDataRef& music, const VideoDataRef& video, std::vector<CutRecord>* cut_points,
                         std::vector<CutRecord>* cut_records, std::uint32_t* status, std::uint32_t flags,
                         IPLAppInfo* app, std::vector<EffectParamPtr>* effects, std::vector<EffectSpan>* spans,
                         std::vector<std::int32_t>* cut_indices, std::vector<EffectParamPtr>* transitions);
  virtual void SelectCutPoints(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                               std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records);
  virtual void SelectMedia(std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records, double weight,
                           std::uint32_t flags);
  virtual void SelectTransitions(const MusicDataRef& music, const VideoDataRef& video,
                                 std::vector<CutRecord>* cut_points, std::vector<CutRecord>* cut_records,
                                 std::vector<EffectParamPtr>* transitions);
  virtual void ApplyCompositors(IPLAppInfo* app, const std::vector<CutRecord>& cut_points,
                                const std::vector<CutRecord>& cut_records, std::vector<EffectParamPtr>* effects,
                                std::vector<EffectSpan>* spans, std::vector<std::int32_t>* cut_indices);
  // The last step: the make's lists become the model that every ProcessPelaroTimeLine
  // writes. Titles and credits are not part of it: the module's text class builds timelines
  // of their own (StyleModuleIdentity::createText).
  virtual void AssembleTimeline(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                                const std::vector<CutRecord>& cut_points, const std::vector<CutRecord>& cut_records,
                                const std::vector<EffectParamPtr>& transitions,
                                const std::vector<EffectParamPtr>& effects, const std::vector<EffectSpan>& spans,
                                const std::vector<std::int32_t>& cut_indices,
                                const std::vector<MusicSection>& sections, destl::TimeLine* model,
                                std::uint32_t flags);
  virtual void MarkHighlightCuts(IPLAppInfo* app, const std::vector<CutRecord>& cut_records,
                                 std::vector<bool>* flags);

  void CountMakeStatus(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                       const std::vector<CutRecord>& cut_records, const std::vector<EffectParamPtr>& effects,
                       const std::vector<EffectParamPtr>& transitions, std::uint32_t* status);
  // Fits a sync clip's media to its place: false when it would have to play more than 50
  // times as slowly.
  static bool AdjustClipRate(destl::SrcClip& clip);
  static void PadSyncClip(destl::SrcClip& clip);
  // Brings a fitted and padded sync clip's media stop back to at most the pad past file_end
  // (seconds of its file; not above 0 for a file whose end is not known), its timeline stop
  // with it: false when nothing of it is left.
  static bool EndWithFile(destl::SrcClip& clip, float file_end);
  // The style's data folder, or a path inside it.
  std::u16string StyleDataPath(std::u16string_view relative = {}) const;
  // max(1, ceil(music / automatic - 0.02)): how often the media must be used.
  static int Repetitions(float music_duration, float automatic_duration);

  // The construction objects, for the definition and for tests; null before Initialize.
  constr::CutPointSelector* CutPoints() const { return cutPointSelector_.get(); }
  constr::MediaSelector* Media() const { return mediaSelector_.get(); }
  constr::TransitionSelector* Transitions() const { return transitionSelector_.get(); }
  effects::ImageComp* ImageCompositor() const { return imageComp_.get(); }
  effects::FlatComp* FlatCompositor() const { return flatComp_.get(); }
  effects::DecayComp* DecayCompositor() const { return decayComp_.get(); }
  effects::OneOffComp* OneOffCompositor() const { return oneOffComp_.get(); }
  effects::LoudnessComp* LoudnessCompositor() const { return loudnessComp_.get(); }
  effects::GlobalComp* GlobalCompositor() const { return globalComp_.get(); }
  float AppliedShuffle() const { return shuffleLevel_; }
  float AutomaticDuration() const { return automaticDuration_; }
  float AverageCutLength() const { return averageCutLength_; }

 protected:
  explicit GenericStyle(const std::string& module_path);

 private:
  HRESULT ReadUserPreferences();
  void RefreshDurations();
  // Runs a host-facing step with the progress timer going, then fires the final report.
  template <typename Step>
  HRESULT WithProgressTimer(Step step);
  static void ProgressTimerProc(UINT timer_id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  float musicTarget_ = kFixedMusicTarget;
  float musicDuration_ = 0.0f;
  float shuffleLevel_ = 0.0f;
  int transitionCount_ = 0;
  int effectCount_ = 0;
  std::unique_ptr<constr::CutPointSelector> cutPointSelector_;
  std::unique_ptr<constr::MediaSelector> mediaSelector_;
  std::unique_ptr<constr::TransitionSelector> transitionSelector_;
  std::unique_ptr<effects::ImageComp> imageComp_;
  std::unique_ptr<effects::FlatComp> flatComp_;
  std::unique_ptr<effects::DecayComp> decayComp_;
  std::unique_ptr<effects::OneOffComp> oneOffComp_;
  std::unique_ptr<effects::LoudnessComp> loudnessComp_;
  std::unique_ptr<effects::GlobalComp> globalComp_;
  float averageCutLength_ = 0.0f;
  double videoWeight_ = kVideoWeight;
  float automaticDuration_ = 0.0f;
  std::vector<bool> highlightFlags_;
  std::vector<float> sourceValues_;
};

}  // namespace style
