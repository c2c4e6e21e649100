/*
 * Opens a container through FFmpeg while keeping the descriptor, the I/O buffer and the deadline
 * in one object. Open passes that object's address to FFmpeg as the opaque pointer of the read,
 * seek and interrupt callbacks, so it has to stay in place for as long as the format context
 * lives. Both the read and interrupt callbacks test the shared deadline, during Open and in
 * whatever the holder does later. The free functions at the end turn stream fields into rates and
 * seconds.
 */
#include "platform/media/media_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/media/media_log.h"
#include "platform/win/file_kind.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace winplat {

namespace {

constexpr int kIoBufferSize = 1 << 16;

// The demuxers a reader of common containers accepts. Demuxers that open further files or
// addresses named inside the file (playlists, concatenation lists, image sequences) are left
// out, so that a file can only ever read itself.
constexpr const char* kCommonDemuxers =
    "avi,asf,mpeg,mpegts,mpegvideo,m4v,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,flv,ogg,dv,nut,mxf,rm,"
    "h261,h263,h264,hevc,ivf,yuv4mpegpipe";

double RateOf(AVRational q) { return q.num > 0 && q.den > 0 ? av_q2d(q) : 0.0; }

}  // namespace

// The deadline is tested once per call, before reading. A read broken off by a signal is repeated,
// and a read of 0 bytes becomes AVERROR_EOF, the code by which FFmpeg recognises the end.
int MediaInput::ReadIo(void* opaque, std::uint8_t* buffer, int size) {
  auto* input = static_cast<MediaInput*>(opaque);
  if (input->Expired()) return AVERROR_EXIT;
  for (;;) {
    const ssize_t n = read(input->fd_, buffer, static_cast<std::size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

std::int64_t MediaInput::SeekIo(void* opaque, std::int64_t offset, int whence) {
  auto* input = static_cast<MediaInput*>(opaque);
  // With AVSEEK_SIZE FFmpeg asks for the file's size and expects the position to stay where it is.
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    return fstat(input->fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked off.
  const off_t at = lseek(input->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

int MediaInput::Interrupt(void* opaque) { return static_cast<MediaInput*>(opaque)->Expired() ? 1 : 0; }

// Also runs on an object Open gave up halfway, hence the tests. The format context goes first
// because it still points at the I/O context.
MediaInput::~MediaInput() {
  if (format_) avformat_close_input(&format_);
  if (io_) {
    // Freed through the context, since FFmpeg may have replaced the buffer that Open allocated.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<MediaInput> MediaInput::Open(const std::string& path, VideoContainers containers,
                                             Clock::time_point deadline, MediaOpenError* error) {
  MediaLogQuiet();
  *error = MediaOpenError::kCannotOpen;
  std::unique_ptr<MediaInput> input(new MediaInput());
  // Has to precede any FFmpeg call: the default deadline is the clock's epoch, which counts as
  // expired.
  input->deadline_ = deadline;

  // Only regular files are read; a pipe or a device never holds the open up.
  input->fd_ = winplat::OpenRegularFile(path, O_RDONLY);
  if (input->fd_ < 0) return nullptr;

  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  input->io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), ReadIo, nullptr, SeekIo) : nullptr;
  // Without an I/O context nothing else owns the buffer; with one, the destructor frees it.
  if (!input->io_) av_free(buffer);
  input->format_ = avformat_alloc_context();
  if (!input->io_ || !input->format_) {
    *error = MediaOpenError::kNoMemory;
    return nullptr;
  }
  input->format_->pb = input->io_;
  input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  input->format_->interrupt_callback = {Interrupt, input.get()};

  const bool avi_only = containers == VideoContainers::kAvi;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", avi_only ? "avi" : kCommonDemuxers, 0);
  const AVInputFormat* forced = avi_only ? av_find_input_format("avi") : nullptr;
  const int opened = avformat_open_input(&input->format_, "", forced, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (opened < 0) {
    // avformat_open_input frees the context on failure; the I/O context stays ours.
    input->format_ = nullptr;
    if (opened == AVERROR(ENOMEM)) *error = MediaOpenError::kNoMemory;
    return nullptr;
  }
  if (avformat_find_stream_info(input->format_, nullptr) < 0) return nullptr;
  *error = MediaOpenError::kNone;
  return input;
}

double StreamFrameRate(const AVStream* stream) {
  const double average = RateOf(stream->avg_frame_rate);
  return average > 0 ? average : RateOf(stream->r_frame_rate);
}

double StreamLength(const AVFormatContext* format, const AVStream* stream) {
  // A duration of 250 in a time base of 1/25 gives 10 seconds; the container's duration below
  // counts microseconds instead.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    return static_cast<double>(format->duration) / AV_TIME_BASE;
  return 0;
}

}  // namespace winplat
