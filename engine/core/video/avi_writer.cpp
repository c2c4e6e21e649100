/*
 * Describes compressors, searches for a frame size that one accepts, and writes pictures as the
 * frames of an AVI stream. AviWriterCreate checks the parameters, opens the output and makes a
 * muxer on it. AviWriteFrame then lays out each picture as rows in a reused buffer and passes them
 * to that muxer, and AviClose must follow to complete the file. Size, depth and stride are fixed
 * in the state at creation, so the frames of one stream share them.
 */
#include "engine/core/video/avi_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/kernels/pixel_convert.h"
#include "engine/core/video/avi_error.h"
#include "platform/media/video_compressors.h"

namespace {

// Quality words of the compressor scale 0..10000 and the engine's 0..65535.
std::uint16_t QualityToWord(std::uint32_t quality) { return static_cast<std::uint16_t>(quality * 65535 / 10000); }
// Both conversions round down, so a round trip can lose a step: 7500 becomes the word 49151, which
// comes back as 7499.
int QualityFromWord(std::uint16_t word) { return static_cast<int>(static_cast<std::uint32_t>(word) * 10000 / 65535); }

// A null source gives an empty string and a long one is cut: a size of 16 keeps 15 characters. The
// size must be at least 1, as size - 1 would wrap.
void CopyText(char* to, std::size_t size, const char* from) {
  std::size_t n = from ? std::strlen(from) : 0;
  n = std::min(n, size - 1);
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}

std::uint8_t CapabilitiesOf(std::uint32_t flags) {
  std::uint8_t c = 0;
  if (flags & winplat::VIDCF_COMPRESSFRAMES) c |= AVI_CAN_COMPRESS_FRAMES;
  if (flags & winplat::VIDCF_CRUNCH) c |= AVI_CAN_CRUNCH;
  if (flags & winplat::VIDCF_DRAW) c |= AVI_CAN_DRAW;
  if (flags & winplat::VIDCF_FASTTEMPORALC) c |= AVI_CAN_FAST_TEMPORAL_C;
  // Any one of bits 7 to 15 is enough to set this capability.
  if (flags & 0xFF80u) c |= AVI_CAN_FAST_TEMPORAL_D;
  if (flags & winplat::VIDCF_QUALITY) c |= AVI_CAN_QUALITY;
  if (flags & winplat::VIDCF_TEMPORAL) c |= AVI_CAN_TEMPORAL;
  return c;
}

int Fail(int code) {
  AviSetLastError(code);
  return 0;
}

AviState* FailNull(int code) {
  AviSetLastError(code);
  return nullptr;
}

int ErrorOfMux(winplat::AviMuxError error) {
  switch (error) {
    case winplat::AviMuxError::kStream: return AVI_ERR_STREAM;
    case winplat::AviMuxError::kCompressor: return AVI_ERR_COMPRESSED;
    case winplat::AviMuxError::kFormat: return AVI_ERR_BAD_FORMAT;
    case winplat::AviMuxError::kWrite: return AVI_ERR_WRITE;
    case winplat::AviMuxError::kNoMemory: return AVI_ERR_MEMORY;
    case winplat::AviMuxError::kNone: break;
  }
  return AVI_OK;
}

// Keeps the top five bits, so 255 becomes 31 and 7 becomes 0. A missing plane reads as 0.
std::uint8_t Reduce5(const Picture* picture, int plane, std::int32_t x, std::int32_t y) {
  return picture->planes[plane] ? static_cast<std::uint8_t>(*PictureAt(picture, plane, x, y) >> 3) : 0;
}

// The picture as the frame's rows, bottom row first; false when the picture lacks what the
// depth is made from.
bool FillRows(const Picture* picture, std::uint16_t bit_count, std::uint32_t stride, std::uint8_t* rows) {
  const std::int32_t w = picture->width;
  const std::int32_t h = picture->height;
  const bool colour_kind = picture->kind == PICTURE_COLOUR || picture->kind == PICTURE_PLANES;
  const bool colour = colour_kind && picture->planes[PLANE_INDEX_RED] && picture->planes[PLANE_INDEX_GREEN] &&
                      picture->planes[PLANE_INDEX_BLUE];
  auto row = [&](std::int32_t y) { return rows + static_cast<std::size_t>(h - 1 - y) * stride; };
  switch (bit_count) {
    case 8: {
      if (picture->kind < PICTURE_GREY || picture->kind > PICTURE_PLANES) return false;
      // The alpha plane is preferred when there is one, so a colour picture with alpha is written
      // as its mask; otherwise the red plane's place is used.
      const int plane = picture->planes[PLANE_INDEX_ALPHA] ? PLANE_INDEX_ALPHA : PLANE_INDEX_RED;
      if (!picture->planes[plane]) return false;
      // Copies the w pixels only. The padding up to the stride keeps the zeros the buffer was
      // created with.
      for (std::int32_t y = 0; y < h; ++y) std::memcpy(row(y), PictureAt(picture, plane, 0, y), static_cast<std::size_t>(w));
      return true;
    }
    case 16:
      // Asks for a colour kind but not for all three planes, since Reduce5 supplies 0 for a
      // missing one.
      if (!colour_kind) return false;
      for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* out = row(y);
        for (std::int32_t x = 0; x < w; ++x) {
          // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4. Red 255, green 128 and blue 8
          // reduce to 31, 16 and 1 and give 0x7E01, stored low byte first as 01 7E.
          const auto word = static_cast<std::uint16_t>(Reduce5(picture, PLANE_INDEX_RED, x, y) << 10 |
                                                       Reduce5(picture, PLANE_INDEX_GREEN, x, y) << 5 |
                                                       Reduce5(picture, PLANE_INDEX_BLUE, x, y));
          out[2 * x] = static_cast<std::uint8_t>(word);
          out[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
        }
      }
      return true;
    case 24:
      if (!colour) return false;
      PlanesToRgb24BottomUp(picture, 0, 0, w, h, rows, static_cast<std::int32_t>(stride));
      return true;
    case 32:
      if (!colour) return false;
      // Both branches fill the buffer bottom row first: the second gets there by starting at the
      // last row in memory and stepping backwards with a negative stride.
      if (picture->planes[PLANE_INDEX_ALPHA]) {
        PlanesToArgb32BottomUp(picture, 0, 0, w, h, rows, static_cast<std::int32_t>(stride));
      } else {
        // A picture without alpha is opaque: its fourth bytes say so, since the stream's
        // readers take them for alpha.
        PlanesToRgb32OpaqueTopDown(picture, 0, 0, w, h, row(0), -static_cast<std::int32_t>(stride));
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// A non-zero handler takes precedence, and the index is not tried when that handler is not found.
// The info is cleared before the search, so after a failure it holds zeros and a scale of 1.
int AviCompressorChoose(AviCompressorInfo* info, std::uint32_t, std::uint32_t handler, int index) {
  std::memset(info, 0, sizeof *info);
  info->scale = 1.0f;
  const winplat::VideoCompressor* c =
      handler ? winplat::VideoCompressorFind(handler) : winplat::VideoCompressorAt(index);
  if (!c) return 0;
  CopyText(info->driver, sizeof info->driver, c->encoder ? c->encoder : "rawvideo");
  CopyText(info->description, sizeof info->description, c->description);
  CopyText(info->name, sizeof info->name, c->name);
  info->handler = c->fourcc;
  info->handler_copy = c->fourcc;
  info->capabilities = CapabilitiesOf(c->flags);
  info->key_frames = c->default_key_frames;
  info->quality = QualityToWord(c->default_quality);
  return 1;
}

namespace {

// The compressor accepts the trial size when it takes frames of the given depth and then its
// own coded depth, uncompressed, at the same size; the depth it accepts is the coded one.
bool ProbeTrial(const winplat::VideoCompressor* c, std::int32_t width, std::int32_t height, int bit_count,
                int* accepted) {
  int coded = 0;
  int again = 0;
  if (!winplat::VideoCompressorQuery(c, width, height, bit_count, &coded)) return false;
  // Only acceptance counts here; the depth returned in again is not compared. The caller's
  // accepted is written only when both queries pass.
  if (!winplat::VideoCompressorQuery(c, width, height, coded, &again)) return false;
  *accepted = coded;
  return true;
}

// A depth of 24 bits sets no flag, and 15 and 16 share one. For an unlisted depth the result is
// left untouched.
bool ProbeResultOf(int bit_count, std::int32_t width, std::int32_t height, AviProbeResult* result) {
  std::uint16_t kind = PICTURE_COLOUR;
  std::uint8_t flags = 0;
  switch (bit_count) {
    case 8: flags = AVI_PROBE_8BIT; break;
    case 15:
    case 16: flags = AVI_PROBE_15BIT; break;
    case 24: break;
    case 32: kind = PICTURE_PLANES; break;
    default: return false;
  }
  *result = AviProbeResult{width, height, kind, flags};
  return true;
}

}  // namespace

int AviCompressorProbe(AviProbeResult* result, const AviProbeFrame* frame, const AviCompressorInfo* compressor) {
  const winplat::VideoCompressor* c = winplat::VideoCompressorFind(compressor->handler);
  if (!c) return 0;
  const int bits = frame->bytes_per_pixel * 8;
  const std::int32_t w = frame->width;
  const std::int32_t h = frame->height;
  int accepted = 0;
  // The first size the compressor accepts decides; a depth no picture is made of fails.
  auto answer = [&](std::int32_t tw, std::int32_t th) { return ProbeResultOf(accepted, tw, th, result) ? 1 : 0; };
  if (ProbeTrial(c, w, h, bits, &accepted)) return answer(w, h);
  constexpr std::int32_t kStandardSizes[][2] = {{720, 576}, {720, 480}, {640, 480}};
  for (const auto& size : kStandardSizes) {
    const std::int64_t dw = std::int64_t(size[0]) - w;
    const std::int64_t dh = std::int64_t(size[1]) - h;
    // Comparing squares with 101 allows a distance of 10 (100) but not 11 (121), in either
    // direction. A frame of 712 x 570 is 8 and 6 away from 720 x 576, so that size is tried. The
    // 64-bit differences keep the squares from overflowing.
    if (dw * dw < 101 && dh * dh < 101 && ProbeTrial(c, size[0], size[1], bits, &accepted))
      return answer(size[0], size[1]);
  }
  // Goes downwards so that the largest accepted size wins. For 640 x 480, k = 48 gives 480 x 360.
  // Each side is rounded down on its own, so the proportions can shift slightly: k = 63 gives 630
  // x 472.
  for (std::int64_t k = 64; k >= 17; --k) {
    const auto tw = static_cast<std::int32_t>(w * k / 64);
    const auto th = static_cast<std::int32_t>(h * k / 64);
    if (ProbeTrial(c, tw, th, bits, &accepted)) return answer(tw, th);
  }
  return 0;
}

int AviStreamRate(double frames_per_second, std::int32_t height, std::uint32_t* rate, std::uint32_t* scale) {
  // The range must be checked before the conversion below, since converting a NaN or an
  // out-of-range double to an integer is undefined. On refusal rate and scale are not written.
  if (!std::isfinite(frames_per_second) || frames_per_second < 0 || frames_per_second > kAviMaxFramesPerSecond)
    return 0;
  // Works in thousandths of a frame per second, rounded to the nearest; the highest allowed rate
  // gives 1000000, which fits easily.
  auto r = static_cast<std::uint32_t>(frames_per_second * 1000 + 0.5);
  // Stands in for a rate that was not given. A height of 480 gives 29970, which the next test
  // turns into 30000/1001; a height of 576 gives 25000 and ends as 25/1.
  if (r <= 2) r = height <= 500 ? 29970 : 25000;
  // Rates near 29.97 become the exact NTSC fraction. Others keep their thousandths, as 23.976
  // gives 23976/1000, unless they lie at most 9 thousandths above a whole number: 25.005 gives
  // 25/1.
  if (r >= 29945 && r <= 29995) {
    *rate = 30000;
    *scale = 1001;
  } else if (r % 1000 > 9) {
    *rate = r;
    *scale = 1000;
  } else {
    *rate = (r + 500) / 1000;
    *scale = 1;
  }
  return 1;
}

AviState* AviWriterCreate(const char* path, const AviWriterParams* params) {
  AviSetLastError(AVI_OK);
  // Everything that can be refused is refused before the file exists.
  if (params->width < 1 || params->height < 1 || params->width > kPictureMaxSide || params->height > kPictureMaxSide)
    return FailNull(AVI_ERR_BAD_FORMAT);
  if (params->bytes_per_pixel < 1 || params->bytes_per_pixel > 4) return FailNull(AVI_ERR_DEPTH);
  winplat::AviStreamSettings settings{};
  if (!AviStreamRate(params->frames_per_second, params->height, &settings.rate, &settings.scale))
    return FailNull(AVI_ERR_BAD_FORMAT);
  settings.compressor = winplat::VideoCompressorFind(params->handler);
  if (!settings.compressor) return FailNull(AVI_ERR_COMPRESSED);
  settings.width = params->width;
  settings.height = params->height;
  // The word 0 means no choice and is passed on as -1, so it cannot ask for the lowest quality;
  // the word 1, which scales to 0, does that.
  settings.quality = params->quality ? QualityFromWord(params->quality) : -1;
  // Frames whose index is a multiple of the interval are key frames (every third one when the
  // caller leaves the choice to the compressor); the compressor is told the same interval, as
  // some compressors decide key frames by it alone.
  settings.key_frames = params->key_frames ? params->key_frames : 3;
  settings.bytes_per_second = params->data_rate;

  auto* state = new (std::nothrow) AviState;
  if (!state) return FailNull(AVI_ERR_MEMORY);
  if (!path || !state->file.Create(path)) {
    // There is no muxer yet, so this only releases the state. The error is set afterwards.
    AviClose(state);
    return FailNull(AVI_ERR_OPEN);
  }
  winplat::AviMuxError error = winplat::AviMuxError::kNone;
  // The second pass runs only when 24-bit frames were refused for their format. Any other failure,
  // or another depth, leaves the loop with the first error.
  for (int bits : {params->bytes_per_pixel * 8, 16}) {
    settings.bit_count = bits;
    state->muxer = winplat::AviMuxer::Create(state->file.stream(), settings, &error);
    // A compressor that refuses 24-bit frames is offered RGB555 ones.
    if (state->muxer || error != winplat::AviMuxError::kFormat || bits != 24) break;
  }
  if (!state->muxer) {
    delete state;
    return FailNull(ErrorOfMux(error));
  }
  state->width = params->width;
  state->height = params->height;
  // Taken from the settings, not the parameters, because the loop may have settled on 16 bits
  // where 24 were asked for.
  state->bit_count = static_cast<std::uint16_t>(settings.bit_count);
  // Rows are padded to whole groups of 32 bits: 719 pixels of 24 bits need 2157 bytes and get
  // 2160.
  state->stride = ((static_cast<std::uint32_t>(settings.bit_count) * static_cast<std::uint32_t>(params->width) + 31) / 32) * 4;
  // Never 0, since a missing interval was replaced by 3 above; AviWriteFrame divides by it.
  state->key_interval = settings.key_frames;
  return state;
}

int AviWriteFrame(AviState* state, const Picture* picture) {
  AviSetLastError(AVI_OK);
  // A state opened for reading has no muxer and is refused here.
  if (!state || !state->muxer) return Fail(AVI_ERR_WRITE);
  if (!picture || picture->width != state->width || picture->height != state->height) return Fail(AVI_ERR_SIZE);
  const std::uint16_t bits = state->bit_count;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return Fail(AVI_ERR_DEPTH);
  const std::size_t bytes = static_cast<std::size_t>(state->stride) * static_cast<std::size_t>(state->height);
  // Size and stride do not change after creation, so the buffer is allocated at the first frame
  // and reused for the later ones.
  if (state->rows.size() < bytes) {
    try {
      state->rows.resize(bytes);
    } catch (const std::bad_alloc&) {
      return Fail(AVI_ERR_MEMORY);
    }
  }
  // A failure here or in the muxer leaves next_frame as it was, so the next picture takes the same
  // index and the key frame pattern is kept.
  if (!FillRows(picture, bits, state->stride, state->rows.data())) return 0;
  const std::uint32_t index = state->next_frame;
  // With an interval of 3, indices 0, 3 and 6 are key frames; the first frame is one for any
  // interval.
  if (!state->muxer->WriteFrame(state->rows.data(), state->stride, index % state->key_interval == 0))
    return Fail(AVI_ERR_WRITE);
  state->end = std::max(state->end, index);
  ++state->next_frame;
  return 1;
}
