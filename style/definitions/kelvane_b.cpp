/*
 * Defines one style in three parts: cut points, transitions and a flat colour effect. The
 * constructor attaches the localized name and description tables, and ConfigureStyle later fills
 * in the selectors and the compositor reached through the GenericStyle base. Cut lengths and
 * curves come from the shared kelvane functions, so a change there also reaches this style; the
 * six paths, the two transition numbers and the wash are set here. The module identity at the end
 * ties the ids to the creation functions.
 */
#include "style/definitions/kelvane_b.h"

#include <memory>

#include "style/definitions/kelvane_common.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"

namespace {

// Texts keyed by Windows language id, such as 0x409 for US English. The zero entry closes the
// table and SetTable is passed no separate count, so keep it last.
const LocalizedTextEntry kName[] = {
    {0x406, "Varmt lys"},
    {0x407, "Warmes Licht"},
    {0x409, "Warm Light"},
    {0xC0A, "Luz cálida"},
    {0x40B, "Lämmin valo"},
    {0x40C, "Douce lueur"},
    {0x410, "Luce calda"},
    {0x411, "暖かい光"},
    {0x412, "따뜻한빛"},
    {0x413, "Warm licht"},
    {0x414, "Varmt lys"},
    {0x816, "Luz quente"},
    {0x416, "Luz quente"},
    {0x41D, "Varmt ljus"},
    {0x804, "暖光"},
    {0x404, "暖光"},
    {0, ""},
};

const LocalizedTextEntry kDescription[] = {
    {0x406, "Rolige lysovergange og en varm farvetone over hvert klip."},
    {0x407, "Ruhige Lichtübergänge und ein warmer Farbton über jedem Schnitt."},
    {0x409, "Calm light transitions and a warm colour wash over every cut."},
    {0xC0A, "Transiciones de luz tranquilas y un tono cálido sobre cada corte."},
    {0x40B, "Rauhalliset valosiirtymät ja lämmin sävy jokaisen leikkeen päällä."},
    {0x40C, "Des transitions lumineuses calmes et une teinte chaude sur chaque plan."},
    {0x410, "Transizioni di luce tranquille e una tinta calda su ogni taglio."},
    {0x411, "穏やかな光のトランジションと暖かい色合いのスタイルです。"},
    {0x412, "잔잔한 빛 전환과 따뜻한 색조를 입히는 스타일입니다."},
    {0x413, "Rustige lichtovergangen en een warme kleurtint over elke scène."},
    {0x414, "Rolige lysoverganger og en varm fargetone over hvert klipp."},
    {0x816, "Transições de luz calmas e um tom quente sobre cada corte."},
    {0x416, "Transições de luz suaves e um tom quente em cada corte."},
    {0x41D, "Lugna ljusövergångar och en varm färgton över varje klipp."},
    {0x804, "柔和的光线转场，每个镜头都带暖色调。"},
    {0x404, "柔和的光線轉場，每個鏡頭都帶暖色調。"},
    {0, ""},
};

}  // namespace

// The bound comes from the header: a seventh path does not compile until kTransitionCount is
// raised, and removing one leaves a null pointer in the last slot, which must not reach a
// string_view.
const char* const Kelvane_B::kTransitionPaths[kTransitionCount] = {
    "light/flares/left/burst/soft",
    "light/flares/right/burst/soft",
    "light/flares/top/burst/soft",
    "light/flares/bottom/burst/soft",
    "light/flares/centre/wide/burst/soft",
    "light/glow/warm white/pulse/twice (fast)",
};

Kelvane_B::Kelvane_B(const std::string& module_path) : style::GenericStyle(module_path) {
  localizedName_.SetTable(kName);
  localizedDescription_.SetTable(kDescription);
}

void Kelvane_B::ConfigureStyle() {
  ConfigureCutPoints();
  ConfigureTransitions();
  ConfigureFlatEffects();
}

void Kelvane_B::ConfigureCutPoints() { kelvane::ConfigureCutPoints(*CutPoints()); }

void Kelvane_B::ConfigureTransitions() {
  kelvane::ConfigureTransitions(*Transitions(), 4.0f, 2.5f, kTransitionPaths);
}

void Kelvane_B::ConfigureFlatEffects() {
  // Strong at both ends of the effect's progress and weakest halfway, where it falls from 0.9 to
  // 0.1.
  const std::pair<float, float> intensity[] = {{0.0f, 0.9f}, {0.5f, 0.1f}, {1.0f, 0.9f}};
  auto wash = kelvane::MakeCurvedEffect(CLSID_ColorEffect, "Intensity", intensity);
  wash->SetLong("ColorRGB", kWashColour);
  wash->SetFloat("Intensity", 0.5f);
  const EffectParamPtr list[] = {wash};
  FlatCompositor()->SetEffects(list);
}

EffectParamPtr Kelvane_B::MakeTransitionParam(std::string_view path) { return kelvane::MakeTransitionParam(path); }

// Each id is stated twice, as a GUID structure and as text, and both must change together:
// 0xE348A6E1, 0x5116, 0x0042 is the start of "{E348A6E1-5116-0042-".
const StyleModuleIdentity kKelvaneBModule{
    "S40714_Kelvane_B",
    "Kelvane_B",
    {0xE348A6E1, 0x5116, 0x0042, {0xAA, 0x82, 0xBE, 0x7F, 0x55, 0xA7, 0x83, 0xF3}},
    "{E348A6E1-5116-0042-AA82-BE7F55A783F3}",
    {0x1B6A779B, 0x2488, 0x934B, {0xA2, 0x95, 0xED, 0x43, 0x4E, 0x25, 0xA1, 0xA3}},
    "{1B6A779B-2488-934B-A295-ED434E25A1A3}",
    {0x83562FEE, 0xF3D6, 0x5741, {0x83, 0xF4, 0x7A, 0x97, 0x0A, 0xCC, 0x9E, 0xCE}},
    "{83562FEE-F3D6-5741-83F4-7A970ACC9ECE}",
    "S40714_KELVANE_BLib",
    CreateStyleObject<Kelvane_B>,
    CreateTextObject,
};
