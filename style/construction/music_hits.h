// Music hits: the strong local maxima of one of the host's analysis series, thinned to a
// number per minute. The hit compositors anchor their effects on them.
#pragma once

#include <vector>

#include "style/construction/host_com_interfaces.h"

namespace effects {

struct MusicHit {
  float time;  // seconds of the music
  float strength;
};

// Which series the hits come from (the resolution code).
constexpr int kHitsFromEvents = 4;    // the musical events that the cut points also score
constexpr int kHitsFromHits = 8;      // the host's own hit series; any unknown code too
constexpr int kHitsFromLoudness = 16;

// Replaces `hits` with the hits of the application's music, strongest first up to
// hits_per_minute over their time span, then sorted by time. One rand per event of the series
// breaks ties between equal values. No hits without music data or events.
void PickMusicHits(IPLAppInfo* app, int code, float hits_per_minute, float window, std::vector<MusicHit>* hits);

// The time of the first hit at or after `time`; -1.0 without hits, or when `time` lies before
// the first hit or after the last.
float FirstHitAfter(const std::vector<MusicHit>& hits, float time);

}  // namespace effects
