// What both style definitions share: how a transition of the effect store is named, the cut
// lengths and curves of the cut-point selection, and the transition selection's curves.
#pragma once

#include <span>
#include <string_view>

#include "style/construction/effect_lists.h"
#include "style/construction/generic_style.h"

namespace kelvane {

// The transition object playing the store's effect at `path`.
EffectParamPtr MakeTransitionParam(std::string_view path);

void ConfigureCutPoints(constr::CutPointSelector& cut_points);

// The transition selection: its length scale and shortest cut (beats), the reshuffled order of
// the transitions at `paths`, and the shared choice and length curves.
void ConfigureTransitions(constr::TransitionSelector& transitions, float length_scale, float min_cut_beats,
                          std::span<const char* const> paths);

}  // namespace kelvane
