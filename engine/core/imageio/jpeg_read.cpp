// JpegRead: JPEG files through libjpeg, with the engine's error manager.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_rows.h"
#include "engine/core/imageio/jpeg_error.h"
#include "engine/core/kernels/pixel_convert.h"

namespace {

// A progressive file may hold any number of scans, each of which the library decodes in
// full; a few hundred bytes of scan headers could keep it busy for minutes. Real encoders
// write at most a few dozen.
constexpr int kMaxScans = 500;

// The coefficient buffers of progressive and multi-scan files stay below this.
constexpr long kMaxLibraryMemory = 1L << 30;

struct JpegReadState {
  jpeg_decompress_struct object;
  JpegErrorManager errors;
  jpeg_progress_mgr progress;
  std::FILE* file;
  ImageHeader* header;
  Picture* picture;
};

void LimitScans(j_common_ptr object) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(object);
  if (decompress->input_scan_number > kMaxScans) {
    object->err->msg_code = JERR_BAD_PROGRESSION;
    object->err->error_exit(object);
  }
}

// Everything between arming the jump target and the last library call lives in the state,
// which the caller owns: nothing here needs a destructor.
int Decode(JpegReadState* s) {
  jpeg_decompress_struct* object = &s->object;
  object->err = JpegErrorMgrInit(&s->errors);
  if (setjmp(s->errors.jump)) return 0;
  jpeg_create_decompress(object);
  s->progress.progress_monitor = LimitScans;
  object->progress = &s->progress;
  object->mem->max_memory_to_use = kMaxLibraryMemory;
  jpeg_stdio_src(object, s->file);
  jpeg_read_header(object, TRUE);
  object->dct_method = JDCT_IFAST;
  jpeg_calc_output_dimensions(object);
  if (!ImageSideFits(object->output_width, object->output_height)) return 0;
  if (s->header) {
    s->header->width = object->output_width;
    s->header->height = object->output_height;
    s->header->planes = static_cast<std::uint8_t>(object->output_components);
  }
  if (!s->picture) return 1;

  const ReadTarget target = ReadTargetOf(s->picture);
  const int components = object->output_components;
  std::int32_t w = 0;
  std::int32_t h = 0;
  if (!RowStoreAccepts(target, components) ||
      !ReadArea(s->picture, object->output_width, object->output_height, &w, &h)) {
    return 0;
  }
  // Colour into all three colour planes comes out of the library as four-byte pixels, blue
  // first: the same samples as three-byte ones (the colour conversion is the same), and
  // splitting four-byte pixels into planes is the faster half of the store.
  const bool padded = components == 3 && target == ReadTarget::kColour && s->picture->planes[PLANE_INDEX_RED] &&
                      s->picture->planes[PLANE_INDEX_GREEN] && s->picture->planes[PLANE_INDEX_BLUE] &&
                      (object->out_color_space == JCS_RGB);
  if (padded) object->out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(object);
  const int row_components = object->output_components;
  if (row_components != (padded ? 4 : components)) return 0;
  JSAMPARRAY row = object->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(object), JPOOL_IMAGE,
                                             object->output_width * static_cast<JDIMENSION>(row_components), 1);
  while (object->output_scanline < static_cast<JDIMENSION>(h)) {
    const JDIMENSION y = object->output_scanline;
    if (jpeg_read_scanlines(object, row, 1) != 1 || s->errors.data_ended) return 0;
    if (padded) {
      Rgb32ToPlanesTopDown(row[0], 0, s->picture, 0, static_cast<std::int32_t>(y), w, 1);
    } else {
      RowStore(s->picture, target, static_cast<std::int32_t>(y), row[0], components, w);
    }
  }
  // A picture smaller than the image needs no more rows; finishing would decode them.
  if (object->output_scanline < object->output_height) {
    jpeg_abort_decompress(object);
  } else {
    jpeg_finish_decompress(object);
  }
  return 1;
}

}  // namespace

int JpegRead(ImageHeader* header, Picture* picture, const char* path) {
  std::FILE* file = ImageFileOpen(path);
  if (!file) return 0;
  unsigned char signature[4];
  int ok = ImageFileRead(file, signature, sizeof signature) && signature[0] == 0xFF && signature[1] == 0xD8 &&
           signature[2] == 0xFF && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    JpegReadState state{};
    state.file = file;
    state.header = header;
    state.picture = picture;
    ok = Decode(&state);
    jpeg_destroy_decompress(&state.object);
  }
  std::fclose(file);
  return ok;
}
