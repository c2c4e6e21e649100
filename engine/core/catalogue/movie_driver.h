// Movie drivers: each row serves some file extensions and opens, describes, reads and closes
// movies of them. Whoever keeps a movie open keeps its OpenMovie. The process's list of
// drivers is installed through MovieDriverListSet by the module that provides the drivers
// (tests install fakes); until then the list is empty and no movie opens.
#pragma once

#include <cstdint>

struct Picture;

using MovieHandle = void*;

struct MovieInfo {
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t planes;  // 3 colour, 4 colour with alpha, 0 unknown
  std::uint32_t frames;
};

struct MovieFrameRequest {
  Picture* picture;     // filled with the frame; its size must be the movie's
  std::uint32_t frame;  // 1 is the first frame
};

struct MovieDriver {
  const char* name;
  // Extensions without the '.', compared without regard to case; null where a row has fewer.
  // An empty extension accepts every file.
  const char* extensions[6];
  // The movie, with its info filled, or null when this driver cannot read the file.
  MovieHandle (*open)(const char* path, MovieInfo* info);
  void (*close)(MovieHandle movie);
  int (*info)(MovieHandle movie, MovieInfo* info);
  int (*read_frame)(MovieHandle movie, const MovieFrameRequest* request);
};

struct OpenMovie {
  const MovieDriver* driver;
  MovieHandle handle;  // non-null while the movie is open
};

// The process's drivers in the order they are tried, ended by null.
const MovieDriver* const* MovieDriverList();
// Installs the process's drivers (a null-ended array that outlives its use); null empties the
// list. Movies already open stay with the drivers that opened them.
void MovieDriverListSet(const MovieDriver* const* list);

// Tries the drivers of list (null-ended) that serve the path's extension, in order; every
// driver is a candidate for a file name without a '.'. 1 with the first movie a driver opens
// in *out, or 0 with out's handle null.
int MovieDriverOpen(const char* path, MovieInfo* info, const MovieDriver* const* list, OpenMovie* out);
// Closes an open movie through its driver and forgets the handle.
void MovieDriverClose(OpenMovie* movie);
// The driver's read of one frame: 1, or 0 (also when the movie is not open).
int MovieDriverReadFrame(const OpenMovie* movie, const MovieFrameRequest* request);
