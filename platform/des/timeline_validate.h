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
// - Every transition has two inputs: it lies on a track or composition that has a layer of
//   lower priority beside it (input A, which the transition's own layer, input B, is blended
//   with). A transition on a group has nothing below it.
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

}  // namespace winplat::des
