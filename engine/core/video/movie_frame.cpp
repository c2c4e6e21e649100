/*
 * Copies the top left rectangle of a decoded frame into the planes of a picture. The frame's
 * layout picks the pixel converter, and MatrixOf translates the colour matrix for planar frames.
 * Alpha comes either from the frame itself or from a final fill with 255.
 */
#include "engine/core/video/movie_frame.h"

#include <cstring>

#include "engine/core/kernels/pixel_convert.h"

namespace {

YcbcrMatrix MatrixOf(winplat::ColourMatrix matrix) {
  switch (matrix) {
    case winplat::ColourMatrix::kBt709: return YcbcrMatrix::kBt709;
    case winplat::ColourMatrix::kBt2020: return YcbcrMatrix::kBt2020;
    case winplat::ColourMatrix::kBt601: break;
  }
  // Reached for BT.601 and for a value outside the three cases, so the converter always gets a
  // matrix.
  return YcbcrMatrix::kBt601;
}

}  // namespace

bool PictureHasColourPlanes(const Picture* picture) {
  return picture->planes[PLANE_INDEX_RED] && picture->planes[PLANE_INDEX_GREEN] && picture->planes[PLANE_INDEX_BLUE];
}

void MovieFrameToPicture(const winplat::PackedFrame& frame, Picture* picture, std::int32_t width,
                         std::int32_t height, bool with_alpha) {
  const auto stride = static_cast<std::int32_t>(frame.stride);
  const bool alpha = with_alpha && picture->planes[PLANE_INDEX_ALPHA];
  switch (frame.layout) {
    case winplat::PackedLayout::kBgr24:
      Rgb24ToPlanesTopDown(frame.top_row, stride, picture, 0, 0, width, height);
      break;
    case winplat::PackedLayout::kBgrx32:
      Rgb32ToPlanesTopDown(frame.top_row, stride, picture, 0, 0, width, height);
      break;
    case winplat::PackedLayout::kBgra32:
      if (alpha) {
        Argb32ToPlanesTopDown(frame.top_row, stride, picture, 0, 0, width, height);
        // The frame's own alpha is in place now; going on to the fill below would overwrite it
        // with 255.
        return;
      }
      Rgb32ToPlanesTopDown(frame.top_row, stride, picture, 0, 0, width, height);
      break;
    case winplat::PackedLayout::kYcbcr: {
      const YcbcrFrame planar{{frame.planes[0], frame.planes[1], frame.planes[2]},
                              {frame.strides[0], frame.strides[1], frame.strides[2]},
                              frame.chroma_halved_x,
                              frame.chroma_halved_y,
                              frame.full_range,
                              MatrixOf(frame.matrix)};
      YcbcrToPlanes(planar, picture, width, height);
      break;
    }
  }
  if (!alpha) return;
  // Filled row by row and only width bytes wide, so alpha outside the rectangle keeps its values.
  for (std::int32_t y = 0; y < height; ++y)
    std::memset(PictureAt(picture, PLANE_INDEX_ALPHA, 0, y), 255, static_cast<std::size_t>(width));
}
