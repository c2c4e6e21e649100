#include "platform/media/video_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/media/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace winplat {

namespace {

using Clock = std::chrono::steady_clock;

// Opening probes the file and decodes a few frames; one read may decode a whole group of
// pictures. Either ending later than this is taken for a stalled file.
constexpr auto kOpenTime = std::chrono::seconds(20);
constexpr auto kReadTime = std::chrono::seconds(20);

constexpr std::int32_t kMaxSide = 32767;
// The largest picture a file may claim: 64 megapixels (an 8K frame has 35), so that a file
// cannot make the decoder and the frame buffers take gigabytes.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
// Decoder threads per open movie; every open movie keeps its decoder.
constexpr unsigned kMaxDecoderThreads = 4;
// Earlier and earlier seeks before decoding from the start, for containers whose seek lands
// after the wanted frame's key frame.
constexpr int kSeekRetries = 6;

}  // namespace

// A decoded frame with the timestamp and duration the search works with.
struct TimedFrame {
  AVFrame* frame = nullptr;
  std::int64_t pts = 0;
  std::int64_t duration = 1;
  bool valid = false;
};

struct VideoReader::State {
  std::unique_ptr<MediaInput> input;
  AVFormatContext* format = nullptr;  // the input's
  AVCodecContext* decoder = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::uint8_t* converted[4] = {};
  int converted_linesize[4] = {};

  VideoStreamFacts facts{};
  std::int64_t origin = 0;        // timestamp of the stream's start
  std::int64_t nominal = 1;       // one frame's duration in stream time units

  TimedFrame current;   // the last frame handed out or decoded on the way
  TimedFrame ahead;     // a frame decoded past the one handed out
  TimedFrame scratch;   // the frame being decoded
  bool positioned = false;  // the decoder continues right after current / ahead
  bool drained = false;     // the decoder has given its last frame
  bool flushing = false;    // the end of the data was sent to the decoder
  bool at_start = false;    // no frame was decoded since the start of the stream
  std::int64_t last_pts = AV_NOPTS_VALUE;
  PackedFrame out{};
  std::uint64_t seeks = 0;

  ~State() {
    sws_freeContext(scaler);
    av_freep(&converted[0]);
    av_frame_free(&current.frame);
    av_frame_free(&ahead.frame);
    av_frame_free(&scratch.frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
  }

  bool Expired() const { return input->Expired(); }
};

namespace {

bool HasAlpha(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// The stream's timestamps count frames: each AVI chunk of a video stream is one frame.
bool IsFrameIndexed(const AVFormatContext* format) {
  return std::string_view(format->iformat->name) == "avi";
}

}  // namespace

VideoReader::VideoReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoReader::~VideoReader() = default;

const VideoStreamFacts& VideoReader::facts() const { return state_->facts; }
std::uint64_t VideoReader::seeks() const { return state_->seeks; }

std::unique_ptr<VideoReader> VideoReader::Open(const std::string& path, VideoContainers containers,
                                               VideoOpenError* error) {
  *error = VideoOpenError::kCannotOpen;
  auto s = std::make_unique<State>();
  MediaOpenError opened = MediaOpenError::kNone;
  s->input = MediaInput::Open(path, containers, Clock::now() + kOpenTime, &opened);
  if (!s->input) {
    if (opened == MediaOpenError::kNoMemory) *error = VideoOpenError::kNoMemory;
    return nullptr;
  }
  s->format = s->input->format();
  s->packet = av_packet_alloc();
  s->current.frame = av_frame_alloc();
  s->ahead.frame = av_frame_alloc();
  s->scratch.frame = av_frame_alloc();
  if (!s->packet || !s->current.frame || !s->ahead.frame || !s->scratch.frame) {
    *error = VideoOpenError::kNoMemory;
    return nullptr;
  }
  const bool avi_only = containers == VideoContainers::kAvi;

  // The first video stream, or for common containers the first one a decoder exists for.
  const AVCodec* codec = nullptr;
  *error = VideoOpenError::kNoVideo;
  for (unsigned i = 0; i < s->format->nb_streams; ++i) {
    AVStream* candidate = s->format->streams[i];
    if (candidate->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    const AVCodec* found = avcodec_find_decoder(candidate->codecpar->codec_id);
    if (!s->stream || (!codec && found)) {
      s->stream = candidate;
      codec = found;
    }
    if (avi_only || codec) break;
  }
  if (!s->stream) return nullptr;
  const AVCodecParameters* par = s->stream->codecpar;
  if (par->width < 1 || par->height < 1 || par->width > kMaxSide || par->height > kMaxSide ||
      std::int64_t{par->width} * par->height > kMaxPixels)
    return nullptr;
  *error = VideoOpenError::kNoDecoder;
  if (!codec) return nullptr;
  for (unsigned i = 0; i < s->format->nb_streams; ++i)
    s->format->streams[i]->discard = s->format->streams[i] == s->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

  s->decoder = avcodec_alloc_context3(codec);
  if (!s->decoder) {
    *error = VideoOpenError::kNoMemory;
    return nullptr;
  }
  if (avcodec_parameters_to_context(s->decoder, par) < 0) return nullptr;
  s->decoder->pkt_timebase = s->stream->time_base;
  s->decoder->max_pixels = kMaxPixels;
  s->decoder->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDecoderThreads));
  if (avcodec_open2(s->decoder, codec, nullptr) < 0) return nullptr;

  VideoStreamFacts& f = s->facts;
  f.width = par->width;
  f.height = par->height;
  f.compression = par->codec_tag;
  f.bit_count = static_cast<std::uint16_t>(std::clamp(par->bits_per_coded_sample, 0, 0xFFFF));
  f.has_alpha = HasAlpha(par->format);
  f.frame_indexed = IsFrameIndexed(s->format);
  f.frame_rate = StreamFrameRate(s->stream);
  const AVRational tb = s->stream->time_base;
  f.length = StreamLength(s->format, s->stream);
  f.frames = s->stream->nb_frames > 0 ? s->stream->nb_frames : 0;
  if (f.frame_indexed && f.frames == 0) f.frames = avformat_index_get_entries_count(s->stream);

  s->origin = s->stream->start_time != AV_NOPTS_VALUE ? s->stream->start_time : 0;
  if (f.frame_indexed) {
    s->nominal = 1;
  } else {
    const double per_frame = 1.0 / (f.frame_rate > 0 ? f.frame_rate : 25.0);
    s->nominal = std::max<std::int64_t>(1, std::llround(per_frame / av_q2d(tb)));
  }
  // The container's own start: the decoder stands before the first frame.
  s->positioned = true;
  s->at_start = true;
  *error = VideoOpenError::kNone;
  return std::unique_ptr<VideoReader>(new VideoReader(std::move(s)));
}

namespace {

enum class Step { kFrame, kEnd, kError };

// The decoder's next frame: packets of the stream are read and sent as the decoder asks;
// damaged packets are passed over. At the end of the data the decoder gives what it holds.
Step NextFrame(VideoReader::State* s, TimedFrame* out) {
  for (;;) {
    if (s->Expired()) return Step::kError;
    if (s->drained) return Step::kEnd;
    const int got = avcodec_receive_frame(s->decoder, out->frame);
    if (got == 0) {
      std::int64_t pts = out->frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = out->frame->pkt_dts;
      if (pts == AV_NOPTS_VALUE && s->last_pts != AV_NOPTS_VALUE) pts = s->last_pts + s->nominal;
      if (pts == AV_NOPTS_VALUE && s->at_start) pts = s->origin;
      if (pts == AV_NOPTS_VALUE) {
        // A frame that cannot be placed in time (the first one after a seek into the middle
        // of a packet) is of no use for finding a frame.
        av_frame_unref(out->frame);
        continue;
      }
      out->pts = pts;
      out->duration = out->frame->pkt_duration > 0 ? out->frame->pkt_duration : s->nominal;
      out->valid = true;
      s->last_pts = pts;
      s->at_start = false;
      return Step::kFrame;
    }
    if (got == AVERROR_EOF) {
      s->drained = true;
      return Step::kEnd;
    }
    // A damaged frame (reported here by decoders that decode on threads of their own) is
    // passed over like a damaged packet.
    if (got == AVERROR_INVALIDDATA) continue;
    if (got != AVERROR(EAGAIN)) return Step::kError;
    if (s->flushing) {
      s->drained = true;
      return Step::kEnd;
    }
    const int read = av_read_frame(s->format, s->packet);
    if (read == AVERROR_EXIT) return Step::kError;
    if (read < 0) {
      // The end of the data, or data that cannot be read on: the decoder gives what it holds.
      s->flushing = true;
      if (avcodec_send_packet(s->decoder, nullptr) < 0) s->drained = true;
      continue;
    }
    if (s->packet->stream_index == s->stream->index) {
      const int sent = avcodec_send_packet(s->decoder, s->packet);
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        av_packet_unref(s->packet);
        return Step::kError;
      }
    }
    av_packet_unref(s->packet);
  }
}

bool Shows(const VideoReader::State* s, std::int64_t target) {
  const TimedFrame& c = s->current;
  if (!c.valid || c.pts > target) return false;
  return target < c.pts + c.duration || (s->ahead.valid && target < s->ahead.pts);
}

// Hands a decoded frame over to another slot.
void MoveFrame(TimedFrame* to, TimedFrame* from) {
  av_frame_unref(to->frame);
  av_frame_move_ref(to->frame, from->frame);
  to->pts = from->pts;
  to->duration = from->duration;
  to->valid = true;
  from->valid = false;
}

enum class Search { kFound, kOvershoot, kEnd, kError };

// Decodes forward until a frame is shown at target. After a seek the frames before the first
// key frame are damaged and passed over, unless decoding started at the stream's start.
Search Forward(VideoReader::State* s, std::int64_t target, bool hold_last, bool after_seek, bool from_start) {
  bool need_key = after_seek && !from_start;
  bool have_run = !after_seek && s->current.valid;  // current belongs to this run of frames
  for (;;) {
    TimedFrame* next = &s->ahead;
    if (!s->ahead.valid) {
      next = &s->scratch;
      const Step step = NextFrame(s, next);
      if (step == Step::kError) return Search::kError;
      if (step == Step::kEnd) {
        // Past the last frame that frame stays shown.
        if (hold_last && have_run && s->current.pts <= target) return Search::kFound;
        return need_key ? Search::kOvershoot : Search::kEnd;
      }
      if (need_key && !next->frame->key_frame) {
        av_frame_unref(next->frame);
        next->valid = false;
        continue;
      }
      need_key = false;
    }
    if (next->pts > target) {
      if (have_run) {
        // The frame before it stays shown until it starts.
        if (next != &s->ahead) MoveFrame(&s->ahead, next);
        return Search::kFound;
      }
      if (!from_start) {
        av_frame_unref(next->frame);
        next->valid = false;
        return Search::kOvershoot;
      }
      // Decoding began at the stream's start: its first frame stands for all before it.
    }
    MoveFrame(&s->current, next);
    have_run = true;
    if (s->current.pts >= target || target < s->current.pts + s->current.duration) return Search::kFound;
  }
}

void Reset(VideoReader::State* s) {
  avcodec_flush_buffers(s->decoder);
  for (TimedFrame* t : {&s->current, &s->ahead, &s->scratch}) {
    av_frame_unref(t->frame);
    t->valid = false;
  }
  s->drained = false;
  s->flushing = false;
  s->last_pts = AV_NOPTS_VALUE;
  s->positioned = false;
  s->at_start = false;
  ++s->seeks;
}

bool SeekTo(VideoReader::State* s, std::int64_t timestamp, bool from_start) {
  Reset(s);
  const int stream = s->stream->index;
  int r = -1;
  if (from_start && !s->facts.frame_indexed) {
    // Containers that seek by decoding time stamps (MPEG) would land on the second frame when
    // asked for the first one's presentation time; asking for a time well before the start
    // lands on the start.
    const std::int64_t before = av_rescale_q(10, AVRational{1, 1}, s->stream->time_base);
    r = av_seek_frame(s->format, stream, s->origin - before, AVSEEK_FLAG_BACKWARD);
  }
  if (r < 0) r = av_seek_frame(s->format, stream, from_start ? s->origin : timestamp, AVSEEK_FLAG_BACKWARD);
  if (r < 0 && from_start) r = av_seek_frame(s->format, -1, 0, AVSEEK_FLAG_BYTE);
  s->positioned = r >= 0;
  s->at_start = from_start && r >= 0;
  return s->positioned;
}

// Whether decoding on from where the decoder stands reaches target at least as soon as a seek
// would: the frame is the next one or the one after, no key frame lies between them, or
// (without an index) they are close.
bool WorthDecodingOn(const VideoReader::State* s, std::int64_t target) {
  if (!s->positioned) return false;
  const std::int64_t from = s->current.valid ? s->current.pts : s->origin;
  if (target < from) return false;
  if (target - from <= 2 * s->nominal) return true;
  if (avformat_index_get_entries_count(s->stream) > 0) {
    const int i = av_index_search_timestamp(s->stream, target, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* e = i >= 0 ? avformat_index_get_entry(s->stream, i) : nullptr;
    return e && e->timestamp <= from;
  }
  return target - from <= s->nominal * 50;
}

// The matrix a frame's YCbCr is converted with: its tag, or by its height when it has none.
// False for a tag of another kind (constant-luminance BT.2020, SMPTE 240M, YCgCo...).
bool MatrixOf(const AVFrame* frame, ColourMatrix* matrix) {
  switch (frame->colorspace) {
    case AVCOL_SPC_UNSPECIFIED:
      *matrix = frame->height > 576 ? ColourMatrix::kBt709 : ColourMatrix::kBt601;
      return true;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      *matrix = ColourMatrix::kBt601;
      return true;
    case AVCOL_SPC_BT709:
      *matrix = ColourMatrix::kBt709;
      return true;
    case AVCOL_SPC_BT2020_NCL:
      *matrix = ColourMatrix::kBt2020;
      return true;
    default:
      return false;
  }
}

// The converter's colour-space details from the frame's tag and range, so that it converts
// with the same matrix as the planar path (its own table for the kinds that path leaves out).
void SetScalerColours(SwsContext* scaler, const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  if (!desc || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 3) return;
  int space = SWS_CS_DEFAULT;
  ColourMatrix matrix;
  if (MatrixOf(frame, &matrix)) {
    space = matrix == ColourMatrix::kBt709    ? SWS_CS_ITU709
            : matrix == ColourMatrix::kBt2020 ? SWS_CS_BT2020
                                              : SWS_CS_ITU601;
  } else if (frame->colorspace == AVCOL_SPC_SMPTE240M) {
    space = SWS_CS_SMPTE240M;
  } else if (frame->colorspace == AVCOL_SPC_FCC) {
    space = SWS_CS_FCC;
  }
  const bool full = frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                    format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
  const int* table = sws_getCoefficients(space);
  sws_setColorspaceDetails(scaler, table, full ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
}

// 8-bit YCbCr frames of the matrices the engine converts go out as the decoder's planes: the
// engine converts them straight into its own.
bool DeliverPlanar(const AVFrame* frame, PackedFrame* out) {
  bool halved_x = true, halved_y = true, full = false;
  switch (static_cast<AVPixelFormat>(frame->format)) {
    case AV_PIX_FMT_YUVJ420P: full = true; break;
    case AV_PIX_FMT_YUV420P: break;
    case AV_PIX_FMT_YUVJ422P: full = true; halved_y = false; break;
    case AV_PIX_FMT_YUV422P: halved_y = false; break;
    case AV_PIX_FMT_YUVJ444P: full = true; halved_x = halved_y = false; break;
    case AV_PIX_FMT_YUV444P: halved_x = halved_y = false; break;
    default: return false;
  }
  if (!MatrixOf(frame, &out->matrix)) return false;
  out->layout = PackedLayout::kYcbcr;
  out->top_row = nullptr;
  out->stride = 0;
  for (int p = 0; p < 3; ++p) {
    out->planes[p] = frame->data[p];
    out->strides[p] = frame->linesize[p];
  }
  out->chroma_halved_x = halved_x;
  out->chroma_halved_y = halved_y;
  out->full_range = full || frame->color_range == AVCOL_RANGE_JPEG;
  return true;
}

const PackedFrame* Deliver(VideoReader::State* s) {
  const AVFrame* frame = s->current.frame;
  const VideoStreamFacts& f = s->facts;
  PackedFrame& out = s->out;
  out.width = f.width;
  out.height = f.height;
  if (frame->width == f.width && frame->height == f.height) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const bool direct = format == AV_PIX_FMT_BGR24 || format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_BGR0;
    if (direct) {
      out.layout = format == AV_PIX_FMT_BGR24  ? PackedLayout::kBgr24
                   : format == AV_PIX_FMT_BGRA ? PackedLayout::kBgra32
                                               : PackedLayout::kBgrx32;
      out.top_row = frame->data[0];
      out.stride = frame->linesize[0];
      return &out;
    }
    if (DeliverPlanar(frame, &out)) return &out;
  }
  // Everything else, and a frame whose size changed within the stream, becomes 32-bit rows of
  // the stream's size (opaque where the source has no alpha).
  if (!s->converted[0] &&
      av_image_alloc(s->converted, s->converted_linesize, f.width, f.height, AV_PIX_FMT_BGRA, 32) < 0)
    return nullptr;
  s->scaler = sws_getCachedContext(s->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   f.width, f.height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s->scaler) return nullptr;
  SetScalerColours(s->scaler, frame);
  if (sws_scale(s->scaler, frame->data, frame->linesize, 0, frame->height, s->converted, s->converted_linesize) !=
      f.height)
    return nullptr;
  out.layout = PackedLayout::kBgra32;
  out.top_row = s->converted[0];
  out.stride = s->converted_linesize[0];
  return &out;
}

// The frame shown at target (a timestamp of the stream).
const PackedFrame* ReadAt(VideoReader::State* s, std::int64_t target, bool hold_last) {
  s->input->set_deadline(Clock::now() + kReadTime);
  if (Shows(s, target)) return Deliver(s);
  if (WorthDecodingOn(s, target)) {
    const Search found = Forward(s, target, hold_last, false, !s->current.valid);
    if (found == Search::kFound) return Deliver(s);
    s->positioned = false;
    // The data ends before the frame: a seek finds nothing more.
    if (found == Search::kEnd) return nullptr;
  }
  std::int64_t back = 0;
  for (int attempt = 0; attempt <= kSeekRetries; ++attempt) {
    const bool from_start = attempt == kSeekRetries || target - back <= s->origin;
    if (!SeekTo(s, target - back, from_start)) {
      if (from_start) return nullptr;
      back = target - s->origin;
      continue;
    }
    const Search found = Forward(s, target, hold_last, true, from_start);
    if (found == Search::kFound) return Deliver(s);
    s->positioned = false;
    if (found != Search::kOvershoot || from_start) return nullptr;
    // The seek landed past the wanted frame's key frame: start earlier.
    back = back ? back * 4 : std::max<std::int64_t>(s->nominal * 25, 1);
  }
  return nullptr;
}

}  // namespace

const PackedFrame* VideoReader::ReadFrameByIndex(std::int64_t index) {
  if (!state_->facts.frame_indexed || index < 0) return nullptr;
  return ReadAt(state_.get(), state_->origin + index, false);
}

const PackedFrame* VideoReader::ReadFrameAtTime(double seconds) {
  if (!std::isfinite(seconds)) return nullptr;
  const double ticks = std::max(0.0, seconds) / av_q2d(state_->stream->time_base);
  if (ticks > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2)) return nullptr;
  return ReadAt(state_.get(), state_->origin + std::llround(ticks), true);
}

}  // namespace winplat
