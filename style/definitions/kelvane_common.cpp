/*
 * Fills the selectors a style passes in and builds effect parameters for it. ConfigureTransitions
 * turns each path into a transition object through MakeTransitionParam before handing over the
 * list, and MakeCurvedEffect does the same kind of work for an effect driven by keyframes. Nothing
 * is kept between calls.
 */
#include "style/definitions/kelvane_common.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"
#include "style/timeline/param_table.h"

namespace kelvane {

EffectParamPtr MakeTransitionParam(std::string_view path) {
  auto param = std::make_shared<MPEffectParam>(CLSID_DXTOrvalis, MPEffectParam::kPlainTransition);
  param->SetText("FxName", path);
  return param;
}

void ConfigureCutPoints(constr::CutPointSelector& cut_points) {
  cut_points.SetCutLengths({4.5f, 6.0f, 5.5f, 3.0f, 4.0f, 3.5f, 5.0f});
  // The points at 0.8 and 0.81 lie close together to make a near step: the value halves from 0.8
  // to 0.4 there and then stays level to the end.
  const std::pair<float, float> length_curve[] = {{0.0f, 2.0f}, {0.4f, 1.0f}, {0.8f, 0.8f}, {0.81f, 0.4f},
                                                  {1.0f, 0.4f}};
  cut_points.SetLengthCurve(length_curve);
  const std::pair<float, float> scale_curve[] = {{0.0f, 0.25f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {1.0f, 1.2f}};
  cut_points.SetScaleCurve(scale_curve);
}

// An empty curve adds no keys to the table. The effect is returned as the concrete type so that
// callers can set further parameters on it.
std::shared_ptr<MPEffectParam> MakeCurvedEffect(REFCLSID clsid, const char* name,
                                                std::span<const std::pair<float, float>> curve) {
  auto effect = std::make_shared<MPEffectParam>(clsid);
  ParamTable table('f', name, nullptr);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    if (i == 0)
      table.AddKey(curve[i].first, curve[i].second);
    else
      table.AddInterpolatedKey(curve[i].first, curve[i].second);
  }
  effect->AddKeyframes(table);
  return effect;
}

void ConfigureTransitions(constr::TransitionSelector& transitions, float length_scale, float min_cut_beats,
                          std::span<const char* const> paths) {
  transitions.SetLengthScale(length_scale);
  transitions.SetMinCutBeats(min_cut_beats);
  transitions.SetReshuffle(true);
  std::vector<EffectParamPtr> list;
  for (const char* path : paths) list.push_back(MakeTransitionParam(path));
  transitions.AddTransitions(list);
  // The two equal end points keep the choice on cuts from 0.95 to 1.
  const std::pair<float, std::string> choice_curve[] = {
      {0.0f, constr::kChoiceTransition}, {0.95f, constr::kChoiceCut}, {1.0f, constr::kChoiceCut}};
  transitions.SetChoiceCurve(choice_curve);
  const std::pair<float, float> length_curve[] = {{0.0f, 1.5f}, {0.5f, 1.0f}, {0.95f, 0.01f}, {1.0f, 0.01f}};
  transitions.SetLengthCurve(length_curve);
}

}  // namespace kelvane
