// The last step of a construction: the decisions of the make become the timeline model. The
// video composition holds the media track (clips with their effects) and, once a transition
// exists, a second copy of that track holding only the transitions; the audio side holds the
// sync sound of the videos that have their own, the music, one clip per section, and the
// sound effects that travel with the transitions and effects.
#include <algorithm>
#include <cmath>

#include "style/construction/generic_style.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/string_util.h"
#include "style/timeline/style_registry_key.h"

namespace style {

namespace {

// User ids of the audio compositions.
constexpr std::int32_t kSyncComposition = 4;
constexpr std::int32_t kMusicComposition = 5;
constexpr std::int32_t kSoundComposition = 6;
// The slowest a sync clip plays to fill its place.
constexpr float kSlowestRate = 50.0f;
constexpr float kSyncPad = 0.1f;

bool SoundEffectsEnabled() {
  StyleRegistryKey key;
  key.Open();
  return !key.IsFlagSet(kSoundEffectsDisable);
}

// Which visual sources carry their own sound, by the host's media list.
std::vector<bool> SyncSources(IPLAppInfo* app, const VideoDataRef& video) {
  const int n = std::max(video.GetSourceCount(), 0);
  std::vector<bool> has_sync(static_cast<std::size_t>(n), false);
  winplat::ComPtr<IPLMediaList> list;
  if (!app || FAILED(app->QueryInterface(IID_IPLMediaList, list.PutVoid()))) return has_sync;
  for (int i = 0; i < n; ++i) {
    if (!video.IsVideo(i)) continue;
    winplat::ComPtr<IPLMediaSource> source;
    LONG value = 0;
    if (SUCCEEDED(list->GetSource(kMediaListVisual, i, source.Put())) && source &&
        SUCCEEDED(source->GetHasSync(&value)))
      has_sync[static_cast<std::size_t>(i)] = value != 0;
  }
  return has_sync;
}

destl::VideoEffect PlacedEffect(float start, float end, const destl::EffectParam& param) {
  destl::VideoEffect effect;
  effect.SetStart(start);
  effect.SetEnd(end);
  effect.SetParam(param);
  return effect;
}

destl::SrcClip MusicClip(const char* name, const MusicSection& section) {
  const auto& [r1, r2, r3, r4, r5, r6] = section.ranges;
  destl::SrcClip clip(name, 0.0f, r6.second - r1.second, r1.second, r6.second);
  clip.SetKind(destl::kClipMusic);
  clip.SetFadeInStart(r2.first - r1.first);
  clip.SetFadeInEnd(r3.first - r1.first);
  clip.SetFadeOutStart(r4.first - r1.first);
  clip.SetFadeOutEnd(r5.first - r1.first);
  clip.SetGain(section.gain);
  clip.SetOrderIndex(section.song);
  clip.SetUserId(section.tag);
  return clip;
}

}  // namespace

void GenericStyle::AssembleTimeline(IPLAppInfo* app, const MusicDataRef& music, const VideoDataRef& video,
                                    const std::vector<CutRecord>& cut_points,
                                    const std::vector<CutRecord>& cut_records,
                                    const std::vector<EffectParamPtr>& transitions,
                                    const std::vector<EffectParamPtr>& effects, const std::vector<EffectSpan>& spans,
                                    const std::vector<std::int32_t>& cut_indices,
                                    const std::vector<MusicSection>& sections, destl::TimeLine* model,
                                    std::uint32_t) {
  const bool sound_effects = SoundEffectsEnabled();
  const std::vector<bool> has_sync = SyncSources(app, video);

  destl::Track media_track;
  destl::Track music_track;
  music_track.SetKind(destl::kTrackMusic);
  destl::Track sync_track;
  sync_track.SetKind(destl::kTrackSync);
  destl::Composition sync_comp, music_comp, sound_comp, video_comp;
  sync_comp.SetUserId(kSyncComposition);
  music_comp.SetUserId(kMusicComposition);
  sound_comp.SetUserId(kSoundComposition);

  for (std::size_t j = 0; j < sections.size(); ++j)
    music_track.AddClip(MusicClip(music.GetSongName(static_cast<int>(j)).c_str(), sections[j]));
  music_comp.AddTrack(music_track);

  std::vector<float> stock_lengths;
  std::vector<std::u16string> stock_files;
  Media()->GetStockClips(&stock_lengths, &stock_files);
  std::size_t stock_cursor = 0;
  const StringUtil strings;

  const std::size_t cuts = std::min(cut_points.size(), cut_records.size());
  for (std::size_t j = 0; j < cuts; ++j) {
    const CutRecord& p = cut_points[j];
    const CutRecord& c = cut_records[j];
    std::string name;
    if (c.source >= 0) {
      video.SelectSource(c.source);
      name = video.GetName();
    } else if (!stock_files.empty()) {
      name = strings.ToNarrow(stock_files[stock_cursor]);
      stock_cursor = (stock_cursor + 1) % stock_files.size();
    } else {
      // A stock cut without stock clips has nothing to show: it is left out.
      continue;
    }
    destl::SrcClip clip(name.c_str());
    if (c.picture) {
      clip.SetKind(destl::kClipColour);
      clip.SetMediaName(SysAllocString(u"Color"));
      clip.SetColour(0);
      clip.SetTimes(0.0f, p.end - p.start, p.start, p.end);
    } else {
      clip.SetKind(destl::kClipVideo);
      clip.SetTimes(c.start, c.end, p.start, p.end);
    }
    for (std::size_t k = 0; k < effects.size() && k < spans.size() && k < cut_indices.size(); ++k)
      if (cut_indices[k] == static_cast<std::int32_t>(j) && effects[k])
        clip.AddEffect(PlacedEffect(spans[k].first, spans[k].second, *effects[k]));
    clip.SetOrderIndex(static_cast<std::int32_t>(j));
    clip.SetUserId(c.sourceTag);
    media_track.AddClip(clip);
    // The sound plays at its own pace from the picture's first frame, so a slowed picture's
    // sound would run on past its file's end; it ends with the file (the source selected for
    // the name: its span's end).
    if (c.source >= 0 && static_cast<std::size_t>(c.source) < has_sync.size() &&
        has_sync[static_cast<std::size_t>(c.source)] && AdjustClipRate(clip) && EndWithFile(clip, video.GetSpanEnd())) {
      clip.SetKind(destl::kClipSound);
      sync_track.AddClip(clip);
    }
  }

  std::vector<destl::SrcClip> sounds;
  const float production_end = cut_points.empty() ? 0.0f : cut_points.back().end;
  bool first_transition = true;
  for (std::size_t j = 0; j + 1 < cut_points.size() && j < transitions.size(); ++j) {
    if (!transitions[j]) continue;
    const float start = cut_points[j + 1].start, end = cut_points[j].end;
    destl::VideoEffect transition = PlacedEffect(start, end, *transitions[j]);
    transition.SetSwapInputs(false);
    if (first_transition) {
      // The clips stay on the first copy of the track; the second holds the transitions.
      video_comp.AddTrack(media_track);
      media_track.Clear();
      first_transition = false;
    }
    media_track.AddEffect(transition);
    if (sound_effects)
      if (const auto* mp = dynamic_cast<const MPEffectParam*>(transitions[j].get()))
        mp->AddSoundEffects(sounds, start, end, production_end);
  }
  for (std::size_t k = 0; k < effects.size() && k < spans.size() && k < cut_indices.size(); ++k)
    if (cut_indices[k] < 0 && effects[k])
      video_comp.AddEffect(PlacedEffect(spans[k].first, spans[k].second, *effects[k]));
  video_comp.AddTrack(media_track);
  model->AddVideoComposition(video_comp);

  sync_comp.AddTrack(sync_track);
  sync_comp.RemoveEmptyTracks();
  if (sound_effects) {
    for (std::size_t k = 0; k < effects.size() && k < spans.size(); ++k)
      if (const auto* mp = dynamic_cast<const MPEffectParam*>(effects[k].get()))
        mp->AddSoundEffects(sounds, spans[k].first, spans[k].second, production_end);
  }
  model->AddAudioComposition(sync_comp);
  model->AddAudioComposition(music_comp);
  if (sound_effects) {
    std::stable_sort(sounds.begin(), sounds.end());
    std::vector<const destl::SrcClip*> order;
    order.reserve(sounds.size());
    for (const destl::SrcClip& clip : sounds) order.push_back(&clip);
    sound_comp.DistributeClips(order, destl::kTrackSound);
    model->AddAudioComposition(sound_comp);
  }
  model->Prepare();
}

bool GenericStyle::AdjustClipRate(destl::SrcClip& clip) {
  const float timeline_length = clip.GetTimelineStop() - clip.GetTimelineStart();
  const float media_length = clip.GetMediaStop() - clip.GetMediaStart();
  if (std::fabs(timeline_length - media_length) < 0.001f) {
    PadSyncClip(clip);
    return true;
  }
  clip.SetMediaStop(clip.GetMediaStart() + timeline_length);
  PadSyncClip(clip);
  if (timeline_length <= media_length) return true;
  const float rate = timeline_length / media_length;
  if (!(media_length > 0.0f) || rate > kSlowestRate) return false;
  clip.SetSpeedFactor(rate);
  return true;
}

bool GenericStyle::EndWithFile(destl::SrcClip& clip, float file_end) {
  if (!(file_end > 0.0f)) return true;
  const float overrun = clip.GetMediaStop() - (file_end + kSyncPad);
  if (!(overrun > 0.0f)) return true;
  clip.SetMediaStop(clip.GetMediaStop() - overrun);
  clip.SetTimelineTimes(clip.GetTimelineStart(), clip.GetTimelineStop() - overrun);
  return clip.GetMediaStart() < clip.GetMediaStop() && clip.GetTimelineStart() < clip.GetTimelineStop();
}

void GenericStyle::PadSyncClip(destl::SrcClip& clip) {
  if (clip.GetMediaStart() > kSyncPad && clip.GetTimelineStart() > kSyncPad) {
    clip.SetMediaTimes(clip.GetMediaStart() - kSyncPad, clip.GetMediaStop());
    clip.SetTimelineTimes(clip.GetTimelineStart() - kSyncPad, clip.GetTimelineStop());
  }
  clip.SetMediaStop(clip.GetMediaStop() + kSyncPad);
  clip.SetTimelineTimes(clip.GetTimelineStart(), clip.GetTimelineStop() + kSyncPad);
}

}  // namespace style
