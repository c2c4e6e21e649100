/*
 * Reads and writes SGI images row by row through an SgiImage handle, in any row order. Opening for
 * reading checks the header and the space for tables or data against the file length before rows
 * are fetched. Opening for writing lays down the header and zeros; verbatim rows then overwrite
 * their fixed slots, while coded rows are appended at data_end and noted in tables kept in memory.
 * SgiClose writes those tables and commits the output, so a run-length file is complete only after
 * it. The position field mirrors the stream and saves needless seeks.
 */
#include "engine/core/imageio/sgi_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

#include "platform/win/files.h"

namespace {

// A packet's count has seven bits and 0x80 marks a literal, so 126 fits beside the flag.
constexpr std::uint32_t kPacketMax = 126;
constexpr std::size_t kNameBytes = 80;

// One unit of a coded row: a byte, or a big-endian word in files of two bytes per channel.
struct Byte8 {
  static constexpr std::size_t kSize = 1;
  static std::uint16_t Get(const std::uint8_t* p) { return p[0]; }
  static void Put(std::uint8_t* p, std::uint16_t v) { p[0] = static_cast<std::uint8_t>(v); }
  // The encoder compares and stores only the low byte, so 0x0105 and 0x0205 form one run of 0x05.
  static std::uint16_t Value(std::uint16_t v) { return v & 0xFF; }
};
struct Word16 {
  static constexpr std::size_t kSize = 2;
  static std::uint16_t Get(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
  static void Put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
  }
  static std::uint16_t Value(std::uint16_t v) { return v; }
};

// Expands packets until n values are stored. A head with 0x80 set is followed by count separate
// units, one without it by a single unit to repeat. With Byte8 and n = 5, the bytes 83 01 02 03 02
// 09 00 give 1, 2, 3, 9, 9 and the result is 7.
template <class Unit>
long DecodeRle(const std::uint8_t* coded, std::size_t size, std::uint16_t* values, std::uint32_t n) {
  const std::size_t units = size / Unit::kSize;
  std::size_t in = 0;
  std::uint32_t out = 0;
  while (out < n) {
    if (in >= units) return -1;
    const std::uint16_t head = Unit::Get(coded + in++ * Unit::kSize);
    const std::uint32_t count = head & 0x7F;
    // A row ends at a zero count; every row holds exactly n values.
    if (count == 0 || count > n - out) return -1;
    if (head & 0x80) {
      if (units - in < count) return -1;
      for (std::uint32_t k = 0; k < count; ++k) values[out + k] = Unit::Get(coded + (in + k) * Unit::kSize);
      in += count;
    } else {
      if (in >= units) return -1;
      const std::uint16_t v = Unit::Get(coded + in++ * Unit::kSize);
      std::fill_n(values + out, count, v);
    }
    out += count;
  }
  // What follows a full row can only be its closing zero count.
  if (in < units) {
    // Only the low seven bits are tested, as in the loop, and the closing unit counts towards the
    // bytes used.
    if (Unit::Get(coded + in * Unit::kSize) & 0x7F) return -1;
    ++in;
  }
  return static_cast<long>(in * Unit::kSize);
}

// Alternates a literal stretch, possibly empty, with one repeat, and closes with a zero count.
// With Byte8, the values 1, 2, 7, 7, 7 become 82 01 02 03 07 00. A lone value costs two units and
// the end one more, so a row of one value takes 3 units, exactly its SgiRleBound.
template <class Unit>
std::size_t EncodeRle(const std::uint16_t* values, std::uint32_t n, std::uint8_t* out) {
  std::uint8_t* o = out;
  const auto put = [&o](std::uint16_t v) {
    Unit::Put(o, v);
    o += Unit::kSize;
  };
  const auto at = [values](std::uint32_t i) { return Unit::Value(values[i]); };
  std::uint32_t i = 0;
  while (i < n) {
    // The literal stretch ends where three equal values begin; when none do before the end
    // of the row, the last one or two values go out as a repeat.
    const std::uint32_t literal_from = i;
    std::uint32_t j = i;
    while (j + 2 < n && !(at(j) == at(j + 1) && at(j + 1) == at(j + 2))) ++j;
    // When i is already n - 1, n - 2 would lie behind it and the literal length would wrap, hence
    // the maximum with i. For 1, 2, 3, 4 the literal holds 1 and 2, then 3 and 4 each become a
    // repeat of one.
    if (j + 2 >= n) j = std::max(i, n >= 2 ? n - 2 : 0);
    for (std::uint32_t left = j - literal_from; left > 0;) {
      const std::uint32_t todo = std::min(left, kPacketMax);
      put(static_cast<std::uint16_t>(0x80 | todo));
      for (std::uint32_t k = 0; k < todo; ++k) put(at(i + k));
      i += todo;
      left -= todo;
    }
    const std::uint16_t repeat = at(i);
    std::uint32_t end = i + 1;
    while (end < n && at(end) == repeat) ++end;
    // A run of 300 splits into repeats of 126, 126 and 48.
    for (std::uint32_t left = end - i; left > 0;) {
      const std::uint32_t todo = std::min(left, kPacketMax);
      put(static_cast<std::uint16_t>(todo));
      put(repeat);
      left -= todo;
    }
    i = end;
  }
  put(0);
  return static_cast<std::size_t>(o - out);
}

bool SeekTo(SgiImage* image, std::uint64_t offset) {
  if (image->position == offset) return true;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      fseeko(image->stream, static_cast<off_t>(offset), SEEK_SET) != 0) {
    // After a failed seek the stream's place is unknown; the largest value matches no row offset,
    // so the next call has to seek again.
    image->position = std::numeric_limits<std::uint64_t>::max();
    return false;
  }
  image->position = offset;
  return true;
}

bool ReadBytes(SgiImage* image, std::uint8_t* bytes, std::size_t count) {
  const std::size_t got = std::fread(bytes, 1, count, image->stream);
  image->position += got;
  return got == count;
}

bool WriteBytes(SgiImage* image, const std::uint8_t* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, image->stream) != count) {
    // The flag is never cleared: SgiPutRow then refuses further rows and SgiClose abandons the
    // file.
    image->write_failed = true;
    image->position = std::numeric_limits<std::uint64_t>::max();
    return false;
  }
  image->position += count;
  return true;
}

// Sizes a zero-filled table; false when memory runs out.
template <class T>
bool Reserve(std::vector<T>* table, std::uint64_t count) {
  try {
    table->assign(static_cast<std::size_t>(count), T{});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::uint64_t Samples(const SgiImage* image) {
  return std::uint64_t{image->xsize} * image->ysize * image->zsize;
}

// Byte offset of a verbatim row, with all rows of channel 0 first. For xsize 100, ysize 50 and two
// bytes per channel, y = 2 and z = 1 give row 52 and offset 512 + 52 * 200 = 10912.
std::uint64_t RowOffset(const SgiImage* image, int y, int z) {
  const std::uint64_t row = static_cast<std::uint64_t>(y) + static_cast<std::uint64_t>(z) * image->ysize;
  return kSgiHeaderBytes + row * image->xsize * static_cast<std::uint64_t>(image->bytes_per_channel);
}

bool InRange(const SgiImage* image, int y, int z) {
  return image && y >= 0 && z >= 0 && y < image->ysize && z < image->zsize;
}

std::uint16_t GetBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void PutBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void PutBE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 places would not
// fit a signed int.
std::uint32_t GetBE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Once the image holds the stream, failures go through SgiClose, because deleting the SgiImage
// alone would not close the plain FILE pointer.
SgiImage* OpenForReading(const char* path) {
  std::FILE* stream = winplat::OpenFileStream(path, "rb");
  if (!stream) return nullptr;
  std::unique_ptr<SgiImage> image(new (std::nothrow) SgiImage{});
  if (!image) {
    std::fclose(stream);
    return nullptr;
  }
  image->stream = stream;
  image->mode = SGI_READ;
  struct stat st;
  if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) {
    SgiClose(image.release());
    return nullptr;
  }
  image->file_length = static_cast<std::uint64_t>(st.st_size);

  std::uint8_t head[20] = {};
  const bool read = ReadBytes(image.get(), head, sizeof head);
  image->storage = head[2];
  image->bytes_per_channel = head[3];
  image->xsize = GetBE16(head + 6);
  image->ysize = GetBE16(head + 8);
  image->zsize = GetBE16(head + 10);
  const bool valid = read && GetBE16(head) == kSgiMagic &&
                     (image->storage == SGI_VERBATIM || image->storage == SGI_RLE) &&
                     (image->bytes_per_channel == 1 || image->bytes_per_channel == 2) && image->xsize > 0 &&
                     image->ysize > 0 && image->zsize > 0 && Samples(image.get()) <= kSgiSampleBudget &&
                     image->file_length >= kSgiHeaderBytes;
  if (!valid) {
    SgiClose(image.release());
    return nullptr;
  }

  const std::uint64_t rows = std::uint64_t{image->ysize} * image->zsize;
  if (image->storage == SGI_VERBATIM) {
    // Row 0 of channel zsize would start right after the last row, so this offset is the end of
    // the data.
    if (RowOffset(image.get(), 0, image->zsize) > image->file_length) {
      SgiClose(image.release());
      return nullptr;
    }
    if (!Reserve(&image->coded, static_cast<std::size_t>(image->xsize) * static_cast<std::size_t>(image->bytes_per_channel))) {
      SgiClose(image.release());
      return nullptr;
    }
    return image.release();
  }
  // Both tables must lie in the file before either is allocated.
  if (kSgiHeaderBytes + 8 * rows > image->file_length || !SeekTo(image.get(), kSgiHeaderBytes)) {
    SgiClose(image.release());
    return nullptr;
  }
  // The length table is not loaded: a buffer of SgiRleBound bytes holds the longest row the
  // encoder makes, and the packets themselves tell where a row ends.
  if (!Reserve(&image->row_start, rows) || !Reserve(&image->coded, SgiRleBound(image->xsize, image->bytes_per_channel))) {
    SgiClose(image.release());
    return nullptr;
  }
  std::uint8_t chunk[4096];
  for (std::uint64_t i = 0; i < rows;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(rows - i, sizeof chunk / 4));
    if (!ReadBytes(image.get(), chunk, 4 * n)) {
      SgiClose(image.release());
      return nullptr;
    }
    for (std::size_t k = 0; k < n; ++k) image->row_start[i + k] = GetBE32(chunk + 4 * k);
    i += n;
  }
  // This fits 32 bits: the sample budget allows at most 2^28 rows, which makes 2^31 + 512.
  image->data_start = static_cast<std::uint32_t>(kSgiHeaderBytes + 8 * rows);
  return image.release();
}

// The argument and budget checks come before Create, so bad arguments touch no file; once the
// output exists, failures go through SgiAbandon.
SgiImage* OpenForWriting(const char* path, int storage, int bytes_per_channel, int xsize, int ysize, int zsize) {
  constexpr int kMax = std::numeric_limits<std::uint16_t>::max();
  if (xsize <= 0 || ysize <= 0 || zsize <= 0 || xsize > kMax || ysize > kMax || zsize > kMax ||
      (bytes_per_channel != 1 && bytes_per_channel != 2) || (storage != SGI_VERBATIM && storage != SGI_RLE))
    return nullptr;
  std::unique_ptr<SgiImage> image(new (std::nothrow) SgiImage{});
  if (!image) return nullptr;
  image->mode = SGI_WRITE;
  image->storage = storage;
  image->bytes_per_channel = bytes_per_channel;
  image->xsize = static_cast<std::uint16_t>(xsize);
  image->ysize = static_cast<std::uint16_t>(ysize);
  image->zsize = static_cast<std::uint16_t>(zsize);
  const std::uint64_t rows = std::uint64_t{image->ysize} * image->zsize;
  if (Samples(image.get()) > kSgiSampleBudget) return nullptr;
  if (!image->output.Create(path)) return nullptr;
  image->stream = image->output.stream();

  std::array<std::uint8_t, kSgiHeaderBytes> head{};
  PutBE16(head.data(), kSgiMagic);
  head[2] = static_cast<std::uint8_t>(storage);
  head[3] = static_cast<std::uint8_t>(bytes_per_channel);
  PutBE16(head.data() + 4, 3);
  PutBE16(head.data() + 6, image->xsize);
  PutBE16(head.data() + 8, image->ysize);
  PutBE16(head.data() + 10, image->zsize);
  PutBE32(head.data() + 12, bytes_per_channel == 1 ? 0 : static_cast<std::uint32_t>(-32768));
  PutBE32(head.data() + 16, bytes_per_channel == 1 ? 255 : 32767);
  static_assert(24 + kNameBytes <= kSgiHeaderBytes);
  if (!WriteBytes(image.get(), head.data(), head.size())) {
    SgiAbandon(image.release());
    return nullptr;
  }

  // The data area (verbatim) or both tables (run-length) start out as zeros.
  const std::uint64_t zeros = storage == SGI_VERBATIM ? Samples(image.get()) * bytes_per_channel : 8 * rows;
  static const std::uint8_t kZeros[4096] = {};
  for (std::uint64_t left = zeros; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof kZeros));
    if (!WriteBytes(image.get(), kZeros, n)) {
      SgiAbandon(image.release());
      return nullptr;
    }
    left -= n;
  }
  if (storage == SGI_RLE) {
    if (!Reserve(&image->row_start, rows) || !Reserve(&image->row_length, rows) ||
        !Reserve(&image->coded, SgiRleBound(image->xsize, bytes_per_channel))) {
      SgiAbandon(image.release());
      return nullptr;
    }
    image->data_start = static_cast<std::uint32_t>(kSgiHeaderBytes + 8 * rows);
    image->data_end = image->data_start;
  }
  return image.release();
}

}  // namespace

SgiImage* SgiOpen(const char* path, int mode, int storage, int bytes_per_channel, int xsize, int ysize,
                  int zsize) {
  if (!path) return nullptr;
  if (mode == SGI_READ) return OpenForReading(path);
  if (mode == SGI_WRITE) return OpenForWriting(path, storage, bytes_per_channel, xsize, ysize, zsize);
  return nullptr;
}

// Verbatim rows lie at a computed offset, run-length rows at the one in row_start. On -1 the
// values may already be partly overwritten by decoding.
int SgiGetRow(SgiImage* image, std::uint16_t* values, int y, int z) {
  if (!InRange(image, y, z) || !values || image->mode != SGI_READ) return -1;
  const std::size_t n = image->xsize;
  if (image->storage == SGI_VERBATIM) {
    if (!SeekTo(image, RowOffset(image, y, z))) return -1;
    std::uint8_t* raw = image->coded.data();
    if (!ReadBytes(image, raw, n * static_cast<std::size_t>(image->bytes_per_channel))) return -1;
    for (std::size_t i = 0; i < n; ++i) values[i] = image->bytes_per_channel == 1 ? raw[i] : GetBE16(raw + 2 * i);
    return 0;
  }
  const std::uint32_t start = image->row_start[static_cast<std::size_t>(z) * image->ysize + y];
  if (start >= image->file_length || !SeekTo(image, start)) return -1;
  // The coded length is not looked up, so this asks for the most a row can take, cut at the end of
  // the file. Bytes of a following row may come along; the decoder stops after this row's closing
  // zero count.
  const std::size_t size = static_cast<std::size_t>(
      std::min<std::uint64_t>(image->coded.size(), image->file_length - start));
  const std::size_t got = std::fread(image->coded.data(), 1, size, image->stream);
  image->position += got;
  const long used = image->bytes_per_channel == 1 ? SgiDecodeRle8(image->coded.data(), got, values, image->xsize)
                                                  : SgiDecodeRle16(image->coded.data(), got, values, image->xsize);
  return used < 0 ? -1 : 0;
}

int SgiPutRow(SgiImage* image, const std::uint16_t* values, int y, int z) {
  if (!InRange(image, y, z) || !values || image->mode != SGI_WRITE || image->write_failed) return -1;
  const std::size_t n = image->xsize;
  if (image->storage == SGI_VERBATIM) {
    if (!SeekTo(image, RowOffset(image, y, z))) return -1;
    std::uint8_t bytes[512];
    const std::size_t per = sizeof bytes / static_cast<std::size_t>(image->bytes_per_channel);
    for (std::size_t i = 0; i < n;) {
      const std::size_t todo = std::min(per, n - i);
      for (std::size_t k = 0; k < todo; ++k) {
        if (image->bytes_per_channel == 1)
          bytes[k] = static_cast<std::uint8_t>(values[i + k]);
        else
          PutBE16(bytes + 2 * k, values[i + k]);
      }
      if (!WriteBytes(image, bytes, todo * static_cast<std::size_t>(image->bytes_per_channel))) return -1;
      i += todo;
    }
    return 0;
  }
  const std::size_t slot = static_cast<std::size_t>(z) * image->ysize + y;
  // Zero marks a row not yet written: row data begin behind the header and tables, so no real
  // start is 0.
  if (image->row_start[slot] != 0) return -1;
  const std::size_t length = image->bytes_per_channel == 1
                                 ? SgiEncodeRle8(values, image->xsize, image->coded.data())
                                 : SgiEncodeRle16(values, image->xsize, image->coded.data());
  // Row offsets are 32-bit.
  if (std::uint64_t{image->data_end} + length > std::numeric_limits<std::uint32_t>::max()) return -1;
  // Rows are appended in the order of the calls, whatever y and z are; the table slot keeps their
  // place in the image.
  if (!SeekTo(image, image->data_end)) {
    image->write_failed = true;
    return -1;
  }
  if (!WriteBytes(image, image->coded.data(), length)) return -1;
  // Recorded only after the bytes are out, so a failed write leaves no entry.
  image->row_start[slot] = image->data_end;
  image->row_length[slot] = static_cast<std::uint32_t>(length);
  image->data_end += static_cast<std::uint32_t>(length);
  return static_cast<int>(length);
}

// Frees the image whatever the result, so the handle must not be used again, even after -1.
int SgiClose(SgiImage* image) {
  if (!image) return -1;
  std::unique_ptr<SgiImage> owned(image);
  if (image->mode == SGI_READ) return image->stream && std::fclose(image->stream) == 0 ? 0 : -1;

  bool ok = !image->write_failed;
  if (ok && image->storage == SGI_RLE) {
    // Goes back over the zeros written at opening: the start table first, the length table right
    // behind it, four bytes a row in each.
    ok = SeekTo(image, kSgiHeaderBytes);
    std::uint8_t word[4];
    for (const auto* table : {&image->row_start, &image->row_length}) {
      for (std::size_t i = 0; ok && i < table->size(); ++i) {
        PutBE32(word, (*table)[i]);
        ok = WriteBytes(image, word, sizeof word);
      }
    }
  }
  if (!ok) {
    image->output.Abandon();
    return -1;
  }
  return image->output.Commit() ? 0 : -1;
}

// Frees the handle too; an image opened for reading is simply closed.
void SgiAbandon(SgiImage* image) {
  if (!image) return;
  if (image->mode == SGI_READ) {
    SgiClose(image);
    return;
  }
  image->output.Abandon();
  delete image;
}

// On failure *value keeps its old content.
int SgiGetShort(std::FILE* stream, std::uint16_t* value) {
  std::uint8_t b[2];
  if (std::fread(b, 1, 2, stream) != 2) return 0;
  *value = GetBE16(b);
  return 1;
}

int SgiGetLong(std::FILE* stream, std::uint32_t* value) {
  std::uint8_t b[4];
  if (std::fread(b, 1, 4, stream) != 4) return 0;
  *value = GetBE32(b);
  return 1;
}

int SgiPutShort(std::FILE* stream, std::uint16_t value) {
  std::uint8_t b[2];
  PutBE16(b, value);
  return std::fwrite(b, 1, 2, stream) == 2 ? 1 : 0;
}

int SgiPutLong(std::FILE* stream, std::uint32_t value) {
  std::uint8_t b[4];
  PutBE32(b, value);
  return std::fwrite(b, 1, 4, stream) == 4 ? 1 : 0;
}

// This and the three functions below only choose the unit size; the packet logic is shared.
long SgiDecodeRle8(const std::uint8_t* coded, std::size_t size, std::uint16_t* values, std::uint32_t n) {
  return DecodeRle<Byte8>(coded, size, values, n);
}

long SgiDecodeRle16(const std::uint8_t* coded, std::size_t size, std::uint16_t* values, std::uint32_t n) {
  return DecodeRle<Word16>(coded, size, values, n);
}

// With n = 0 only the closing zero count is written and the result is 1.
std::size_t SgiEncodeRle8(const std::uint16_t* values, std::uint32_t n, std::uint8_t* out) {
  return EncodeRle<Byte8>(values, n, out);
}

// Heads are words too: the value 0x1234 three times gives 00 03 12 34 00 00, six bytes.
std::size_t SgiEncodeRle16(const std::uint16_t* values, std::uint32_t n, std::uint8_t* out) {
  return EncodeRle<Word16>(values, n, out);
}
