// Preparing the model for the editing timeline: clips that overlap on one track are spread
// over alternating tracks, so that every overlap lies between two tracks and can cross-fade;
// sound-effect clips go first-fit onto as many tracks as they need; every effect learns
// whether a transition must swap its inputs.
#include <cmath>
#include <iterator>

#include "style/timeline/timeline_model.h"

namespace destl {

namespace {

// Seconds. A clip overlaps its predecessor when it starts more than this before the
// predecessor's stop; edges and effect ends closer than kEdgeTolerance meet.
constexpr float kSpreadOverlap = 0.04f;
constexpr float kEdgeTolerance = 0.001f;

constexpr std::int32_t kIdleOrder = -1;
constexpr float kIdleStop = -0.1f;

void AppendSpill(Track& from, Track& to) {
  for (const SrcClip& clip : from.spill) to.AddClip(clip);
}

// One pass over source: cut its clip sequence before every clip that overlaps its
// predecessor; the runs go alternately to source (the first) and target.
void SpreadPass(Track& source, Track& target) {
  bool mode = false;
  SrcClip clip;
  while (source.TakeNextClip(mode, &clip)) {
    if (mode) {
      AppendSpill(source, target);
    } else {
      target.AddClip(clip);
    }
    mode = !mode;
  }
  if (mode) AppendSpill(source, target);
}

}  // namespace

bool Track::TakeNextClip(bool mode, SrcClip* clip) {
  spill.clear();
  SortClips();
  for (auto it = clips.begin(); it != clips.end();) {
    // Clips whose order index the scan has passed stay where they are.
    if (it->orderIndex <= scanOrder_) {
      ++it;
      continue;
    }
    const float previous_stop = scanStop_;
    scanOrder_ = it->orderIndex;
    scanStop_ = it->timelineStop;
    if (previous_stop - it->timelineStart > kSpreadOverlap) {
      *clip = *it;
      if (!mode) clips.erase(it);
      return true;
    }
    if (mode) {
      spill.push_back(*it);
      it = clips.erase(it);
    } else {
      ++it;
    }
  }
  scanOrder_ = kIdleOrder;
  scanStop_ = kIdleStop;
  *clip = SrcClip();
  return false;
}

int Track::Prepare() {
  for (const SrcClip& clip : clips) {
    marks.push_back({clip.timelineStart});
    marks.push_back({clip.timelineStop});
  }
  marks.sort([](const BoundaryMark& a, const BoundaryMark& b) { return a.time < b.time; });
  // Edges that meet another edge are no free edges: pairs are taken out from the left, so of
  // three edges at one instant the last stays.
  for (auto it = marks.begin(); it != marks.end();) {
    auto next = std::next(it);
    if (next == marks.end()) break;
    if (std::fabs(it->time - next->time) < kEdgeTolerance) {
      it = marks.erase(it, std::next(next));
    } else {
      it = next;
    }
  }

  effects.sort();
  for (VideoEffect& effect : effects) {
    for (const BoundaryMark& mark : marks) {
      // A transition that starts at a free edge fades the track in and keeps its inputs; one
      // that ends at a free edge fades it out and swaps them.
      if (std::fabs(effect.start - mark.time) < kEdgeTolerance) {
        effect.swapInputs = false;
        break;
      }
      if (std::fabs(effect.end - mark.time) < kEdgeTolerance) {
        effect.swapInputs = true;
        break;
      }
    }
  }
  return 0;
}

void Composition::SpreadClips() {
  if (tracks.empty() || tracks.front().kind == kTrackSound) return;
  if (tracks.size() == 1) {
    const std::int32_t kind = tracks.front().kind;
    if (kind != kTrackMusic && kind != kTrackSync) return;
    AddNewTrack(kind);
  }
  Track& first = tracks.front();
  Track& last = tracks.back();
  for (const SrcClip& clip : last.clips) first.AddClip(clip);
  last.ClearClips();
  SpreadPass(first, last);
  Track third;
  third.SetKind(first.kind);
  SpreadPass(first, third);
  Track fourth;
  fourth.SetKind(first.kind);
  SpreadPass(last, fourth);
  if (!third.IsEmpty()) tracks.push_back(third);
  if (!fourth.IsEmpty()) tracks.push_back(fourth);
}

void Composition::Prepare() {
  SpreadClips();
  for (Track& track : tracks) track.Prepare();
}

void Composition::DistributeClips(std::span<const SrcClip* const> clips, std::int32_t kind) {
  struct Placed {
    Track* track;
    float last_stop;
  };
  std::vector<Placed> placed;
  for (const SrcClip* clip : clips) {
    Placed* target = nullptr;
    for (Placed& p : placed) {
      if (p.last_stop < clip->timelineStart) {
        target = &p;
        break;
      }
    }
    if (!target) target = &placed.emplace_back(Placed{&AddNewTrack(kind), 0.0f});
    // A clip the track refuses still counts as its last one.
    target->last_stop = clip->timelineStop;
    target->track->AddClip(*clip);
  }
}

void TimeLine::Prepare() {
  if (!IsVideoSideEmpty())
    for (Composition& composition : videoCompositions) composition.Prepare();
  if (!IsAudioSideEmpty())
    for (Composition& composition : audioCompositions) composition.Prepare();
}

}  // namespace destl
