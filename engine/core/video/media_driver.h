// The "Media" movie driver: frames of every container and codec the media reader knows (AVI
// files that "Avi-Image" refuses, ASF/WMV, MPEG, MP4/MOV, Matroska ...), addressed by frame
// number through the stream's frame rate and length.
#pragma once

#include <cstdint>
#include <memory>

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

struct MediaReader {
  std::unique_ptr<winplat::VideoReader> reader;
  MediaStreamInfo info;
  int seek_mode;  // 1: frame numbers, 0: media time
};

// The frame count of a stream from its frame rate and length in seconds: a stream longer than
// 0.1 s without a rate counts 25 frames per second; a stream without a length or a rate has
// one frame; else length × rate, rounded, at least 1. The rate used goes to *counting_rate.
std::uint32_t MediaFrameCount(double frame_rate, double length, double* counting_rate);
// Where frame n (1 is the first) starts in seek mode 0, in 100-nanosecond units.
std::int64_t MediaFramePosition(std::uint32_t frame, double length, std::uint32_t frames);

// Opens the file's first video stream that a decoder exists for; null when none can be read.
MediaReader* MediaMovieOpen(const char* path, MovieInfo* info);
// Size, planes 3 and frame count. Always 1.
int MediaMovieInfo(MediaReader* reader, MovieInfo* info);
// Frame n (1 is the first) into the picture, over the smaller of both sizes: a picture with
// colour planes only gets them, one with colour and alpha planes also the frame's alpha (255
// where the stream has none); other plane sets give 0. No picture: 1 at once.
int MediaDetReadFrame(MediaReader* reader, Picture* picture, std::uint32_t frame);
void MediaDetClose(MediaReader* reader);
