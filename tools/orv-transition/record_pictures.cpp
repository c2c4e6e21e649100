#include "tools/orv-transition/record_pictures.h"

#include <algorithm>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/settings/fx_settings.h"
#include "engine/interface/fx_record.h"
#include "engine/store/host_values.h"

namespace {

// Whether the renderer finds the layer's source: a file of a format it reads, or a sequence
// with a usable first frame. Movies are not opened here; a file of a movie format counts.
bool LayerFound(const FxLayer& layer) {
  if (layer.kind != LAYER_FILE && layer.kind != LAYER_DIR) return true;
  CatalogueEntry* entry = CatalogueEntryFromId(layer.entry);
  if (!entry || !CatalogueEntryHasName(entry)) return true;  // names nothing: meant as plain
  if (CatalogueEntryKind(entry) == CATALOGUE_DIRECTORY) return CatalogueEntryName(entry, 1)[0] != '\0';
  return CatalogueEntryExists(entry) != 0;
}

}  // namespace

std::vector<std::string> RecordPicturesMissing(const std::vector<std::uint8_t>& record) {
  std::vector<std::string> missing;
  HostValuesRead(nullptr);
  FxSettings settings;
  if (!CatalogueInit() || !FxRecordDecode(record.data(), static_cast<std::uint32_t>(record.size()), &settings))
    return missing;
  FxSettingsNormalize(&settings);
  const FxSources* sources = FxSettingsSources(&settings);
  const FxOverlay* overlay = FxSettingsOverlay(&settings);
  const FxMixer* mixer = FxSettingsMixer(&settings);
  for (const FxLayer* layer : {&sources->source_a, &sources->source_b, &overlay->overlay_gfx, &overlay->overlay_msk,
                               &mixer->alpha_msk, &mixer->texture}) {
    if (LayerFound(*layer)) continue;
    const std::string name = CatalogueEntryNameNoList(CatalogueEntryFromId(layer->entry), 0);
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
  }
  return missing;
}
