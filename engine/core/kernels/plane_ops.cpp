/*
 * Applies a byte-wise copy, minimum, maximum or table lookup to a rectangle of bytes. Each public
 * member hands a row function to ForRows, which decides whether to call it once or once per row.
 * For minimum and maximum that function comes from a table indexed by the active SIMD level at
 * every call.
 */
#include "engine/core/kernels/plane_ops.h"

#include <algorithm>
#include <cstring>

#include "engine/core/kernels/plane_ops_rows.h"
#include "engine/core/kernels/simd_level.h"

namespace {

using ByteRowFn = void (*)(std::uint8_t* d, const std::uint8_t* s, std::size_t n);

void MinScalar(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = std::min(d[i], s[i]);
}
void MaxScalar(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = std::max(d[i], s[i]);
}
void MinSse2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) { MinMaxRow<Vec128, false>(d, s, n); }
void MaxSse2(std::uint8_t* d, const std::uint8_t* s, std::size_t n) { MinMaxRow<Vec128, true>(d, s, n); }

// Entries stand in level order: plain, SSE2, AVX2. A further level needs an entry in both tables,
// as a missing one would be a null pointer.
constexpr ByteRowFn kMin[kSimdLevels] = {MinScalar, MinSse2, plane_rows::MinAvx2};
constexpr ByteRowFn kMax[kSimdLevels] = {MaxScalar, MaxSse2, plane_rows::MaxAvx2};

// Runs a row member over the rectangle, as one long row when both planes are contiguous.
template <class Row>
void ForRows(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
             std::int32_t width, std::int32_t height, Row row) {
  if (width <= 0 || height <= 0) return;
  if (dst_stride == width && src_stride == width) {
    // A 640 x 480 plane with both strides 640 becomes one row of 307200 bytes; the product is
    // formed in size_t.
    row(dst, src, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    row(dst + static_cast<std::ptrdiff_t>(y) * dst_stride, src + static_cast<std::ptrdiff_t>(y) * src_stride,
        static_cast<std::size_t>(width));
  }
}

}  // namespace

void PlaneCopy(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
               std::int32_t width, std::int32_t height) {
  // memmove rather than memcpy lets source and destination overlap within one call.
  ForRows(dst, dst_stride, src, src_stride, width, height,
          [](std::uint8_t* d, const std::uint8_t* s, std::size_t n) { std::memmove(d, s, n); });
}

void PlaneMin(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height) {
  ForRows(dst, dst_stride, src, src_stride, width, height, kMin[SimdLevelActive()]);
}

void PlaneMax(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height) {
  ForRows(dst, dst_stride, src, src_stride, width, height, kMax[SimdLevelActive()]);
}

void PlaneMap(std::uint8_t* dst, std::int32_t dst_stride, const std::uint8_t* src, std::int32_t src_stride,
              std::int32_t width, std::int32_t height, const std::uint8_t* table) {
  if (!table) return;
  ForRows(dst, dst_stride, src, src_stride, width, height, [table](std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      // Four lookups are read before any is stored, and each round writes only bytes it has read,
      // so mapping a plane onto itself works. The table needs an entry for every byte value that
      // occurs, 256 to cover all.
      const std::uint8_t a = table[s[i]], b = table[s[i + 1]], c = table[s[i + 2]], e = table[s[i + 3]];
      d[i] = a;
      d[i + 1] = b;
      d[i + 2] = c;
      d[i + 3] = e;
    }
    for (; i < n; ++i) d[i] = table[s[i]];
  });
}
