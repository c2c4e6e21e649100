// The video and audio streams of a media file, as the media detector lists them: their kind,
// length and frame rate, read from the container without decoding anything.
#pragma once

#include <string>
#include <vector>

#include "platform/media/media_input.h"

namespace winplat {

struct MediaStreamFacts {
  bool video;         // else audio
  double length;      // seconds; 0 when the file does not say
  double frame_rate;  // frames per second of a video stream; 0 when the file does not say
};

// The streams of a file (a file-system path) in any of the common containers, in the file's
// order; pictures attached to a file (cover art) and streams of other kinds are left out.
// False with *error set when the file cannot be opened.
bool ListMediaStreams(const std::string& path, std::vector<MediaStreamFacts>* out, MediaOpenError* error);

}  // namespace winplat
