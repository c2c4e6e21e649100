// The overlay stage's tables: the fade strength over OVERLAY_FADE, the fade table it builds
// for the mask, and the level table that shapes the mixer's alpha mask.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"

// The fade strength at a progress: 65535 is the overlay at full strength; OVERLAY_FADEMAX
// above 0x8000 raises it up to five times.
std::uint32_t OverlayFadeStrength(const FxOverlay* overlay, std::uint16_t progress);
// table[i] = the smaller of 255 and (32367 + i x strength) >> 16.
void OverlayFadeTable(std::uint32_t strength, std::uint8_t* table);
// A symmetric hump that peaks at indexes 127 and 128; a lower LEVEL widens it.
void OverlayLevelTable(std::uint16_t level, std::uint8_t* table);
