// GifRead and its input module: the first image of a GIF file, with the colour table it was
// given (no transparency), delivered top row first also when the file is interlaced.
#include <cstring>
#include <new>

#include "engine/core/imageio/image_input.h"
#include "engine/core/imageio/image_read.h"

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

struct GifInput {
  ImageInput pub;
  std::uint8_t colours[256][3];  // entries the file does not give stay black
  JDIMENSION width;
  JDIMENSION height;
  bool interlaced;

  // Data blocks and the bits of the codes, least significant first.
  std::uint8_t block[255];
  int block_length;
  int block_position;
  bool blocks_ended;  // the zero-length block was read
  std::uint32_t bits;
  int bit_count;

  // The code table and the pending string, last byte first.
  int code_size;  // of plain colours, 2 to 8
  int clear_code;
  int end_code;
  int code_width;
  int next_free;
  bool after_clear;
  bool image_ended;  // the end code came or the data ran out: every further pixel is 0
  int previous;
  std::uint8_t previous_first;
  std::uint16_t prefix[kTableSize];
  std::uint8_t suffix[kTableSize];
  std::uint8_t stack[kTableSize + 1];
  int stack_depth;

  std::uint8_t* indices;  // interlaced: the whole image in file order
  JDIMENSION next_row;
};

GifInput* Gif(ImageInput* input) { return reinterpret_cast<GifInput*>(input); }

void ReadColourTable(j_compress_ptr object, GifInput* gif, int entries) {
  std::memset(gif->colours, 0, sizeof gif->colours);
  InputBytes(object, gif->pub.file, gif->colours, static_cast<std::size_t>(entries) * 3);
}

void SkipDataBlocks(j_compress_ptr object, std::FILE* file) {
  for (std::uint8_t count = InputByte(object, file); count != 0; count = InputByte(object, file)) {
    std::uint8_t skipped[255];
    InputBytes(object, file, skipped, count);
  }
}

// The next byte of the image's data blocks, or -1 after the zero-length block.
int NextDataByte(j_compress_ptr object, GifInput* gif) {
  if (gif->block_position == gif->block_length) {
    if (gif->blocks_ended) return -1;
    gif->block_length = InputByte(object, gif->pub.file);
    gif->block_position = 0;
    if (gif->block_length == 0) {
      gif->blocks_ended = true;
      return -1;
    }
    InputBytes(object, gif->pub.file, gif->block, static_cast<std::size_t>(gif->block_length));
  }
  return gif->block[gif->block_position++];
}

// The next code of the current width, or -1 when the data blocks ran out.
int NextCode(j_compress_ptr object, GifInput* gif) {
  while (gif->bit_count < gif->code_width) {
    const int byte = NextDataByte(object, gif);
    if (byte < 0) return -1;
    gif->bits |= static_cast<std::uint32_t>(byte) << gif->bit_count;
    gif->bit_count += 8;
  }
  const int code = static_cast<int>(gif->bits & ((1u << gif->code_width) - 1));
  gif->bits >>= gif->code_width;
  gif->bit_count -= gif->code_width;
  return code;
}

void ResetTable(GifInput* gif) {
  gif->code_width = gif->code_size + 1;
  gif->next_free = gif->end_code + 1;
  gif->after_clear = true;
}

void EndImage(j_compress_ptr object, GifInput* gif, int warning) {
  InputWarn(object, warning);
  gif->image_ended = true;
  if (!gif->blocks_ended) SkipDataBlocks(object, gif->pub.file);
  gif->blocks_ended = true;
}

// Pushes the string of a table code (or plain colour), last byte first; answers its first
// byte.
std::uint8_t PushString(GifInput* gif, int code) {
  while (code > gif->end_code) {
    gif->stack[gif->stack_depth++] = gif->suffix[code];
    code = gif->prefix[code];
  }
  gif->stack[gif->stack_depth++] = static_cast<std::uint8_t>(code);
  return static_cast<std::uint8_t>(code);
}

std::uint8_t NextIndex(j_compress_ptr object, GifInput* gif) {
  while (gif->stack_depth == 0) {
    if (gif->image_ended) return 0;
    const int code = NextCode(object, gif);
    if (code < 0) {
      EndImage(object, gif, kInputNoMoreData);
      return 0;
    }
    if (code == gif->clear_code) {
      ResetTable(gif);
      continue;
    }
    if (code == gif->end_code) {
      EndImage(object, gif, kInputEarlyEnd);
      return 0;
    }
    if (gif->after_clear) {
      // The first code after a clear must be a plain colour.
      int colour = code;
      if (colour >= gif->clear_code) {
        InputWarn(object, kInputBadCode);
        colour = 0;
      }
      gif->after_clear = false;
      gif->previous = colour;
      gif->previous_first = PushString(gif, colour);
      continue;
    }
    int extended = code;
    std::uint8_t first = 0;
    if (code < gif->next_free) {
      first = PushString(gif, code);
    } else {
      // The code being defined (or, in a damaged file, one beyond it): the previous string
      // followed by its own first byte.
      if (code > gif->next_free) {
        InputWarn(object, kInputBadCode);
        extended = 0;
      }
      gif->stack[gif->stack_depth++] = gif->previous_first;
      first = PushString(gif, gif->previous);
    }
    if (gif->next_free < kTableSize) {
      gif->prefix[gif->next_free] = static_cast<std::uint16_t>(gif->previous);
      gif->suffix[gif->next_free] = first;
      gif->next_free++;
      if (gif->next_free >= (1 << gif->code_width) && gif->code_width < kMaxCodeBits) gif->code_width++;
    }
    gif->previous = extended;
    gif->previous_first = extended == code ? first : 0;
  }
  return gif->stack[--gif->stack_depth];
}

void DecodeRow(j_compress_ptr object, GifInput* gif, std::uint8_t* out) {
  for (JDIMENSION x = 0; x < gif->width; ++x) {
    // After the end of the image data the rest is the first colour, however large the image.
    if (gif->image_ended && gif->stack_depth == 0) {
      std::memset(out + x, 0, gif->width - x);
      return;
    }
    out[x] = NextIndex(object, gif);
  }
}

void ColourRow(const GifInput* gif, const std::uint8_t* indices, JSAMPROW out) {
  for (JDIMENSION x = 0; x < gif->width; ++x) std::memcpy(out + x * 3, gif->colours[indices[x]], 3);
}

// The file row that holds display row r of an interlaced image of h rows: the rows of the
// four passes (every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1)
// follow each other in the file.
JDIMENSION InterlacedRow(JDIMENSION r, JDIMENSION h) {
  const JDIMENSION pass1 = (h + 7) / 8;
  const JDIMENSION pass2 = (h + 3) / 8;
  const JDIMENSION pass3 = (h + 1) / 4;
  if (r % 8 == 0) return r / 8;
  if (r % 8 == 4) return r / 8 + pass1;
  if (r % 4 == 2) return r / 4 + pass1 + pass2;
  return r / 2 + pass1 + pass2 + pass3;
}

JDIMENSION GifRows(j_compress_ptr object, ImageInput* input) {
  GifInput* gif = Gif(input);
  if (gif->next_row >= gif->height) InputFail(object, kInputShortFile);
  if (!gif->interlaced) {
    // The row is decoded into the back of the buffer row and coloured from the front: each
    // index sits at or behind the pixel it becomes.
    std::uint8_t* indices = input->buffer[0] + gif->width * 2;
    DecodeRow(object, gif, indices);
    ColourRow(gif, indices, input->buffer[0]);
  } else {
    if (!gif->indices) {
      gif->indices = InputImageBuffer(object, gif->width, gif->height, 1);
      for (JDIMENSION r = 0; r < gif->height; ++r) DecodeRow(object, gif, gif->indices + r * gif->width);
    }
    ColourRow(gif, gif->indices + InterlacedRow(gif->next_row, gif->height) * gif->width, input->buffer[0]);
  }
  gif->next_row++;
  return 1;
}

void GifStart(j_compress_ptr object, ImageInput* input) {
  GifInput* gif = Gif(input);
  std::FILE* file = input->file;
  std::uint8_t head[13];
  InputBytes(object, file, head, sizeof head);
  if (head[0] != 'G' || head[1] != 'I' || head[2] != 'F') InputFail(object, kInputNotThisFormat);
  if (std::memcmp(head + 3, "87a", 3) != 0 && std::memcmp(head + 3, "89a", 3) != 0) {
    InputWarn(object, kInputOddVersion);
  }
  const std::uint8_t screen_flags = head[10];
  if (head[12] != 0 && head[12] != 49) InputWarn(object, kInputOddAspect);
  if (screen_flags & 0x80) ReadColourTable(object, gif, 2 << (screen_flags & 7));

  for (;;) {
    const std::uint8_t c = InputByte(object, file);
    if (c == ';') InputFail(object, kInputNoImage);
    if (c == ',') break;
    if (c == '!') {
      InputByte(object, file);  // the extension's label
      SkipDataBlocks(object, file);
    } else {
      InputWarn(object, kInputStrayByte);
    }
  }
  std::uint8_t image[9];
  InputBytes(object, file, image, sizeof image);
  gif->width = static_cast<JDIMENSION>(image[4] | image[5] << 8);
  gif->height = static_cast<JDIMENSION>(image[6] | image[7] << 8);
  gif->interlaced = (image[8] & 0x40) != 0;
  // A local table replaces the global one: entries it does not give are black.
  if (image[8] & 0x80) ReadColourTable(object, gif, 2 << (image[8] & 7));

  // Plain colours index the 256-entry colour table, so they have at most 8 bits.
  gif->code_size = InputByte(object, file);
  if (gif->code_size < 2 || gif->code_size > 8) InputFail(object, kInputBadHeader);
  gif->clear_code = 1 << gif->code_size;
  gif->end_code = gif->clear_code + 1;
  ResetTable(gif);

  // Three bytes a pixel: a non-interlaced row is decoded into the last third.
  InputSetImage(object, input, gif->width, gif->height, 3);
}

void GifFinish(j_compress_ptr, ImageInput*) {}

}  // namespace

ImageInput* GifInit(j_compress_ptr object) {
  auto* gif = new (InputAlloc(object, sizeof(GifInput))) GifInput{};
  gif->pub.start = GifStart;
  gif->pub.rows = GifRows;
  gif->pub.finish = GifFinish;
  return &gif->pub;
}

namespace {
bool GifSignature(const std::uint8_t* first) {
  return first[0] == 'G' && first[1] == 'I' && first[2] == 'F' && first[3] == '8';
}
}  // namespace

int GifRead(ImageHeader* header, Picture* picture, const char* path) {
  return ImageInputRead(header, picture, path, GifSignature, GifInit);
}
