/*
 * Defines one style: its localized texts, its transition table and the settings it gives to cuts,
 * effects and flashes. The constructor installs just the texts; ConfigureStyle then fills four
 * objects obtained through the base class, each in its own step. Cut points and transitions go to
 * helpers in the kelvane namespace, while the flat and decay effects are put together here. The
 * identity record at the end ties the style's names and ids to the function that creates it.
 */
#include "style/definitions/kelvane_a.h"

#include <memory>

#include "style/definitions/kelvane_common.h"
#include "style/timeline/decay_param.h"
#include "style/timeline/guid_constants.h"
#include "style/timeline/mp_effect_param.h"

namespace {

// The keys are Windows language identifiers, so regional variants need rows of their own: 0x816 is
// European and 0x416 Brazilian Portuguese, 0x804 simplified and 0x404 traditional Chinese. The row
// with key 0 comes last.
const LocalizedTextEntry kName[] = {
    {0x406, "Ild og takt"},
    {0x407, "Feuer im Takt"},
    {0x409, "Fire Beat"},
    {0xC0A, "Fuego al ritmo"},
    {0x40B, "Tulinen tahti"},
    {0x40C, "Feu en rythme"},
    {0x410, "Fuoco a tempo"},
    {0x411, "ファイアビート"},
    {0x412, "파이어 비트"},
    {0x413, "Vuur op de maat"},
    {0x414, "Ild i takt"},
    {0x816, "Fogo no ritmo"},
    {0x416, "Fogo na batida"},
    {0x41D, "Eld i takt"},
    {0x804, "火焰节拍"},
    {0x404, "火焰節拍"},
    {0, ""},
};

// Covers the same languages as kName; a language added to one table needs a row in the other to
// have both texts.
const LocalizedTextEntry kDescription[] = {
    {0x406, "Hurtige klip på musikkens slag med flammer over billederne og glimt på de kraftige toner."},
    {0x407, "Schnelle Schnitte im Takt der Musik, mit Flammen über den Bildern und Blitzen auf den starken Schlägen."},
    {0x409, "Quick cuts on the beat of the music, with flames over the pictures and flashes on the strong hits."},
    {0xC0A, "Cortes rápidos al ritmo de la música, con llamas sobre las imágenes y destellos en los golpes fuertes."},
    {0x40B, "Nopeat leikkaukset musiikin tahdissa, liekit kuvien päällä ja välähdykset voimakkailla iskuilla."},
    {0x40C, "Des coupes rapides sur le rythme de la musique, avec des flammes sur les images et des éclairs sur les temps forts."},
    {0x410, "Tagli veloci a tempo di musica, con fiamme sulle immagini e lampi sui colpi più forti."},
    {0x411, "音楽のビートに合わせた速いカットに、炎とフラッシュを重ねたスタイルです。"},
    {0x412, "음악 비트에 맞춘 빠른 컷에 불꽃과 섬광을 더하는 스타일입니다."},
    {0x413, "Snelle overgangen op de maat van de muziek, met vlammen over de beelden en flitsen op de sterke tellen."},
    {0x414, "Raske klipp i takt med musikken, med flammer over bildene og glimt på de sterke slagene."},
    {0x816, "Cortes rápidos ao ritmo da música, com chamas sobre as imagens e clarões nas batidas fortes."},
    {0x416, "Cortes rápidos na batida da música, com chamas sobre as imagens e flashes nas batidas fortes."},
    {0x41D, "Snabba klipp i takt med musiken, med lågor över bilderna och blixtar på de starka slagen."},
    {0x804, "随音乐节拍快速剪切，画面上燃起火焰，强拍处闪光。"},
    {0x404, "隨音樂節拍快速剪接，畫面上燃起火焰，強拍處閃光。"},
    {0, ""},
};

}  // namespace

// The size comes from kTransitionCount, so the two change together: a surplus path does not
// compile, while a missing one leaves a null pointer at the end.
const char* const Kelvane_A::kTransitionPaths[kTransitionCount] = {
    "classic/wipes/linear/left to right",
    "classic/wipes/linear/diagonal/from corner (soft)",
    "classic/wipes/linear/barn door",
    "classic/wipes/linear/barn door",
    "classic/wipes/linear/barn door",
    "classic/wipes/linear/barn door",
    "motion/zoom/centre/zoom in",
    "motion/zoom/centre/spin (two turns)",
    "motion/zoom/centre/bounce/drop ",
    "overlays/stars/small/sparkle",
    "overlays/stars/large/twinkle/sparkle",
    "textures/paper/rough/torn edge",
    "textures/paper/(old) parchment/veil (rings)",
};

Kelvane_A::Kelvane_A(const std::string& module_path) : style::GenericStyle(module_path) {
  localizedName_.SetTable(kName);
  localizedDescription_.SetTable(kDescription);
}

void Kelvane_A::ConfigureStyle() {
  ConfigureCutPoints();
  ConfigureFlatEffects();
  ConfigureDecayEffects();
  ConfigureTransitions();
}

void Kelvane_A::ConfigureCutPoints() { kelvane::ConfigureCutPoints(*CutPoints()); }

void Kelvane_A::ConfigureFlatEffects() {
  auto sequence = std::make_shared<MPEffectParam>(CLSID_ImageSequenceEffect, MPEffectParam::kPlainEffect);
  sequence->SetLong("Sequential", 1);
  sequence->SetLong("allClear", 0);
  sequence->SetLong("FrameLapse", 1);
  sequence->SetWideText("Path", StyleDataPath());

  // Effect number 9 of the typed effect is its fire.
  const std::pair<float, float> mix[] = {{0.0f, 0.35f}, {0.4f, 0.35f}, {0.6f, 0.6f}, {0.8f, 0.35f}, {1.0f, 0.35f}};
  // The second number of each pair stays at 0.35 except for a single 0.6 at position 0.6, between
  // the keys at 0.4 and 0.8.
  auto fire = kelvane::MakeCurvedEffect(CLSID_TypedEffect, "Mix", mix);
  fire->SetLong("EffectType", 9);

  // Eleven entries, ten of them the same fire object and the third the image sequence. Since the
  // pointer is repeated rather than the effect, a setting changed on fire changes all ten; a
  // variation needs an object of its own.
  const EffectParamPtr list[] = {fire, fire, sequence, fire, fire, fire, fire, fire, fire, fire, fire};
  FlatCompositor()->SetEffects(list);
}

void Kelvane_A::ConfigureDecayEffects() {
  // A reference, so the settings below land in the style's own compositor and not in a copy.
  effects::DecayComp& decay = *DecayCompositor();
  decay.flags = 261;
  decay.hitsPerMinute = 10.5;
  decay.window = 2.0f;
  auto inverted = std::make_shared<destl::DecayParam>(destl::DecayParam::kXor);
  inverted->decay_length = 0.4f;
  inverted->rise_fraction = 0.05f;
  inverted->value_interpolate = 1;
  inverted->AddExpLinearKey(true, 0.0f);
  // A list of one: the inverted flash is the only effect handed to this compositor.
  const EffectParamPtr list[] = {inverted};
  decay.SetEffects(list);
}

void Kelvane_A::ConfigureTransitions() {
  kelvane::ConfigureTransitions(*Transitions(), 8.0f, 2.0f, kTransitionPaths);
}

// Static, so a parameter can be made from a path without a style object.
EffectParamPtr Kelvane_A::MakeTransitionParam(std::string_view path) { return kelvane::MakeTransitionParam(path); }

// Each of the three ids is written twice, as a GUID structure and as text in braces. Both forms
// must name the same value, so change them together. CreateStyleObject is instantiated for
// Kelvane_A, which binds this record to the class above.
const StyleModuleIdentity kKelvaneAModule{
    "S40713_Kelvane_A",
    "Kelvane_A",
    {0x3A0BD580, 0x55F8, 0xAF48, {0xA0, 0xB6, 0xA0, 0x70, 0xF3, 0x57, 0xDE, 0xF1}},
    "{3a0bd580-55f8-af48-a0b6-a070f357def1}",
    {0x6B51D889, 0x3922, 0xD24A, {0x86, 0xC2, 0x57, 0x0B, 0xA7, 0x9E, 0xEA, 0xAE}},
    "{6B51D889-3922-D24A-86C2-570BA79EEAAE}",
    {0x438EF52C, 0x2DD2, 0x5149, {0x85, 0x0A, 0xF6, 0xC9, 0x88, 0xEB, 0xCE, 0xC2}},
    "{438EF52C-2DD2-5149-850A-F6C988EBCEC2}",
    "S40713_KELVANE_ALib",
    CreateStyleObject<Kelvane_A>,
    CreateTextObject,
};
