// Input modules: GIF, PPM/PGM and Targa files decoded row by row inside a JPEG compression
// object. The object only carries the engine's error manager (jpeg_error.h) and the
// library's memory manager, from which a module takes all its memory: destroying the object
// frees everything. Errors end the read through the error manager; warnings are counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>

struct ImageHeader;
struct Picture;

struct ImageInput {
  // Reads and checks the header; sets the object's image width, height, components (1 grey
  // or 3 colour) and 8-bit precision; allocates the row buffer.
  void (*start)(j_compress_ptr object, ImageInput* input);
  // Delivers the next row or rows, top to bottom, as 1 or 3 bytes a pixel (grey, or red,
  // green, blue) in buffer; answers how many.
  JDIMENSION (*rows)(j_compress_ptr object, ImageInput* input);
  void (*finish)(j_compress_ptr object, ImageInput* input);
  std::FILE* file;  // set by the reader before start
  JSAMPARRAY buffer;
  JDIMENSION buffer_height;
};

ImageInput* GifInit(j_compress_ptr object);
ImageInput* PpmInit(j_compress_ptr object);
ImageInput* TgaInit(j_compress_ptr object);

// Message codes of the modules, beyond the library's own.
enum InputMessage : int {
  kInputShortFile = 1000,  // errors
  kInputNotThisFormat,
  kInputBadHeader,
  kInputUnsupported,
  kInputNoImage,
  kInputTooLarge,
  kInputOddVersion = 1100,  // warnings
  kInputOddAspect,
  kInputStrayByte,
  kInputBadCode,
  kInputEarlyEnd,
  kInputNoMoreData,
};

// Ends the read through the object's error manager.
[[noreturn]] void InputFail(j_compress_ptr object, int code);
void InputWarn(j_compress_ptr object, int code);
// One byte of the file; the end of the file is an error.
std::uint8_t InputByte(j_compress_ptr object, std::FILE* file);
// count bytes of the file; a short read is an error.
void InputBytes(j_compress_ptr object, std::FILE* file, void* buffer, std::size_t count);
// Memory of the object's memory manager, freed with the object.
void* InputAlloc(j_compress_ptr object, std::size_t bytes);
// A whole-image buffer of width x height pixels of the given size; above the pixel budget
// the read fails.
std::uint8_t* InputImageBuffer(j_compress_ptr object, JDIMENSION width, JDIMENSION height, int bytes_per_pixel);
// Sets the object's image fields, refusing sizes outside 1 to kPictureMaxSide, and makes a
// one-row buffer for the module.
void InputSetImage(j_compress_ptr object, ImageInput* input, JDIMENSION width, JDIMENSION height, int components);

// The reader over a module: checks the first four bytes with signature, runs the module's
// start, reports the header and stores the module's rows into the picture.
int ImageInputRead(ImageHeader* header, Picture* picture, const char* path, bool (*signature)(const std::uint8_t*),
                   ImageInput* (*init)(j_compress_ptr object));
