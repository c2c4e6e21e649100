// The diffusor stage's tables and its random shake.
#pragma once

#include <cstdint>

#include "engine/core/settings/fx_settings.h"

// The decay of the trail per frame: table[i] close to i x k / (k + 1) with k = SOFT >> 10,
// never above i - 1, with the remainders carried from one entry to the next.
void DiffusorDecayTable(std::uint16_t soft, std::uint8_t* table);
// The first pass of a frame: the index itself, or before frame 0 of a trail the PREFRAMES
// (at most 100) pre-frames that fill it.
std::int64_t DiffusorFirstPass(std::uint32_t index, std::uint16_t soft, std::uint16_t preframes);

// Whether FADE_TIME asks for the cross-fade at all.
bool DiffusorFades(const FxDiffusor* diffusor);
// How far the cross-fade has faded to B at the frame (0..65535): the ramp across FADE_TIME,
// or 0 for a window of 0 to 0.
std::uint16_t DiffusorFadeRamp(const FxWindow* fade, std::uint32_t index, std::uint32_t count);

// The shake's generator: state = state x 1103515245 + 12345, value = state & 0x7FFFFFFF. One
// per thread; each pass seeds it with its frame number, so a frame always shakes alike.
void DiffusorRandomSeed(std::uint32_t seed);
std::uint32_t DiffusorRandomNext();
