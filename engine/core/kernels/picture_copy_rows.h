// Row members of the mirrored copies, shared by picture_copy.cpp (SSE2) and its AVX2 twin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernels/simd_vec.h"

namespace copy_rows {
// d[j] = s[n - 1 - j] for j < n.
void ReverseAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n);
}  // namespace copy_rows
