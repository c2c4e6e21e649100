/*
 * Places an effect's sounds on the timeline in two stages. AddItems turns times in seconds into
 * fractions of the timescale and keeps them; AddToTrackClips later stretches those fractions over
 * the span it is given, so one set of items serves spans of different lengths. New clips go after
 * those already in the vector.
 */
#include "style/timeline/sound_fx.h"

#include <cmath>

SoundFX::SoundFX(std::u16string_view directory, float timescale) : directory_(directory), scale_(1.0f / timescale) {}

void SoundFX::AddItems(int count, const SoundFXItem* items) {
  for (int i = 0; i < count; ++i) {
    SoundFXItem item = items[i];
    // With a timescale of 4, a start of 1 second is stored as 0.25; over a span from 10 to 18 it
    // becomes 12.
    item.start *= scale_;
    item.fadeIn *= scale_;
    item.fadeOut *= scale_;
    item.stop *= scale_;
    items_.push_back(std::move(item));
  }
}

void SoundFX::AddToTrackClips(std::vector<destl::SrcClip>& clips, float a, float b, float limit) const {
  const float span = b - a;
  if (clips.capacity() < items_.size()) clips.reserve(items_.size());
  for (const SoundFXItem& item : items_) {
    const float media_length = item.mediaStop - item.mediaStart;
    const float start = a + span * item.start;
    float stop = item.stop < item.start ? start + media_length : a + span * item.stop;
    if (item.mediaStop >= 0.0f && stop - start > media_length) stop = start + media_length;
    if (stop > limit) stop = limit;
    const float duration = stop - start;
    // The media window is read at the item's speed.
    const float media_end = item.mediaStart + std::exp2(item.pitch) * duration;
    // Written as a negated comparison so that a NaN duration is dropped too.
    if (!(duration > 0.0f) || !std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(media_end)) continue;

    float fade_in = span * item.fadeIn;
    float fade_out = span * item.fadeOut;
    // Overlapping fades shrink in proportion until they just meet: fades of 3 and 1 seconds in a
    // 2-second clip become 1.5 and 0.5.
    if (fade_in + fade_out > duration) {
      const float shrink = duration / (fade_in + fade_out);
      fade_in *= shrink;
      fade_out *= shrink;
    }
    destl::SrcClip clip((directory_ + item.file).c_str(), item.mediaStart, media_end, start, stop);
    clip.SetKind(destl::kClipSound);
    clip.SetFadeInStart(0.0f);
    clip.SetFadeInEnd(fade_in);
    clip.SetFadeOutStart(duration - fade_out);
    clip.SetFadeOutEnd(duration);
    clip.SetGain(item.gain);
    clips.push_back(std::move(clip));
  }
}
