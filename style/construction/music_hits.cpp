#include "style/construction/music_hits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/win/crt_rand.h"
#include "style/construction/host_refs.h"

namespace effects {

namespace {

// rand() times this stays below 0.001: enough to order equal values, too little to reorder
// different ones.
constexpr float kTieBreak = 3.051851e-8f;
constexpr float kPerMinute = 0.016666668f;

// A value that orders: a value that is not a number ranks below every other.
float Rank(float value) { return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value; }

TimedDataRef SeriesOf(const MusicDataRef& music, int code, float duration) {
  switch (code) {
    case kHitsFromEvents: return music.GetEventSeries(0.0f, duration);
    case kHitsFromLoudness: return music.GetLoudness(0.0f, duration);
    default: return music.GetHitSeries(0.0f, duration);
  }
}

// Whether point i is the strongest within `window` seconds on either side: earlier points in
// the window must be weaker, later ones at most as strong.
bool IsLocalMaximum(const std::vector<MusicHit>& points, std::size_t i, float window) {
  const MusicHit& hit = points[i];
  for (std::size_t j = i; j-- > 0 && points[j].time > hit.time - window;)
    if (!(points[j].strength < hit.strength)) return false;
  for (std::size_t j = i + 1; j < points.size() && points[j].time < hit.time + window; ++j)
    if (!(points[j].strength <= hit.strength)) return false;
  return true;
}

}  // namespace

void PickMusicHits(IPLAppInfo* app, int code, float hits_per_minute, float window, std::vector<MusicHit>* hits) {
  hits->clear();
  const MusicDataRef music = GetMusicDataPtr(app);
  if (!music.Held()) return;
  const TimedDataRef series = SeriesOf(music, code, music.GetDuration());
  const int count = series.GetCount();
  if (count <= 0) return;
  std::vector<MusicHit> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto [time, value] = series.GetEvent(i);
    points.push_back({time, value + static_cast<float>(winplat::CrtRand()) * kTieBreak});
  }

  std::vector<MusicHit> maxima;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (IsLocalMaximum(points, i, window)) maxima.push_back(points[i]);
  // Values that are not numbers can leave no maximum at all.
  if (maxima.empty()) return;

  const float wanted = (maxima.back().time - maxima.front().time) * hits_per_minute * kPerMinute;
  std::size_t keep = 1;
  if (!(wanted < static_cast<float>(maxima.size())))
    keep = maxima.size();
  else if (wanted >= 1.0f)
    keep = static_cast<std::size_t>(wanted);
  std::stable_sort(maxima.begin(), maxima.end(),
                   [](const MusicHit& a, const MusicHit& b) { return Rank(a.strength) > Rank(b.strength); });
  maxima.resize(keep);
  std::stable_sort(maxima.begin(), maxima.end(), [](const MusicHit& a, const MusicHit& b) { return a.time < b.time; });
  *hits = std::move(maxima);
}

float FirstHitAfter(const std::vector<MusicHit>& hits, float time) {
  if (hits.empty() || time < hits.front().time || time > hits.back().time) return -1.0f;
  for (const MusicHit& hit : hits)
    if (hit.time >= time) return hit.time;
  return -1.0f;
}

}  // namespace effects
