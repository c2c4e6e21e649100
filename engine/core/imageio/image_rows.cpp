/*
 * Holds the stdio helpers, the size limits and the path from a decoded row to the picture's
 * separate planes. A reader picks its target once with ReadTargetOf, tests it and the area to
 * fill, and then calls RowStore for each row; RowStore repeats none of those tests. It copies
 * plane-0 rows directly, sends full-colour rows to the kernel converters and leaves the other
 * cases to a plain loop per plane.
 */
#include "engine/core/imageio/image_rows.h"

#include <cstring>

#include "engine/core/kernels/pixel_convert.h"
#include "platform/win/files.h"

std::FILE* ImageFileOpen(const char* path) {
  if (!path || !*path) return nullptr;
  return winplat::OpenFileStream(path, "rb");
}

std::int64_t ImageFileLength(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end;
}

int ImageFileRead(std::FILE* file, void* buffer, std::size_t count) {
  return std::fread(buffer, 1, count, file) == count ? 1 : 0;
}

int ImageSideFits(std::uint64_t width, std::uint64_t height) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(kPictureMaxSide);
  return width >= 1 && height >= 1 && width <= kMax && height <= kMax;
}

int ImagePixelsFit(std::uint64_t width, std::uint64_t height) {
  // Both sides at most 32767: the product cannot overflow.
  return ImageSideFits(width, height) && width * height <= kImagePixelBudget;
}

std::size_t ImageBufferBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
  // With the budget of 67108864 pixels and 8 bytes each, the largest answer is 536870912, which
  // fits a 32-bit size_t.
  if (!ImagePixelsFit(width, height) || bytes_per_pixel == 0 || bytes_per_pixel > 8) return 0;
  return static_cast<std::size_t>(width * height * bytes_per_pixel);
}

ReadTarget ReadTargetOf(const Picture* picture) {
  if (!picture || picture->kind < PICTURE_GREY || picture->kind > PICTURE_PLANES) return ReadTarget::kNone;
  if (picture->width <= 0 || picture->height <= 0) return ReadTarget::kNone;
  // Green decides: a picture with red or blue but no green ends as kNone.
  if (picture->kind != PICTURE_GREY && picture->planes[PLANE_INDEX_GREEN]) return ReadTarget::kColour;
  const bool colour_planes =
      picture->planes[PLANE_INDEX_RED] || picture->planes[PLANE_INDEX_GREEN] || picture->planes[PLANE_INDEX_BLUE];
  if (picture->planes[PLANE_INDEX_ALPHA] && !colour_planes) return ReadTarget::kPlane0;
  return ReadTarget::kNone;
}

int ReadArea(const Picture* picture, std::uint64_t file_width, std::uint64_t file_height, std::int32_t* w,
             std::int32_t* h) {
  // The picture must be non-null with positive sides, since a negative one would turn into a huge
  // unsigned value; ReadTargetOf rules both out beforehand. A 640 x 480 picture and an 800 x 300
  // file give w = 640 and h = 300.
  const std::uint64_t pw = static_cast<std::uint64_t>(picture->width);
  const std::uint64_t ph = static_cast<std::uint64_t>(picture->height);
  *w = static_cast<std::int32_t>(file_width < pw ? file_width : pw);
  *h = static_cast<std::int32_t>(file_height < ph ? file_height : ph);
  return *w > 0 && *h > 0;
}

bool RowStoreAccepts(ReadTarget target, int components) {
  switch (target) {
    case ReadTarget::kColour:
      return components == 1 || components == 3 || components == 4;
    case ReadTarget::kPlane0:
      // Colour rows are refused here because nothing in the store mixes them down to grey.
      return components == 1;
    case ReadTarget::kNone:
      break;
  }
  return false;
}

namespace {

// The converters of frame rows take blue first; a header copy with red and blue exchanged
// lets them unpack red-first rows.
Picture RedBlueExchanged(const Picture* picture) {
  Picture copy = *picture;
  copy.planes[PLANE_INDEX_RED] = picture->planes[PLANE_INDEX_BLUE];
  copy.planes[PLANE_INDEX_BLUE] = picture->planes[PLANE_INDEX_RED];
  return copy;
}

void StoreSome(const Picture* picture, std::int32_t y, const std::uint8_t* row, int components, std::int32_t w) {
  const int step = components;
  for (int c = 0; c < 3; ++c) {
    std::uint8_t* plane = picture->planes[PLANE_INDEX_RED + c];
    if (!plane) continue;
    std::uint8_t* out = PictureAt(picture, PLANE_INDEX_RED + c, 0, y);
    // A grey row has step 1 and offset 0, so each plane gets the same bytes; with 3 components,
    // blue (c = 2) of pixel 5 is byte 17.
    const std::uint8_t* in = row + (components == 1 ? 0 : c);
    for (std::int32_t x = 0; x < w; ++x) out[x] = in[x * step];
  }
  if (components == 4 && picture->planes[PLANE_INDEX_ALPHA]) {
    std::uint8_t* out = PictureAt(picture, PLANE_INDEX_ALPHA, 0, y);
    for (std::int32_t x = 0; x < w; ++x) out[x] = row[x * 4 + 3];
  }
}

}  // namespace

void RowStore(const Picture* picture, ReadTarget target, std::int32_t y, const std::uint8_t* row, int components,
              std::int32_t w) {
  if (target == ReadTarget::kPlane0) {
    std::memcpy(PictureAt(picture, PLANE_INDEX_ALPHA, 0, y), row, static_cast<std::size_t>(w));
    return;
  }
  const bool all_colour =
      picture->planes[PLANE_INDEX_RED] && picture->planes[PLANE_INDEX_GREEN] && picture->planes[PLANE_INDEX_BLUE];
  // StoreSome skips missing planes and spreads grey over those present; the converters below get
  // three-plane pictures only.
  if (!all_colour || components == 1) {
    StoreSome(picture, y, row, components, w);
    return;
  }
  // For a pixel 10, 20, 30 the converter puts 10 in what it takes for blue, which is the picture's
  // red plane.
  Picture exchanged = RedBlueExchanged(picture);
  if (components == 3) {
    Rgb24ToPlanesTopDown(row, 0, &exchanged, 0, y, w, 1);
  } else if (picture->planes[PLANE_INDEX_ALPHA]) {
    Argb32ToPlanesTopDown(row, 0, &exchanged, 0, y, w, 1);
  } else {
    Rgb32ToPlanesTopDown(row, 0, &exchanged, 0, y, w, 1);
  }
}
