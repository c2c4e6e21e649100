// Sound that travels with an effect: files that play at given fractions of the effect's span,
// each with the part of the file that plays, fades, a pitch change and a level. When the
// timeline is assembled, the effect hands its span over and every item becomes a clip for
// the sound-effects track.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "style/timeline/timeline_model.h"

struct SoundFXItem {
  std::u16string file;  // relative to the style's directory
  float start = 0.0f;   // fractions of the effect's span (seconds in AddItems' input)
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float stop = 1.0f;          // below start: the sound runs for its media length
  float mediaStart = 0.0f;    // seconds into the file
  float mediaStop = -1.0f;    // below 0: the file has no end of its window
  float pitch = 0.0f;         // plays 2^pitch times as fast
  float gain = 1.0f;          // linear
};

class SoundFX {
 public:
  // Items are stated in a length of timescale (above 0).
  SoundFX(std::u16string_view directory, float timescale);
  virtual ~SoundFX() = default;

  // Appends count items, their start, fades and stop divided by the timescale.
  void AddItems(int count, const SoundFXItem* items);
  // One clip of kind 16 per item, placed inside the span (seconds) and ending by limit at the
  // latest. Items whose clip would take no time, or whose times are no numbers, give none.
  void AddToTrackClips(std::vector<destl::SrcClip>& clips, float span_start, float span_stop, float limit) const;

  const std::vector<SoundFXItem>& Items() const { return items_; }

 private:
  std::u16string directory_;
  float scale_;
  std::vector<SoundFXItem> items_;
};
