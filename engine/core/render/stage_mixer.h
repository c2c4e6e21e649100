// The mixer stage's tables, rebuilt whenever the settings change.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"

struct MixerTables {
  std::uint8_t alpha[256];  // T0: the mask's weights (a contrast ramp, or LEVEL's alpha scale)
  std::uint8_t red[256];    // MODE_AMCOLOR: each colour plane moved towards COLOR by LEVEL
  std::uint8_t green[256];
  std::uint8_t blue[256];
};

void MixerTablesBuild(const FxMixer* mixer, MixerTables* tables);
