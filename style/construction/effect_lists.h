// What a construction hands from its transition selection and compositors to the timeline
// assembly: effect parameters shared with the style's prototypes, one per transition or
// placed effect, with the span each effect covers on the production timeline.
#pragma once

#include <memory>
#include <utility>

#include "style/timeline/effect_param.h"

using EffectParamPtr = std::shared_ptr<destl::EffectParam>;
// (start, end) in seconds of the production.
using EffectSpan = std::pair<float, float>;
