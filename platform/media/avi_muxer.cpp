/*
 * Writes bitmaps as the single video stream of an AVI file, through libavformat and, when the
 * compressor names one, a libavcodec encoder. Create checks the settings, opens the encoder and
 * writes the header; WriteFrame then takes one bitmap per call, and Finish drains the encoder and
 * writes the trailer. All of them work on one State, which is also what the I/O callbacks receive,
 * and a write that fails marks it for good. VideoCompressorQuery goes through the same checks and
 * encoder opening without a file.
 */
#include "platform/media/avi_muxer.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/media/media_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace winplat {

namespace {

constexpr int kIoBufferSize = 1 << 16;
constexpr std::int32_t kMaxSide = 32767;

// 16 bits are read as 5-5-5, and a depth not listed gives AV_PIX_FMT_NONE, which Takes refuses.
AVPixelFormat BitmapFormat(int bit_count) {
  switch (bit_count) {
    case 8: return AV_PIX_FMT_PAL8;  // grey levels through a grey palette
    case 16: return AV_PIX_FMT_RGB555LE;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGRA;
    default: return AV_PIX_FMT_NONE;
  }
}

// Quality 0..10000 as an MPEG quantiser: 31 (coarsest) to 2 (finest).
int Quantiser(int quality) { return 31 - quality * 29 / 10000; }

}  // namespace

// Owns the libav objects but not the file, which is left open. It is held by pointer because the
// I/O context keeps its address: moving the unique_ptr into the AviMuxer leaves the State where it
// is.
struct AviMuxer::State {
  std::FILE* file = nullptr;
  // Stays set once a write has failed, so later frames are refused and Finish reports failure.
  bool write_failed = false;
  AviStreamSettings settings{};
  AVPixelFormat bitmap_format = AV_PIX_FMT_NONE;
  std::uint32_t palette[256] = {};
  bool palette_sent = false;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* bitmap = nullptr;     // wraps the caller's rows
  AVFrame* converted = nullptr;  // the rows in the encoder's format
  AVPacket* packet = nullptr;
  std::int64_t next_index = 0;
  bool finished = false;

  // The free functions accept null, so this also clears up a State that Create gave up on halfway.
  // The I/O buffer is freed through the context, since libavformat may have replaced the one first
  // given, and freeing the format context leaves a custom I/O context alone.
  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&bitmap);
    av_frame_free(&converted);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

namespace {

int WriteIo(void* opaque, std::uint8_t* buffer, int size) {
  auto* s = static_cast<AviMuxer::State*>(opaque);
  // After one failure nothing more is written, so no later data lands behind a gap.
  if (s->write_failed) return AVERROR(EIO);
  if (std::fwrite(buffer, 1, static_cast<std::size_t>(size), s->file) != static_cast<std::size_t>(size)) {
    s->write_failed = true;
    return AVERROR(EIO);
  }
  return size;
}

std::int64_t SeekIo(void* opaque, std::int64_t offset, int whence) {
  auto* s = static_cast<AviMuxer::State*>(opaque);
  // Here libavformat asks for the file's size and not for a move. The flush comes first because
  // fstat does not count bytes still in the stdio buffer.
  if (whence & AVSEEK_SIZE) {
    if (std::fflush(s->file) != 0) {
      s->write_failed = true;
      return AVERROR(EIO);
    }
    struct stat st;
    return fstat(fileno(s->file), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(EIO);
  }
  // AVSEEK_FORCE is a libavformat hint that fseeko does not know, so it is masked off.
  if (fseeko(s->file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
  return static_cast<std::int64_t>(ftello(s->file));
}

// Whether the settings describe frames the compressor can be given at all.
bool Takes(const AviStreamSettings& settings, AVPixelFormat bitmap_format) {
  // The compressor is dereferenced here, so callers rule out null first. Rate and scale are capped
  // because they are later cast to the int fields of an AVRational.
  return bitmap_format != AV_PIX_FMT_NONE && VideoCompressorTakes(*settings.compressor, settings.bit_count) &&
         settings.width >= 1 && settings.height >= 1 && settings.width <= kMaxSide && settings.height <= kMaxSide &&
         settings.rate >= 1 && settings.scale >= 1 && settings.rate <= INT32_MAX && settings.scale <= INT32_MAX;
}

// The encoder for the settings, opened; kNone, or why not.
AviMuxError OpenEncoder(AviMuxer::State* s) {
  const AviStreamSettings& set = s->settings;
  const VideoCompressor& c = *set.compressor;
  const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
  if (!codec) return AviMuxError::kCompressor;
  s->encoder = avcodec_alloc_context3(codec);
  if (!s->encoder) return AviMuxError::kNoMemory;
  AVCodecContext* e = s->encoder;
  e->width = set.width;
  e->height = set.height;
  // One tick is one frame, so a frame's index serves as its timestamp: rate 30000 and scale 1001
  // give a tick of 1001/30000 s.
  e->time_base = AVRational{static_cast<int>(set.scale), static_cast<int>(set.rate)};
  e->framerate = AVRational{static_cast<int>(set.rate), static_cast<int>(set.scale)};
  // Takes the encoder's format that loses least from the bitmap's; losing alpha counts only for
  // 32-bit bitmaps.
  e->pix_fmt = codec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, s->bitmap_format,
                                                                   set.bit_count == 32, nullptr)
                               : s->bitmap_format;
  if (e->pix_fmt == AV_PIX_FMT_NONE) return AviMuxError::kFormat;
  // Zero in the settings means the compressor's default, and zero there too leaves the encoder's
  // own interval.
  const std::uint32_t key_frames = set.key_frames ? set.key_frames : c.default_key_frames;
  if (key_frames) e->gop_size = static_cast<int>(key_frames);
  // A data rate wins over quality. The cast comes before the multiplication, which would overflow
  // 32 bits from 536870912 bytes per second on.
  if (set.bytes_per_second) {
    e->bit_rate = static_cast<std::int64_t>(set.bytes_per_second) * 8;
  } else if (c.flags & VIDCF_QUALITY) {
    e->flags |= AV_CODEC_FLAG_QSCALE;
    // A negative quality picks the compressor's default. Quality 5000 gives 31 - 145000 / 10000 =
    // 31 - 14 = 17, which is then scaled to the encoder's lambda units.
    e->global_quality = FF_QP2LAMBDA * Quantiser(set.quality >= 0 ? set.quality : c.default_quality);
  }
  // A refused size or format shows here (Video 1 codes only multiples of 4, for instance).
  if (avcodec_open2(e, codec, nullptr) < 0) return AviMuxError::kFormat;
  return AviMuxError::kNone;
}

// The frame that holds the bitmap in the encoder's format, when the two differ.
AviMuxError MakeConverter(AviMuxer::State* s) {
  const AviStreamSettings& set = s->settings;
  const AVCodecContext* e = s->encoder;
  // With equal formats converted stays null, and WriteFrame hands the bitmap to the encoder
  // directly.
  if (e->pix_fmt != s->bitmap_format) {
    s->converted = av_frame_alloc();
    if (!s->converted) return AviMuxError::kNoMemory;
    s->converted->format = e->pix_fmt;
    s->converted->width = set.width;
    s->converted->height = set.height;
    if (av_frame_get_buffer(s->converted, 0) < 0) return AviMuxError::kNoMemory;
    s->scaler = sws_getContext(set.width, set.height, s->bitmap_format, set.width, set.height, e->pix_fmt,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!s->scaler) return AviMuxError::kFormat;
  }
  return AviMuxError::kNone;
}

bool WritePacket(AviMuxer::State* s, AVPacket* packet) {
  packet->stream_index = s->stream->index;
  // With a single stream there is nothing to interleave, so packets go straight out. This call
  // leaves the packet with its caller, hence the unref, which also readies it for reuse.
  const int r = av_write_frame(s->format, packet);
  av_packet_unref(packet);
  return r >= 0 && !s->write_failed;
}

// Sends a frame (null: the end) to the encoder and writes every packet it gives back.
bool Encode(AviMuxer::State* s, const AVFrame* frame) {
  if (avcodec_send_frame(s->encoder, frame) < 0) return false;
  for (;;) {
    const int r = avcodec_receive_packet(s->encoder, s->packet);
    // EAGAIN means the encoder wants another frame first, so a frame may yield no packet yet; EOF
    // comes once the end has been sent and everything is drained.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // Writing the header may have changed the stream's time base, so the two can differ.
    av_packet_rescale_ts(s->packet, s->encoder->time_base, s->stream->time_base);
    if (!WritePacket(s, s->packet)) return false;
  }
}

}  // namespace

bool VideoCompressorQuery(const VideoCompressor* compressor, std::int32_t width, std::int32_t height, int bit_count,
                          int* coded_bit_count) {
  if (!compressor) return false;
  MediaLogQuiet();
  AviMuxer::State s;
  s.settings.width = width;
  s.settings.height = height;
  s.settings.bit_count = bit_count;
  // Any valid rate would do: it only has to pass Takes and give the encoder a time base.
  s.settings.rate = 25;
  s.settings.scale = 1;
  s.settings.compressor = compressor;
  s.settings.quality = -1;
  s.bitmap_format = BitmapFormat(bit_count);
  if (!Takes(s.settings, s.bitmap_format)) return false;
  *coded_bit_count = bit_count;
  // Without an encoder the frames are stored as they are, at the depth given.
  if (!compressor->encoder) return true;
  if (OpenEncoder(&s) != AviMuxError::kNone) return false;
  // An encoder that reports no depth leaves the bitmap's own as the answer.
  if (s.encoder->bits_per_coded_sample > 0) *coded_bit_count = s.encoder->bits_per_coded_sample;
  return true;
}

AviMuxer::AviMuxer(std::unique_ptr<State> state) : state_(std::move(state)) {}
AviMuxer::~AviMuxer() = default;

// The error is set ahead of each group of steps to what their failure would mean, so a plain
// return of null already carries the reason; it becomes kNone only at the end.
std::unique_ptr<AviMuxer> AviMuxer::Create(std::FILE* file, const AviStreamSettings& settings, AviMuxError* error) {
  MediaLogQuiet();
  auto s = std::make_unique<State>();
  s->file = file;
  s->settings = settings;
  *error = AviMuxError::kCompressor;
  if (!settings.compressor) return nullptr;
  *error = AviMuxError::kFormat;
  s->bitmap_format = BitmapFormat(settings.bit_count);
  if (!Takes(settings, s->bitmap_format)) return nullptr;
  // Opaque greys: entry 0x80 is 0xFF808080.
  for (std::uint32_t i = 0; i < 256; ++i) s->palette[i] = 0xFF000000u | i * 0x010101u;

  s->bitmap = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->bitmap || !s->packet) {
    *error = AviMuxError::kNoMemory;
    return nullptr;
  }
  if (settings.compressor->encoder) {
    *error = OpenEncoder(s.get());
    if (*error == AviMuxError::kNone) *error = MakeConverter(s.get());
    if (*error != AviMuxError::kNone) return nullptr;
  }

  *error = AviMuxError::kStream;
  if (avformat_alloc_output_context2(&s->format, nullptr, "avi", nullptr) < 0) return nullptr;
  s->stream = avformat_new_stream(s->format, nullptr);
  if (!s->stream) return nullptr;
  AVCodecParameters* par = s->stream->codecpar;
  if (s->encoder) {
    if (avcodec_parameters_from_context(par, s->encoder) < 0) return nullptr;
    // Replaces the tag taken from the encoder, so the file names the compressor that was asked
    // for.
    par->codec_tag = settings.compressor->fourcc;
  } else {
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->format = s->bitmap_format;
    par->width = settings.width;
    par->height = settings.height;
    par->bits_per_coded_sample = settings.bit_count;
  }
  s->stream->time_base = AVRational{static_cast<int>(settings.scale), static_cast<int>(settings.rate)};
  s->stream->avg_frame_rate = AVRational{static_cast<int>(settings.rate), static_cast<int>(settings.scale)};

  *error = AviMuxError::kNoMemory;
  // The buffer belongs to the I/O context once that exists; until then it has to be freed here.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  s->io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, s.get(), nullptr, WriteIo, SeekIo) : nullptr;
  if (!s->io) {
    av_free(buffer);
    return nullptr;
  }
  s->format->pb = s->io;
  // Tells libavformat that the I/O context is not its own to close.
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;

  // Uncompressed frames keep the bitmap's order, bottom row first, as the header then says.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  const int header = avformat_write_header(s->format, &options);
  av_dict_free(&options);
  // The flag is tested as well, because a failed write may not show in the result.
  if (header < 0 || s->write_failed) {
    *error = AviMuxError::kWrite;
    return nullptr;
  }
  *error = AviMuxError::kNone;
  return std::unique_ptr<AviMuxer>(new AviMuxer(std::move(s)));
}

// The bitmap's rows lie bottom first, stride bytes apart. Its data is copied or encoded in the
// call, under the next frame index.
bool AviMuxer::WriteFrame(const std::uint8_t* bitmap, std::size_t stride, bool key) {
  State* s = state_.get();
  if (s->finished || s->write_failed) return false;
  const AviStreamSettings& set = s->settings;
  // Moves on even if this frame then fails, so later frames keep their place in time.
  const std::int64_t index = s->next_index++;
  if (!s->encoder) {
    // At a stride of 1920 and 480 rows this is 921600 bytes; the limit is there because
    // av_new_packet takes an int.
    const std::size_t bytes = stride * static_cast<std::size_t>(set.height);
    if (bytes > static_cast<std::size_t>(INT32_MAX) || av_new_packet(s->packet, static_cast<int>(bytes)) < 0)
      return false;
    std::memcpy(s->packet->data, bitmap, bytes);
    s->packet->pts = s->packet->dts = index;
    s->packet->duration = 1;
    if (key) s->packet->flags |= AV_PKT_FLAG_KEY;
    // Only the first packet carries the palette. The flag is set after the palette is attached, so
    // when there is no memory for it the next frame tries again.
    if (s->bitmap_format == AV_PIX_FMT_PAL8 && !s->palette_sent) {
      std::uint8_t* side = av_packet_new_side_data(s->packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (!side) {
        av_packet_unref(s->packet);
        return false;
      }
      std::memcpy(side, s->palette, AVPALETTE_SIZE);
      s->palette_sent = true;
    }
    return WritePacket(s, s->packet);
  }

  // The bitmap seen top row first.
  AVFrame* frame = s->bitmap;
  frame->format = s->bitmap_format;
  frame->width = set.width;
  frame->height = set.height;
  // Starts at the last row in memory, which is the top of the picture, and steps backwards: with
  // 480 rows of 1920 bytes the offset is 919680 and the line size -1920.
  frame->data[0] = const_cast<std::uint8_t*>(bitmap) + stride * static_cast<std::size_t>(set.height - 1);
  frame->linesize[0] = -static_cast<int>(stride);
  // Palette formats keep their palette in the second plane.
  frame->data[1] = s->bitmap_format == AV_PIX_FMT_PAL8 ? reinterpret_cast<std::uint8_t*>(s->palette) : nullptr;
  if (s->converted) {
    // The encoder may still hold a reference to the previous picture in this buffer; the call then
    // gives the frame a fresh one instead of letting it be overwritten.
    if (av_frame_make_writable(s->converted) < 0) return false;
    if (sws_scale(s->scaler, frame->data, frame->linesize, 0, set.height, s->converted->data,
                  s->converted->linesize) != set.height)
      return false;
    frame = s->converted;
  }
  frame->pts = index;
  // NONE leaves the choice of frame type to the encoder.
  frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  frame->key_frame = key ? 1 : 0;
  return Encode(s, frame);
}

bool AviMuxer::Finish() {
  State* s = state_.get();
  // A second call writes nothing and only tells whether a write has failed.
  if (s->finished) return !s->write_failed;
  s->finished = true;
  bool ok = !s->write_failed;
  // The encoder's held-back packets must come before the trailer. Each step stands before the &&
  // so that it runs even when an earlier one failed.
  if (s->encoder) ok = Encode(s, nullptr) && ok;
  ok = av_write_trailer(s->format) >= 0 && ok;
  // Pushes the last buffered bytes through WriteIo, so the failure flags are read only after it.
  avio_flush(s->io);
  return ok && !s->write_failed && s->io->error >= 0;
}

}  // namespace winplat
