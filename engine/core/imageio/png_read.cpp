// PngRead: PNG files through libpng, which takes its memory through the engine's hooks.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/core/foundation/sys_heap.h"
#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_rows.h"
#include "engine/core/kernels/pixel_convert.h"

namespace {

struct PngReadState {
  png_structp png;
  png_infop info;
  std::FILE* file;
  ImageHeader* header;
  Picture* picture;
  std::uint8_t* row;  // one transformed row, from the engine's heap
};

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}
png_voidp PngAlloc(png_structp, png_alloc_size_t bytes) { return EngineMalloc(bytes); }
void PngRelease(png_structp, png_voidp block) { EngineFree(block); }

// Puts picture row y back into interleaved form, so that a later interlace pass adds its
// pixels to those of the earlier ones.
void RowFromPicture(const Picture* picture, ReadTarget target, std::int32_t y, int channels, std::int32_t w,
                    std::uint8_t* row) {
  if (channels == 1) {
    const int plane = target == ReadTarget::kPlane0        ? PLANE_INDEX_ALPHA
                      : picture->planes[PLANE_INDEX_RED]   ? PLANE_INDEX_RED
                      : picture->planes[PLANE_INDEX_GREEN] ? PLANE_INDEX_GREEN
                                                           : PLANE_INDEX_BLUE;
    std::memcpy(row, PictureAt(picture, plane, 0, y), static_cast<std::size_t>(w));
    return;
  }
  for (int c = 0; c < 3; ++c) {
    if (!picture->planes[PLANE_INDEX_RED + c]) continue;
    const std::uint8_t* in = PictureAt(picture, PLANE_INDEX_RED + c, 0, y);
    for (std::int32_t x = 0; x < w; ++x) row[x * 3 + c] = in[x];
  }
}

int Decode(PngReadState* s) {
  if (setjmp(png_jmpbuf(s->png))) return 0;
  png_structp png = s->png;
  png_infop info = s->info;
  png_init_io(png, s->file);
  png_set_sig_bytes(png, 4);
  png_set_user_limits(png, kPictureMaxSide, kPictureMaxSide);
  // Only the pixels are used: every ancillary chunk but the transparency one is skipped
  // unread, rather than held whole in memory (a text chunk may claim two gigabytes).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!ImageSideFits(width, height)) return 0;
  if (s->header) {
    s->header->width = width;
    s->header->height = height;
    s->header->planes = 3;
  }
  if (!s->picture) return 1;

  const ReadTarget target = ReadTargetOf(s->picture);
  const bool colour_file = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) != 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  if (target == ReadTarget::kNone || (target == ReadTarget::kPlane0 && colour_file) ||
      !ReadArea(s->picture, width, height, &w, &h)) {
    return 0;
  }
  // Every colour type ends as 8-bit grey or RGB: palettes and small depths expand, 16-bit
  // samples keep their high byte, and alpha (also that made from tRNS) is dropped.
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_strip_alpha(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if ((channels != 1 && channels != 3) || png_get_rowbytes(png, info) < std::size_t{width} * channels) return 0;
  s->row = static_cast<std::uint8_t*>(EngineMalloc(png_get_rowbytes(png, info)));
  if (!s->row) return 0;

  if (passes == 1) {
    for (std::int32_t y = 0; y < h; ++y) {
      png_read_row(png, s->row, nullptr);
      RowStore(s->picture, target, y, s->row, channels, w);
    }
    if (static_cast<png_uint_32>(h) == height) png_read_end(png, nullptr);
    return 1;
  }
  // Each pass writes only its own pixels into the row it is given; rows below the picture
  // are still read so that the passes stay in step.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (y >= static_cast<png_uint_32>(h)) {
        png_read_row(png, s->row, nullptr);
        continue;
      }
      const std::int32_t r = static_cast<std::int32_t>(y);
      if (pass > 0) RowFromPicture(s->picture, target, r, channels, w, s->row);
      png_read_row(png, s->row, nullptr);
      RowStore(s->picture, target, r, s->row, channels, w);
    }
  }
  png_read_end(png, nullptr);
  return 1;
}

}  // namespace

int PngRead(ImageHeader* header, Picture* picture, const char* path) {
  std::FILE* file = ImageFileOpen(path);
  if (!file) return 0;
  png_byte signature[4];
  int ok = ImageFileRead(file, signature, sizeof signature) && png_sig_cmp(signature, 0, sizeof signature) == 0;
  if (ok) {
    PngReadState state{};
    state.file = file;
    state.header = header;
    state.picture = picture;
    state.png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn, nullptr, PngAlloc, PngRelease);
    if (state.png) state.info = png_create_info_struct(state.png);
    ok = state.png && state.info && Decode(&state);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    EngineFree(state.row);
  }
  std::fclose(file);
  return ok;
}
