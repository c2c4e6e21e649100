// The validator: what a timeline must be for the editing services to play it.
//
// - Times are ordered: a source, effect or transition starts at 0 or later and stops at or
//   after its start; a source's media window starts at 0 or later and stops at or after its
//   start; a property's values come at times 0 or later, in order.
// - Times lie inside their parents: an effect on a source, whose times count from the
//   source's start, stops at or before the source's length. (Groups, compositions and tracks
//   span whatever they hold.)
// - The sources of a track do not overlap, nor do the transitions of one parent.
// - Priorities are unique among a timeline's groups, a composition's layers and a node's
//   effects.
// - Every transition lies on a layer, a track or a composition, which it blends (input B) with
//   what lies below it (input A). With nothing below, it fades its layer in from nothing or,
//   with its inputs swapped, out into nothing. A group is no layer: a transition on a group
//   has nothing to blend.
//
// Beside it, the coverage check: what a finished timeline shows. A timeline can be sound for
// the editing services and still show black between two clips, stop its pictures while the
// music plays on, or blend two clips over no time at all; the styles' productions, and the
// tools that make and combine timelines, must do none of this.
// - Every video group shows a clip, on whichever of its layers, at every moment from 0 to the
//   end of the timeline, the latest stop of any clip of any group. The sound may run on past
//   the last picture by kSoundRunOn: a video's own sound is laid a little wider than its
//   picture.
// - Every transition takes time. (One that stops before it starts is the validator's.)
// - Every clip of a video group lasts a frame of the group's rate or longer.
#pragma once

#include <string>
#include <vector>

#include "platform/des/timeline.h"

namespace winplat::des {

class Timeline;

struct Problem {
  std::string where;  // the node, by position from its group: "group 0 / track 1 / clip 2"
  std::string what;
};

// Every problem found; none for a sound timeline.
std::vector<Problem> ValidateTimeline(const Timeline& timeline);
// The same through the interface: a problem of its own for a timeline of another library.
std::vector<Problem> ValidateTimeline(IAMTimeline* timeline);

// 0.1 s, and a millisecond for the rounding of times that came as single-precision seconds.
inline constexpr REFERENCE_TIME kSoundRunOn = 1'010'000;

// Every hole in the pictures, every transition without time and every picture clip shorter
// than a frame; none for a timeline that shows what it should.
std::vector<Problem> CoverageProblems(const Timeline& timeline);
std::vector<Problem> CoverageProblems(IAMTimeline* timeline);

}  // namespace winplat::des
