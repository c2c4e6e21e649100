/*
 * Gathers what the virtual video offers and what each cut asks for, then has the placement engine
 * choose where the media cuts lie. The targets come from the selector, given the music's loudness
 * at each cut's start. The engine is local to one call and works in a fixed order: Setup takes the
 * inputs, Solve finds the starts, and ApplyStarts writes them to the media cuts and the
 * continuation flags.
 */
#include "style/construction/partition_strategy.h"

#include "style/construction/dp_engine.h"
#include "style/construction/media_selector.h"

namespace constr {

void PartitionStrategy4::Partition(MediaSelector& selector, const VideoDataRef&, const MusicDataRef& music,
                                   const VideoVirtualSrc& source, std::vector<CutRecord>* cut_points,
                                   std::vector<CutRecord>* media_cuts, std::vector<bool>* continuation) {
  for (std::vector<CutRecord>* cuts : {cut_points, media_cuts}) {
    for (std::size_t i = 0; i < cuts->size(); ++i) {
      (*cuts)[i].picture = 0;
      (*cuts)[i].orderIndex = static_cast<std::int32_t>(i);
    }
  }
  std::vector<float> times;
  std::vector<std::vector<float>> features;
  source.GetFeatures(&times, &features);
  std::vector<TimePair> highlights;
  source.GetHighlightTimes(&highlights);
  const std::vector<float> shot_ends = source.GetShotEnds();

  const TimedDataRef loudness = music.GetLoudness(0.0f, music.GetDuration());
  std::vector<std::vector<float>> desired, masks;
  for (std::size_t i = 0; i < cut_points->size(); ++i) {
    SliceRef slice;
    selector.DesiredSlice(&slice, loudness.GetValueAt((*cut_points)[i].start), static_cast<int>(i));
    desired.push_back(slice.GetFeatureVector());
    std::vector<float> mask;
    // A negative target means no preference, so its mask is 0; a target of exactly 0 still counts.
    for (float value : desired.back()) mask.push_back(value >= 0.0f ? 1.0f : 0.0f);
    masks.push_back(std::move(mask));
  }

  DPEngine engine;
  engine.Setup(*media_cuts, source.GetTotalLength(), times, features, highlights, shot_ends, desired, masks);
  std::vector<std::int32_t> starts;
  engine.Solve(&starts);
  engine.ApplyStarts(media_cuts, starts, continuation);
}

}  // namespace constr
