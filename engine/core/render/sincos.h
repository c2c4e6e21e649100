// Table-driven sine and cosine of 16-bit angles (65536 per turn) in Q15.
#pragma once

#include <cstdint>

void SinCos(std::uint16_t angle, std::int16_t* sine, std::int16_t* cosine);
