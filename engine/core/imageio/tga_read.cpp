// TgaRead and its input module: colour-mapped, true-colour and grey Targa files, plain or
// run-length, in any of the four orientations.
#include <cstring>
#include <new>

#include "engine/core/imageio/image_input.h"
#include "engine/core/imageio/image_read.h"

namespace {

struct TgaInput {
  // Must stay first: Tga casts the ImageInput pointer that TgaInit hands out back to the whole
  // struct.
  ImageInput pub;
  int pixel_bytes;  // 1 to 4 in the file
  int components;   // 1 or 3 delivered
  bool mapped;
  bool run_length;
  bool top_down;
  bool right_to_left;
  std::uint8_t colours[256][3];  // red, green, blue; entries the map does not give are black
  JDIMENSION width;
  JDIMENSION height;
  // Run-length state, carried from row to row.
  int run_left;      // pixels left in the current packet
  bool run_repeats;  // the packet repeats run_pixel
  std::uint8_t run_pixel[4];
  std::uint8_t* raw;    // one file row of pixels
  // Null until the first TgaRows call on a bottom-up file, and null throughout for a top-down one.
  std::uint8_t* image;  // bottom-up files: every delivered row, in file order
  JDIMENSION next_row;
};

TgaInput* Tga(ImageInput* input) { return reinterpret_cast<TgaInput*>(input); }

// Scales 0..31 to 0..255, rounded to nearest: 16 gives 4095 / 31 = 132, and 31 gives 255.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }

// Fills raw with the next row in file order. Packets may cross row ends, so the run state stays in
// tga and rows can only be read in sequence.
void ReadFileRow(j_compress_ptr object, TgaInput* tga) {
  std::FILE* file = tga->pub.file;
  const std::size_t bytes = static_cast<std::size_t>(tga->pixel_bytes);
  if (!tga->run_length) {
    InputBytes(object, file, tga->raw, bytes * tga->width);
    return;
  }
  for (JDIMENSION x = 0; x < tga->width; ++x) {
    if (tga->run_left == 0) {
      const std::uint8_t head = InputByte(object, file);
      // The low seven bits hold the count less one: 0x83 is one stored pixel repeated 4 times,
      // 0x03 is 4 pixels stored one by one.
      tga->run_left = (head & 0x7F) + 1;
      tga->run_repeats = (head & 0x80) != 0;
      // Kept apart from raw, because a repeat may go on in the next row, when raw is overwritten.
      if (tga->run_repeats) InputBytes(object, file, tga->run_pixel, bytes);
    }
    std::uint8_t* px = tga->raw + x * bytes;
    if (tga->run_repeats) {
      std::memcpy(px, tga->run_pixel, bytes);
    } else {
      // Read one pixel at a time, so a packet that crosses the row end gives this row only its
      // share.
      InputBytes(object, file, px, bytes);
    }
    tga->run_left--;
  }
}

// File pixels to the delivered row, reversed for a right-to-left file.
void ConvertRow(const TgaInput* tga, JSAMPROW out) {
  const std::uint8_t* in = tga->raw;
  const int step = tga->components;
  for (JDIMENSION i = 0; i < tga->width; ++i) {
    // In a right-to-left file of width 4, file pixel 0 lands in column 3.
    const JDIMENSION x = tga->right_to_left ? tga->width - 1 - i : i;
    const std::uint8_t* px = in + i * static_cast<JDIMENSION>(tga->pixel_bytes);
    std::uint8_t* o = out + x * static_cast<JDIMENSION>(step);
    if (tga->mapped) {
      // The index is one byte, so it cannot leave the 256 entries.
      std::memcpy(o, tga->colours[px[0]], 3);
    } else if (step == 1) {
      o[0] = px[0];
    } else if (tga->pixel_bytes == 2) {
      // Low byte first, five bits a channel with red on top; the highest bit is ignored. 0x7C00
      // becomes 255, 0, 0.
      const unsigned v = static_cast<unsigned>(px[0] | px[1] << 8);
      o[0] = Expand5(v >> 10 & 31);
      o[1] = Expand5(v >> 5 & 31);
      o[2] = Expand5(v & 31);
    } else {
      // Three- and four-byte pixels are stored blue first; a fourth byte is dropped.
      o[0] = px[2];
      o[1] = px[1];
      o[2] = px[0];
    }
  }
}

// Delivers one row, top row first, into buffer[0]. Top-down files are streamed; bottom-up ones are
// decoded whole on the first call and copied from memory afterwards.
JDIMENSION TgaRows(j_compress_ptr object, ImageInput* input) {
  TgaInput* tga = Tga(input);
  if (tga->next_row >= tga->height) InputFail(object, kInputShortFile);
  const std::size_t row_bytes = std::size_t{tga->width} * static_cast<std::size_t>(tga->components);
  if (tga->top_down) {
    ReadFileRow(object, tga);
    ConvertRow(tga, input->buffer[0]);
  } else {
    // The file's first row is the bottom one: everything is read before the top row.
    if (!tga->image) {
      tga->image = InputImageBuffer(object, tga->width, tga->height, tga->components);
      for (JDIMENSION r = 0; r < tga->height; ++r) {
        ReadFileRow(object, tga);
        ConvertRow(tga, tga->image + r * row_bytes);
      }
    }
    // With height 3, the first call copies stored row 2 and the last copies row 0.
    std::memcpy(input->buffer[0], tga->image + (tga->height - 1 - tga->next_row) * row_bytes, row_bytes);
  }
  tga->next_row++;
  return 1;
}

// Reads header, identification field and colour map in file order, which leaves the stream at the
// first pixel for TgaRows.
void TgaStart(j_compress_ptr object, ImageInput* input) {
  TgaInput* tga = Tga(input);
  std::FILE* file = input->file;
  std::uint8_t head[18];
  InputBytes(object, file, head, sizeof head);
  const int id_length = head[0];
  const int map_type = head[1];
  // Bit 3 marks run-length coding: types 9, 10 and 11 become 1, 2 and 3.
  const int type = head[2] & ~8;
  const unsigned map_first = static_cast<unsigned>(head[3] | head[4] << 8);
  const unsigned map_length = static_cast<unsigned>(head[5] | head[6] << 8);
  const int map_entry_bits = head[7];
  const JDIMENSION width = static_cast<JDIMENSION>(head[12] | head[13] << 8);
  const JDIMENSION height = static_cast<JDIMENSION>(head[14] | head[15] << 8);
  int pixel_bits = head[16];
  const int descriptor = head[17];
  // 15-bit pixels also take two bytes in the file.
  if (pixel_bits == 15) pixel_bits = 16;
  if (map_type > 1 || pixel_bits < 8 || pixel_bits >= 40 || pixel_bits % 8 != 0 || descriptor >= 64) {
    InputFail(object, kInputBadHeader);
  }
  // Leaves one byte per pixel for mapped and grey files and two to four for true colour, so a
  // pixel fits run_pixel.
  const bool valid = (type == 1 && pixel_bits == 8 && map_type == 1) || (type == 2 && pixel_bits >= 16) ||
                     (type == 3 && pixel_bits == 8);
  if (!valid) InputFail(object, kInputUnsupported);
  tga->mapped = type == 1;
  tga->run_length = (head[2] & 8) != 0;
  tga->pixel_bytes = pixel_bits / 8;
  tga->components = type == 3 ? 1 : 3;
  tga->top_down = (descriptor & 0x20) != 0;
  tga->right_to_left = (descriptor & 0x10) != 0;
  tga->width = width;
  tga->height = height;

  std::uint8_t skipped[256];
  // The length comes from one byte, at most 255, so it fits the buffer.
  InputBytes(object, file, skipped, static_cast<std::size_t>(id_length));
  if (map_length > 0) {
    // A map is read even where the image type does not use it, since the pixels come after it. The
    // length limit keeps the loop inside colours.
    if (map_length > 256 || map_first != 0 || map_entry_bits != 24) InputFail(object, kInputUnsupported);
    for (unsigned i = 0; i < map_length; ++i) {
      std::uint8_t entry[3];
      InputBytes(object, file, entry, sizeof entry);
      // Map entries are stored blue, green, red.
      tga->colours[i][0] = entry[2];
      tga->colours[i][1] = entry[1];
      tga->colours[i][2] = entry[0];
    }
  } else if (map_type == 1) {
    InputFail(object, kInputBadHeader);
  }
  InputSetImage(object, input, width, height, tga->components);
  // Sized by the pixels of the file, not the delivered ones: a mapped row takes one byte a pixel
  // here and three in the output.
  tga->raw =
      static_cast<std::uint8_t*>(InputAlloc(object, std::size_t{width} * static_cast<std::size_t>(tga->pixel_bytes)));
}

void TgaFinish(j_compress_ptr, ImageInput*) {}

// The colour-map type is 0 or 1 and the image type, run-length bit aside, 1, 2 or 3.
bool TgaSignature(const std::uint8_t* first) {
  // Targa has no magic number at its start, so only these fields are tested here; TgaStart checks
  // the rest.
  const int type = first[2] & ~8;
  return first[1] <= 1 && type >= 1 && type <= 3;
}

}  // namespace

ImageInput* TgaInit(j_compress_ptr object) {
  // The zeroed state matters: run_left 0 makes the first row read a packet head, a null image
  // triggers the bottom-up decode, and colours starts black.
  auto* tga = new (InputAlloc(object, sizeof(TgaInput))) TgaInput{};
  tga->pub.start = TgaStart;
  tga->pub.rows = TgaRows;
  tga->pub.finish = TgaFinish;
  return &tga->pub;
}

int TgaRead(ImageHeader* header, Picture* picture, const char* path) {
  return ImageInputRead(header, picture, path, TgaSignature, TgaInit);
}
