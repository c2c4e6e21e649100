// The "Media" movie driver: frames of every container and codec the media reader knows (AVI
// files that "Avi-Image" refuses, ASF/WMV, MPEG, MP4/MOV, Matroska ...), addressed by frame
// number through the stream's frame rate and length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/catalogue/movie_driver.h"
#include "platform/media/video_reader.h"

struct MediaStreamInfo {
  std::int32_t width;    // of the frames handed out
  std::int32_t height;
  double frame_rate;     // -1 when the stream gives none (or one below 1e-9)
  double length;         // seconds; 0 when none
  std::uint32_t frames;
  double counting_rate;  // the rate the frame count was made with
};

// Takes one line of the reader's log, ended by a line feed.
using MediaLogFn = void (*)(const char* line);

struct MediaReader {
  std::unique_ptr<winplat::VideoReader> reader;
  MediaLogFn log;     // none: failures are not told
  std::string path;   // as opened; names the file in the log
  MediaStreamInfo info;
  std::uint16_t native_bit_count;  // of the stored format; 0 when the container gives none
  int seek_mode;  // 1: frame numbers, 0: media time
};

// The frame count of a stream from its frame rate and length in seconds: a stream longer than
// 0.1 s without a rate counts 25 frames per second; a stream without a length or a rate has
// one frame; else length × rate, rounded, at least 1. The rate used goes to *counting_rate.
std::uint32_t MediaFrameCount(double frame_rate, double length, double* counting_rate);
// Where frame n (1 is the first) starts in seek mode 0, in 100-nanosecond units.
std::int64_t MediaFramePosition(std::uint32_t frame, double length, std::uint32_t frames);

// A reader with no stream yet; null when memory runs out.
MediaReader* MediaDetCreate();
// Opens the file's first video stream that a decoder exists for: 1, or 0 when none can be read.
int MediaDetOpenPath(MediaReader* reader, const char* path);
// MediaDetCreate and MediaDetOpenPath: the reader, or null (nothing left behind) on failure.
MediaReader* MediaMovieOpen(const char* path, MovieInfo* info);
// Hands every later failure of the reader to the callback as one line that names the failed
// step, the file in double quotes and the step's result code, e.g.
//   cannot open file "C:\clips\a.wmv" hr=0x80004005
void MediaDetSetLog(MediaReader* reader, MediaLogFn log);
// The bytes the reader's frames take while read: five frames as handed out (4 bytes a pixel)
// and two of the stored format. 0 when no stream is open.
std::uint64_t MediaDetMemoryEstimate(const MediaReader* reader);
// Size, planes 3 and frame count. Always 1.
int MediaMovieInfo(MediaReader* reader, MovieInfo* info);
// Frame n (1 is the first) into the picture, over the smaller of both sizes: a picture with
// colour planes only gets them, one with colour and alpha planes also the frame's alpha (255
// where the stream has none); other plane sets give 0. No picture: 1 at once.
int MediaDetReadFrame(MediaReader* reader, Picture* picture, std::uint32_t frame);
void MediaDetClose(MediaReader* reader);
