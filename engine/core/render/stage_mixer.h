// The mixer stage's tables, rebuilt whenever the settings change.
#pragma once

#include <cstdint>

#include "engine/core/kernels/picture.h"
#include "engine/core/render/stage_chain.h"
#include "engine/core/settings/fx_settings.h"

struct MixerTables {
  std::uint8_t alpha[256];  // T0: the mask's weights (a contrast ramp, or LEVEL's alpha scale)
  std::uint8_t red[256];    // MODE_AMCOLOR: each colour plane moved towards COLOR by LEVEL
  std::uint8_t green[256];
  std::uint8_t blue[256];
};

void MixerTablesBuild(const FxMixer* mixer, MixerTables* tables);

// Where the mixer stands at the frame: its alpha window, always run backwards (65535 at the
// window's start, 0 at its end).
std::uint16_t MixerPosition(const FxMixer* mixer, std::uint32_t index, std::uint32_t count);

// The mixer's alpha mask for the request, made through the mixer entry's own layer slot just as
// its render makes it with these flags; null when it cannot be made at the request's output
// size. Given back with MixerMaskRelease before the entry renders again.
Picture* MixerMaskRender(StageEntry* entry, RenderRequest* request, std::uint32_t flags);
void MixerMaskRelease(StageEntry* entry, Picture* mask);
