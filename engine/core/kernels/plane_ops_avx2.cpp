/*
 * Instantiates the shared minimum and maximum row loop with 256-bit vectors for plane_ops.cpp's
 * tables.
 */
#include "engine/core/kernels/plane_ops_rows.h"

namespace plane_rows {

void MinAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) { MinMaxRow<Vec256, false>(d, s, n); }
void MaxAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) { MinMaxRow<Vec256, true>(d, s, n); }

}  // namespace plane_rows
