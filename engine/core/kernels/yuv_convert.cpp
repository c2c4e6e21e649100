/*
 * Converts between separate red, green and blue planes and YUV buffers: packed 4:2:2 in both
 * directions, and three-plane YCbCr towards RGB. Each packed entry point hands its own table of
 * row functions to EncodeRows or DecodeRows, which check the arguments, pick the member for the
 * active tier and step it down the rows. YcbcrToPlanes instead lets a fast member do as much of a
 * row as it can and finishes the rest pixel by pixel. Null pointers and empty sizes end a call
 * with nothing written and nothing reported.
 */
#include <cstddef>

#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/kernels/simd_level.h"
#include "engine/core/kernels/yuv_convert_rows.h"

namespace {

using EncodeFn = void (*)(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                          std::size_t pairs);
using DecodeFn = void (*)(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                          std::size_t pairs);

template <bool kUyvy>
void EncodeScalar(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                  std::size_t pairs) {
  // A pair takes two bytes in each colour plane and four in the packed buffer, hence the steps of
  // 2 and 4.
  for (std::size_t p = 0; p < pairs; ++p) EncodePair(r + 2 * p, g + 2 * p, b + 2 * p, out + 4 * p, kUyvy);
}

template <bool kUyvy>
void DecodeScalar(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  for (std::size_t p = 0; p < pairs; ++p) DecodePair(in + 4 * p, r + 2 * p, g + 2 * p, b + 2 * p, kUyvy);
}

template <bool kUyvy>
void EncodeSse2(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                std::size_t pairs) {
  // Blocks are 16 pixels here. EncodeRow covers a longer row's remainder with a last block that
  // overlaps the one before, so out must not share memory with the planes; rows under 16 pixels go
  // pair by pair.
  EncodeRow<Vec128, kUyvy>(r, g, b, out, pairs);
}

template <bool kUyvy>
void DecodeSse2(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::size_t pairs) {
  DecodeRow<Vec128, kUyvy>(in, r, g, b, pairs);
}

// Indexed by SimdLevel, so the entries must stay in the order plain, SSE2, AVX2. All three must
// write the same byte order, or the packed layout would change with the tier.
constexpr EncodeFn kEncodeYuy2[kSimdLevels] = {EncodeScalar<false>, EncodeSse2<false>, yuv_rows::EncodeYuy2Avx2};
constexpr EncodeFn kEncodeUyvy[kSimdLevels] = {EncodeScalar<true>, EncodeSse2<true>, yuv_rows::EncodeUyvyAvx2};
constexpr DecodeFn kDecodeYuy2[kSimdLevels] = {DecodeScalar<false>, DecodeSse2<false>, yuv_rows::DecodeYuy2Avx2};
constexpr DecodeFn kDecodeUyvy[kSimdLevels] = {DecodeScalar<true>, DecodeSse2<true>, yuv_rows::DecodeUyvyAvx2};

bool HasColourPlanes(const Picture* pic) {
  return pic && pic->planes[PLANE_INDEX_RED] && pic->planes[PLANE_INDEX_GREEN] && pic->planes[PLANE_INDEX_BLUE];
}

// Here bx counts pixels of two bytes while stride counts bytes: bx 4, by 1, row 2 and stride 1280
// give 3 x 1280 + 8 = 3848. An even bx is needed to start on a pair; from an odd one Cb and Cr
// would trade places. Widening before the multiplication keeps large offsets from overflowing 32
// bits.
template <class Byte>
Byte* BufferAt(Byte* buffer, std::int32_t bx, std::int32_t by, std::int32_t stride, std::int32_t row) {
  return buffer + static_cast<std::ptrdiff_t>(by + row) * stride + static_cast<std::ptrdiff_t>(bx) * 2;
}

void EncodeRows(const EncodeFn* table, const Picture* pic, std::int32_t x, std::int32_t y, std::uint8_t* buffer,
                std::int32_t bx, std::int32_t by, std::int32_t stride, std::int32_t width, std::int32_t height) {
  if (!HasColourPlanes(pic) || !buffer || width < 2 || height <= 0) return;
  // Read once per call, so the whole picture runs on one member even if SimdLevelSet is called
  // meanwhile.
  const EncodeFn row = table[SimdLevelActive()];
  // Rows back to back on both sides (whole pairs only) make one long row.
  if (pic->width == width && width % 2 == 0 && stride == 2 * width) {
    // A 640 x 480 picture becomes one row of 307200 pixels, so the row's end is handled once
    // instead of 480 times.
    width *= height;
    height = 1;
  }
  // An odd last pixel has no partner and is left out: width 7 gives 3 pairs, and the seventh
  // column of the output keeps its old content.
  const auto pairs = static_cast<std::size_t>(width / 2);
  for (std::int32_t r = 0; r < height; ++r) {
    row(PictureAt(pic, PLANE_INDEX_RED, x, y + r), PictureAt(pic, PLANE_INDEX_GREEN, x, y + r),
        PictureAt(pic, PLANE_INDEX_BLUE, x, y + r), BufferAt(buffer, bx, by, stride, r), pairs);
  }
}

// The mirror of EncodeRows, with the same checks, joining of rows and rounding down to whole
// pairs; the planes are now the output.
void DecodeRows(const DecodeFn* table, const std::uint8_t* buffer, std::int32_t bx, std::int32_t by,
                std::int32_t stride, Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height) {
  if (!HasColourPlanes(pic) || !buffer || width < 2 || height <= 0) return;
  const DecodeFn row = table[SimdLevelActive()];
  // Rows back to back on both sides (whole pairs only) make one long row.
  if (pic->width == width && width % 2 == 0 && stride == 2 * width) {
    width *= height;
    height = 1;
  }
  const auto pairs = static_cast<std::size_t>(width / 2);
  for (std::int32_t r = 0; r < height; ++r) {
    row(BufferAt(buffer, bx, by, stride, r), PictureAt(pic, PLANE_INDEX_RED, x, y + r),
        PictureAt(pic, PLANE_INDEX_GREEN, x, y + r), PictureAt(pic, PLANE_INDEX_BLUE, x, y + r), pairs);
  }
}

}  // namespace

void PlanesToYuy2(const Picture* pic, std::int32_t x, std::int32_t y, std::uint8_t* buffer, std::int32_t buffer_x,
                  std::int32_t buffer_y, std::int32_t stride, std::int32_t width, std::int32_t height) {
  EncodeRows(kEncodeYuy2, pic, x, y, buffer, buffer_x, buffer_y, stride, width, height);
}

void PlanesToUyvy(const Picture* pic, std::int32_t x, std::int32_t y, std::uint8_t* buffer, std::int32_t buffer_x,
                  std::int32_t buffer_y, std::int32_t stride, std::int32_t width, std::int32_t height) {
  EncodeRows(kEncodeUyvy, pic, x, y, buffer, buffer_x, buffer_y, stride, width, height);
}

void Yuy2ToPlanes(const std::uint8_t* buffer, std::int32_t buffer_x, std::int32_t buffer_y, std::int32_t stride,
                  Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  DecodeRows(kDecodeYuy2, buffer, buffer_x, buffer_y, stride, pic, x, y, width, height);
}

void UyvyToPlanes(const std::uint8_t* buffer, std::int32_t buffer_x, std::int32_t buffer_y, std::int32_t stride,
                  Picture* pic, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  DecodeRows(kDecodeUyvy, buffer, buffer_x, buffer_y, stride, pic, x, y, width, height);
}

namespace {

using YcbcrRowFn = std::size_t (*)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, bool halved,
                                   const yuv_rows::YcbcrCoefficients& k, std::uint8_t* r, std::uint8_t* g,
                                   std::uint8_t* b, std::size_t n);

// Answers that no pixel was converted, which makes the loop in YcbcrToPlanes do the whole row with
// YcbcrPixel.
std::size_t YcbcrRowScalar(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, bool,
                           const yuv_rows::YcbcrCoefficients&, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                           std::size_t) {
  return 0;
}

// The fast member needs multiplies the second tier lacks.
constexpr YcbcrRowFn kYcbcrRow[kSimdLevels] = {YcbcrRowScalar, YcbcrRowScalar, yuv_rows::YcbcrRowAvx2};

const yuv_rows::YcbcrCoefficients& CoefficientsOf(const YcbcrFrame& frame) {
  switch (frame.matrix) {
    case YcbcrMatrix::kBt709: return frame.full_range ? yuv_rows::kFullRange709 : yuv_rows::kStudioRange709;
    case YcbcrMatrix::kBt2020: return frame.full_range ? yuv_rows::kFullRange2020 : yuv_rows::kStudioRange2020;
    case YcbcrMatrix::kBt601: break;
  }
  // BT.601 arrives here through its break, and so would a matrix value outside the listed cases.
  return frame.full_range ? yuv_rows::kFullRange : yuv_rows::kStudioRange;
}

}  // namespace

// Fills the picture from its top left corner. Unlike the packed converters it accepts a width of 1
// and converts an odd last column, because each pixel finds its own chroma sample.
void YcbcrToPlanes(const YcbcrFrame& frame, Picture* pic, std::int32_t width, std::int32_t height) {
  if (!HasColourPlanes(pic) || width <= 0 || height <= 0 || !frame.plane[0] || !frame.plane[1] || !frame.plane[2])
    return;
  const yuv_rows::YcbcrCoefficients& k = CoefficientsOf(frame);
  const YcbcrRowFn fast = kYcbcrRow[SimdLevelActive()];
  const auto n = static_cast<std::size_t>(width);
  const int shift_x = frame.halved_x ? 1 : 0;
  for (std::int32_t row = 0; row < height; ++row) {
    // With halved_y, rows 0 and 1 share chroma row 0, rows 2 and 3 share row 1. An odd height
    // rounds up: 5 rows read chroma rows 0 to 2.
    const std::int32_t chroma_row = frame.halved_y ? row / 2 : row;
    const std::uint8_t* y = frame.plane[0] + row * frame.stride[0];
    const std::uint8_t* cb = frame.plane[1] + chroma_row * frame.stride[1];
    const std::uint8_t* cr = frame.plane[2] + chroma_row * frame.stride[2];
    std::uint8_t* r = PictureAt(pic, PLANE_INDEX_RED, 0, row);
    std::uint8_t* g = PictureAt(pic, PLANE_INDEX_GREEN, 0, row);
    std::uint8_t* b = PictureAt(pic, PLANE_INDEX_BLUE, 0, row);
    // Picks up where the fast member stopped. On AVX2 a row of 101 pixels with halved chroma comes
    // back as 100, leaving pixel 100 with chroma sample 50; a row under 32 pixels is done entirely
    // here.
    for (std::size_t i = fast(y, cb, cr, frame.halved_x, k, r, g, b, n); i < n; ++i)
      YcbcrPixel(y[i], cb[i >> shift_x], cr[i >> shift_x], k, r + i, g + i, b + i);
  }
}
