// PpmRead and its input module: PGM and PPM files, plain ("P2", "P3") and raw ("P5", "P6"),
// with samples of 1 to 16 bits scaled to 8 through a table.
#include <cstring>
#include <new>

#include "engine/core/imageio/image_input.h"
#include "engine/core/imageio/image_read.h"

namespace {

constexpr std::uint32_t kMaxSample = 65535;

struct PpmInput {
  ImageInput pub;
  char format;  // '2', '3', '5' or '6'
  std::uint32_t maximum;
  std::uint8_t* scale;  // maximum + 1 entries
  std::uint8_t* raw;    // one file row of a raw file that needs the table
  std::size_t samples;  // per row
};

PpmInput* Ppm(ImageInput* input) { return reinterpret_cast<PpmInput*>(input); }

// A decimal number. Space, TAB, CR and LF before it are skipped, and so are comments ('#'
// to the end of the line), which also end a number; any other character before the digits is
// an error. The character after the digits is consumed; the end of the file may end the
// last sample, but not a number of the header. Large values stop growing above kMaxSample,
// which no field accepts.
std::uint32_t ReadNumber(j_compress_ptr object, std::FILE* file, bool in_header) {
  int c = 0;
  for (;;) {
    c = std::getc(file);
    if (c == EOF) InputFail(object, kInputShortFile);
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != EOF) c = std::getc(file);
      if (c == EOF) InputFail(object, kInputShortFile);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c < '0' || c > '9') InputFail(object, kInputBadHeader);
    break;
  }
  std::uint32_t value = 0;
  while (c >= '0' && c <= '9') {
    if (value <= kMaxSample) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    c = std::getc(file);
  }
  if (c == EOF && in_header) InputFail(object, kInputShortFile);
  if (c == '#') {
    while (c != '\n' && c != '\r' && c != EOF) c = std::getc(file);
  }
  return value;
}

// Samples above the maximum count as the maximum.
std::uint8_t Scaled(const PpmInput* ppm, std::uint32_t sample) {
  return ppm->scale[sample < ppm->maximum ? sample : ppm->maximum];
}

JDIMENSION PpmRows(j_compress_ptr object, ImageInput* input) {
  PpmInput* ppm = Ppm(input);
  std::FILE* file = input->file;
  JSAMPROW out = input->buffer[0];
  if (ppm->format == '2' || ppm->format == '3') {
    for (std::size_t i = 0; i < ppm->samples; ++i) out[i] = Scaled(ppm, ReadNumber(object, file, false));
  } else if (ppm->maximum == 255) {
    InputBytes(object, file, out, ppm->samples);
  } else if (ppm->maximum < 256) {
    InputBytes(object, file, ppm->raw, ppm->samples);
    for (std::size_t i = 0; i < ppm->samples; ++i) out[i] = Scaled(ppm, ppm->raw[i]);
  } else {
    // Two bytes a sample, the most significant first.
    InputBytes(object, file, ppm->raw, ppm->samples * 2);
    for (std::size_t i = 0; i < ppm->samples; ++i) {
      out[i] = Scaled(ppm, static_cast<std::uint32_t>(ppm->raw[2 * i] << 8 | ppm->raw[2 * i + 1]));
    }
  }
  return 1;
}

void PpmStart(j_compress_ptr object, ImageInput* input) {
  PpmInput* ppm = Ppm(input);
  std::FILE* file = input->file;
  if (InputByte(object, file) != 'P') InputFail(object, kInputNotThisFormat);
  ppm->format = static_cast<char>(InputByte(object, file));
  if (ppm->format != '2' && ppm->format != '3' && ppm->format != '5' && ppm->format != '6') {
    InputFail(object, kInputUnsupported);
  }
  const std::uint32_t width = ReadNumber(object, file, true);
  const std::uint32_t height = ReadNumber(object, file, true);
  ppm->maximum = ReadNumber(object, file, true);
  if (width == 0 || height == 0 || ppm->maximum == 0 || ppm->maximum > kMaxSample) InputFail(object, kInputBadHeader);
  const int components = ppm->format == '3' || ppm->format == '6' ? 3 : 1;
  InputSetImage(object, input, width, height, components);
  ppm->samples = std::size_t{width} * static_cast<std::size_t>(components);

  ppm->scale = static_cast<std::uint8_t*>(InputAlloc(object, ppm->maximum + 1));
  for (std::uint32_t v = 0; v <= ppm->maximum; ++v) {
    ppm->scale[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + ppm->maximum / 2) / ppm->maximum);
  }
  if ((ppm->format == '5' || ppm->format == '6') && ppm->maximum != 255) {
    ppm->raw = static_cast<std::uint8_t*>(InputAlloc(object, ppm->samples * (ppm->maximum < 256 ? 1 : 2)));
  }
}

void PpmFinish(j_compress_ptr, ImageInput*) {}

bool PpmSignature(const std::uint8_t* first) { return first[0] == 'P' && first[1] >= '0' && first[1] <= '9'; }

}  // namespace

ImageInput* PpmInit(j_compress_ptr object) {
  auto* ppm = new (InputAlloc(object, sizeof(PpmInput))) PpmInput{};
  ppm->pub.start = PpmStart;
  ppm->pub.rows = PpmRows;
  ppm->pub.finish = PpmFinish;
  return &ppm->pub;
}

int PpmRead(ImageHeader* header, Picture* picture, const char* path) {
  return ImageInputRead(header, picture, path, PpmSignature, PpmInit);
}
