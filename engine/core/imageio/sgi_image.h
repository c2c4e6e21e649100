// SGI image files: a 512-byte big-endian header, then the channels either verbatim (each
// channel's rows from the bottom row up) or run-length encoded (a table of row starts and a
// table of row lengths, channel after channel, followed by the coded rows). Rows travel as
// 16-bit values whatever the file's bytes per channel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/foundation/output_file.h"

constexpr int SGI_READ = 0;
constexpr int SGI_WRITE = 1;

constexpr int SGI_VERBATIM = 0;
constexpr int SGI_RLE = 1;

constexpr std::uint16_t kSgiMagic = 474;
constexpr std::uint32_t kSgiHeaderBytes = 512;
// Files of more samples (xsize x ysize x zsize) than this are refused before any table or
// data area is made for them.
constexpr std::uint64_t kSgiSampleBudget = std::uint64_t{1} << 28;

struct SgiImage {
  std::FILE* stream;
  OutputFile output;  // the file being written
  int mode;           // SGI_READ or SGI_WRITE
  int storage;        // SGI_VERBATIM or SGI_RLE
  int bytes_per_channel;
  std::uint16_t xsize;
  std::uint16_t ysize;
  std::uint16_t zsize;
  // Run-length files: where each row starts and how many bytes it holds, zsize x ysize
  // entries, channel 0 rows 0 to ysize - 1 first.
  std::vector<std::uint32_t> row_start;
  std::vector<std::uint32_t> row_length;
  std::uint32_t data_start;  // where the row data begin
  std::uint32_t data_end;    // written files: the end of the row data so far
  std::uint64_t position;    // where the stream stands
  std::uint64_t file_length; // files read: their length
  bool write_failed;         // a write to the file failed; the file cannot be completed
  std::vector<std::uint8_t> coded;  // one coded row
};

// Opens a file for reading (the other arguments are ignored and taken from the file) or
// creates one for writing with the given storage, bytes per channel (1 or 2) and sizes
// (each above 0). Null when the file cannot be opened, its header is not that of an SGI
// image, its tables or data do not fit in the file, or it holds more than the sample budget.
SgiImage* SgiOpen(const char* path, int mode, int storage, int bytes_per_channel, int xsize, int ysize,
                  int zsize);
// Reads row y (0 at the bottom) of channel z into xsize values: 0 or more, or -1 when the
// row is out of range or cannot be read or decoded.
int SgiGetRow(SgiImage* image, std::uint16_t* values, int y, int z);
// Writes row y of channel z from xsize values (the low byte of each in a file of one byte
// per channel): the coded row's length in bytes (0 for a verbatim file), or -1 when the row
// is out of range, was already written to a run-length file, or cannot be written.
int SgiPutRow(SgiImage* image, const std::uint16_t* values, int y, int z);
// Finishes and closes the file (a written file gets its tables and takes its name): the
// result of closing it (0), or -1 when there is no image, writing failed or closing failed.
int SgiClose(SgiImage* image);
// Closes an image being written without completing it; nothing is left at its path.
void SgiAbandon(SgiImage* image);

// Big-endian numbers on a stream: 1, or 0 at the end of the file or on an error.
int SgiGetShort(std::FILE* stream, std::uint16_t* value);
int SgiGetLong(std::FILE* stream, std::uint32_t* value);
int SgiPutShort(std::FILE* stream, std::uint16_t value);
int SgiPutLong(std::FILE* stream, std::uint32_t value);

// Decodes one coded row of n values from at most size bytes: the bytes used, or -1 when the
// row ends (a zero count) before n values, a packet would run past n values, or the bytes
// run out. Once n values are stored, only the closing zero count may follow; a row whose
// bytes end right there is complete too.
long SgiDecodeRle8(const std::uint8_t* coded, std::size_t size, std::uint16_t* values, std::uint32_t n);
// The same for files of two bytes per channel: counts and values are big-endian words.
long SgiDecodeRle16(const std::uint8_t* coded, std::size_t size, std::uint16_t* values, std::uint32_t n);
// Codes n values into out (at least SgiRleBound(n, 1) bytes; the low byte of each value) and
// ends the row with a zero count: the bytes written. Runs of three or more equal values become
// repeat packets, everything between them literal packets, at most 126 values a packet.
std::size_t SgiEncodeRle8(const std::uint16_t* values, std::uint32_t n, std::uint8_t* out);
// The same with big-endian words, for files of two bytes per channel.
std::size_t SgiEncodeRle16(const std::uint16_t* values, std::uint32_t n, std::uint8_t* out);
// The most bytes a coded row of n values can take.
constexpr std::size_t SgiRleBound(std::uint32_t n, int bytes_per_channel) {
  return (2 * static_cast<std::size_t>(n) + 1) * static_cast<std::size_t>(bytes_per_channel);
}
