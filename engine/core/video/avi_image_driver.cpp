/*
 * Opens a movie through the platform's video reader, keeps its size and frame range in an
 * AviState, and turns decoded frames into pictures. AviOpenRead must succeed first, since the
 * other calls use its state unchecked. A read compares the picture with the stored size, asks the
 * reader for the frame and leaves the conversion to MovieFrameToPicture.
 */
#include "engine/core/video/avi_image_driver.h"

#include <new>

#include "engine/core/video/avi_error.h"
#include "engine/core/video/movie_frame.h"
#include "platform/win/path_map.h"

namespace {

int ErrorOfOpen(winplat::VideoOpenError error) {
  switch (error) {
    case winplat::VideoOpenError::kNoMemory: return AVI_ERR_MEMORY;
    case winplat::VideoOpenError::kNoVideo:
    case winplat::VideoOpenError::kNoDecoder: return AVI_ERR_FORMAT;
    default: return AVI_ERR_OPEN;
  }
}

// Planes by the stored format's bits per pixel; 0 for a depth the reader does not take.
std::uint8_t PlanesOfDepth(std::uint16_t bit_count) {
  switch (bit_count) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

}  // namespace

AviState* AviOpenRead(const char* path, MovieInfo* info) {
  AviSetLastError(AVI_OK);
  winplat::MappedPath mapped;
  if (!path || !winplat::MapPath(path, &mapped)) {
    AviSetLastError(AVI_ERR_OPEN);
    return nullptr;
  }
  auto* state = new (std::nothrow) AviState;
  if (!state) {
    AviSetLastError(AVI_ERR_MEMORY);
    return nullptr;
  }
  winplat::VideoOpenError error;
  state->reader = winplat::VideoReader::Open(mapped.path, winplat::VideoContainers::kAvi, &error);
  // Without a reader planes is 0 as well, so the next test catches both a failed open and an
  // unusable depth; the reader pointer then tells which error to report.
  const std::uint8_t planes = state->reader ? PlanesOfDepth(state->reader->facts().bit_count) : 0;
  if (!state->reader || planes == 0) {
    AviSetLastError(state->reader ? AVI_ERR_FORMAT : ErrorOfOpen(error));
    AviClose(state);
    return nullptr;
  }
  const winplat::VideoStreamFacts& facts = state->reader->facts();
  state->width = facts.width;
  state->height = facts.height;
  state->bit_count = facts.bit_count;
  state->first = 0;
  // A count that is zero, negative or too large for 32 bits becomes 0: the file still opens but
  // reports no frames.
  state->end = facts.frames > 0 && facts.frames <= UINT32_MAX ? static_cast<std::uint32_t>(facts.frames) : 0;
  // Must come before planes is set, because AviGetInfo writes 0 there.
  AviGetInfo(state, info);
  info->planes = planes;
  return state;
}

int AviGetInfo(AviState* state, MovieInfo* info) {
  info->width = static_cast<std::uint32_t>(state->width);
  info->height = static_cast<std::uint32_t>(state->height);
  info->planes = 0;
  info->frames = state->end - state->first;
  return 1;
}

int AviReadFrame(AviState* state, Picture* picture, std::uint32_t frame) {
  AviSetLastError(AVI_OK);
  if (!picture || picture->width != state->width || picture->height != state->height) {
    AviSetLastError(AVI_ERR_SIZE);
    return 0;
  }
  // Returns 0 with the last error still AVI_OK, as neither the file nor the size is at fault.
  if ((picture->kind != PICTURE_COLOUR && picture->kind != PICTURE_PLANES) || !PictureHasColourPlanes(picture))
    return 0;
  // Frame 0 is refused before the subtraction. With first 0, frame 1 reads index 0; the end
  // position is not checked here, so a frame past it is left to the reader.
  const winplat::PackedFrame* decoded =
      frame >= 1 ? state->reader->ReadFrameByIndex(static_cast<std::int64_t>(state->first) + frame - 1) : nullptr;
  if (!decoded) {
    AviSetLastError(AVI_ERR_FRAME);
    return 0;
  }
  MovieFrameToPicture(*decoded, picture, state->width, state->height, picture->kind == PICTURE_PLANES);
  return 1;
}
