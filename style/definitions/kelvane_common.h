// What both style definitions share: how a transition of the effect store is named, the cut
// lengths and curves of the cut-point selection, effects whose parameter follows a curve, and
// the transition selection's curves.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "style/construction/effect_lists.h"
#include "style/construction/generic_style.h"
#include "style/timeline/mp_effect_param.h"

namespace kelvane {

// The transition object playing the store's effect at `path`.
EffectParamPtr MakeTransitionParam(std::string_view path);

void ConfigureCutPoints(constr::CutPointSelector& cut_points);

// An effect of the class whose float parameter `name` follows a curve over the effect's
// progress: (progress, value) points, held at the first and ramped to each later one.
std::shared_ptr<MPEffectParam> MakeCurvedEffect(REFCLSID clsid, const char* name,
                                                std::span<const std::pair<float, float>> curve);

// The transition selection: its length scale and shortest cut (beats), the reshuffled order of
// the transitions at `paths`, and the shared choice and length curves.
void ConfigureTransitions(constr::TransitionSelector& transitions, float length_scale, float min_cut_beats,
                          std::span<const char* const> paths);

}  // namespace kelvane
