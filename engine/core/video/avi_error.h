// The process-wide last error of the AVI reader and writer: set by every failing call, cleared
// at the start of the calls that report through it. The numbers are those the engine has
// always reported; 5 and 6 (a display context or bitmap for drawing frames) and 7 (a frame
// decompressor made at the first read) do not occur, since frames are decoded straight into
// rows and the decoder is made when the file is opened.
#pragma once

constexpr int AVI_OK = 0;
constexpr int AVI_ERR_MEMORY = 1;
constexpr int AVI_ERR_FORMAT = 2;          // no video stream, or a format that cannot be used
constexpr int AVI_ERR_SIZE = 3;            // the picture's size differs from the movie's
constexpr int AVI_ERR_FRAME = 9;           // the frame cannot be read
constexpr int AVI_ERR_DEPTH = 10;          // the writer's depth is not supported
constexpr int AVI_ERR_WRITE = 11;          // a write failed
constexpr int AVI_ERR_OPEN = 12;           // the file cannot be opened or created
constexpr int AVI_ERR_BAD_FORMAT = 14;     // the writer's size, rate or format is refused
constexpr int AVI_ERR_STREAM = 15;         // the stream cannot be created
constexpr int AVI_ERR_COMPRESSED = 16;     // the compressed stream cannot be created

int AviLastError();
void AviSetLastError(int code);
