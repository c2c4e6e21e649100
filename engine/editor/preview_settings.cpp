/*
 * Keeps the preview settings in registry values under the user key. Loading fills in the defaults
 * first and then overlays what is stored, narrowing the numbers to the fields' sizes, and saving
 * writes the same values back.
 */
#include "engine/editor/preview_settings.h"

#include "engine/store/registry_values.h"

namespace {

// These strings are the stored names; changing a letter would orphan the settings users already
// have.
constexpr const char* kScaleValue = "PreviewScalePrecent";
constexpr const char* kModeValue = "PreviewRenderMode";
constexpr const char* kWindowValue = "WindowFlags";
constexpr const char* kLengthValue = "PreviewFrames";
constexpr const char* kRateValue = "PreviewFPS";

}  // namespace

void PreviewSettingsDefaults(PreviewSettings* s) {
  s->scale_percent = 100;
  s->render_mode = PREVIEW_SHOW_ANIMATIONS;
  s->window_flags = 0;
  s->fps = 0;
  s->length = -2;
}

int PreviewSettingsLoad(PreviewSettings* s) {
  PreviewSettingsDefaults(s);
  std::uint32_t v = 0;
  RegistryReadDword(REGISTRY_KEY_USER, kScaleValue, &v, 100);
  // Only the low byte counts; 0 and values above 100 would give a preview of no size or one
  // larger than its control, so they are brought into 1..100.
  const std::uint8_t percent = static_cast<std::uint8_t>(v);
  // A stored 150 becomes 100, but 300 becomes 44, as its low byte is taken first.
  s->scale_percent = percent == 0 ? 1 : percent > 100 ? 100 : percent;
  RegistryReadDword(REGISTRY_KEY_USER, kModeValue, &v, PREVIEW_SHOW_ANIMATIONS);
  s->render_mode = static_cast<std::uint8_t>(v);
  RegistryReadDword(REGISTRY_KEY_USER, kWindowValue, &v, 0);
  s->window_flags = static_cast<std::uint8_t>(v);
  // The low 16 bits are read as signed, so -2, saved as 0xFFFFFFFE, comes back as -2. Zero counts
  // as not set and keeps the default.
  if (RegistryReadDword(REGISTRY_KEY_USER, kLengthValue, &v, 0) && v != 0)
    s->length = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  if (RegistryReadDword(REGISTRY_KEY_USER, kRateValue, &v, 0) && v != 0) s->fps = static_cast<std::uint8_t>(v);
  return 1;
}

int PreviewSettingsSave(const PreviewSettings* s) {
  RegistryWriteDword(REGISTRY_KEY_USER, kScaleValue, s->scale_percent);
  RegistryWriteDword(REGISTRY_KEY_USER, kModeValue, s->render_mode);
  RegistryWriteDword(REGISTRY_KEY_USER, kWindowValue, s->window_flags);
  // Zero is not written, in line with the load, which ignores it.
  if (s->length != 0)
    RegistryWriteDword(REGISTRY_KEY_USER, kLengthValue, static_cast<std::uint32_t>(static_cast<std::int32_t>(s->length)));
  if (s->fps != 0) RegistryWriteDword(REGISTRY_KEY_USER, kRateValue, s->fps);
  return 1;
}
