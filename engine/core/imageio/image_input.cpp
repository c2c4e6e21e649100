/*
 * Drives the input modules through a JPEG compression object that never compresses anything.
 * ImageInputRead opens the file, checks its first bytes and rewinds; Run then calls the module's
 * start, rows and finish in that order and copies the delivered rows into the picture. The helpers
 * before Run serve the modules, and a failure in one of them jumps straight back to Run.
 */
#include "engine/core/imageio/image_input.h"

#include <csetjmp>

#include "engine/core/imageio/image_read.h"
#include "engine/core/imageio/image_rows.h"
#include "engine/core/imageio/jpeg_error.h"

void InputFail(j_compress_ptr object, int code) {
  // The modules only run under the engine's error manager (ImageInputRead arms it).
  object->err->msg_code = code;
  // The exit destroys the object before it jumps, so neither the module nor its buffers may be
  // touched afterwards.
  JpegErrorExit(reinterpret_cast<j_common_ptr>(object));
}

void InputWarn(j_compress_ptr object, int code) {
  object->err->msg_code = code;
  object->err->emit_message(reinterpret_cast<j_common_ptr>(object), -1);
}

std::uint8_t InputByte(j_compress_ptr object, std::FILE* file) {
  // Kept as int so that EOF stays distinct from a data byte of 255.
  const int c = std::getc(file);
  if (c == EOF) InputFail(object, kInputShortFile);
  return static_cast<std::uint8_t>(c);
}

void InputBytes(j_compress_ptr object, std::FILE* file, void* buffer, std::size_t count) {
  if (std::fread(buffer, 1, count, file) != count) InputFail(object, kInputShortFile);
}

void* InputAlloc(j_compress_ptr object, std::size_t bytes) {
  return object->mem->alloc_large(reinterpret_cast<j_common_ptr>(object), JPOOL_IMAGE, bytes);
}

std::uint8_t* InputImageBuffer(j_compress_ptr object, JDIMENSION width, JDIMENSION height, int bytes_per_pixel) {
  const std::size_t bytes = ImageBufferBytes(width, height, static_cast<std::uint64_t>(bytes_per_pixel));
  if (bytes == 0) InputFail(object, kInputTooLarge);
  return static_cast<std::uint8_t*>(InputAlloc(object, bytes));
}

void InputSetImage(j_compress_ptr object, ImageInput* input, JDIMENSION width, JDIMENSION height, int components) {
  // Checked first: with sides of at most 32767 and 3 components a row takes at most 98301 bytes,
  // so the product below cannot wrap.
  if (!ImageSideFits(width, height)) InputFail(object, kInputTooLarge);
  object->image_width = width;
  object->image_height = height;
  object->input_components = components;
  object->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  object->data_precision = 8;
  input->buffer = object->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(object), JPOOL_IMAGE,
                                            width * static_cast<JDIMENSION>(components), 1);
  input->buffer_height = 1;
}

namespace {

struct InputReadState {
  jpeg_compress_struct object;
  JpegErrorManager errors;
  std::FILE* file;
  ImageHeader* header;
  Picture* picture;
  ImageInput* (*init)(j_compress_ptr object);
};

// Everything that lives across the jump is in the state; nothing here needs a destructor.
int Run(InputReadState* s) {
  jpeg_compress_struct* object = &s->object;
  object->err = JpegErrorMgrInit(&s->errors);
  // Armed before the object is created, because creation itself can already report an error.
  if (setjmp(s->errors.jump)) return 0;
  jpeg_create_compress(object);
  ImageInput* input = s->init(object);
  input->file = s->file;
  input->start(object, input);
  const int components = object->input_components;
  if (s->header) {
    s->header->width = object->image_width;
    s->header->height = object->image_height;
    s->header->planes = static_cast<std::uint8_t>(components);
  }
  if (s->picture) {
    const ReadTarget target = ReadTargetOf(s->picture);
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!RowStoreAccepts(target, components) ||
        !ReadArea(s->picture, object->image_width, object->image_height, &w, &h)) {
      return 0;
    }
    std::int32_t stored = 0;
    // Rows past the picture's height are dropped or not asked for: with h = 5 and deliveries of 2,
    // the third delivery stores one row. A delivery of 0 fails the read, since the loop could not
    // advance.
    while (stored < h) {
      const JDIMENSION delivered = input->rows(object, input);
      if (delivered == 0) return 0;
      for (JDIMENSION i = 0; i < delivered && stored < h; ++i) {
        RowStore(s->picture, target, stored++, input->buffer[i], components, w);
      }
    }
  }
  // The early returns skip this call, so a module cannot rely on finish to release anything.
  input->finish(object, input);
  return 1;
}

}  // namespace

int ImageInputRead(ImageHeader* header, Picture* picture, const char* path, bool (*signature)(const std::uint8_t*),
                   ImageInput* (*init)(j_compress_ptr object)) {
  std::FILE* file = ImageFileOpen(path);
  if (!file) return 0;
  std::uint8_t first[4];
  int ok = ImageFileRead(file, first, sizeof first) && signature(first) && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    // Zeroed, so that the destroy below finds no memory manager to free if creation fails early.
    InputReadState state{};
    state.file = file;
    state.header = header;
    state.picture = picture;
    state.init = init;
    ok = Run(&state);
    jpeg_destroy_compress(&state.object);
  }
  std::fclose(file);
  return ok;
}
