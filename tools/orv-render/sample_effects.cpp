#include "tools/orv-render/sample_effects.h"

#include "engine/core/catalogue/catalogue.h"
#include "engine/interface/fx_record.h"
#include "tools/orv-render/sample_pictures.h"

namespace {

constexpr std::int32_t Fixed(double v) { return static_cast<std::int32_t>(v * FX_ONE); }
constexpr std::int32_t kTurn = 65536;

// A layer that shows a sample picture, or the file that stands in for it.
void FileLayer(FxLayer* layer, const SamplePictureFiles& pictures, const char* file) {
  layer->kind = LAYER_FILE;
  layer->entry = CatalogueEntryIdOf(CatalogueFile(pictures.PathOf(file).c_str()));
}

void Curve(FxKeyframe* k, int which, std::uint8_t type, std::uint8_t start, std::uint8_t end,
           std::uint8_t steaming) {
  k->dynamic[which] = {type, start, end, 1, steaming};
}

void CrossFade(FxSettings*, const SamplePictureFiles&) {}

// Input B grows from a twentieth of the frame to all of it, turning once, over input A: B is
// laid over A through its own alpha, which is 0 outside the turned quad.
void ZoomRotate(FxSettings* s, const SamplePictureFiles&) {
  FxSettingsDiffusor(s)->fade_time = {0x8000, 0x8000, 0};
  FxLayer& b = FxSettingsSources(s)->source_b;
  b.start.scale_x = b.start.scale_y = FX_ONE / 20;
  b.end.rotation = kTurn;
  Curve(&b.start, DYNAMIC_SCALEH, 5, 0, 255, 160);
  Curve(&b.start, DYNAMIC_SCALEV, 5, 0, 255, 160);
  Curve(&b.start, DYNAMIC_ROTATION, 3, 0, 230, 128);
  // The corners swing in while the layer grows.
  b.start.vertex[VERTEX_DA] = {Fixed(0.2), Fixed(0.1)};
  b.start.vertex[VERTEX_DC] = {Fixed(0.8), Fixed(0.9)};
  Curve(&b.start, DYNAMIC_VERTEXD, 2, 0, 200, 128);
}

// A diagonal wipe from A to B through a ramp picture, with a soft edge.
void Wipe(FxSettings* s, const SamplePictureFiles& pictures) {
  FxMixer* m = FxSettingsMixer(s);
  m->mode = MODE_PLAIN;
  FileLayer(&m->alpha_msk, pictures, kWipeMaskFile);
  m->level = 0xE000;
}

// A star that fades in, drifts across while it turns and grows, and fades out, over the
// cross-fade; the graphic and its mask move together.
void Overlay(FxSettings* s, const SamplePictureFiles& pictures) {
  FxOverlay* o = FxSettingsOverlay(s);
  FileLayer(&o->overlay_gfx, pictures, kLogoFile);
  FileLayer(&o->overlay_msk, pictures, kLogoMaskFile);
  o->overlay_fade = {0x2800, 0xD800, 0};
  for (FxLayer* layer : {&o->overlay_gfx, &o->overlay_msk}) {
    layer->start.scale_x = layer->start.scale_y = Fixed(0.45);
    layer->start.move_x = Fixed(-0.2);
    layer->start.rotation = -kTurn / 16;
    layer->end.scale_x = layer->end.scale_y = Fixed(0.6);
    layer->end.move_x = Fixed(0.2);
    layer->end.rotation = kTurn / 16;
    for (int c : {DYNAMIC_MOVEH, DYNAMIC_SCALEH, DYNAMIC_SCALEV, DYNAMIC_ROTATION}) Curve(&layer->start, c, 4, 0, 255, 128);
  }
}

// A spot of B, cross-fading in, that slides across A and grows until it fills the frame, and
// leaves a shaking trail that shrinks, turns and decays, run in with extra frames before the
// first.
void Trail(FxSettings* s, const SamplePictureFiles& pictures) {
  FxMixer* m = FxSettingsMixer(s);
  m->mode = MODE_AM;
  FileLayer(&m->alpha_msk, pictures, kSpotMaskFile);
  m->level = 0xFFFF;
  FxLayer& spot = m->alpha_msk;
  spot.start.scale_x = spot.start.scale_y = Fixed(0.4);
  spot.start.move_x = Fixed(-0.35);
  spot.start.move_y = Fixed(-0.25);
  spot.end.scale_x = spot.end.scale_y = Fixed(3.5);
  Curve(&spot.start, DYNAMIC_SCALEH, 2, 60, 255, 128);
  Curve(&spot.start, DYNAMIC_SCALEV, 2, 60, 255, 128);
  Curve(&spot.start, DYNAMIC_MOVEV, 11, 0, 200, 60);
  FxDiffusor* d = FxSettingsDiffusor(s);
  d->fade_time = {0, 0x3000, 0};
  d->soft = 0xD000;
  d->random = 0x8000;
  d->rotation = 300;
  d->borleft = d->borright = d->bortop = d->borbottom = 4000;
  d->preframes = 12;
  FxSettingsSources(s)->l0_moreframes = 8;
}

// B appears through a radial ramp whose edge glows in an orange colour.
void MixerColour(FxSettings* s, const SamplePictureFiles& pictures) {
  FxMixer* m = FxSettingsMixer(s);
  m->mode = MODE_COLOR;
  FileLayer(&m->alpha_msk, pictures, kRadialMaskFile);
  m->level = 0xC000;
  m->soft = 0x2000;
  m->color = (0u << 24) | (140u << 16) | (255u << 8);
}

// B appears through a diagonal ramp whose edge is painted with bricks.
void MixerTexture(FxSettings* s, const SamplePictureFiles& pictures) {
  FxMixer* m = FxSettingsMixer(s);
  m->mode = MODE_TEXTURE;
  FileLayer(&m->alpha_msk, pictures, kWipeMaskFile);
  FileLayer(&m->texture, pictures, kTextureFile);
  m->level = 0xC000;
  m->soft = -0x2000;
}

}  // namespace

const SampleEffect kSampleEffects[kSampleEffectCount] = {
    {"cross-fade", "the default effect: A fades into B", CrossFade},
    {"zoom-rotate", "B grows and turns over A on motion curves, its corners swinging in", ZoomRotate},
    {"wipe", "a soft diagonal wipe through a mask picture", Wipe},
    {"overlay", "a star graphic with its mask drifts, turns and fades over the cross-fade", Overlay},
    {"trail", "the diffusor's shaking, shrinking, decaying trail behind a growing spot", Trail},
    {"mixer-colour", "the mixer's colour mode: a radial reveal with an orange edge", MixerColour},
    {"mixer-texture", "the mixer's texture mode: a diagonal reveal with a brick edge", MixerTexture},
};

const SampleEffect* SampleEffectNamed(const std::string& name) {
  for (const SampleEffect& e : kSampleEffects)
    if (name == e.name) return &e;
  return nullptr;
}

std::string SamplePictureFiles::PathOf(const char* file) const {
  const auto found = replaced.find(file);
  return found != replaced.end() ? found->second : folder + "\\" + file;
}

bool SampleEffectRecord(const SampleEffect& effect, const std::string& picture_folder,
                        std::vector<std::uint8_t>* record) {
  return SampleEffectRecord(effect, SamplePictureFiles{picture_folder, {}}, record);
}

bool SampleEffectRecord(const SampleEffect& effect, const SamplePictureFiles& pictures,
                        std::vector<std::uint8_t>* record) {
  // The layers name their pictures through the catalogue, as everywhere in the engine.
  if (!CatalogueInit()) return false;
  FxSettings settings;
  FxSettingsInit(&settings);
  effect.build(&settings, pictures);
  record->assign(kFxRecordMaxSize, 0);
  const int size = FxRecordEncode(record->data(), kFxRecordMaxSize, &settings);
  if (size < 0) return false;
  record->resize(static_cast<std::size_t>(size));
  return true;
}
